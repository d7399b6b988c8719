#include "table/rows.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "csv/numbers.h"
#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/judgement.h"

namespace korvela::table {
namespace {

using Kind = InputKind;

template <typename Column>
double In(const Values& values, Column column) {
    return values[PlaceOf(column)];
}

// The outputs' values from the inputs', each in its column's place; NaN for a
// figure the row has none of.
template <typename Column>
struct Figures {
    Values values;
    Figures() { values.fill(kAbsent); }
    Figures& set(Column column, double value) {
        values[PlaceOf(column)] = value;
        return *this;
    }
    // SC, CC and DCC at 25 °C and at the sample's temperature, for the
    // calculations that write both.
    Figures& conductivities(const cycle::Conductivities& at25, const cycle::Conductivities& atT) {
        return set(Column::Sc, at25.sc)
            .set(Column::Cc, at25.cc)
            .set(Column::Dcc, at25.dcc)
            .set(Column::ScT, atT.sc)
            .set(Column::CcT, atT.cc)
            .set(Column::DccT, atT.dcc);
    }
};

// Where the agent's `part`th solute stands among a row's results: the first
// in ammonia's place, the others after the calculation's `figures`.
std::size_t AgentPlace(std::size_t part, std::size_t ammonia, std::size_t figures) {
    return part == 0 ? ammonia : figures + part - 1;
}

// The agent's amounts among a row's figures, as AgentColumns writes them.
void SetAgent(Values& values, std::size_t ammonia, const cycle::Amounts& amounts,
              const cycle::Agent& agent, std::size_t figures) {
    for (std::size_t i = 0; i < agent.count; ++i) {
        values[AgentPlace(i, ammonia, figures)] = amounts.*cycle::Solutes()[agent.order[i]].ppb;
    }
}

// A row's figures made from the chemistry's result, or its refusal.
template <typename Chemistry, typename Make>
Row RowFrom(const cycle::Result<Chemistry>& answer, Make make) {
    if (!answer) {
        return answer.refusal();
    }
    return make(*answer);
}

// Where a calculation's inputs hold each solute's amount, found once.
class AmountPlaces {
public:
    explicit AmountPlaces(Calculation calculation) {
        for (std::size_t i = 0; i < cycle::kSoluteCount; ++i) {
            if (const auto k = AmountPlace(calculation, cycle::Solutes()[i])) {
                m_places[m_count++] = {i, *k};
            }
        }
    }
    // The amounts the row's inputs hold; none of a solute the calculation
    // does not read.
    cycle::Amounts amounts(const Values& in) const {
        cycle::Amounts out;
        for (std::size_t j = 0; j < m_count; ++j) {
            out.*cycle::Solutes()[m_places[j].first].ppb = in[m_places[j].second];
        }
        return out;
    }

private:
    std::array<std::pair<std::size_t, std::size_t>, cycle::kSoluteCount> m_places{};
    std::size_t m_count = 0;
};

template <Calculation calculation>
cycle::Amounts AmountsIn(const Values& in) {
    static const AmountPlaces places(calculation);
    return places.amounts(in);
}

Row SampleRow(const Values& in, const RunSettings& /*settings*/, double /*phStoodMinutes*/) {
    using O = SampleOut;
    return RowFrom(
        cycle::TrySample(AmountsIn<Calculation::Sample>(in), In(in, SampleIn::Temperature)),
        [](const cycle::SampleResult& r) {
            return Figures<O>()
                .set(O::Ph, r.ph)
                .set(O::PhNeutral, r.phNeutral)
                .set(O::Ph25, r.ph25)
                .set(O::ExtrapolatedAbove, r.extrapolatedAboveC)
                .conductivities(r.at25, r.atT)
                .values;
        });
}

template <cycle::TargetAt target>
Row DoseRow(const Values& in, const RunSettings& settings, double /*phStoodMinutes*/) {
    using I = DoseIn;
    using O = std::conditional_t<target == cycle::TargetAt::Reference, DoseAt25Out, DoseOut>;
    // The water's own ammonia is no part of a dose.
    const cycle::Amounts water = AmountsIn<Calculation::Dose>(in);
    constexpr bool at25 = target == cycle::TargetAt::Reference;
    return RowFrom(
        cycle::TryDose(In(in, I::Target), water, In(in, I::Temperature), target, settings.agent),
        [&](const cycle::DoseResult& r) {
            Values out = Figures<O>()
                             .set(O::Ph, r.ph)
                             .set(O::Ph25, r.ph25)
                             .set(O::PhNeutral, r.phNeutral)
                             .set(O::ExtrapolatedAbove, r.extrapolatedAboveC)
                             .conductivities(r.at25, r.atT)
                             .values;
            SetAgent(out, PlaceOf(O::Nh3), r.agent, settings.agent,
                     FigureColumns(Calculation::Dose, at25).size());
            return out;
        });
}

// Where each reading was taken: its own temperature cell, else the common
// one, else the command's --temperature.
template <typename In_>
cycle::Taken TakenOf(const Values& in, In_ own, In_ common, const cycle::Compensation& how,
                     const RunSettings& settings) {
    double t = In(in, own);
    if (std::isnan(t)) {
        t = In(in, common);
    }
    if (std::isnan(t)) {
        t = settings.temperature;
    }
    return {t, how};
}

template <typename In_>
cycle::Result<cycle::ConductivityResult> Conductivities(const Values& in,
                                                        const RunSettings& settings) {
    using I = In_;
    const double dcc = In(in, I::Dcc);
    cycle::Measured m{.scUsCm = In(in, I::Sc),
                      .ccUsCm = In(in, I::Cc),
                      .dccUsCm = std::isnan(dcc) ? std::nullopt : std::optional(dcc),
                      .n2h4Ppb = In(in, I::N2h4),
                      .naPpb = In(in, I::Na)};
    const ReadingCompensations& how = settings.compensation;
    m.sc = TakenOf(in, I::ScTemperature, I::Temperature, how.sc, settings);
    m.cc = TakenOf(in, I::CcTemperature, I::Temperature, how.cc, settings);
    m.dcc = TakenOf(in, I::DccTemperature, I::Temperature, how.dcc, settings);
    m.accuracy = settings.limits.accuracy;
    // The check names a doubtful DCC analyser and judges the rest.
    m.setAsideDoubtfulDcc = CalculationOf(I{}) == Calculation::Check;
    m.others = AmountsIn<CalculationOf(I{})>(in);
    m.agent = settings.agent;
    return cycle::TryFromConductivity(m);
}

// The figures from the conductivities, in the places both from-conductivity
// and the check give them.
template <typename Out>
Figures<Out> ConductivityFigures(const cycle::ConductivityResult& r, const cycle::Agent& agent) {
    using O = ConductivityOut;
    constexpr Calculation calculation =
        std::is_same_v<Out, CheckOut> ? Calculation::Check : Calculation::FromConductivity;
    Figures<Out> out;
    SetAgent(out.values, PlaceOf(O::Nh3), r.agent, agent, FigureColumns(calculation).size());
    out.values[PlaceOf(O::Co2)] = r.co2Ppb;
    out.values[PlaceOf(O::Cl)] = r.clPpb;
    out.values[PlaceOf(O::Ph)] = r.ph;
    out.values[PlaceOf(O::PhShortcut)] = r.phShortcut;
    return out;
}

Row FromConductivityRow(const Values& in, const RunSettings& settings, double /*phStoodMinutes*/) {
    return RowFrom(Conductivities<ConductivityIn>(in, settings),
                   [&](const cycle::ConductivityResult& r) {
                       return ConductivityFigures<ConductivityOut>(r, settings.agent)
                           .set(ConductivityOut::ExtrapolatedAbove, r.extrapolatedAboveC)
                           .set(ConductivityOut::PhT, r.phT)
                           .values;
                   });
}

// The temperature the row's measured pH was taken at: its own cell, else
// 25 °C or the SC's temperature as the run says; NaN where that is not known.
double PhTemperatureOf(const Values& in, const RunSettings& settings) {
    const double own = In(in, CheckIn::PhTemperature);
    if (!std::isnan(own) || settings.phAt == PhAt::Reference) {
        return std::isnan(own) ? cycle::kReferenceTemperatureC : own;
    }
    return TakenOf(in, CheckIn::ScTemperature, CheckIn::Temperature, {}, settings).temperatureC;
}

// The pH calculated where the measured one was taken, so that like is
// compared with like.
cycle::Result<double> CalculatedPhAt(const cycle::ConductivityResult& r, double temperatureC,
                                     const cycle::Taken& sc) {
    if (temperatureC == cycle::kReferenceTemperatureC) {
        return r.ph;
    }
    if (temperatureC == sc.temperatureC && !std::isnan(r.phT)) {
        return r.phT;  // where the SC was taken
    }
    return cycle::TryPhAt(r.totals, temperatureC);
}

// A reading as the limits take it: at 25 °C. A compensated one is the
// analyser's own 25 °C figure already; a raw one is worked out from what the
// readings imply.
double At25(double reading, const cycle::Compensation& how, double implied) {
    return how.kind == cycle::Compensation::Kind::Reference ? reading : implied;
}

// The organic acids a check row measured, ppb together; NaN for none.
double OrganicAcidsIn(const Values& in) {
    double sum = kAbsent;
    for (const CheckIn acid : {CheckIn::Acetate, CheckIn::Formate, CheckIn::Glycolate}) {
        if (const double ppb = In(in, acid); !std::isnan(ppb)) {
            sum = std::isnan(sum) ? ppb : sum + ppb;
        }
    }
    return sum;
}

}  // namespace

cycle::Result<CheckAnswer> CheckOf(const Values& measuredIn, const RunSettings& settings,
                                   double phStoodMinutes) {
    const double measured = In(measuredIn, CheckIn::MeasuredPh);
    if (std::string problem = MeasuredPhProblem(measured); !problem.empty()) {
        return cycle::Refused(std::move(problem));
    }
    // Where the sample's organic acids were not measured, the plant's
    // background stands for them, as acetate.
    const double organic = OrganicAcidsIn(measuredIn);
    const bool background = std::isnan(organic) && settings.limits.organicBackgroundPpb > 0;
    Values in = measuredIn;
    if (background) {
        in[PlaceOf(CheckIn::Acetate)] = settings.limits.organicBackgroundPpb;
    }
    const cycle::Result<cycle::ConductivityResult> implied = Conductivities<CheckIn>(in, settings);
    if (!implied) {
        return implied.refusal();
    }
    const cycle::ConductivityResult& r = *implied;
    const double phTemperature = PhTemperatureOf(in, settings);
    const ReadingCompensations& how = settings.compensation;
    const cycle::Result<double> calculated =
        CalculatedPhAt(r, phTemperature,
                       TakenOf(in, CheckIn::ScTemperature, CheckIn::Temperature, how.sc, settings));
    if (!calculated) {
        return cycle::Refused("ph_temperature_c: " + calculated.refusal().reason);
    }
    const bool raw = how.cc.kind != cycle::Compensation::Kind::Reference ||
                     how.dcc.kind != cycle::Compensation::Kind::Reference;
    const cycle::Conductivities at25 =
        raw ? cycle::ConductivitiesOf(r.totals) : cycle::Conductivities{};
    const double dcc = In(in, CheckIn::Dcc);
    cycle::Checked checked{.ccUsCm = At25(In(in, CheckIn::Cc), how.cc, at25.cc),
                           .dccUsCm = std::isnan(dcc) ? dcc : At25(dcc, how.dcc, at25.dcc),
                           .naPpb = In(in, CheckIn::Na),
                           .implied = &r,
                           .measuredPh = measured,
                           .calculatedPh = *calculated,
                           .phStoodMinutes = phStoodMinutes,
                           .organicAcidsPpb = organic,
                           .organicBackground = background};
    // A meter taken as at 25 °C in a sample read warmer or cooler: the pH
    // there, to tell a meter that reads at the sample's temperature.
    const cycle::Taken taken =
        TakenOf(in, CheckIn::ScTemperature, CheckIn::Temperature, how.sc, settings);
    if (phTemperature == cycle::kReferenceTemperatureC && !std::isnan(measured) &&
        !std::isnan(taken.temperatureC) && taken.temperatureC != cycle::kReferenceTemperatureC) {
        if (const cycle::Result<double> there = CalculatedPhAt(r, taken.temperatureC, taken)) {
            checked.readingsTemperatureC = taken.temperatureC;
            checked.calculatedPhAtReadings = *there;
        }
    }
    return CheckAnswer{.implied = r,
                       .calculatedPh = *calculated,
                       .phTemperatureC = phTemperature,
                       .findings = cycle::Judge(checked, settings.limits)};
}

namespace {

// The figures from the conductivities, then the measured pH less the one
// calculated at its temperature, as the deviation and as its verdict, and the
// worst of what the readings show against the plant's action levels.
Row CheckRow(const Values& in, const RunSettings& settings, double phStoodMinutes) {
    const double measured = In(in, CheckIn::MeasuredPh);
    return RowFrom(CheckOf(in, settings, phStoodMinutes), [&](const CheckAnswer& a) {
        const cycle::Finding* worst = a.findings.worst();
        return ConductivityFigures<CheckOut>(a.implied, settings.agent)
            .set(CheckOut::PhCalc, a.calculatedPh)
            .set(CheckOut::PhDeviation, measured - a.calculatedPh)
            .set(CheckOut::PhCheck, std::isnan(measured) ? kAbsent
                                    : settings.limits.frozen(phStoodMinutes)
                                        ? VerdictCode(Verdict::Fault)
                                        : VerdictCode(VerdictOf(measured, a.calculatedPh,
                                                                settings.limits.tolerance())))
            .set(CheckOut::Finding, worst ? static_cast<double>(worst->what) : kNoFinding)
            .set(CheckOut::ActionLevel, worst ? worst->level : 0)
            .set(CheckOut::Instrument, a.findings.instrument() != nullptr
                                           ? static_cast<double>(a.findings.instrument()->what)
                                           : kNoFinding)
            .set(CheckOut::ExtrapolatedAbove, a.implied.extrapolatedAboveC)
            .values;
    });
}

// A check row with a reading beyond its analyser's range: nothing is
// computed, but the reading is judged. Over its range a reading the limits
// judge stands at least at its highest level; under it, or a reading no
// level judges, the analyser is the finding.
void JudgeOutOfRange(RowAnswer& answer, const cycle::Limits& limits) {
    answer.results.fill(kAbsent);
    struct Judged {
        CheckIn reading;
        cycle::Quantity quantity;
        cycle::Diagnosis what;
    };
    constexpr Judged kJudged[] = {
        {CheckIn::Cc, cycle::Quantity::Cc, cycle::Diagnosis::CcBeyondRange},
        {CheckIn::Dcc, cycle::Quantity::Dcc, cycle::Diagnosis::DccBeyondRange},
        {CheckIn::Na, cycle::Quantity::Na, cycle::Diagnosis::NaBeyondRange},
    };
    double finding = kNoFinding;
    double level = 0;
    for (const Judged& j : kJudged) {
        if (answer.overRange && answer.rangePlace == static_cast<int>(PlaceOf(j.reading))) {
            finding = static_cast<double>(j.what);
            level = limits[j.quantity].highest();
        }
    }
    answer.results[PlaceOf(CheckOut::Finding)] = finding;
    answer.results[PlaceOf(CheckOut::ActionLevel)] = level;
    answer.results[PlaceOf(CheckOut::Instrument)] =
        finding == kNoFinding ? static_cast<double>(cycle::Diagnosis::AnalyserRange) : kNoFinding;
}

// What each analyser algorithm shows at 25 °C for the row's raw reading, in
// the order the compensations are listed.
Row CompensateRow(const Values& in, const RunSettings& settings, double /*phStoodMinutes*/) {
    const double raw = In(in, CompensateIn::Reading);
    const double t = In(in, CompensateIn::Temperature);
    Values out;
    out.fill(kAbsent);
    std::size_t place = 0;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        if (!choice.shown) {
            continue;
        }
        const cycle::Result<double> shown =
            cycle::Compensate(raw, t, {choice.kind, settings.alpha});
        if (!shown) {
            return shown.refusal();
        }
        out[place++] = *shown;
    }
    return out;
}

// A compensated reading needs its temperature: its own cell, the common one
// or --temperature. Without one the row is missing, as with any empty cell.
template <typename In_>
std::string_view LacksTemperature(const Values& in, const RunSettings& settings) {
    using I = In_;
    const ReadingCompensations& how = settings.compensation;
    const cycle::Compensation reference;
    const std::tuple<const cycle::Compensation&, I, bool> readings[] = {
        {how.sc, I::ScTemperature, true},
        {how.cc, I::CcTemperature, true},
        {how.dcc, I::DccTemperature, !std::isnan(In(in, I::Dcc))}};
    for (const auto& [compensation, own, read] : readings) {
        if (compensation == reference || !read) {
            continue;
        }
        if (std::isnan(TakenOf(in, own, I::Temperature, compensation, settings).temperatureC)) {
            return "temperature_c";
        }
    }
    return {};
}

// The check also needs the temperature of a pH measured at the readings'.
std::string_view CheckLacks(const Values& in, const RunSettings& settings) {
    if (const std::string_view lacked = LacksTemperature<CheckIn>(in, settings); !lacked.empty()) {
        return lacked;
    }
    if (!std::isnan(In(in, CheckIn::MeasuredPh)) && std::isnan(PhTemperatureOf(in, settings))) {
        return "temperature_c";
    }
    return {};
}

}  // namespace

