#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "cycle/chemistry.h"
#include "cycle/result.h"

// A plant's action levels: for each quantity the check judges, the value up
// to which it is normal and the values above which action levels 2 and 3
// begin. Above normal is action level 1 at least. Each plant sets its own;
// the defaults are typical of published guidance for all-volatile treatment
// of fossil and combined-cycle units.
namespace korvela::cycle {

// The DCC and the chloride are one scale: the strong acids' levels are set
// by one of the two and the other's are worked out from it, the DCC that
// chloride as hydrochloric acid gives in pure water at 25 °C (the cation
// exchanger takes the agent, whatever it is, out of the DCC), so that a DCC
// under its normal value never has a chloride above its own. OrganicAcids
// is the sum of acetate, formate and glycolate measured.
enum class Quantity { Cc, Dcc, Na, Cl, So4, Co2, PhDeviation, OrganicAcids };
inline constexpr std::size_t kQuantities = 8;

// 0 for normal (or nothing to judge), else the action level, 1 to 3.
using Level = int;

struct Levels {
    double normal = 0;
    // Where action levels 2 and 3 begin; infinite where the plant sets none.
    double level2 = 0;
    double level3 = 0;
    Level of(double value) const;
    // The highest level the plant sets: where a reading beyond its analyser's
    // range stands at least.
    Level highest() const;
};

// A working meter's last digit moves within minutes; two hours of one value
// is a hung transmitter, an output held or a stalled interface, and longer
// than a steady plant keeps a meter's second decimal.
inline constexpr double kDefaultPhFrozenMinutes = 120;
inline constexpr double kDefaultMergeMinutes = 10;
inline constexpr double kDefaultPhFrozenChange = 0.02;

struct Limits {
    std::array<Levels, kQuantities> levels{};
    // How far below pure water's conductivity an analyser may read pure
    // water, as a fraction.
    double accuracy = kDefaultAccuracy;
    // How long a measured pH may show one value to its last digit before the
    // meter is taken as frozen, minutes; 0 looks for no frozen meter.
    double phFrozenMinutes = kDefaultPhFrozenMinutes;
    // How far the calculated pH must move over a stand for the meter to be
    // frozen, pH: a historian storing the pH with a deadband repeats one
    // value while the water hardly changes, and is no fault.
    double phFrozenChange = kDefaultPhFrozenChange;
    // How long a finding may drop to normal (or a reading be missing) and
    // its excursion still be one event, minutes: a leak's finding flickers
    // about its normal value with the analysers' noise.
    double mergeMinutes = kDefaultMergeMinutes;
    // The organic acids ion chromatography finds in the plant's water, ppb
    // as acetate, standing for them where a sample's are not measured (0:
    // none set, and a DCC beyond the strong acids may be organic).
    double organicBackgroundPpb = 0;
    // Whether the plant set the strong acids' levels by the DCC (else by the
    // chloride, the other worked out from it).
    bool acidsByDcc = false;

    const Levels& operator[](Quantity q) const { return levels[static_cast<std::size_t>(q)]; }
    Levels& operator[](Quantity q) { return levels[static_cast<std::size_t>(q)]; }
    Level of(Quantity q, double value) const { return (*this)[q].of(value); }

    // The pH deviation's normal value: how far a measured pH may be from the
    // calculated one and still be ok.
    double tolerance() const { return (*this)[Quantity::PhDeviation].normal; }
    // Whether a meter that has shown one value for `stoodMinutes` is frozen.
    bool frozen(double stoodMinutes) const {
        return phFrozenMinutes > 0 && stoodMinutes >= phFrozenMinutes;
    }
    // Sets it, moving the action levels above it where they were not.
    void setTolerance(double tolerance);
};

Limits DefaultLimits();

// A quantity's name in a limits file: "cc_us_cm", "ph_deviation".
std::string_view QuantityName(Quantity q);

// Reads a limits file's text: one line per quantity, its name then its normal
// value and, optionally, where action levels 2 and 3 begin; "accuracy_percent",
// "ph_frozen_minutes", "ph_frozen_change", "merge_minutes" and "organic_background_ppb", each
// with a number; "#"
// starts a comment. Quantities the file does not name keep their defaults. Refused, with the
// line's number and what is accepted, for a name not known, a value that is no number or
// negative, levels out of order, a DCC level not above pure water's, or both the DCC and the
// chloride set.
Result<Limits> ReadLimits(std::string_view text);
// The limits as a limits file writes them, a line each, every quantity with
// its levels (of the DCC and the chloride, the one worked out from the other
// as a comment): what a report states it judged by, and what reads back the
// same.
std::string LimitsText(const Limits& limits);
// The same for a file; refused also when it cannot be read.
Result<Limits> ReadLimitsFile(const std::string& path);

// Where the user's own limits file is looked for:
// $XDG_CONFIG_HOME/korvela/limits.conf, else ~/.config/korvela/limits.conf;
// empty when neither can be told.
std::string UserLimitsPath();
// The user's limits: their file where there is one, else the defaults.
Result<Limits> UserLimits();

}  // namespace korvela::cycle
