/*
 * Lays out the input and output columns of each calculation as compile-time tables, and turns
 * cells, measured pH values and findings into the states and words a run reports. A layout is an
 * array indexed by a place enum, so a number in a row is found by its enumerator, and checks
 * during compilation hold the two together. LayoutOf leads from a calculation to its tables for
 * InputColumns, OutputColumns and FigureColumns, while ReadCell uses a column's kind to decide
 * what a cell without a number means. The tables are constants and the functions keep no state, so
 * they may be called in any order.
 */
#include "table/catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "csv/csv.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/judgement.h"

namespace korvela::table {
namespace {

using Kind = InputKind;
using Input = InputColumn;
using Output = OutputColumn;

// Stands for a reading that was not taken, as distinct from 0, an amount of nothing. Test for it
// with std::isnan, since NaN is unequal even to itself.
constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kPpb = "ppb";
constexpr std::string_view kUsCm = "µS/cm";
constexpr std::string_view kDegrees = "°C";

// A layout from its columns each given with its place: the places must be
// 0 to N - 1, each once, or the layout does not compile.
template <typename Place, typename Column, std::size_t N>
constexpr std::array<Column, N> Placed(const std::pair<Place, Column> (&entries)[N]) {
    std::array<Column, N> columns{};
    std::array<bool, N> taken{};
    for (const auto& [place, column] : entries) {
        const std::size_t i = PlaceOf(place);
        // N entries that each land on a free place below N must fill the array, so gaps need no
        // check of their own. With two entries, places 0 and 0 stop at the second, and places 0
        // and 2 stop at the 2.
        if (i >= N || taken[i]) {
            // A throw cannot be part of a constant expression, so reaching it while a constexpr
            // layout is built is a compile error.
            throw std::logic_error("a column's place is taken twice or lies beyond the layout");
        }
        taken[i] = true;
        columns[i] = column;
    }
    return columns;
}

// What both calculations from readings read.
constexpr Input kScIn{"sc_us_cm", 0, Kind::Required, kUsCm};
constexpr Input kCcIn{"cc_us_cm", 0, Kind::Required, kUsCm};
constexpr Input kDccIn{"dcc_us_cm", kAbsent, Kind::Absent, kUsCm};
// An empty hydrazine cell counts as 0 ppb in every layout that reads it, those built on analyser
// readings included.
constexpr Input kN2h4In{"n2h4_ppb", 0, Kind::Fallback, kPpb};
// For sodium given as an amount of the water, where a blank means none. The layouts built on
// readings use kNaReadingIn instead, where a blank stays unknown.
constexpr Input kNaIn{"na_ppb", 0, Kind::Fallback, kPpb};
// A sodium analyser's reading, which a panel may lack.
constexpr Input kNaReadingIn{"na_ppb", kAbsent, Kind::Absent, kPpb};
// Where the readings were taken, used only where they were compensated: one
// temperature for all, and each analyser's own cell overriding it.
constexpr Input kReadingsTemperatureIn{"temperature_c", kAbsent, Kind::Absent, kDegrees};
constexpr Input kScTemperatureIn{"sc_temperature_c", kAbsent, Kind::Absent, kDegrees};
constexpr Input kCcTemperatureIn{"cc_temperature_c", kAbsent, Kind::Absent, kDegrees};
constexpr Input kDccTemperatureIn{"dcc_temperature_c", kAbsent, Kind::Absent, kDegrees};
// A sample's temperature: 25 °C where none is given.
constexpr Input kSampleTemperatureIn{"temperature_c", cycle::kReferenceTemperatureC, Kind::Fallback,
                                     kDegrees};

// The amines and organic acids every calculation that takes amounts reads
// after its own columns, in their places: amounts of the water, or what was
// measured beside the readings, which may not have been.
constexpr std::string_view kFurtherAmounts[] = {"morpholine_ppb",    "ethanolamine_ppb",
                                                "dimethylamine_ppb", "acetate_ppb",
                                                "formate_ppb",       "glycolate_ppb"};
// Puts a layout's own columns first and the further amounts behind them. The sample has seven of
// its own, so morpholine_ppb lands at place 7 and glycolate_ppb at 12. `kind` sets what a blank
// amount means: 0 for Fallback, NaN for Absent.
template <typename Place, std::size_t N>
constexpr std::array<Input, N + std::size(kFurtherAmounts)> WithFurtherAmounts(
    const std::pair<Place, Input> (&entries)[N], Kind kind = Kind::Fallback) {
    const std::array<Input, N> own = Placed<Place, Input>(entries);
    std::array<Input, N + std::size(kFurtherAmounts)> all{};
    std::copy(own.begin(), own.end(), all.begin());
    for (std::size_t i = 0; i < std::size(kFurtherAmounts); ++i) {
        all[N + i] = {kFurtherAmounts[i], kind == Kind::Absent ? kAbsent : 0, kind, kPpb};
    }
    // The first further amount's place must follow the layout's own columns.
    if (PlaceOf(Place::Morpholine) != N) {
        // Only the first further place is compared. The enum must list the others in the order of
        // kFurtherAmounts, or a value would be read under its neighbour's name.
        throw std::logic_error("the further amounts do not follow the layout's own columns");
    }
    return all;
}

// Defined once and shared, so a figure has the same name, unit and format in each layout that uses
// it. OutputFormat depends on this, as it stops at the first column of a given name.
constexpr Output kNh3Out{"nh3_ppb", kPpb, Format::General};
constexpr Output kCo2Out{"co2_ppb", kPpb, Format::General};
constexpr Output kClOut{"cl_ppb", kPpb, Format::General};
constexpr Output kScOut{"sc_us_cm", kUsCm, Format::General};
constexpr Output kCcOut{"cc_us_cm", kUsCm, Format::General};
constexpr Output kDccOut{"dcc_us_cm", kUsCm, Format::General};
// At the sample's temperature, the row's temperature_c.
constexpr Output kScTOut{"sc_t_us_cm", kUsCm, Format::General};
constexpr Output kCcTOut{"cc_t_us_cm", kUsCm, Format::General};
constexpr Output kDccTOut{"dcc_t_us_cm", kUsCm, Format::General};
constexpr Output kPhOut{"ph", {}, Format::Ph};
constexpr Output kPh25Out{"ph25", {}, Format::Ph};
constexpr Output kPhShortcutOut{"ph_shortcut", {}, Format::Ph};
constexpr Output kPhNeutralOut{"ph_neutral", {}, Format::Ph};
constexpr Output kExtrapolatedOut{"extrapolated_above_c", kDegrees, Format::General};

// No column here is Required, so a blank cell never makes a sample's value missing: amounts read
// as 0 ppb and the temperature as the reference one.
constexpr auto kSampleIn = WithFurtherAmounts<SampleIn>({
    {SampleIn::Nh3, {"nh3_ppb", 0, Kind::Fallback, kPpb}},
    {SampleIn::N2h4, kN2h4In},
    {SampleIn::Co2, {"co2_ppb", 0, Kind::Fallback, kPpb}},
    {SampleIn::Na, kNaIn},
    {SampleIn::Cl, {"cl_ppb", 0, Kind::Fallback, kPpb}},
    {SampleIn::So4, {"so4_ppb", 0, Kind::Fallback, kPpb}},
    {SampleIn::Temperature, kSampleTemperatureIn},
});
constexpr auto kSampleOut = Placed<SampleOut, Output>({
    {SampleOut::Ph, kPhOut},
    {SampleOut::PhNeutral, kPhNeutralOut},
    {SampleOut::Sc, kScOut},
    {SampleOut::Cc, kCcOut},
    {SampleOut::Dcc, kDccOut},
    {SampleOut::ScT, kScTOut},
    {SampleOut::CcT, kCcTOut},
    {SampleOut::DccT, kDccTOut},
    {SampleOut::Ph25, kPh25Out},
    {SampleOut::ExtrapolatedAbove, kExtrapolatedOut},
});

// The water a dose goes into, after the target's column.
constexpr auto DoseInputs(std::string_view target) {
    // The target is the one Required column, since a dose cannot be worked out towards nothing.
    // Its name is all that differs between the two dose layouts' inputs.
    return WithFurtherAmounts<DoseIn>({
        {DoseIn::Target, {target, 0, Kind::Required}},
        {DoseIn::N2h4, kN2h4In},
        {DoseIn::Co2, {"co2_ppb", 0, Kind::Fallback, kPpb}},
        {DoseIn::Na, kNaIn},
        {DoseIn::Cl, {"cl_ppb", 0, Kind::Fallback, kPpb}},
        {DoseIn::So4, {"so4_ppb", 0, Kind::Fallback, kPpb}},
        {DoseIn::Temperature, kSampleTemperatureIn},
    });
}
constexpr auto kDoseIn = DoseInputs("ph");
constexpr auto kDoseAt25In = DoseInputs("ph25");
template <typename Out>
constexpr std::array<Output, 11> DoseOutputs() {
    // The two dose enums share their enumerators' names but not their places: Ph is last in
    // DoseOut and Ph25 in DoseAt25Out. Taking the enum as a parameter lets one list serve both.
    return Placed<Out, Output>({
        {Out::Nh3, kNh3Out},
        {Out::Sc, kScOut},
        {Out::Cc, kCcOut},
        {Out::Dcc, kDccOut},
        {Out::ScT, kScTOut},
        {Out::CcT, kCcTOut},
        {Out::DccT, kDccTOut},
        {Out::Ph, kPhOut},
        {Out::Ph25, kPh25Out},
        {Out::PhNeutral, kPhNeutralOut},
        {Out::ExtrapolatedAbove, kExtrapolatedOut},
    });
}
constexpr auto kDoseOut = DoseOutputs<DoseOut>();
constexpr auto kDoseAt25Out = DoseOutputs<DoseAt25Out>();

// Nine columns of its own put the further amounts at places 9 to 14. They are Absent here, so an
// amine nobody measured reads as NaN and is not mistaken for a measured 0.
constexpr auto kConductivityIn = WithFurtherAmounts<ConductivityIn>(
    {
        {ConductivityIn::Sc, kScIn},
        {ConductivityIn::Cc, kCcIn},
        {ConductivityIn::Dcc, kDccIn},
        {ConductivityIn::N2h4, kN2h4In},
        {ConductivityIn::Na, kNaReadingIn},
        {ConductivityIn::Temperature, kReadingsTemperatureIn},
        {ConductivityIn::ScTemperature, kScTemperatureIn},
        {ConductivityIn::CcTemperature, kCcTemperatureIn},
        {ConductivityIn::DccTemperature, kDccTemperatureIn},
    },
    Kind::Absent);
constexpr auto kConductivityOut = Placed<ConductivityOut, Output>({
    {ConductivityOut::Nh3, kNh3Out},
    {ConductivityOut::Co2, kCo2Out},
    {ConductivityOut::Cl, kClOut},
    {ConductivityOut::Ph, kPhOut},
    {ConductivityOut::PhShortcut, kPhShortcutOut},
    {ConductivityOut::ExtrapolatedAbove, kExtrapolatedOut},
    {ConductivityOut::PhT, {"ph_t", {}, Format::Ph}},
});

// The measured pH is Absent, not Required: a row without one gets NaN, which MeasuredPhProblem
// lets through, and is not missing on that account.
constexpr auto kCheckIn = WithFurtherAmounts<CheckIn>(
    {
        {CheckIn::Sc, kScIn},
        {CheckIn::Cc, kCcIn},
        {CheckIn::Dcc, kDccIn},
        {CheckIn::N2h4, kN2h4In},
        {CheckIn::Na, kNaReadingIn},
        {CheckIn::MeasuredPh, {"ph", kAbsent, Kind::Absent}},
        {CheckIn::Temperature, kReadingsTemperatureIn},
        {CheckIn::ScTemperature, kScTemperatureIn},
        {CheckIn::CcTemperature, kCcTemperatureIn},
        {CheckIn::DccTemperature, kDccTemperatureIn},
        {CheckIn::PhTemperature, {"ph_temperature_c", kAbsent, Kind::Absent, kDegrees}},
    },
    Kind::Absent);
// ph_calc is from-conductivity's ph under another name, since ph is already the check's input
// column for the measured value.
constexpr auto kCheckOut = Placed<CheckOut, Output>({
    {CheckOut::Nh3, kNh3Out},
    {CheckOut::Co2, kCo2Out},
    {CheckOut::Cl, kClOut},
    {CheckOut::PhCalc, {"ph_calc", {}, Format::Ph}},
    {CheckOut::PhShortcut, kPhShortcutOut},
    {CheckOut::PhDeviation, {"ph_deviation", {}, Format::Ph}},
    {CheckOut::PhCheck, {"ph_check", {}, Format::Verdict}},
    {CheckOut::Finding, {"finding", {}, Format::Finding}},
    {CheckOut::ActionLevel, {"action_level", {}, Format::General}},
    {CheckOut::Instrument, {"instrument", {}, Format::Finding}},
    {CheckOut::ExtrapolatedAbove, kExtrapolatedOut},
});

// Unlike a sample's, this temperature has no 25 °C to fall back on: an empty cell is a missing
// value.
constexpr auto kCompensateIn = Placed<CompensateIn, Input>({
    {CompensateIn::Reading, {"reading_us_cm", 0, Kind::Required, kUsCm}},
    {CompensateIn::Temperature, {"temperature_c", 0, Kind::Required, kDegrees}},
});
constexpr auto kCompensateOut = Placed<CompensateOut, Output>({
    {CompensateOut::NaCl, {"nacl_us_cm", kUsCm, Format::General}},
    {CompensateOut::Hcl, {"hcl_us_cm", kUsCm, Format::General}},
    {CompensateOut::Nh3, {"nh3_us_cm", kUsCm, Format::General}},
    {CompensateOut::Linear, {"linear_us_cm", kUsCm, Format::General}},
});

// Compensate's columns are the compensations it shows, in their order, each
// its word and "_us_cm".
constexpr bool CompensateColumnsFollowTheTable() {
    // Counts the shown choices against the columns. One choice too many makes at() throw, which
    // stops the compilation, and one too few leaves `place` short of the size, so the result is
    // false.
    std::size_t place = 0;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        if (!choice.shown) {
            continue;
        }
        const std::string_view name = kCompensateOut.at(place++).name;
        // The word nacl must be followed by exactly _us_cm. A word longer than the name already
        // differs in the first test, so the second substr, which would throw on such a position,
        // is not reached.
        if (name.substr(0, choice.word.size()) != choice.word ||
            name.substr(choice.word.size()) != "_us_cm") {
            return false;
        }
    }
    return place == kCompensateOut.size();
}
static_assert(CompensateColumnsFollowTheTable());

// The check reads what from-conductivity reads, in the same places, and the
// measured pH among them; it writes what from-conductivity writes, in the
// same places, and the deviation and its verdict after them.
static_assert(PlaceOf(CheckIn::Na) == PlaceOf(ConductivityIn::Na) &&
              PlaceOf(CheckIn::Temperature) == PlaceOf(ConductivityIn::Temperature) + 1);
static_assert(PlaceOf(CheckOut::PhCalc) == PlaceOf(ConductivityOut::Ph) &&
              PlaceOf(CheckOut::PhShortcut) == PlaceOf(ConductivityOut::PhShortcut));

// The spans point into the constexpr arrays above, which last as long as the program, so callers
// may keep what InputColumns and the others return.
struct Layout {
    std::span<const Input> inputs;
    std::span<const Output> figures;
    std::size_t written;  // of the figures, the first this many are written
};

// The pH at the sample's temperature and at 25 °C side by side: whichever
// is the dose's target is its input column.
constexpr Layout kSample{kSampleIn, kSampleOut, kSampleOut.size()};
// The target's own figure is last of the eleven, so writing the first ten leaves out just that
// one, which the row already holds as input. The assertion below keeps it last; a figure placed
// after it would go unwritten too.
constexpr Layout kDose{kDoseIn, kDoseOut, PlaceOf(DoseOut::Ph)};
static_assert(PlaceOf(DoseOut::Ph) + 1 == kDoseOut.size() &&
              PlaceOf(DoseAt25Out::Ph25) + 1 == kDoseAt25Out.size());
constexpr Layout kDoseAt25{kDoseAt25In, kDoseAt25Out, PlaceOf(DoseAt25Out::Ph25)};
// Writing stops before ph_t: it is among the FigureColumns but is no column of the written table.
constexpr Layout kFromConductivity{kConductivityIn, kConductivityOut,
                                   PlaceOf(ConductivityOut::PhT)};
constexpr Layout kCheck{kCheckIn, kCheckOut, kCheckOut.size()};
constexpr Layout kCompensate{kCompensateIn, kCompensateOut, kCompensateOut.size()};

// `doseAt25` matters to a dose alone. The switch has no default, so a compiler can warn when a new
// calculation is not handled; the check's layout is returned after it to give every path a value.
constexpr const Layout& LayoutOf(Calculation calculation, bool doseAt25) {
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

// These words are also read back by CalculationNamed, so changing one changes which names are
// accepted.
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
    // Trims spaces only, not tabs or other blanks. In " ph " the first kept character is at 1 and
    // the last at 2, giving a length of 2. A cell of nothing but spaces gives an empty name.
    const auto a = cell.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string_view()
                                       : cell.substr(a, cell.find_last_not_of(' ') - a + 1);
}

bool IsFurtherAmount(const InputColumn& column) {
    return std::find(std::begin(kFurtherAmounts), std::end(kFurtherAmounts), column.name) !=
           std::end(kFurtherAmounts);
}

bool IsFurtherSolute(const cycle::Solute& solute) {
    // Ammonia is alkalising too but has a column of its own, so it is ruled out by the member its
    // amount is kept in, not by its name.
    return solute.kind == cycle::SoluteKind::Acid ||
           (solute.alkalising && solute.ppb != &cycle::Amounts::nh3Ppb);
}

std::string AmountColumn(const cycle::Solute& solute) {
    return std::string(solute.key) + "_ppb";
}

// Searches by column name, so it follows the layouts without a table of its own. Morpholine is at
// place 7 for a sample and at 9 for from-conductivity; compensate reads no amounts and gives
// nothing.
std::optional<std::size_t> AmountPlace(Calculation calculation, const cycle::Solute& solute,
                                       bool doseAt25) {
    const std::span<const InputColumn> inputs = InputColumns(calculation, doseAt25);
    const std::string name = AmountColumn(solute);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (inputs[k].name == name) {
            return k;
        }
    }
    return std::nullopt;
}

