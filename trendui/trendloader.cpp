/*
 * Loads a table's series on a pool thread and reports the end of it as one signal on the loader's
 * own thread. start() drops any earlier load, then runs Load(), whose Answer comes back through a
 * future watcher to deliver(). The two threads share just the cancel flag and the promise; the
 * request is copied into the task. An Outcome keeps its request and the file's stamp, so
 * WriteChecked() can later read the same file again with the same settings and refuse if it has
 * changed.
 */
#include "trendui/trendloader.h"

#include "cycle/agent.h"
#include "trend/decimate.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>

#include "qtshared/vectorstate.h"
#include "table/batch.h"
#include "table/header.h"

namespace {

// Both the load and the export build their settings here, so that the two read a file alike; a
// setting added in one place alone would let them drift apart.
korvela::table::RunSettings OptionsOf(const TrendLoader::Request& request) {
    korvela::table::RunSettings options;
    options.columns = request.columns;
    options.limits = request.limits;
    // Must follow the copy of the limits, which would overwrite the tolerance.
    options.limits.setTolerance(request.tolerance);
    options.decimal = request.decimal;
    // A word the window offered; one that no longer reads is 25 °C values.
    std::string problem;
    options.compensation =
        korvela::table::ReadingCompensationsNamed(request.compensation.toStdString(), &problem)
            .value_or(korvela::table::ReadingCompensations{});
    options.agent = TrendLoader::AgentOf(request);
    // The window has no temperature of its own to give: its user chooses a
    // column for it.
    options.hints.temperature = "the readings' temperature chosen under File → Choose columns";
    options.hints.columns = "File → Choose columns";
    return options;
}

// An empty name and one that Zone does not know both give the system's zone, without an error.
korvela::trend::Zone ZoneOf(const QString& name) {
    if (!name.isEmpty()) {
        if (auto zone = korvela::trend::Zone::Named(name.toStdString())) {
            return *zone;
        }
    }
    return korvela::trend::Zone::System();
}

}  // namespace

korvela::cycle::Agent TrendLoader::AgentOf(const Request& request) {
    const auto agent = korvela::cycle::ParseAgent(request.agent.toStdString());
    // An empty name gives the default agent even if the parser would accept it, and so does a name
    // it cannot read.
    return agent && !request.agent.isEmpty() ? *agent : korvela::cycle::Agent{};
}

TrendLoader::Stamp TrendLoader::StampOf(const QString& path) {
    const QFileInfo info(path);
    // A missing file has size -1, which tells it from an empty one of size 0.
    return {info.exists() ? info.size() : -1, info.lastModified()};
}

// `problem` must not be null; it is set where the file has changed, cannot be read or fails in the
// calculation. If just the writing to `out` fails, the result is false and `problem` stays as it
// was.
bool TrendLoader::WriteChecked(const Outcome& outcome, double tolerance, std::ostream& out,
                               QString* problem) {
    const QString& path = outcome.request.path;
    // The stamp catches a change since the load, `changed` one that happened during it.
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
    korvela::qtshared::CleanVectorState();
    korvela::table::RunSettings options = OptionsOf(outcome.request);
    // Replaces the tolerance of the request, so the export can use one chosen after the load.
    options.limits.setTolerance(tolerance);
    // The decimal sign the load found, so the table is read as it was.
    options.decimal = outcome.series.summary.decimal;
    // A stream without a buffer discards what is written to it; the table itself goes to `out`.
    std::ostream nowhere(nullptr);
    try {
        korvela::table::RunCsv(korvela::table::Calculation::Check, in, out, nowhere,
                               QFileInfo(path).fileName().toStdString(), options);
    } catch (const std::exception& e) {
        *problem = QString::fromStdString(e.what());
        return false;
    }
    // A full disk throws nothing here and shows just in the stream's state.
    return static_cast<bool>(out);
}

TrendLoader::TrendLoader(QObject* parent) : QObject(parent) {}

TrendLoader::~TrendLoader() {
    // Does not wait for the task, which holds its own copies of the request and the cancel flag.
    stop();
}

// Lets go of the load under way: told to stop, it ends on its own thread and
// its answer is dropped with its watcher.
void TrendLoader::stop() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_watcher != nullptr) {
        // Disconnected before the delayed deletion, as a finished signal in between would deliver
        // an answer nobody waits for.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
}

// Unlike stop(), this keeps the watcher, so whatever the load ends with is still delivered.
void TrendLoader::cancel() {
    if (m_cancel) {
        m_cancel->store(true);
    }
}