Values InputFallbacks(Calculation calculation, bool doseAt25) {
    Values values;
    values.fill(kAbsent);
    const std::span<const InputColumn> inputs = InputColumns(calculation, doseAt25);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (inputs[k].kind != Kind::Required) {
            values[k] = inputs[k].fallback;
        }
    }
    return values;
}

// The agent's first solute stands in ammonia's place, the first column.
static_assert(PlaceOf(DoseOut::Nh3) == 0 && PlaceOf(DoseAt25Out::Nh3) == 0 &&
              PlaceOf(ConductivityOut::Nh3) == 0 && PlaceOf(CheckOut::Nh3) == 0);

bool TakesAgent(Calculation calculation) {
    return calculation == Calculation::Dose || calculation == Calculation::FromConductivity ||
           calculation == Calculation::Check;
}

namespace {

std::shared_ptr<const AgentColumns> AgentColumnsFor(Calculation calculation, bool doseAt25,
                                                    const cycle::Agent& agent) {
    auto columns = std::make_shared<AgentColumns>();
    const std::span<const OutputColumn> own = FigureColumns(calculation, doseAt25);
    const std::size_t written = OutputColumns(calculation, doseAt25).size();
    // Names first: the figures' views point into them.
    for (std::size_t i = 0; i < agent.count; ++i) {
        columns->names.push_back(AmountColumn(cycle::Solutes()[agent.order[i]]));
    }
    // Ammonia's column is the first in every layout that takes an agent.
    for (std::size_t i = 0; i < agent.count; ++i) {
        columns->figures.push_back({columns->names[i], own[0].unit, own[0].format});
        columns->places.push_back(AgentPlace(i, 0, own.size()));
    }
    for (std::size_t j = 1; j < own.size(); ++j) {
        columns->figures.push_back(own[j]);
        columns->places.push_back(j);
    }
    columns->written = written + agent.count - 1;
    return columns;
}

}  // namespace