std::span<const InputColumn> InputColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).inputs;
}

std::span<const OutputColumn> OutputColumns(Calculation calculation, bool doseAt25) {
    const Layout& layout = LayoutOf(calculation, doseAt25);
    return layout.figures.first(layout.written);
}

// Looks through written columns only, so ph_t, a figure that is not written, has no format here.
// Calculations other than the dose are simply searched twice, with the same result.
std::optional<Format> OutputFormat(std::string_view name) {
    for (const Calculation c : kCalculations) {
        for (const bool at25 : {false, true}) {
            for (const OutputColumn& column : OutputColumns(c, at25)) {
                if (column.name == name) {
                    return column.format;
                }
            }
        }
    }
    // An agent's solutes stand where ammonia's figure does.
    if (name.ends_with("_ppb")) {
        // ethanolamine_ppb, for one, is in no output layout, so its suffix alone has to tell that
        // it is an amount.
        return Format::General;
    }
    return std::nullopt;
}

std::span<const OutputColumn> FigureColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).figures;
}

// Drops one unit suffix at most: sc_t_us_cm becomes sc_t and temperature_c becomes temperature.
// The size test keeps a name that is nothing but a suffix from becoming empty.
std::string_view FieldName(const OutputColumn& column) {
    std::string_view name = column.name;
    for (const std::string_view unit :
         {std::string_view("_us_cm"), std::string_view("_ppb"), std::string_view("_c")}) {
        if (name.size() > unit.size() && name.substr(name.size() - unit.size()) == unit) {
            name.remove_suffix(unit.size());
            break;
        }
    }
    return name;
}

