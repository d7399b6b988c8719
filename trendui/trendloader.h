#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <atomic>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cycle/agent.h"
#include "cycle/limits.h"
#include "table/catalogue.h"
#include "trend/checkseries.h"

// Runs the analyser check over a whole file on a thread of Qt's pool, so the
// window answers input while a year of rows is read. Nothing waits for a load
// on the window's thread: a load that is replaced or cancelled is told to
// stop and its answer, when it comes, is dropped. The checked table is not
// kept: an export checks the file again, which it does as fast as it copies,
// leaves nothing behind however the program ends, and costs no memory.
class TrendLoader : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString path;
        // Which of the file's columns each quantity is read from, by name.
        std::map<std::string, std::string, std::less<>> columns;
        double tolerance = korvela::table::kPhTolerance;
        // The plant's action levels; the tolerance above is their pH's.
        korvela::cycle::Limits limits = korvela::cycle::DefaultLimits();
        korvela::trend::DayOrder slashed = korvela::trend::DayOrder::Undecided;
        korvela::csv::DecimalSign decimal = korvela::csv::DecimalSign::Undecided;
        // The zone wall-clock times are read in; empty for the system's.
        QString zone;
        // How the analysers compensated the readings, as korvela-calc's
        // --compensation says it; empty for 25 °C values.
        QString compensation;
        // The plant's alkalising agent, as korvela-calc's --agent says it;
        // empty for ammonia.
        QString agent;
    };

    // A file as it stood: a later change shows in its size or its time.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& path);
    // The agent a request reads the readings with: its word, ammonia
    // without one or for a word this version no longer takes.
    static korvela::cycle::Agent AgentOf(const Request& request);

    // What a load found. `changed` says the file was written to while it was
    // read, so the figures may be of neither version.
    struct Outcome {
        korvela::trend::CheckSeries series;
        Request request;                                  // what was read, and how
        Stamp stamp;                                      // the file as it was read
        double tolerance = korvela::table::kPhTolerance;  // the verdicts' and the summary's
        bool changed = false;
    };

    // The checked table of a load, as korvela-calc check writes it, checked
    // again from the file with `tolerance`. False, with the reason, when the
    // file is gone or has changed since.
    static bool WriteChecked(const Outcome& outcome, double tolerance, std::ostream& out,
                             QString* problem);

    // What a load's task hands back to the window's thread.
    struct Answer {
        enum class Kind { Loaded, Failed, AmbiguousDates, UndecidedDecimal };
        Kind kind = Kind::Failed;
        std::shared_ptr<const Outcome> outcome;
        QString message;
    };

    explicit TrendLoader(QObject* parent = nullptr);
    ~TrendLoader() override;

    // Stops any load under way and starts this one.
    void start(const Request& request);
    // Stops reading: the rows read so far are still checked and shown.
    void cancel();
    bool running() const { return m_watcher != nullptr; }

    // The header of a file, its cells trimmed, or why it cannot be read as a
    // table: missing, empty, or not text at all.
    // `firstValues`, if given, gets the first value of each column.
    static std::vector<std::string> ReadHeader(const QString& path, QString* problem,
                                               std::vector<std::string>* firstValues = nullptr);

signals:
    void progress(int permille);
    void loaded(std::shared_ptr<const TrendLoader::Outcome> outcome);
    void failed(const QString& message);
    // Slashed dates that read both ways: start again with the order.
    void ambiguousDates(const QString& message);
    // Numbers that read with either decimal sign: start again with one.
    void undecidedDecimal(const QString& message);

private:
    void deliver(const Answer& answer);
    void stop();

    QFutureWatcher<Answer>* m_watcher = nullptr;
    // The load under way's own flag: a replaced load still reads it.
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
