#include "table/catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cycle/chemistry.h"

namespace korvela::table {
namespace {

using Kind = InputKind;
using Input = InputColumn;
using Output = OutputColumn;

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kPpb = "ppb";
constexpr std::string_view kUsCm = "µS/cm";

struct Layout {
    std::vector<Input> inputs;
    std::vector<Output> outputs;
};

const Output kNh3{"nh3_ppb", kPpb, Format::General};
const Output kSc{"sc_us_cm", kUsCm, Format::General};
const Output kCc{"cc_us_cm", kUsCm, Format::General};
const Output kDcc{"dcc_us_cm", kUsCm, Format::General};
// At the sample's temperature, the row's temperature_c.
const Output kScT{"sc_t_us_cm", kUsCm, Format::General};
const Output kCcT{"cc_t_us_cm", kUsCm, Format::General};
const Output kDccT{"dcc_t_us_cm", kUsCm, Format::General};

// The water a dose goes into, after the target's column.
std::vector<Input> DoseInputs(std::string_view target) {
    return {{target, 0, Kind::Required},
            {"n2h4_ppb", 0, Kind::Fallback, kPpb},
            {"co2_ppb", 0, Kind::Fallback, kPpb},
            {"na_ppb", 0, Kind::Fallback, kPpb},
            {"cl_ppb", 0, Kind::Fallback, kPpb},
            {"so4_ppb", 0, Kind::Fallback, kPpb},
            {"temperature_c", cycle::kReferenceTemperatureC, Kind::Fallback, "°C"}};
}

const Layout kSample{{{"nh3_ppb", 0, Kind::Fallback, kPpb},
                      {"n2h4_ppb", 0, Kind::Fallback, kPpb},
                      {"co2_ppb", 0, Kind::Fallback, kPpb},
                      {"na_ppb", 0, Kind::Fallback, kPpb},
                      {"cl_ppb", 0, Kind::Fallback, kPpb},
                      {"so4_ppb", 0, Kind::Fallback, kPpb},
                      {"temperature_c", cycle::kReferenceTemperatureC, Kind::Fallback, "°C"}},
                     {{"ph", {}, Format::Ph}, kSc, kCc, kDcc, kScT, kCcT, kDccT}};
const Layout kDose{DoseInputs("ph"), {kNh3, kSc, kCc, kDcc, kScT, kCcT, kDccT}};
// A target at 25 °C: the pH at the sample's temperature is a result then.
const Layout kDoseAt25{DoseInputs("ph25"),
                       {kNh3, kSc, kCc, kDcc, kScT, kCcT, kDccT, {"ph", {}, Format::Ph}}};
const std::vector<Input> kReadings{{"sc_us_cm", 0, Kind::Required, kUsCm},
                                   {"cc_us_cm", 0, Kind::Required, kUsCm},
                                   {"dcc_us_cm", kAbsent, Kind::Absent, kUsCm},
                                   {"n2h4_ppb", 0, Kind::Fallback, kPpb},
                                   {"na_ppb", 0, Kind::Fallback, kPpb}};
// Where the readings were taken, used only where they were compensated: one
// temperature for all, and each analyser's own cell overriding it.
const std::vector<Input> kReadingTemperatures{{"temperature_c", kAbsent, Kind::Absent, "°C"},
                                              {"sc_temperature_c", kAbsent, Kind::Absent, "°C"},
                                              {"cc_temperature_c", kAbsent, Kind::Absent, "°C"},
                                              {"dcc_temperature_c", kAbsent, Kind::Absent, "°C"}};
std::vector<Input> ConductivityInputs() {
    std::vector<Input> inputs = kReadings;
    inputs.insert(inputs.end(), kReadingTemperatures.begin(), kReadingTemperatures.end());
    return inputs;
}
const Layout kFromConductivity{ConductivityInputs(),
                               {kNh3,
                                {"co2_ppb", kPpb, Format::General},
                                {"cl_ppb", kPpb, Format::General},
                                {"ph", {}, Format::Ph},
                                {"ph_shortcut", {}, Format::Ph}}};
std::vector<Input> CheckInputs() {
    std::vector<Input> inputs = kReadings;
    inputs.push_back({"ph", kAbsent, Kind::Absent});
    inputs.insert(inputs.end(), kReadingTemperatures.begin(), kReadingTemperatures.end());
    return inputs;
}
const Layout kCheck{CheckInputs(),
                    {kNh3,
                     {"co2_ppb", kPpb, Format::General},
                     {"cl_ppb", kPpb, Format::General},
                     {"ph_calc", {}, Format::Ph},
                     {"ph_shortcut", {}, Format::Ph},
                     {"ph_deviation", {}, Format::Ph},
                     {"ph_check", {}, Format::Verdict}}};
const Layout kCompensate{
    {{"reading_us_cm", 0, Kind::Required, kUsCm}, {"temperature_c", 0, Kind::Required, "°C"}},
    {{"nacl_us_cm", kUsCm, Format::General},
     {"hcl_us_cm", kUsCm, Format::General},
     {"nh3_us_cm", kUsCm, Format::General},
     {"linear_us_cm", kUsCm, Format::General}}};

const Layout& LayoutOf(Calculation calculation, bool doseAt25) {
    switch (calculation) {
        case Calculation::Sample:
            return kSample;
        case Calculation::Dose:
            return doseAt25 ? kDoseAt25 : kDose;
        case Calculation::FromConductivity:
            return kFromConductivity;
        case Calculation::Compensate:
            return kCompensate;
        case Calculation::Check:
            break;
    }
    return kCheck;
}

const char* NameOf(Calculation calculation) {
    switch (calculation) {
        case Calculation::Sample:
            return "sample";
        case Calculation::Dose:
            return "dose";
        case Calculation::FromConductivity:
            return "from-conductivity";
        case Calculation::Compensate:
            return "compensate";
        case Calculation::Check:
            break;
    }
    return "check";
}

}  // namespace

std::string_view ColumnName(std::string_view cell) {
    const auto a = cell.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string_view()
                                       : cell.substr(a, cell.find_last_not_of(' ') - a + 1);
}

std::span<const InputColumn> InputColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).inputs;
}

