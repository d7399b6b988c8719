#include "cycle/judgement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvela::cycle {
namespace {

constexpr double kNotShown = std::numeric_limits<double>::quiet_NaN();

// Sodium, ppb, against chloride, ppb: whether the two are in the ratio of a
// salt-water leak.
bool SaltRatio(double naPpb, double clPpb) {
    if (!(clPpb > 0)) {
        return false;
    }
    const double ratio = naPpb / clPpb;
    return ratio >= kSeaNaToStrongAcids * (1 - kSaltRatioBand) &&
           ratio <= kSeaNaToCl * (1 + kSaltRatioBand);
}

struct Verdicts {
    Level acid = 0;
    Level salt = 0;
    Level organic = 0;
};

// The strong acids and the sodium together: a salt-water leak brings both in
// its own ratio; sodium beyond what the acids match is an alkali; sodium
// the acids match is the acids' salt and raises their level.
Verdicts JudgeSaltsAndAcids(const Checked& c, const Limits& limits, Findings& findings) {
    const ConductivityResult& r = *c.implied;
    const bool dcc = !std::isnan(c.dccUsCm) && !r.dccDisregarded;
    const bool naMeasured = !std::isnan(c.naPpb) && !r.naDisregarded;
    Verdicts v;
    if (dcc) {
        // The DCC beyond the organic acids tells the strong acids' charge,
        // not their anion: chloride or sulfate, the lesser level of the two.
        // The DCC's own levels are the chloride's, one scale.
        const double so4Ppb = r.clPpb / kMolarMassCl / 2 * kMolarMassSo4;
        v.acid = std::min(limits.of(Quantity::Cl, r.clPpb), limits.of(Quantity::So4, so4Ppb));
    }
    const Level na = naMeasured ? limits.of(Quantity::Na, c.naPpb) : 0;
    // Chloride above its normal value with sodium in sea water's ratio is a
    // leak, whatever the sodium's own level: sea water's sodium is the
    // smaller part, and its analyser the slower to show it.
    const bool chloride = dcc && limits.of(Quantity::Cl, r.clPpb) > 0;
    if (na > 0 && !dcc) {
        findings.add({Diagnosis::Sodium, na, c.naPpb, kNotShown});
    } else if (naMeasured && (na > 0 || chloride) && SaltRatio(c.naPpb, r.clPpb)) {
        v.salt = std::max(na, v.acid);
        findings.add({Diagnosis::SaltWaterLeak, v.salt, r.clPpb, c.naPpb / r.clPpb});
    } else if (na > 0) {
        const double matched = r.clPpb * kMolarMassNa / kMolarMassCl;
        const Level alkali = limits.of(Quantity::Na, c.naPpb - matched);
        if (alkali > 0) {
            findings.add({Diagnosis::AlkaliIngress, alkali, c.naPpb, matched});
        } else {
            // The acids' own salt: said beside them, and it raises their level.
            findings.add({Diagnosis::Sodium, na, c.naPpb, matched});
            v.acid = std::max(v.acid, na);
        }
    }
    if (v.acid > 0 && v.salt == 0) {
        // Without organic acids measured or set, the DCC cannot tell them
        // from strong ones.
        const bool organicKnown = !std::isnan(c.organicAcidsPpb) || c.organicBackground;
        findings.add({organicKnown ? Diagnosis::StrongAcid : Diagnosis::StrongOrOrganicAcids,
                      v.acid, r.clPpb, c.dccUsCm});
    }
    // The plant's own background is what it knows, not a finding.
    if (!c.organicBackground) {
        v.organic = limits.of(Quantity::OrganicAcids, c.organicAcidsPpb);
        if (v.organic > 0) {
            findings.add({Diagnosis::OrganicAcids, v.organic, c.organicAcidsPpb, kNotShown});
        }
    }
    return v;
}

void JudgePh(const Checked& c, const Limits& limits, Findings& findings) {
    if (std::isnan(c.measuredPh)) {
        return;
    }
    const double deviation = c.measuredPh - c.calculatedPh;
    const Level level = limits.of(Quantity::PhDeviation, std::abs(deviation));
    if (limits.frozen(c.phStoodMinutes)) {
        findings.add({Diagnosis::PhMeterFrozen, 0, c.phStoodMinutes, c.measuredPh});
    } else if (ImpossiblePh(c.measuredPh, c.calculatedPh, limits.tolerance())) {
        findings.add({Diagnosis::PhMeterFault, 0, deviation, c.measuredPh});
    } else if (level > 0) {
        Finding f{deviation > 0 ? Diagnosis::PhMeterHigh : Diagnosis::PhMeterLow, level, deviation,
                  c.measuredPh};
        // The deviation is the water's own change of pH with temperature.
        if (std::abs(c.measuredPh - c.calculatedPhAtReadings) <= limits.tolerance()) {
            f.agreesAtC = c.readingsTemperatureC;
        }
        findings.add(f);
    }
}

}  // namespace

