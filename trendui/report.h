#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// A report of the period a trend window shows, to print or to keep as a PDF
// and sign: its title (the file, the period, the zone), what it was judged
// by, the summary, the charts as shown, the excursions and the refused rows
// by reason, page after page as they need, each page numbered "page 2 of 6"
// with the program that made it, and a block for its signatures.
struct ReportContent {
    QString title;
    // The program and its version, for each page's foot.
    QString program;
    // What the figures were judged by, a line each: the file, the zone, the
    // agent, the tolerance, the limits (their file, then their lines).
    QStringList judgedBy;
    QString summary;
    // Draws the charts into a rectangle of their own size (`size`), scaled
    // to the page by the caller.
    std::function<void(QPainter&)> charts;
    QSize chartsSize;
    // Each reading's least, mean and greatest over the period, a row each.
    QStringList readingHeaders;
    std::vector<QStringList> readings;
    QStringList excursionHeaders;
    std::vector<QStringList> excursions;  // the water's events
    // The instruments' findings and the outages, a list of their own.
    std::vector<QStringList> instruments;
    std::vector<std::pair<QString, QString>> refused;  // reason, rows
    // The first refused rows, by time: (time, reason); and how many more.
    std::vector<std::pair<QString, QString>> refusedRows;
    qulonglong refusedNotListed = 0;
};

// Paints the report onto a PDF writer or a printer; false where the device
// cannot be painted on.
bool PaintReport(QPagedPaintDevice& device, const ReportContent& content);

// Writes the report as a PDF file, whole or not at all; the reason where it
// could not be written, empty when it was.
QString WriteReport(const QString& path, const ReportContent& content);
