/*
 * Puts the findings of the water diagnosis into English, for one row and for the totals of many.
 * DiagnosisTitle gives the short name, What the full clause with its figures, and FindingSentence
 * sets the instrument label or action level before that clause. FindingsText joins the sentences
 * of one row, while the two count functions build on the titles alone. The amount and evidence of
 * a finding change meaning and unit with its diagnosis, so each case has to format them its own
 * way.
 */
#include "table/findingtext.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "csv/numbers.h"
#include "table/catalogue.h"

namespace korvela::table {
namespace {

using csv::FormatSignificant;
using cycle::Diagnosis;

std::string Ppb(double value) {
    return FormatSignificant(value, value < 1 ? 2 : 3) + " ppb";
}

std::string UsCm(double value) {
    return FormatSignificant(value, 3) + " µS/cm";
}

// A pH to two decimals, as meters are read.
std::string Ph(double value) {
    std::string text;
    csv::AppendFixed(text, value, 2);
    return text;
}

// Only the plus has to be added, as a negative number brings its own minus: 0.123 gives "+0.12",
// -0.123 gives "-0.12".
std::string SignedPh(double value) {
    return (value >= 0 ? "+" : "") + Ph(value);
}

// A meter that agrees with the pH at the readings' temperature.
std::string ReadsThere(const cycle::Finding& f) {
    // NaN stands for no such temperature, and the empty text then leaves the caller's sentence as
    // it is. Otherwise the result starts with a space, because it is appended straight after a
    // full stop.
    if (std::isnan(f.agreesAtC)) {
        return {};
    }
    std::string at;
    csv::AppendGeneral(at, f.agreesAtC);
    return " It reads the conductivities' pH at " + at +
           " °C: is it read at the sample's temperature rather than at 25 °C?";
}

// The findings of a saturated analyser and of acids the DCC cannot name.
std::string RangeOrAcids(const cycle::Finding& f) {
    // What sends only the six diagnoses named here, so the default is not reached from there.
    switch (f.what) {
        case Diagnosis::CcBeyondRange:
        case Diagnosis::DccBeyondRange:
        case Diagnosis::NaBeyondRange:
            // The title opens the clause and has to read on into it: "CC beyond the range" + " of
            // its analyser: ...".
            return std::string(DiagnosisTitle(f.what)) +
                   " of its analyser: at least the reading's highest level; take a grab sample.";
        case Diagnosis::AnalyserRange:
            return "an analyser reads out of its range: the row is not judged; check the "
                   "analyser.";
        case Diagnosis::StrongOrOrganicAcids:
            // Two units in one finding: the amount is a concentration as chloride, the evidence
            // the conductivity it was seen in.
            return "strong or organic acids, " + Ppb(f.amount) + " as chloride (DCC " +
                   UsCm(f.evidence) +
                   "): no organic acids are measured; measure acetate, formate and glycolate "
                   "(ion chromatography) and look at the sodium; what they do not account "
                   "for points at a condenser leak or regenerant.";
        case Diagnosis::OrganicAcids:
            return "organic acids " + Ppb(f.amount) +
                   " (acetate, formate, glycolate): amine or organic breakdown; look at the "
                   "amine's dose, the make-up water's organics and air in-leakage.";
        default:
            break;
    }
    return {};
}

std::string What(const cycle::Finding& f) {
    // Whatever leaves this switch by a break is worded as pure water at the end, so a new
    // diagnosis needs a case of its own that returns.
    switch (f.what) {
        case Diagnosis::StrongAcid:
            return "strong acids, " + Ppb(f.amount) + " as chloride (DCC " + UsCm(f.evidence) +
                   "): look for a condenser leak or regenerant.";
        case Diagnosis::SaltWaterLeak:
            // The evidence is the ratio of sodium to chloride, and the sodium is worked out from
            // it: 20 ppb of chloride at a ratio of 0.55 gives 11 ppb.
            return "chloride " + Ppb(f.amount) + " as strong acids, with sodium " +
                   Ppb(f.amount * f.evidence) + " in the ratio of sea or cooling water (Na:Cl " +
                   FormatSignificant(f.evidence, 2) +
                   "): a salt-water leak; look at the condenser.";
        case Diagnosis::AlkaliIngress:
            // Here both figures are sodium: the amount found, and the part of it the strong acids
            // account for. What is left over is the sign of alkali.
            return "sodium " + Ppb(f.amount) + " with strong acids matching only " +
                   Ppb(f.evidence) +
                   " of it: alkali (NaOH) ingress; look at the polishers' regenerant.";
        case Diagnosis::Sodium:
            // A NaN evidence means there was no DCC to tell the strong acids from, so nothing can
            // be said of what matches the sodium.
            if (!std::isnan(f.evidence)) {
                return "sodium " + Ppb(f.amount) + ", which the strong acids (" + Ppb(f.evidence) +
                       " as sodium) match: their salt.";
            }
            return "sodium " + Ppb(f.amount) +
                   "; without a DCC acid and alkali ingress cannot be told apart.";
        case Diagnosis::AirInLeakage:
            return "CO2, " + Ppb(f.amount) + " from CC − DCC: look for air in-leakage.";
        case Diagnosis::CationConductivity:
            // The brackets around the choice are needed, since + binds tighter than ?:. As with
            // sodium, NaN evidence means no DCC; with one, the sentence just ends.
            return "CC " + UsCm(f.amount) + " above its normal value" +
                   (std::isnan(f.evidence)
                        ? "; without a DCC strong acids and CO2 cannot be told apart."
                        : ".");
        case Diagnosis::DccAnalyser:
            return "DCC " + UsCm(f.amount) +
                   " is below pure water's by more than the analyser's accuracy: check the DCC "
                   "analyser; the figures leave it out, as without a DCC.";
        case Diagnosis::SodiumAnalyser:
            return "sodium " + Ppb(f.amount) +
                   " alone conducts more than the SC allows: check the sodium analyser; the "
                   "figures leave it out.";
        case Diagnosis::PhMeterFault:
            // The evidence is the meter's reading itself, not a difference, hence no sign.
            return "the pH meter reads " + Ph(f.evidence) +
                   ", which no working meter shows in this alkaline water: a meter fault "
                   "(its 4 mA fault value, an electrode change), not a low pH.";
        // The value is not cut to two decimals like other pH readings, because its standing still
        // to the last digit is the point. The minutes lose their fraction: 95.7 is written as 95.
        case Diagnosis::PhMeterFrozen: {
            std::string value;
            csv::AppendGeneral(value, f.evidence);
            return "the pH meter has shown " + value + " to the last digit for " +
                   std::to_string(static_cast<std::int64_t>(f.amount)) +
                   " minutes: a frozen meter (a hung transmitter, a held output, a stalled "
                   "interface), not a reading of the sample.";
        }
        case Diagnosis::PhMeterHigh:
            // The amount is the difference from the calculated pH, so it is written with its sign,
            // and ReadsThere adds a temperature at which the two would agree, if there is one.
            return "the pH meter reads " + SignedPh(f.amount) +
                   " above the conductivities' pH: check the pH meter, or look for an alkali "
                   "not in the figures." +
                   ReadsThere(f);
        case Diagnosis::PhMeterLow:
            return "the pH meter reads " + SignedPh(f.amount) +
                   " below the conductivities' pH: check the pH meter (an acid that lowered "
                   "the pH would raise the CC)." +
                   ReadsThere(f);
        case Diagnosis::CcBeyondRange:
        case Diagnosis::DccBeyondRange:
        case Diagnosis::NaBeyondRange:
        case Diagnosis::AnalyserRange:
        case Diagnosis::StrongOrOrganicAcids:
        case Diagnosis::OrganicAcids:
            return RangeOrAcids(f);
        case Diagnosis::CcPureWater:
        case Diagnosis::DccPureWater:
            break;
    }
    // Only the two pure-water diagnoses get here, so one comparison is enough to name the reading.
    return (f.what == Diagnosis::CcPureWater ? "CC " : "DCC ") + UsCm(f.amount) +
           " is below pure water's within the analyser's accuracy: taken as pure water.";
}

}  // namespace

// The titles are written to stand in the middle of a sentence, so they start in lower case except
// for names such as CC and pH. They are literals, so the view stays valid for the life of the
// program.
std::string_view DiagnosisTitle(Diagnosis what) {
    switch (what) {
        case Diagnosis::StrongAcid:
            return "strong acids";
        case Diagnosis::SaltWaterLeak:
            return "salt-water leak";
        case Diagnosis::AlkaliIngress:
            return "alkali ingress";
        case Diagnosis::Sodium:
            return "sodium";
        case Diagnosis::AirInLeakage:
            return "air in-leakage";
        case Diagnosis::CationConductivity:
            return "cation conductivity";
        case Diagnosis::SodiumAnalyser:
            return "sodium analyser";
        case Diagnosis::DccAnalyser:
            return "DCC analyser";
        case Diagnosis::PhMeterFault:
            return "pH meter fault";
        case Diagnosis::PhMeterFrozen:
            return "pH meter frozen";
        case Diagnosis::PhMeterHigh:
            return "pH meter high";
        case Diagnosis::PhMeterLow:
            return "pH meter low";
        case Diagnosis::CcPureWater:
            return "CC as pure water";
        case Diagnosis::DccPureWater:
            return "DCC as pure water";
        case Diagnosis::CcBeyondRange:
            return "CC beyond the range";
        case Diagnosis::DccBeyondRange:
            return "DCC beyond the range";
        case Diagnosis::NaBeyondRange:
            return "sodium beyond the range";
        case Diagnosis::AnalyserRange:
            return "analyser out of range";
        case Diagnosis::StrongOrOrganicAcids:
            return "strong or organic acids";
        case Diagnosis::OrganicAcids:
            return "organic acids";
    }
    // Reached only by a value that is none of the enumerators.
    return "finding";
}

std::string FindingSentence(const cycle::Finding& finding) {
    std::string what = What(finding);
    // Asked before the level, so an instrument finding is never worded as an action level,
    // whatever level it carries.
    if (cycle::IsInstrument(finding.what)) {
        return "Instrument: " + what;
    }
    if (finding.level == 0) {
        // Without a label in front the clause opens the sentence: "strong acids, ..." becomes
        // "Strong acids, ...". The cast to unsigned char is needed because toupper is undefined
        // for negative values.
        what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        return what;
    }
    return "Action level " + std::to_string(finding.level) + ": " + what;
}

std::string FindingCountsText(const FindingCounts& counts) {
    std::string text;
    // The highest level comes first, and within a level the order is that of the enumeration.
    // Stopping at 1 keeps the unsigned counter from wrapping and level - 1 a valid index. For
    // strong acids counted {4, 0, 1} the text is "1 row strong acids at action level 3, 4 rows
    // strong acids at action level 1".
    for (std::size_t level = 3; level >= 1; --level) {
        for (std::size_t d = 0; d < counts.rows.size(); ++d) {
            const std::uint64_t n = counts.rows[d][level - 1];
            if (n == 0) {
                continue;
            }
            text += text.empty() ? "" : ", ";
            // The index is turned back into a Diagnosis, so the counts must be kept in the
            // enumeration's order.
            text += std::to_string(n) + (n == 1 ? " row " : " rows ") +
                    std::string(DiagnosisTitle(static_cast<Diagnosis>(d))) + " at action level " +
                    std::to_string(level);
        }
    }
    // Empty where no row was counted.
    return text;
}

// Works like FindingCountsText, but with a single count per diagnosis, as instrument findings are
// told without a level. Empty where there are none.
std::string InstrumentCountsText(const FindingCounts& counts) {
    std::string text;
    for (std::size_t d = 0; d < counts.instruments.size(); ++d) {
        if (const std::uint64_t n = counts.instruments[d]; n > 0) {
            text += text.empty() ? "" : ", ";
            text += std::to_string(n) + (n == 1 ? " row " : " rows ") +
                    std::string(DiagnosisTitle(static_cast<Diagnosis>(d)));
        }
    }
    return text;
}

std::string FindingsText(const cycle::Findings& findings, std::string_view separator) {
    std::string text;
    // This opening does not end the text: the findings there are, such as those of instruments,
    // still follow it below.
    if (findings.worst() == nullptr) {
        // A broken meter does not make the water good or bad: the readings
        // still judged are said to be fine, not everything.
        text = findings.instrument() == nullptr
                   ? "Everything is within its normal value."
                   : "The water is within its normal values by the readings judged.";
    }
    for (const cycle::Finding& f : findings.all()) {
        // The separator goes only between sentences, so the text neither starts nor ends with one.
        if (!text.empty()) {
            text += separator;
        }
        text += FindingSentence(f);
    }
    return text;
}

}  // namespace korvela::table
