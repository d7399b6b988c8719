/*
 * Converts a cell's raw conductivity into the value an analyser shows at 25 °C and back, and reads
 * and writes the words that choose a compensation. Both directions check temperature and value
 * first, then refuse a value clearly below pure water's for the kinds that assume what the water
 * holds, and only then branch on the kind. NaCl scales the part above pure water by a conductance
 * ratio, while Hcl and Nh3 solve for an amount at one temperature and work out its conductivity at
 * the other. The naming functions take their words, names and order from kCompensations.
 */
#include "cycle/compensation.h"

#include <charconv>
#include <cmath>

#include "cycle/figures.h"

namespace korvela::cycle {

using detail::ClearlyBelow;
using detail::FigureText;
namespace {

// The change of NaCl's conductance with temperature, as the NaCl algorithm
// takes it: (λNa + λCl)(T) · ρ(T)/ρ(25) against 25 °C.
double SaltFactor(double temperatureC) {
    const Conductances at = ConductancesAt(temperatureC);
    const Conductances at25 = ConductancesAt(kReferenceTemperatureC);
    // Density enters because concentrations are per kg of water and conductivity is per volume; at
    // 25 °C the ratio is 1.
    return (at.na + at.cl) * at.density / ((at25.na + at25.cl) * at25.density);
}

Result<double> Checked(double value, double temperatureC, const char* what) {
    // The temperature is tested first, so its refusal wins when both inputs are bad.
    if (const auto l = TryConductancesAt(temperatureC); !l) {
        return l.refusal();
    }
    // Written as a negated range so that NaN, which fails every comparison, is refused along with
    // negative and infinite values.
    if (!(value >= 0 && std::isfinite(value))) {
        return Refused(std::string(what) + " " + FigureText(value) +
                       " µS/cm is not a conductivity");
    }
    return value;
}

// The algorithms that assume what the water holds, and refuse a reading
// below pure water's.
bool Modelled(const Compensation& compensation) {
    using Kind = Compensation::Kind;
    return compensation.kind == Kind::NaCl || compensation.kind == Kind::Hcl ||
           compensation.kind == Kind::Nh3;
}

}  // namespace

Result<double> Compensate(double raw, double temperatureC, const Compensation& compensation) {
    using Kind = Compensation::Kind;
    if (const Result<double> checked = Checked(raw, temperatureC, "reading"); !checked) {
        return checked.refusal();
    }
    const bool model = Modelled(compensation);
    const double pure = model ? PureWaterConductivity(temperatureC) : 0;
    // The inverse solves for Hcl and Nh3 return NaN on this same test, so refusing here gives the
    // caller a reason instead of a NaN.
    if (model && ClearlyBelow(raw, pure)) {
        return Refused("reading " + FigureText(raw) + " µS/cm is below the " + FigureText(pure) +
                       " µS/cm of pure water at " + FigureText(temperatureC) + " °C");
    }
    switch (compensation.kind) {
        case Kind::Reference:
        case Kind::None:
            return raw;
        case Kind::Linear:
            // Alpha is checked only in this case; the other kinds ignore whatever it holds.
            if (std::string problem = AlphaProblem(compensation.alpha); !problem.empty()) {
                return Refused(std::move(problem));
            }
            return raw / (1 + compensation.alpha / 100 * (temperatureC - kReferenceTemperatureC));
        case Kind::NaCl:
            // Only the salt's share is scaled: a raw value equal to pure water's at the
            // temperature gives exactly pure water's at 25 °C.
            return PureWaterConductivity() + (raw - pure) / SaltFactor(temperatureC);
        case Kind::Hcl:
            return AcidConductivity(AcidFromConductivity(raw, temperatureC),
                                    kReferenceTemperatureC);
        // Nh3 is worked out after the switch, so a Kind added without its own case would be
        // treated as ammonia too.
        case Kind::Nh3:
            break;
    }
    return AmmoniaConductivity(AmmoniaFromConductivity(raw, temperatureC), kReferenceTemperatureC);
}

Result<double> Uncompensate(double shown, double temperatureC, const Compensation& compensation) {
    using Kind = Compensation::Kind;
    if (const Result<double> checked = Checked(shown, temperatureC, "value shown"); !checked) {
        return checked.refusal();
    }
    const bool model = Modelled(compensation);
    const double pure25 = PureWaterConductivity();
    // The value shown is a 25 °C figure, so it is held against pure water at 25 °C, not at the
    // cell's temperature.
    if (model && ClearlyBelow(shown, pure25)) {
        return Refused("value shown " + FigureText(shown) + " µS/cm is below the " +
                       FigureText(pure25) + " µS/cm of pure water at 25 °C");
    }
    switch (compensation.kind) {
        case Kind::Reference:
        case Kind::None:
            return shown;
        case Kind::Linear:
            if (std::string problem = AlphaProblem(compensation.alpha); !problem.empty()) {
                return Refused(std::move(problem));
            }
            return shown * (1 + compensation.alpha / 100 * (temperatureC - kReferenceTemperatureC));
        case Kind::NaCl:
            // Inverts the NaCl step of Compensate: pure water's share is taken off at 25 °C and
            // put back at the cell's temperature, with the factor multiplying instead of dividing.
            return PureWaterConductivity(temperatureC) +
                   (shown - pure25) * SaltFactor(temperatureC);
        case Kind::Hcl:
            return AcidConductivity(AcidFromConductivity(shown, kReferenceTemperatureC),
                                    temperatureC);
        case Kind::Nh3:
            break;
    }
    return AmmoniaConductivity(AmmoniaFromConductivity(shown, kReferenceTemperatureC),
                               temperatureC);
}

namespace {

const CompensationChoice& ChoiceOf(Compensation::Kind kind) {
    for (const CompensationChoice& choice : kCompensations) {
        if (choice.kind == kind) {
            return choice;
        }
    }
    // A kind with no row in the table is named as the first row, "25".
    return kCompensations.front();
}

constexpr std::string_view kLinearWithAlpha = "linear:";

}  // namespace

std::string CompensationWords() {
    std::string words;
    for (const CompensationChoice& choice : kCompensations) {
        words += words.empty() ? "" : ", ";
        words += choice.word;
    }
    words += " or ";
    words += kLinearWithAlpha;
    words += 'A';
    return words;
}

std::optional<Compensation> CompensationNamed(std::string_view word) {
    for (const CompensationChoice& choice : kCompensations) {
        if (word == choice.word) {
            // Alpha keeps its default, so plain "linear" means 2 %/°C.
            return Compensation{choice.kind};
        }
    }
    if (word.substr(0, kLinearWithAlpha.size()) != kLinearWithAlpha) {
        return std::nullopt;
    }
    // The prefix matched, so the word is at least this long and substr cannot throw.
    const std::string_view number = word.substr(kLinearWithAlpha.size());
    double alpha = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), alpha);
    // The number must use up the whole rest: "linear:2.5" is taken, while "linear:", "linear:2.5x"
    // and "linear:12" give nothing.
    if (ec != std::errc() || end != number.data() + number.size() || !AlphaProblem(alpha).empty()) {
        return std::nullopt;
    }
    return Compensation{Compensation::Kind::Linear, alpha};
}

std::string AlphaProblem(double alpha) {
    // Both ends are accepted, and NaN fails the test and so gets the message.
    if (alpha >= 0 && alpha <= kMaxAlpha) {
        return {};
    }
    return "the linear compensation's coefficient " + detail::RefusedText(alpha) +
           " %/°C is outside 0 to " + FigureText(kMaxAlpha) + " %/°C";
}

std::string CompensationName(const Compensation& compensation) {
    if (compensation.kind != Compensation::Kind::Linear) {
        return std::string(ChoiceOf(compensation.kind).word);
    }
    return std::string(kLinearWithAlpha) + FigureText(compensation.alpha);
}

std::string CompensationLabel(const Compensation& compensation) {
    std::string label(ChoiceOf(compensation.kind).name);
    if (compensation.kind == Compensation::Kind::Linear) {
        label += " " + FigureText(compensation.alpha) + " %/°C";
    }
    return label;
}

}  // namespace korvela::cycle
