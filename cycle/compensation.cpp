#include "cycle/compensation.h"

#include <charconv>
#include <cmath>

namespace korvela::cycle {
namespace {

std::string Show(double value) {
    char buffer[32];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Equal to the last digits counts as equal: pure water read back from its
// own figure.
bool Below(double a, double b) {
    return a < b * (1 - 1e-9);
}

// The change of NaCl's conductance with temperature, as the NaCl algorithm
// takes it: (λNa + λCl)(T) · ρ(T)/ρ(25) against 25 °C.
double SaltFactor(double temperatureC) {
    const Conductances at = ConductancesAt(temperatureC);
    const Conductances at25 = ConductancesAt(kReferenceTemperatureC);
    return (at.na + at.cl) * at.density / (at25.na + at25.cl);
}

Result<double> Checked(double value, double temperatureC, const char* what) {
    if (const auto k = TryConstantsAt(temperatureC); !k) {
        return k.refusal();
    }
    if (!(value >= 0 && std::isfinite(value))) {
        return Refused(std::string(what) + " " + Show(value) + " µS/cm is not a conductivity");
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
    if (model && Below(raw, pure)) {
        return Refused("reading " + Show(raw) + " µS/cm is below the " + Show(pure) +
                       " µS/cm of pure water at " + Show(temperatureC) + " °C");
    }
    switch (compensation.kind) {
        case Kind::Reference:
        case Kind::None:
            return raw;
        case Kind::Linear:
            return raw / (1 + compensation.alpha / 100 * (temperatureC - kReferenceTemperatureC));
        case Kind::NaCl:
            return PureWaterConductivity() + (raw - pure) / SaltFactor(temperatureC);
        case Kind::Hcl:
            return AcidConductivity(AcidFromConductivity(raw, temperatureC),
                                    kReferenceTemperatureC);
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
    if (model && Below(shown, pure25)) {
        return Refused("value shown " + Show(shown) + " µS/cm is below the " + Show(pure25) +
                       " µS/cm of pure water at 25 °C");
    }
    switch (compensation.kind) {
        case Kind::Reference:
        case Kind::None:
            return shown;
        case Kind::Linear:
            return shown * (1 + compensation.alpha / 100 * (temperatureC - kReferenceTemperatureC));
        case Kind::NaCl:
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

std::optional<Compensation> CompensationNamed(std::string_view word) {
    using Kind = Compensation::Kind;
    if (word == "25") {
        return Compensation{Kind::Reference};
    }
    if (word == "none") {
        return Compensation{Kind::None};
    }
    if (word == "nacl") {
        return Compensation{Kind::NaCl};
    }
    if (word == "hcl") {
        return Compensation{Kind::Hcl};
    }
    if (word == "nh3") {
        return Compensation{Kind::Nh3};
    }
    if (word == "linear") {
        return Compensation{Kind::Linear};
    }
    constexpr std::string_view kLinear = "linear:";
    if (word.substr(0, kLinear.size()) != kLinear) {
        return std::nullopt;
    }
    const std::string_view number = word.substr(kLinear.size());
    double alpha = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), alpha);
    // Analysers offer 0 to about 10 %/°C; a coefficient of -4 %/°C or less
    // would divide by nothing within 0 to 100 °C.
    if (ec != std::errc() || end != number.data() + number.size() || !(alpha > -1 && alpha < 50)) {
        return std::nullopt;
    }
    return Compensation{Kind::Linear, alpha};
}

std::string CompensationName(const Compensation& compensation) {
    using Kind = Compensation::Kind;
    switch (compensation.kind) {
        case Kind::Reference:
            return "25";
        case Kind::None:
            return "none";
        case Kind::NaCl:
            return "nacl";
        case Kind::Hcl:
            return "hcl";
        case Kind::Nh3:
            return "nh3";
        case Kind::Linear:
            break;
    }
    return "linear:" + Show(compensation.alpha);
}

}  // namespace korvela::cycle
