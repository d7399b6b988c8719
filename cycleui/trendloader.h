#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryFile>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "trend/checkseries.h"

// Runs the analyser check over a whole file on a thread of its own, so the
// window answers input while a year of rows is read, and keeps the checked
// table, as korvela-calc check writes it, for export.
class TrendLoader : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString path;
        // Which of the file's columns each quantity is read from, by name.
        std::map<std::string, std::string, std::less<>> columns;
        double tolerance = 0.1;
        korvela::trend::DayOrder slashed = korvela::trend::DayOrder::Undecided;
    };

    // What a load found. `changed` says the file was written to while it was
    // read, so the figures may be of neither version.
    struct Outcome {
        korvela::trend::CheckSeries series;
        double tolerance = 0.1;  // the verdicts' and the summary's
        bool changed = false;
    };

    explicit TrendLoader(QObject* parent = nullptr);
    ~TrendLoader() override;

    // Stops any load under way and starts this one.
    void start(const Request& request);
    // Stops reading: the rows read so far are still checked and shown.
    void cancel();
    bool running() const { return m_running; }

    // The checked table of the last finished load; empty before one.
    QString checkedPath() const;

    // The header of a file, its cells trimmed, or why it cannot be read as a
    // table: missing, empty, or not text at all.
    static std::vector<std::string> ReadHeader(const QString& path, QString* problem);

signals:
    void progress(int permille);
    void loaded(std::shared_ptr<const TrendLoader::Outcome> outcome);
    void failed(const QString& message);
    // Slashed dates that read both ways: start again with the order.
    void ambiguousDates(const QString& message);

private:
    void stop();

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    unsigned m_generation = 0;
    std::unique_ptr<QTemporaryFile> m_pending;  // written by the load under way
    std::unique_ptr<QTemporaryFile> m_checked;  // of the last finished one
};
