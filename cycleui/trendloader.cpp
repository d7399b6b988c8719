#include "cycleui/trendloader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fstream>

#include "cycleui/vectorstate.h"
#include "table/batch.h"

namespace {

struct Stamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

}  // namespace

TrendLoader::TrendLoader(QObject* parent) : QObject(parent) {}

TrendLoader::~TrendLoader() {
    stop();
}

void TrendLoader::stop() {
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_running = false;
}

void TrendLoader::cancel() {
    m_cancel = true;
}

QString TrendLoader::checkedPath() const {
    return m_checked ? m_checked->fileName() : QString();
}

std::vector<std::string> TrendLoader::ReadHeader(const QString& path, QString* problem) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) {
        *problem = QObject::tr("%1 cannot be read.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // A zero byte never stands in a text export; an image or a spreadsheet
    // workbook has them in its first few bytes.
    std::string start(4096, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (start.find('\0') != std::string::npos) {
        *problem = QObject::tr("%1 is not a text file.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    in.clear();
    in.seekg(0);
    std::vector<std::string> names = korvela::table::ColumnNames(in);
    if (names.empty()) {
        *problem = QObject::tr("%1 is empty.").arg(QDir::toNativeSeparators(path));
    }
    return names;
}

void TrendLoader::start(const Request& request) {
    stop();
    m_cancel = false;
    m_running = true;
    const unsigned generation = ++m_generation;
    m_pending = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/korvela-checked-XXXXXX.csv"));
    if (!m_pending->open()) {
        m_running = false;
        emit failed(tr("No room for the checked table in %1.").arg(QDir::tempPath()));
        return;
    }
    const std::string checkedPath = m_pending->fileName().toStdString();
    m_pending->close();

    m_worker = std::thread([this, request, generation, checkedPath] {
        CleanVectorState();
        // Hands a result to the window's thread, unless a newer load or the
        // loader's end has made it moot.
        const auto post = [this, generation](auto deliver) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, deliver] {
                    if (generation != m_generation) {
                        return;
                    }
                    m_running = false;
                    deliver();
                },
                Qt::QueuedConnection);
        };
        const Stamp before = StampOf(request.path);
        std::ifstream in(request.path.toStdString(), std::ios::binary);
        std::ofstream checked(checkedPath, std::ios::binary | std::ios::trunc);
        if (!in || !checked) {
            const QString message = !in ? tr("%1 cannot be read.").arg(request.path)
                                        : tr("No room for the checked table.");
            post([this, message] { emit failed(message); });
            return;
        }
        korvela::table::BatchOptions options;
        options.columns = request.columns;
        options.tolerance = request.tolerance;
        options.cancel = &m_cancel;
        const double size = static_cast<double>(std::max<qint64>(1, before.size));
        int sent = -1;
        options.onProgress = [this, size, &sent, generation](std::uint64_t bytes) {
            const int permille =
                std::clamp(static_cast<int>(static_cast<double>(bytes) * 1000 / size), 0, 1000);
            if (permille != sent) {
                sent = permille;
                QMetaObject::invokeMethod(
                    this,
                    [this, permille, generation] {
                        if (generation == m_generation && m_running) {
                            emit progress(permille);
                        }
                    },
                    Qt::QueuedConnection);
            }
        };
        try {
            auto outcome = std::make_shared<Outcome>();
            outcome->tolerance = request.tolerance;
            const std::string name = QFileInfo(request.path).fileName().toStdString();
            outcome->series =
                korvela::trend::LoadCheck(in, checked, name, options, request.slashed);
            checked.flush();
            if (!checked) {
                post([this] { emit failed(tr("The checked table could not be written.")); });
                return;
            }
            outcome->changed = !(StampOf(request.path) == before) || in.bad();
            post([this, outcome] {
                m_checked = std::move(m_pending);
                emit loaded(outcome);
            });
        } catch (const korvela::trend::AmbiguousDates& e) {
            const QString message = QString::fromStdString(e.what());
            post([this, message] { emit ambiguousDates(message); });
        } catch (const std::exception& e) {
            const QString message = QString::fromStdString(e.what());
            post([this, message] { emit failed(message); });
        }
    });
}