double AgentPpb(std::span<const double> results, Calculation calculation,
                const cycle::Agent& agent) {
    const std::size_t figures = FigureColumns(calculation).size();
    double total = 0;
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = AgentPlace(i, 0, figures);
        total += place < results.size() ? results[place] : std::numeric_limits<double>::quiet_NaN();
    }
    return total;
}

Columns ColumnsFor(Calculation calculation, bool doseAt25, const cycle::Agent& agent) {
    Compute compute = CheckRow;
    switch (calculation) {
        case Calculation::Sample:
            compute = SampleRow;
            break;
        case Calculation::Dose:
            compute = doseAt25 ? DoseRow<cycle::TargetAt::Reference>
                               : DoseRow<cycle::TargetAt::SampleTemperature>;
            break;
        case Calculation::FromConductivity:
            compute = FromConductivityRow;
            break;
        case Calculation::Compensate:
            compute = CompensateRow;
            break;
        case Calculation::Check:
            break;
    }
    Lacks lacks = nullptr;
    if (calculation == Calculation::FromConductivity) {
        lacks = LacksTemperature<ConductivityIn>;
    } else if (calculation == Calculation::Check) {
        lacks = CheckLacks;
    }
    Columns columns{InputColumns(calculation, doseAt25), OutputColumns(calculation, doseAt25),
                    compute, lacks};
    columns.figures = FigureColumns(calculation, doseAt25);
    columns.figureCount = columns.figures.size();
    if (TakesAgent(calculation) && !agent.isAmmonia()) {
        columns.agent = AgentColumnsFor(calculation, doseAt25, agent);
        columns.figures = columns.agent->figures;
        columns.outputs = columns.figures.first(columns.agent->written);
        columns.figureCount += agent.count - 1;
    }
    return columns;
}

