#include "cycleui/checkfindings.h"

#include <QCoreApplication>
#include <QStringList>

#include "qtshared/text.h"
#include "table/catalogue.h"

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CheckFindings", text);
}

QString PhSentence(double difference) {
    const QString signedDifference = korvela::qtshared::Signed(difference, 2);
    switch (korvela::table::VerdictOf(difference)) {
        case korvela::table::Verdict::High:
            return Tr("Measured pH %1 against the conductivities' pH: the meter reads higher "
                      "than they allow. Check the pH meter, or look for an alkali not in the "
                      "figures (sodium, say).")
                .arg(signedDifference);
        case korvela::table::Verdict::Low:
            return Tr("Measured pH %1 against the conductivities' pH: the meter reads lower than "
                      "they allow. Check the pH meter, or look for an acid the conductivities do "
                      "not show.")
                .arg(signedDifference);
        case korvela::table::Verdict::Ok:
            break;
    }
    return Tr("Measured pH %1: within ±%2 of the conductivities' pH.")
        .arg(signedDifference, QString::number(korvela::table::kPhTolerance));
}

// Each part of the CC on its own, where it is more than pure water gives:
// the strong acids from the DCC, the carbon dioxide from CC − DCC.
QString CompositionSentences(const CheckFindings& f) {
    using korvela::qtshared::PpbFromConductivity;
    if (!f.dccMeasured) {
        return Tr("Without a DCC chloride is not known: all of the CC was taken as CO2 (%1 ppb).")
            .arg(PpbFromConductivity(f.co2Ppb));
    }
    // Below what the readings resolve is none.
    constexpr double kResolved = 0.05;
    QStringList parts;
    if (f.clPpb >= kResolved) {
        parts << Tr("Strong acids, %1 ppb as chloride from the DCC: look for a condenser leak or "
                    "regenerant.")
                     .arg(PpbFromConductivity(f.clPpb));
    }
    if (f.co2Ppb >= kResolved) {
        parts << Tr("CO2, %1 ppb from CC − DCC: look for air in-leakage.")
                     .arg(PpbFromConductivity(f.co2Ppb));
    }
    if (parts.isEmpty()) {
        parts << Tr("The CC is that of pure water: neither chloride nor CO2.");
    }
    return parts.join(QLatin1Char(' '));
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
        sentences << PhSentence(*findings.phDeviation);
    }
    sentences << CompositionSentences(findings);
    return sentences.join(QLatin1Char(' '));
}

bool CheckAlarm(const CheckFindings& findings) {
    return findings.state == CheckFindings::State::Checked && findings.phDeviation &&
           korvela::table::VerdictOf(*findings.phDeviation) != korvela::table::Verdict::Ok;
}