std::span<const OutputColumn> OutputColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).outputs;
}

CellReading ReadCell(const InputColumn& column, std::string_view text, csv::NumberStyle style,
                     std::string_view decimalHint) {
    const csv::ParsedNumber number = csv::ParseNumber(text, style);
    // Most cells are numbers: the name is written only for a reason.
    if (number.status == csv::ParsedNumber::Status::Ok) {
        return {CellReading::State::Value, number.value, {}};
    }
    const std::string name(column.name);
    const auto quoted = [text] {
        const auto a = text.find_first_not_of(" \t");
        const auto b = text.find_last_not_of(" \t");
        return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
    };
    switch (number.status) {
        case csv::ParsedNumber::Status::Ok:
            return {CellReading::State::Value, number.value, {}};
        case csv::ParsedNumber::Status::Empty:
            if (column.kind == Kind::Required) {
                return {CellReading::State::Missing, 0, "missing: " + name};
            }
            return {CellReading::State::Value, column.fallback, {}};
        case csv::ParsedNumber::Status::Ambiguous: {
            std::string reason = name + ": ambiguous: a thousands separator or a decimal sign?";
            // Where both signs are read, only the caller can tell which.
            if (style.point && style.comma) {
                reason +=
                    " (\"" + quoted() + "\"; say which with " + std::string(decimalHint) + ")";
            }
            return {CellReading::State::Refused, 0, reason};
        }
        case csv::ParsedNumber::Status::OtherSign: {
            const bool comma = !style.comma;
            return {CellReading::State::Refused, 0,
                    name + ": \"" + quoted() + "\" carries a decimal " +
                        (comma ? "comma" : "point") + " where the file's numbers carry a decimal " +
                        (comma ? "point" : "comma")};
        }
        case csv::ParsedNumber::Status::NotANumber:
            break;
    }
    if (!csv::IsNoValue(text)) {
        return {CellReading::State::Refused, 0, name + ": not a number"};
    }
    if (column.kind == Kind::Absent) {
        return {CellReading::State::Value, column.fallback, {}};
    }
    return {CellReading::State::Missing, 0, "missing: " + name + " (" + quoted() + ")"};
}

std::string MeasuredPhProblem(double ph) {
    if (!std::isnan(ph) && !(ph >= 0 && ph <= 14)) {
        return "measured pH " + csv::FormatGeneral(ph) + " is outside 0 to 14";
    }
    return {};
}

double CheckedMeasuredPh(double ph) {
    if (std::string problem = MeasuredPhProblem(ph); !problem.empty()) {
        throw cycle::InputError(problem);
    }
    return ph;
}

Verdict VerdictOf(double deviation, double tolerance) {
    return deviation > tolerance    ? Verdict::High
           : deviation < -tolerance ? Verdict::Low
                                    : Verdict::Ok;
}

std::string_view VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::High:
            return "high";
        case Verdict::Low:
            return "low";
        case Verdict::Ok:
            break;
    }
    return "ok";
}

std::string_view PhVerdict(double deviation, double tolerance) {
    return VerdictName(VerdictOf(deviation, tolerance));
}

std::string MappingProblem(Calculation calculation,
                           const std::map<std::string, std::string, std::less<>>& columns,
                           std::span<const std::string> header) {
    for (const auto& entry : columns) {
        const std::string& name = entry.first;
        const std::string& column = entry.second;
        if (!ReadsColumn(calculation, name)) {
            std::string problem(CommandName(calculation));
            problem += " reads no column ";
            problem += name;
            return problem;
        }
        if (std::none_of(header.begin(), header.end(), [&column](const std::string& cell) {
                return ColumnName(cell) == column;
            })) {
            std::string problem = "no column ";
            problem += column;
            problem += " to read ";
            problem += name;
            problem += " from";
            return problem;
        }
    }
    return {};
}

std::string_view CommandName(Calculation calculation) {
    return NameOf(calculation);
}

std::optional<Calculation> CalculationNamed(std::string_view name) {
    for (const Calculation c :
         {Calculation::Sample, Calculation::Dose, Calculation::FromConductivity, Calculation::Check,
          Calculation::Compensate}) {
        if (name == NameOf(c)) {
            return c;
        }
    }
    return std::nullopt;
}

bool ReadsColumn(Calculation calculation, std::string_view name) {
    std::vector<const Layout*> layouts{&kFromConductivity};
    switch (calculation) {
        case Calculation::Sample:
            layouts = {&kSample};
            break;
        case Calculation::Dose:
            layouts = {&kDose, &kDoseAt25};
            break;
        case Calculation::FromConductivity:
            break;
        case Calculation::Check:
            layouts = {&kCheck};
            break;
        case Calculation::Compensate:
            layouts = {&kCompensate};
            break;
    }
    return std::any_of(layouts.begin(), layouts.end(), [name](const Layout* c) {
        return std::any_of(c->inputs.begin(), c->inputs.end(),
                           [name](const Input& input) { return input.name == name; });
    });
}

}  // namespace korvela::table