std::string_view FieldName(const InputColumn& column) {
    return FieldName(OutputColumn{column.name, column.unit});
}

// Gives a cell's state, its value and, unless it is a plain value, the reason. Text that is no
// number is tried in a fixed order: beyond the analyser's range, then unreadable, then a word for
// no value. Those that differ by column come last.
CellReading ReadCell(const InputColumn& column, std::string_view text, csv::NumberStyle style,
                     std::string_view decimalHint, std::string_view header) {
    const csv::ParsedNumber number = csv::ParseNumber(text, style);
    // Most cells are numbers: the name is written only for a reason.
    if (number.status == csv::ParsedNumber::Status::Ok) {
        return {CellReading::State::Value, number.value, {}};
    }
    const std::string name(column.name);
    // A refused cell's column as the table names it, with the name read.
    const std::string named =
        header.empty() || header == column.name ? name : csv::Printable(header) + " (" + name + ")";
    const auto quoted = [text] { return csv::Printable(text); };
    switch (number.status) {
        case csv::ParsedNumber::Status::Ok:
            return {CellReading::State::Value, number.value, {}};
        case csv::ParsedNumber::Status::Empty:
            // The kind is consulted only for a cell without a number. A Required column's fallback
            // of 0 is therefore never used as a reading, while the other kinds take theirs: 0, 25
            // °C or NaN.
            if (column.kind == Kind::Required) {
                return {CellReading::State::Missing, 0, std::string(kMissingPrefix) + name};
            }
            return {CellReading::State::Value, column.fallback, {}};
        case csv::ParsedNumber::Status::Ambiguous: {
            std::string reason = named + ": ambiguous: a thousands separator or a decimal sign?";
            // Where both signs are read, only the caller can tell which.
            if (style.point && style.comma) {
                reason +=
                    " (\"" + quoted() + "\"; say which with " + std::string(decimalHint) + ")";
            }
            return {CellReading::State::Refused, 0, reason};
        }
        case csv::ParsedNumber::Status::OtherSign: {
            // The cell carries the sign its file's style does not read: where commas are not read,
            // the stray sign is a comma.
            const bool comma = !style.comma;
            return {CellReading::State::Refused, 0,
                    named + ": \"" + quoted() + "\" carries a decimal " +
                        (comma ? "comma" : "point") + " where the file's numbers carry a decimal " +
                        (comma ? "point" : "comma")};
        }
        case csv::ParsedNumber::Status::NotANumber:
            break;
    }
    // A saturated analyser is the worst of an excursion, never a gap: the
    // row is out of range whatever the column.
    if (const csv::OutOfRange range = csv::RangeState(text); range != csv::OutOfRange::No) {
        // The value is no reading but the direction: 1 for above the range, -1 for below it.
        return {CellReading::State::OutOfRange, range == csv::OutOfRange::Over ? 1.0 : -1.0,
                std::string(kOutOfRangePrefix) + name + " (" + quoted() + ")"};
    }
    if (!csv::IsNoValue(text)) {
        return {
            CellReading::State::Refused, 0,
            named + ": \"" + quoted() + "\" is not a number (" + csv::NumberAccepted(style) + ")"};
    }
    // A word for no value in an Absent column leaves the reading unknown, as a blank does, but
    // keeps a reason to show. The value is the column's NaN.
    if (column.kind == Kind::Absent) {
        return {CellReading::State::NotMeasured, column.fallback,
                std::string(kNotMeasuredPrefix) + name + " (" + quoted() + ")"};
    }
    // Required and Fallback columns end here. A blank na_ppb in a sample is 0 ppb, but a state
    // word in the same cell is a missing value, as it says the amount is not known.
    return {CellReading::State::Missing, 0,
            std::string(kMissingPrefix) + name + " (" + quoted() + ")"};
}