bool IsInstrument(Diagnosis what) {
    switch (what) {
        case Diagnosis::SodiumAnalyser:
        case Diagnosis::PhMeterFault:
        case Diagnosis::PhMeterFrozen:
        case Diagnosis::DccAnalyser:
        case Diagnosis::AnalyserRange:
            return true;
        default:
            return false;
    }
}

namespace {

// Which instrument finding a shift sees first: the pH meter, whose reading
// is read off at once, then an analyser out of range, then one in doubt.
int InstrumentRank(Diagnosis what) {
    constexpr std::array kOrder = {Diagnosis::PhMeterFault, Diagnosis::PhMeterFrozen,
                                   Diagnosis::AnalyserRange, Diagnosis::DccAnalyser,
                                   Diagnosis::SodiumAnalyser};
    return static_cast<int>(std::find(kOrder.begin(), kOrder.end(), what) - kOrder.begin());
}

}  // namespace

const Finding* Findings::instrument() const {
    const Finding* first = nullptr;
    for (const Finding& f : all()) {
        if (IsInstrument(f.what) &&
            (first == nullptr || InstrumentRank(f.what) < InstrumentRank(first->what))) {
            first = &f;
        }
    }
    return first;
}

namespace {

// Which of the water's findings at one level is the worst: the order of
// Diagnosis, the acids the DCC cannot tell apart where the strong acids
// stand, the organic acids after the air.
int ChemistryRank(Diagnosis what) {
    switch (what) {
        case Diagnosis::StrongOrOrganicAcids:
            return 2 * static_cast<int>(Diagnosis::StrongAcid) + 1;
        case Diagnosis::OrganicAcids:
            return 2 * static_cast<int>(Diagnosis::AirInLeakage) + 1;
        default:
            return 2 * static_cast<int>(what);
    }
}

}  // namespace

const Finding* Findings::worst() const {
    const Finding* worst = nullptr;
    for (const Finding& f : all()) {
        if (f.level > 0 && !IsInstrument(f.what) &&
            (worst == nullptr || f.level > worst->level ||
             (f.level == worst->level && ChemistryRank(f.what) < ChemistryRank(worst->what)))) {
            worst = &f;
        }
    }
    return worst;
}

bool ImpossiblePh(double measuredPh, double calculatedPh, double tolerance) {
    constexpr double kNeutral = 7;
    return measuredPh < kNeutral && calculatedPh > kNeutral &&
           calculatedPh - measuredPh > tolerance;
}

Findings Judge(const Checked& c, const Limits& limits) {
    const ConductivityResult& r = *c.implied;
    Findings findings;
    const Verdicts v = JudgeSaltsAndAcids(c, limits, findings);
    Level co2 = 0;
    const bool dcc = !std::isnan(c.dccUsCm) && !r.dccDisregarded;
    if (dcc) {
        // Without a DCC the CC's carbon dioxide may be acid: only the CC
        // itself is judged then.
        co2 = limits.of(Quantity::Co2, r.co2Ppb);
        if (co2 > 0) {
            findings.add({Diagnosis::AirInLeakage, co2, r.co2Ppb, kNotShown});
        }
    }
    if (const Level cc = limits.of(Quantity::Cc, c.ccUsCm);
        cc > std::max({v.acid, v.salt, v.organic, co2})) {
        findings.add({Diagnosis::CationConductivity, cc, c.ccUsCm, dcc ? c.dccUsCm : kNotShown});
    }
    if (r.dccDisregarded) {
        findings.add({Diagnosis::DccAnalyser, 0, c.dccUsCm, kNotShown});
    }
    if (r.naDisregarded) {
        findings.add({Diagnosis::SodiumAnalyser, 0, c.naPpb, kNotShown});
    }
    JudgePh(c, limits, findings);
    if (r.ccBelowPure) {
        findings.add({Diagnosis::CcPureWater, 0, c.ccUsCm, kNotShown});
    }
    if (r.dccBelowPure) {
        findings.add({Diagnosis::DccPureWater, 0, c.dccUsCm, kNotShown});
    }
    return findings;
}

}  // namespace korvela::cycle
