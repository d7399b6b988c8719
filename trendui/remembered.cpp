/*
 * Keeps the user's answers in QSettings under a key derived from a file's header, and reads them
 * back for a later file with the same header. The column mapping has a group of its own, while the
 * other answers are single values written by Remember and read by Remembered. The date and decimal
 * pairs translate between enum values and the short words stored, so both halves of a pair must
 * agree on those words.
 */
#include "trendui/remembered.h"

#include <QCryptographicHash>
#include <QSettings>

namespace korvela::trendui {

namespace {

// The remembered answers for files whose header is the same, cell for cell.
QString SettingsKey(const std::vector<std::string>& header) {
    // Hashing keeps header text out of the key, where QSettings would read a slash as a group
    // separator. A change to this scheme would orphan the answers already stored.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const std::string& cell : header) {
        hash.addData(QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size())));
        // The separator keeps cell borders in the hash: without it the headers "ab", "c" and "a",
        // "bc" would share a key.
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QStringLiteral("trend/") + QString::fromLatin1(hash.result().toHex().left(16));
}

}  // namespace

// One plain entry a quantity, so the settings file reads as the mapping.
void RememberColumns(const std::vector<std::string>& header,
                     const ColumnMappingDialog::Mapping& mapping) {
    QSettings settings;
    settings.beginGroup(SettingsKey(header) + QStringLiteral("/columns"));
    // An empty key removes the whole group, so a quantity left out of the new mapping does not
    // linger from the old one.
    settings.remove(QString());
    for (const auto& [name, column] : mapping) {
        settings.setValue(QString::fromStdString(name), QString::fromStdString(column));
    }
}

// What was remembered for the header, if it still fits it.
ColumnMappingDialog::Mapping RememberedColumns(const std::vector<std::string>& header) {
    QSettings settings;
    settings.beginGroup(SettingsKey(header) + QStringLiteral("/columns"));
    ColumnMappingDialog::Mapping mapping;
    for (const QString& name : settings.childKeys()) {
        mapping.emplace(name.toStdString(), settings.value(name).toString().toStdString());
    }
    // All or nothing: one column that does not fit discards the whole mapping.
    return ColumnMappingDialog::Fits(mapping, header) ? mapping : ColumnMappingDialog::Mapping();
}

// One plain answer remembered for files with the header: "dates", "decimal"
// or "zone".
void Remember(const std::vector<std::string>& header, const char* what, const QString& value) {
    QSettings().setValue(SettingsKey(header) + QLatin1Char('/') + QLatin1String(what), value);
}

// An answer not stored reads as an empty string, just like one stored empty.
QString Remembered(const std::vector<std::string>& header, const char* what) {
    return QSettings()
        .value(SettingsKey(header) + QLatin1Char('/') + QLatin1String(what))
        .toString();
}

// Needs a decided order, since whatever is not DayFirst is stored as "month".
void RememberDates(const std::vector<std::string>& header, korvela::trend::DayOrder order) {
    Remember(header, "dates",
             order == korvela::trend::DayOrder::DayFirst ? QStringLiteral("day")
                                                         : QStringLiteral("month"));
}

// A missing or unknown word gives Undecided.
korvela::trend::DayOrder RememberedDates(const std::vector<std::string>& header) {
    const QString dates = Remembered(header, "dates");
    using korvela::trend::DayOrder;
    return dates == QLatin1String("day")     ? DayOrder::DayFirst
           : dates == QLatin1String("month") ? DayOrder::MonthFirst
                                             : DayOrder::Undecided;
}

// Needs a decided sign, since whatever is not Comma is stored as a point.
void RememberDecimal(const std::vector<std::string>& header, korvela::csv::DecimalSign sign) {
    Remember(header, "decimal",
             sign == korvela::csv::DecimalSign::Comma ? QStringLiteral(",") : QStringLiteral("."));
}

korvela::csv::DecimalSign RememberedDecimal(const std::vector<std::string>& header) {
    return korvela::csv::DecimalSignNamed(Remembered(header, "decimal").toStdString());
}

}  // namespace korvela::trendui