std::string MeasuredPhProblem(double ph) {
    // NaN means no pH was measured and is no problem. Both limits are themselves allowed, and an
    // infinite value is refused.
    if (!std::isnan(ph) && !(ph >= cycle::kMinPh && ph <= cycle::kMaxPh)) {
        return "measured pH " + csv::FormatGeneral(ph) + " is outside " +
               cycle::RangeText(cycle::kMinPh, cycle::kMaxPh);
    }
    return {};
}

// The throwing form of MeasuredPhProblem. It hands the pH back, so it can stand inside an
// expression; NaN passes through unchanged.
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

// An impossible pH is tested first, since its deviation would otherwise pass for an ordinary High
// or Low.
Verdict VerdictOf(double measuredPh, double calculatedPh, double tolerance) {
    return cycle::ImpossiblePh(measuredPh, calculatedPh, tolerance)
               ? Verdict::Fault
               : VerdictOf(measuredPh - calculatedPh, tolerance);
}

std::string_view VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::High:
            return "high";
        case Verdict::Low:
            return "low";
        case Verdict::Fault:
            return "fault";
        case Verdict::Ok:
            break;
    }
    return "ok";
}

// The code is the verdict's position in kVerdicts, so reordering that list changes the numbers
// callers see.
int VerdictCode(Verdict verdict) {
    return static_cast<int>(std::find(std::begin(kVerdicts), std::end(kVerdicts), verdict) -
                            std::begin(kVerdicts));
}