RowAnswer AnswerOfCell(CellReading cell) {
    RowOutcome outcome = RowOutcome::Refused;
    switch (cell.state) {
        case CellReading::State::Missing:
            outcome = RowOutcome::Missing;
            break;
        case CellReading::State::OutOfRange:
            outcome = RowOutcome::OutOfRange;
            break;
        case CellReading::State::Value:
        case CellReading::State::NotMeasured:
            outcome = RowOutcome::Computed;
            break;
        case CellReading::State::Refused:
            break;
    }
    return {outcome, std::move(cell.reason)};
}

bool CellsRead::take(std::size_t place, CellReading cell, Values& values) {
    switch (cell.state) {
        case CellReading::State::Value:
            break;
        case CellReading::State::NotMeasured:
            // "not measured: dcc_us_cm (-), ph (-)": one prefix for all.
            m_notMeasured += m_notMeasured.empty()
                                 ? cell.reason
                                 : ", " + cell.reason.substr(kNotMeasuredPrefix.size());
            break;
        case CellReading::State::Refused:
            m_refused = std::move(cell);
            return false;
        case CellReading::State::OutOfRange:
            if (!m_outOfRange) {
                m_outOfRange = std::move(cell);
                m_rangePlace = static_cast<int>(place);
            }
            return true;
        case CellReading::State::Missing:
            if (!m_missing) {
                m_missing = std::move(cell);
            }
            return true;
    }
    values[place] = cell.value;
    return true;
}

