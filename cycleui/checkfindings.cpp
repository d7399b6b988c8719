/*
 * Turns a finished analyser check into display text and an alarm flag, without working out any
 * chemistry. CheckNote chooses by state: a prompt, the refusal as given, or the pH sentence when
 * there is one, followed by the findings' text. CheckAlarm reads the same state, so a new state
 * concerns both.
 */
#include "cycleui/checkfindings.h"

#include <QCoreApplication>
#include <QStringList>

#include "csv/numbers.h"
#include "qtshared/text.h"
#include "table/catalogue.h"
#include "table/findingtext.h"

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CheckFindings", text);
}

// The meter against the conductivities, in figures, and its verdict; what
// it means, if anything, is the findings'. A shift reads the meter's value
// first: "Measured pH 9.35, +0.0205 from the conductivities' 9.3295 at
// 25 °C (ok, tolerance ±0.1)."
QString PhSentence(const CheckFindings& f) {
    using korvela::qtshared::Text;
    const QString where =
        f.phTemperatureC == korvela::cycle::kReferenceTemperatureC
            ? Tr("at 25 °C")
            : Tr("at %1 °C").arg(Text(korvela::csv::FormatGeneral(f.phTemperatureC)));
    std::string calculated;
    korvela::csv::AppendFixed(calculated, f.calculatedPh, 4);
    const auto verdict = korvela::table::VerdictOf(f.measuredPh, f.calculatedPh, f.tolerance);
    // The caller must have checked that phDeviation holds a value, as it is dereferenced here. The
    // verdict is taken from the two pH values, not from that deviation, so the three must agree.
    return Tr("Measured pH %1, %2 from the conductivities' %3 %4 (%5, tolerance ±%6).")
        .arg(Text(korvela::csv::FormatGeneral(f.measuredPh)),
             korvela::qtshared::Deviation(*f.phDeviation), Text(calculated), where,
             Text(std::string(korvela::table::VerdictName(verdict))), QString::number(f.tolerance));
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
    // Missing or refused readings raise no alarm, though the note still has text for them; a null
    // worst() counts as no alarm too.
    return findings.state == CheckFindings::State::Checked && findings.findings.worst() != nullptr;
}