namespace {

// Indexed by the Diagnosis value, so the names must stand in the enum's order. Too many names do
// not compile, but too few would leave empty ones at the end, and a swapped pair goes unnoticed by
// the compiler.
constexpr std::array<std::string_view, cycle::kDiagnoses> kFindingNames = {
    "strong_acid",
    "salt_water_leak",
    "alkali_ingress",
    "sodium",
    "air_in_leakage",
    "cation_conductivity",
    "sodium_analyser",
    "ph_meter_fault",
    "ph_meter_frozen",
    "ph_meter_high",
    "ph_meter_low",
    "cc_pure_water",
    "dcc_pure_water",
    "dcc_analyser",
    "cc_beyond_range",
    "dcc_beyond_range",
    "na_beyond_range",
    "analyser_range",
    "strong_or_organic_acids",
    "organic_acids"};
static_assert(static_cast<std::size_t>(cycle::Diagnosis::OrganicAcids) + 1 == cycle::kDiagnoses);

}  // namespace

// Takes an int so that a value outside the enum, such as a negative one, can be passed for no
// finding; it gives "none".
std::string_view FindingName(int diagnosis) {
    if (diagnosis < 0 || static_cast<std::size_t>(diagnosis) >= kFindingNames.size()) {
        return "none";
    }
    return kFindingNames[static_cast<std::size_t>(diagnosis)];
}

