#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>

#include "cycle/chemistry.h"
#include "cycle/limits.h"

// The analyser check judged as a chemist judges it: what the readings say of
// the cycle (an acid or a salt coming in, air, caustic) and of the analysers
// themselves, each at its action level. Findings are values; the command,
// the windows and Python word or carry them.
namespace korvela::cycle {

enum class Diagnosis {
    StrongAcid,          // chloride or sulfate in the DCC: condenser leak, regenerant
    SaltWaterLeak,       // sodium with chloride in sea or cooling water's ratio
    AlkaliIngress,       // sodium without a strong acid to match: caustic
    Sodium,              // sodium above normal where no DCC tells acid from alkali
    AirInLeakage,        // carbon dioxide from CC − DCC
    CationConductivity,  // a CC above normal the parts above do not explain
    SodiumAnalyser,      // a sodium reading the SC cannot hold
    PhMeterFault,        // a measured pH impossible for the treatment
    PhMeterFrozen,       // one value to the last digit for the limits' frozen time
    PhMeterHigh,         // the meter reads above the conductivities' pH
    PhMeterLow,
    CcPureWater,  // read below pure water within the accuracy: taken as pure
    DccPureWater,
    DccAnalyser,  // a DCC clearly below pure water's: set aside
    // A reading beyond its analyser's range ("Over Range"): at least its
    // highest action level, the saturated analyser being the worst minutes
    // of an excursion, not a gap in them.
    CcBeyondRange,
    DccBeyondRange,
    NaBeyondRange,
    AnalyserRange,  // an analyser under its range, or over it where no level judges it
    // A DCC beyond the strong acids where no organic acids are measured nor
    // set: at an amine plant its breakdown's acetate and formate come first.
    StrongOrOrganicAcids,
    OrganicAcids,  // acetate, formate and glycolate measured above normal
};
inline constexpr std::size_t kDiagnoses = 20;

// Whether a finding is of an instrument rather than of the water: a dead or
// frozen meter, an analyser in doubt or out of range. These are said and
// counted apart and carry no action level, so that a shift is never sent
// after a chemistry event that is a broken meter.
bool IsInstrument(Diagnosis what);

struct Finding {
    Diagnosis what = Diagnosis::StrongAcid;
    Level level = 0;  // 0 for a note that asks nothing, and for an instrument's
    // How much: ppb for the chemicals (strong acids as chloride), µS/cm for
    // the CC and a pure-water reading, the pH difference for the meter.
    double amount = 0;
    // What shows it: the Na:Cl mass ratio of a salt-water leak; the strong
    // acids' sodium equivalent, ppb, beside alkali; the measured pH of a meter
    // fault; the DCC beside a CC (NaN: none measured); for an analyser out of
    // range, which reading (its place among the check's inputs); NaN where
    // the amount says it all.
    double evidence = 0;
    // For a meter high or low against the 25 °C pH: the readings'
    // temperature where the meter agrees with the pH there instead (a meter
    // that reads at the sample's temperature); NaN otherwise.
    double agreesAtC = std::numeric_limits<double>::quiet_NaN();
};

// At most one finding of each diagnosis.
class Findings {
public:
    void add(const Finding& finding) { m_items[m_count++] = finding; }
    std::span<const Finding> all() const { return {m_items.data(), m_count}; }
    // The finding at the highest action level (the first of them, in the
    // order of Diagnosis); nothing below action level 1, and no
    // instrument's.
    const Finding* worst() const;
    // The instrument finding that matters most: a dead meter before a frozen
    // one, either before an analyser in doubt; none where every instrument
    // is trusted.
    const Finding* instrument() const;

private:
    std::array<Finding, kDiagnoses> m_items{};
    std::size_t m_count = 0;
};

// What the check saw: the readings, what they imply, and a measured pH
// (NaN: none) against the calculated pH at the same temperature.
struct Checked {
    double ccUsCm = 0;
    double dccUsCm = 0;  // NaN: not measured
    double naPpb = 0;    // NaN: not measured
    const ConductivityResult* implied = nullptr;
    double measuredPh = 0;
    double calculatedPh = 0;
    // How long the meter has shown this very value, minutes; NaN: not known.
    double phStoodMinutes = std::numeric_limits<double>::quiet_NaN();
    // Where the measured pH is taken as at 25 °C but the readings were at
    // another temperature: that temperature and the calculated pH there.
    double readingsTemperatureC = std::numeric_limits<double>::quiet_NaN();
    double calculatedPhAtReadings = std::numeric_limits<double>::quiet_NaN();
    // The organic acids measured, ppb (acetate, formate and glycolate
    // together); NaN where none was. `organicBackground`: the limits'
    // background stands for them.
    double organicAcidsPpb = std::numeric_limits<double>::quiet_NaN();
    bool organicBackground = false;
};

// The sodium:chloride mass ratio of sea water (10.78 g/kg sodium, 19.35 g/kg
// chloride), and the same once its sulfate (2.71 g/kg) counts among the
// strong acids as the DCC shows them, in chloride's equivalents. A leak of
// sea water, or of cooling water drawn from the sea, a brackish river or
// salt (NaCl, 0.648), gives a ratio from kSaltRatioBand below the second to
// as far above the first.
inline constexpr double kSeaNaToCl = 10.78 / 19.35;
inline constexpr double kSeaNaToStrongAcids =
    10.78 / (19.35 + 2.71 / kMolarMassSo4 * 2 * kMolarMassCl);
inline constexpr double kSaltRatioBand = 0.3;

Findings Judge(const Checked& checked, const Limits& limits);

// Whether a measured pH is one no meter in an alkaline-treated cycle shows
// while working: below 7 where the conductivities say alkaline, and further
// from their pH than `tolerance` (water barely conditioned, at 7.06, may
// well read 6.98).
bool ImpossiblePh(double measuredPh, double calculatedPh, double tolerance);

}  // namespace korvela::cycle
