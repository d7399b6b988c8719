/*
 * Reads a file through the analyser check on a worker thread and reports back by signals on the
 * loader's own thread. Each load has a generation number, and a queued result whose number is no
 * longer current is dropped. The checked table is not kept: WriteChecked runs the check again over
 * the same file, and a stamp of size and modification time guards against the file having changed
 * in between.
 */
#include "cycleui/trendloader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <ostream>
#include <streambuf>

#include "cycleui/vectorstate.h"
#include "table/batch.h"

namespace {

// Takes what it is given and keeps none of it, for a check whose table is not
// wanted.
class Discard : public std::streambuf {
protected:
    // Returning eof would mark the stream as failed, so any other value is returned, even when c
    // is eof itself.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

korvela::table::BatchOptions OptionsOf(const TrendLoader::Request& request) {
    korvela::table::BatchOptions options;
    options.columns = request.columns;
    options.tolerance = request.tolerance;
    options.decimal = request.decimal;
    return options;
}

// An empty or unknown name falls back to the system's zone instead of failing the load.
korvela::trend::Zone ZoneOf(const QString& name) {
    if (!name.isEmpty()) {
        if (auto zone = korvela::trend::Zone::Named(name.toStdString())) {
            return *zone;
        }
    }
    return korvela::trend::Zone::System();
}

}  // namespace

TrendLoader::Stamp TrendLoader::StampOf(const QString& path) {
    const QFileInfo info(path);
    // A size of -1 tells a missing file from an empty one, whose size is 0.
    return {info.exists() ? info.size() : -1, info.lastModified()};
}

bool TrendLoader::WriteChecked(const Outcome& outcome, double tolerance, std::ostream& out,
                               QString* problem) {
    const QString& path = outcome.request.path;
    // The table must belong to the figures on show, so a file changed during the load or since is
    // refused.
    if (!(StampOf(path) == outcome.stamp) || outcome.changed) {
        *problem = tr("%1 has changed since it was read; open it again to export its table.")
                       .arg(QDir::toNativeSeparators(path));
        return false;
    }
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) {
        *problem = tr("%1 cannot be read.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    CleanVectorState();
    korvela::table::BatchOptions options = OptionsOf(outcome.request);
    // The caller's tolerance replaces the one the load ran with, so the verdicts written can
    // differ from those loaded.
    options.tolerance = tolerance;
    // The decimal sign the load found, so the table is read as it was.
    options.decimal = outcome.series.summary.decimal;
    // A stream without a buffer drops whatever is written to it.
    std::ostream nowhere(nullptr);
    try {
        korvela::table::RunCsv(korvela::table::Calculation::Check, in, out, nowhere,
                               QFileInfo(path).fileName().toStdString(), options);
    } catch (const std::exception& e) {
        *problem = QString::fromStdString(e.what());
        return false;
    }
    // A failed write does not throw by default, so the stream's state is the answer.
    return static_cast<bool>(out);
}

TrendLoader::TrendLoader(QObject* parent) : QObject(parent) {}

TrendLoader::~TrendLoader() {
    // A std::thread destroyed while joinable ends the program, and the worker uses this object, so
    // it is joined first.
    stop();
}

void TrendLoader::stop() {
    // Set before the join, which blocks the caller until the worker has seen the flag and
    // returned.
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_running = false;
}

void TrendLoader::cancel() {
    // Unlike stop(), this neither waits nor changes the generation, so the result of the shortened
    // load is still delivered.
    m_cancel = true;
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
    // Cut to what was read: a 100-byte file would otherwise keep 3996 padding zeros, and the
    // search below would take it for binary.
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (start.find('\0') != std::string::npos) {
        *problem = QObject::tr("%1 is not a text file.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // A file shorter than the buffer leaves the stream failed at its end, and seekg does nothing
    // until that is cleared.
    in.clear();
    in.seekg(0);
    std::vector<std::string> names = korvela::table::ColumnNames(in);
    if (names.empty()) {
        *problem = QObject::tr("%1 is empty.").arg(QDir::toNativeSeparators(path));
    }
    return names;
}

void TrendLoader::start(const Request& request) {
    // The old worker must be joined before m_cancel is cleared, or it would read on, and before
    // m_worker is assigned.
    stop();
    m_cancel = false;
    m_running = true;
    // Results the old worker had already queued carry the old number: after load 1, this start
    // makes it 2, and a late result of 1 is dropped.
    const unsigned generation = ++m_generation;

    m_worker = std::thread([this, request, generation] {
        CleanVectorState();
        // Hands a result to the window's thread, unless a newer load or the
        // loader's end has made it moot.
        const auto post = [this, generation](auto deliver) {
            // The queued call runs on the loader's thread, so m_generation and m_running are not
            // touched by the worker and need no lock.
            QMetaObject::invokeMethod(
                this,
                [this, generation, deliver] {
                    if (generation != m_generation) {
                        return;
                    }
                    // Cleared before the signal, so a slot that asks running() or starts another
                    // load finds this one ended.
                    m_running = false;
                    deliver();
                },
                Qt::QueuedConnection);
        };
        // Taken before the file is opened, so that a write at any point of the reading shows in
        // the comparison at the end.
        const Stamp before = StampOf(request.path);
        std::ifstream in(request.path.toStdString(), std::ios::binary);
        if (!in) {
            const QString message = tr("%1 cannot be read.").arg(request.path);
            post([this, message] { emit failed(message); });
            return;
        }
        Discard discard;
        std::ostream checked(&discard);
        korvela::table::BatchOptions options = OptionsOf(request);
        options.cancel = &m_cancel;
        // At least 1, so an empty file does not divide by zero.
        const double size = static_cast<double>(std::max<qint64>(1, before.size));
        int sent = -1;
        options.onProgress = [this, size, &sent, generation](std::uint64_t bytes) {
            // 512 bytes of 2048 give 250; a file that grows while it is read would pass 1000 and
            // is held there.
            const int permille =
                std::clamp(static_cast<int>(static_cast<double>(bytes) * 1000 / size), 0, 1000);
            // Sent only when the figure differs from the last, which keeps a long file from
            // flooding the event queue.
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
            outcome->request = request;
            outcome->stamp = before;
            const std::string name = QFileInfo(request.path).fileName().toStdString();
            outcome->series = korvela::trend::LoadCheck(
                in, checked, name, options, request.slashed, ZoneOf(request.zone),
                static_cast<std::uint64_t>(std::max<qint64>(0, before.size)));
            // A read error counts as a change too, since the rows may then be incomplete.
            outcome->changed = !(StampOf(request.path) == before) || in.bad();
            post([this, outcome] { emit loaded(outcome); });
        } catch (const korvela::trend::AmbiguousDates& e) {
            const QString message = QString::fromStdString(e.what());
            post([this, message] { emit ambiguousDates(message); });
        } catch (const korvela::table::UndecidedDecimal& e) {
            const QString message = QString::fromStdString(e.finding());
            post([this, message] { emit undecidedDecimal(message); });
        } catch (const std::exception& e) {
            // Handlers are tried in order, so this general one stands after the two that ask for a
            // choice. An exception leaving the thread's function would end the program.
            const QString message = QString::fromStdString(e.what());
            post([this, message] { emit failed(message); });
        }
    });
}