std::vector<std::string_view> FindingNames() {
    return {kFindingNames.begin(), kFindingNames.end()};
}

// Checks a mapping of the calculation's column names to the header's. Every name is checked before
// any header cell is looked for, so a name the calculation does not read is reported ahead of a
// missing column. Without a calculation only the second check is made.
void CheckMapping(std::optional<Calculation> calculation,
                  const std::map<std::string, std::string, std::less<>>& columns,
                  std::span<const std::string> header, std::string_view label) {
    const auto labelled = [label](const std::string& problem) {
        return label.empty() ? problem : std::string(label) + ": " + problem;
    };
    for (const auto& [name, column] : columns) {
        (void)column;
        if (calculation && !ReadsColumn(*calculation, name)) {
            throw UsageError(labelled(std::string(CommandName(*calculation)) + " reads no column " +
                                      csv::Printable(name)));
        }
    }
    for (const auto& entry : columns) {
        const std::string& column = entry.second;
        if (std::none_of(header.begin(), header.end(), [&column](const std::string& cell) {
                // The header's cell is trimmed but the mapped name is not, so a mapping given with
                // outer spaces finds nothing. Case counts.
                return ColumnName(cell) == column;
            })) {
            throw MissingColumn(labelled("no column " + csv::Printable(column) + " to read " +
                                         csv::Printable(entry.first) + " from"));
        }
    }
}

std::string_view CommandName(Calculation calculation) {
    return NameOf(calculation);
}

// The inverse of CommandName: the word must match exactly, and an unknown one gives nothing.
std::optional<Calculation> CalculationNamed(std::string_view name) {
    for (const Calculation c : kCalculations) {
        if (name == NameOf(c)) {
            return c;
        }
    }
    return std::nullopt;
}

// A dose accepts the columns of both its forms, so ph and ph25 are each known to it; which form
// applies is not asked here. The list starts with from-conductivity's layout, which that case
// leaves as it is.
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