RowAnswer CellsRead::answer() {
    if (m_refused) {
        return AnswerOfCell(std::move(*m_refused));
    }
    if (m_outOfRange) {
        const bool over = m_outOfRange->value > 0;
        RowAnswer answer = AnswerOfCell(std::move(*m_outOfRange));
        answer.rangePlace = m_rangePlace;
        answer.overRange = over;
        return answer;
    }
    if (m_missing) {
        return AnswerOfCell(std::move(*m_missing));
    }
    return {RowOutcome::Computed, std::move(m_notMeasured)};
}

namespace {
constexpr std::string_view kMissing = kMissingPrefix;
constexpr std::string_view kInternal = "internal error: ";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

RowAnswer AnswerOfNumbers(const Columns& columns, const Values& values,
                          const RunSettings& settings) {
    for (std::size_t k = 0; k < columns.inputs.size(); ++k) {
        const InputColumn& column = columns.inputs[k];
        if (std::isnan(values[k]) && column.kind == Kind::Required) {
            return {RowOutcome::Missing, std::string(kMissing) + std::string(column.name)};
        }
    }
    return AnswerOf(columns, values, settings);
}

RowOutcome OutcomeOfError(std::string_view error) {
    if (error.empty()) {
        return RowOutcome::Computed;
    }
    if (StartsWith(error, kMissing)) {
        return RowOutcome::Missing;
    }
    if (StartsWith(error, kOutOfRangePrefix)) {
        return RowOutcome::OutOfRange;
    }
    if (StartsWith(error, kNotMeasuredPrefix)) {
        return RowOutcome::Computed;
    }
    return StartsWith(error, kInternal) ? RowOutcome::Unsolved : RowOutcome::Refused;
}

// A solve that fails on values the chemistry took is the program's fault: it
// says so, with the inputs that show it, rather than blame the row.
RowAnswer AnswerOf(const Columns& columns, const Values& values, const RunSettings& settings,
                   double phStoodMinutes) {
    if (columns.lacks != nullptr) {
        if (const std::string_view lacked = columns.lacks(values, settings); !lacked.empty()) {
            return {RowOutcome::Missing, std::string(kMissing) + std::string(lacked)};
        }
    }
    const Row row = columns.compute(values, settings, phStoodMinutes);
    if (row) {
        return {RowOutcome::Computed, {}, *row};
    }
    const cycle::Refusal& refusal = row.refusal();
    if (refusal.kind == cycle::Refusal::Kind::Input) {
        return {RowOutcome::Refused, refusal.reason};
    }
    std::string error = std::string(kInternal) + refusal.reason + " for";
    bool first = true;
    for (std::size_t i = 0; i < columns.inputs.size(); ++i) {
        // Amines and organic acids the water does not hold would only
        // crowd the report.
        const InputColumn& column = columns.inputs[i];
        const double value = values[i];
        if (IsFurtherAmount(column) && (value == 0 || std::isnan(value))) {
            continue;
        }
        error += first ? " " : ", ";
        first = false;
        error += column.name;
        error += '=';
        error += csv::FormatGeneral(values[i]);
    }
    error += "; please report it";
    return {RowOutcome::Unsolved, std::move(error)};
}

RowAnswer AnswerOfRead(const Columns& columns, RowAnswer read, const Values& values,
                       const RunSettings& settings, double phStoodMinutes) {
    if (read.outcome == RowOutcome::OutOfRange && columns.compute == CheckRow) {
        JudgeOutOfRange(read, settings.limits);
    }
    if (read.outcome != RowOutcome::Computed) {
        return read;
    }
    RowAnswer answer = AnswerOf(columns, values, settings, phStoodMinutes);
    if (answer.outcome == RowOutcome::Computed) {
        answer.error = std::move(read.error);
    }
    return answer;
}

}  // namespace korvela::table
