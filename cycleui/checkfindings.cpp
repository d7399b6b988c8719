#include "cycleui/checkfindings.h"

#include <QCoreApplication>
#include <QStringList>

#include "csv/numbers.h"
#include "qtshared/text.h"
#include "table/findingtext.h"

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CheckFindings", text);
}

// The meter against the conductivities, in figures; what it means, if
// anything, is the findings'.
QString PhSentence(const CheckFindings& f) {
    const QString where =
        f.phTemperatureC == korvela::cycle::kReferenceTemperatureC
            ? Tr("at 25 °C")
            : Tr("at %1 °C")
                  .arg(korvela::qtshared::Text(korvela::csv::FormatGeneral(f.phTemperatureC)));
    return Tr("Measured pH %1 against the conductivities' pH %2 (tolerance ±%3).")
        .arg(korvela::qtshared::Deviation(*f.phDeviation), where, QString::number(f.tolerance));
}

}  // namespace

QString CheckNote(const CheckFindings& findings) {
    switch (findings.state) {
        case CheckFindings::State::NoReadings:
            return Tr("Enter SC and CC to check them against each other.");
        case CheckFindings::State::Refused:
            return QString::fromStdString(findings.refusal);
        case CheckFindings::State::Checked:
            break;
    }
    QStringList sentences;
    if (findings.phDeviation) {
        sentences << PhSentence(findings);
    }
    sentences << QString::fromStdString(korvela::table::FindingsText(findings.findings));
    return sentences.join(QLatin1Char(' '));
}

bool CheckAlarm(const CheckFindings& findings) {
    return findings.state == CheckFindings::State::Checked && findings.findings.worst() != nullptr;
}
