#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cycle/chemistry.h"

// What conductivity analysers show: each measures at the sample's own
// temperature and compensates to 25 °C by assuming what the water holds. The
// assumption wrong and the sample warm, the value shown is far off; undone
// here exactly, for the water the chemistry says the sample holds.
namespace korvela::cycle {

// What an analyser compensating so shows, µS/cm "at 25 °C", for the raw
// conductivity it measured at a temperature:
//   Linear: κ(T) / (1 + α/100 · (T − 25));
//   NaCl: pure water plus sodium chloride: κpw(25) + (κ(T) − κpw(T)) ·
//     (λNa + λCl)(25) / ((λNa + λCl)(T) · ρ(T)/ρ(25));
//   Hcl: the hydrochloric acid in pure water that conducts κ(T) at T, at 25 °C;
//   Nh3: the ammonia in pure water that conducts κ(T) at T, at 25 °C;
//   None and Reference: the reading itself.
// Refuses a temperature outside 0 to 100 °C, and for NaCl, Hcl and Nh3 a
// reading below pure water's conductivity at the temperature.
Result<double> Compensate(double raw, double temperatureC, const Compensation& compensation);

// The linear compensation's coefficients taken, %/°C: analysers offer 0 to
// about 10, most 1.5 to 2.5; a negative one, or a great one, turns a reading
// into a figure no water has.
inline constexpr double kMaxAlpha = 10;
// Why `alpha` is no linear compensation's coefficient; empty where it is one.
std::string AlphaProblem(double alpha);

// The raw conductivity at the temperature behind a value an analyser
// compensating so showed: Compensate's inverse.
Result<double> Uncompensate(double shown, double temperatureC, const Compensation& compensation);

// Every compensation a front end offers, in the order the menus list them:
// the word korvela-calc's --compensation and Python's compensation= take,
// the name a menu and a table show (the linear one's with its coefficient
// after it), and whether compensate shows what it makes of a raw reading (as
// the column word + "_us_cm").
struct CompensationChoice {
    Compensation::Kind kind;
    std::string_view word;
    std::string_view name;
    bool shown;
};
inline constexpr std::array<CompensationChoice, 6> kCompensations{{
    {Compensation::Kind::Reference, "25", "25 °C values", false},
    {Compensation::Kind::None, "none", "raw at the temperature", false},
    {Compensation::Kind::NaCl, "nacl", "NaCl", true},
    {Compensation::Kind::Hcl, "hcl", "HCl", true},
    {Compensation::Kind::Nh3, "nh3", "NH3", true},
    {Compensation::Kind::Linear, "linear", "linear", true},
}};

// How many of them compensate shows.
inline constexpr auto kShownCompensations =
    static_cast<std::size_t>(std::ranges::count_if(kCompensations, &CompensationChoice::shown));

// The words CompensationNamed reads, for a message that lists them:
// "25, none, nacl, hcl, nh3, linear or linear:A".
std::string CompensationWords();

// A word of kCompensations, or "linear:A" with A in %/°C; nothing for any
// other word.
std::optional<Compensation> CompensationNamed(std::string_view word);
// The word CompensationNamed reads, "linear:2.5" say.
std::string CompensationName(const Compensation& compensation);
// The name a menu shows: "NaCl", "linear 2 %/°C" say.
std::string CompensationLabel(const Compensation& compensation);

}  // namespace korvela::cycle