std::vector<std::string> TrendLoader::ReadHeader(const QString& path, QString* problem,
                                                 std::vector<std::string>* firstValues) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) {
        *problem = QObject::tr("%1 cannot be read.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // A zero byte never stands in a text export; an image or a spreadsheet
    // workbook has them in its first few bytes.
    std::string start(4096, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cut to what was read: a file of 120 bytes would otherwise leave 3976 zeros of the buffer and
    // be taken for a binary one.
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (start.find('\0') != std::string::npos) {
        *problem = QObject::tr("%1 is not a text file.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // A file shorter than the buffer leaves the stream failed at its end, and seekg() does nothing
    // on a failed stream.
    in.clear();
    in.seekg(0);
    std::vector<std::string> names = korvela::table::ColumnNames(in);
    if (names.empty()) {
        *problem = QObject::tr("%1 is empty.").arg(QDir::toNativeSeparators(path));
    }
    // Null where the caller wants the names alone. The names have used up part of the stream, so
    // it is rewound again.
    if (firstValues != nullptr) {
        in.clear();
        in.seekg(0);
        *firstValues = korvela::table::FirstValues(in);
    }
    return names;
}

namespace {

using Answer = TrendLoader::Answer;

// The load itself, on a thread of the pool: it reads nothing of the loader,
// which may be gone by the time it ends.
Answer Load(QPromise<Answer>& promise, const TrendLoader::Request& request,
            const std::shared_ptr<std::atomic<bool>>& cancel) {
    korvela::qtshared::CleanVectorState();
    // Taken before the file is opened, so a change at any moment of the reading shows in the
    // comparison at the end.
    const TrendLoader::Stamp before = TrendLoader::StampOf(request.path);
    std::ifstream in(request.path.toStdString(), std::ios::binary);
    if (!in) {
        return {Answer::Kind::Failed, nullptr,
                TrendLoader::tr("%1 cannot be read.").arg(request.path)};
    }
    korvela::table::RunSettings options = OptionsOf(request);
    // A bare pointer; the shared flag in the task keeps it alive throughout the load, even after
    // the loader has let go of its own.
    options.cancel = cancel.get();
    // At least 1, so that an empty file does not divide by zero.
    const double size = static_cast<double>(std::max<qint64>(1, before.size));
    options.hooks.onProgress = [&promise, size](std::uint64_t bytes) {
        // In thousandths: 3 MB read of 12 MB gives 250. The clamp holds the value at 1000 if the
        // file has grown since its size was taken.
        promise.setProgressValue(
            std::clamp(static_cast<int>(static_cast<double>(bytes) * 1000 / size), 0, 1000));
    };
    try {
        auto outcome = std::make_shared<TrendLoader::Outcome>();
        outcome->tolerance = request.tolerance;
        outcome->request = request;
        outcome->stamp = before;
        const std::string name = QFileInfo(request.path).fileName().toStdString();
        outcome->series = korvela::trend::LoadSeries(
            in, name, options, request.slashed, ZoneOf(request.zone),
            static_cast<std::uint64_t>(std::max<qint64>(0, before.size)));
        // A read error part way counts as a change too, since the series may then lack rows.
        outcome->changed = !(TrendLoader::StampOf(request.path) == before) || in.bad();
        return {Answer::Kind::Loaded, std::move(outcome), {}};
    } catch (const korvela::trend::AmbiguousDates& e) {
        // This and the next case are caught ahead of the general one, so that they keep their own
        // kind of answer and are not reported as plain failures.
        return {Answer::Kind::AmbiguousDates, nullptr, QString::fromStdString(e.what())};
    } catch (const korvela::table::UndecidedDecimal& e) {
        return {Answer::Kind::UndecidedDecimal, nullptr, QString::fromStdString(e.finding())};
    } catch (const std::exception& e) {
        return {Answer::Kind::Failed, nullptr, QString::fromStdString(e.what())};
    }
}

}  // namespace

void TrendLoader::start(const Request& request) {
    // Two starts in a row therefore give one answer, that of the second.
    stop();
    // A new flag for each load: clearing the old one would set a stopped task running on.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_watcher = new QFutureWatcher<Answer>(this);
    QFutureWatcher<Answer>* watcher = m_watcher;
    // The watcher also says 0 as the task starts, before a byte is read.
    connect(watcher, &QFutureWatcher<Answer>::progressValueChanged, this, [this](int permille) {
        if (permille > 0) {
            emit progress(permille);
        }
    });
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher] {
        // Copied out before the watcher goes, and with `this` as context the slot runs on the
        // loader's thread.
        const Answer answer = watcher->result();
        watcher->deleteLater();
        // Cleared before delivering, because a slot may call start() again; clearing afterwards
        // would lose the watcher of that new load.
        m_watcher = nullptr;
        deliver(answer);
    });
    // Set after the connections are made, so that even a very short load cannot finish unheard.
    watcher->setFuture(QtConcurrent::run([request, cancel = m_cancel](QPromise<Answer>& promise) {
        promise.setProgressRange(0, 1000);
        promise.addResult(Load(promise, request, cancel));
    }));
}

// Emits one signal for each answer; a new kind needs a case here and a signal of its own.
void TrendLoader::deliver(const Answer& answer) {
    switch (answer.kind) {
        case Answer::Kind::Loaded:
            emit loaded(answer.outcome);
            break;
        case Answer::Kind::AmbiguousDates:
            emit ambiguousDates(answer.message);
            break;
        case Answer::Kind::UndecidedDecimal:
            emit undecidedDecimal(answer.message);
            break;
        case Answer::Kind::Failed:
            emit failed(answer.message);
            break;
    }
}
