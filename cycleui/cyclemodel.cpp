/*
 * Turns the texts typed into the window into numbers, runs the water chemistry on them and holds
 * the results for the panels to show. The setters store their input and end in recompute(), which
 * reads the agent, runs the analyser check on its own readings, then works out the sample, the
 * dosing curve and the dose, and emits changed(). The order matters, because the later steps use
 * m_agent, m_sample and m_temperature as the earlier ones left them. A wrong sample input leaves
 * the old figures on show marked as stale, with the reason kept in m_problems beside the input.
 */
#include "cycleui/cyclemodel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <string>
#include <utility>

#include "csv/numbers.h"
#include "cycle/compensation.h"
#include "qtshared/text.h"
#include "qtshared/vectorstate.h"
#include "table/catalogue.h"
#include "table/rows.h"

namespace cycle = korvela::cycle;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using korvela::csv::FormatPh;
using korvela::qtshared::Ppb;
using korvela::qtshared::Text;

// Ties each amount input to the key of its solute; readAmounts walks this table. A row left out
// would still compile, as the array fills up with zeroed rows, so a new solute needs its row here
// too.
const std::array<CycleModel::AmountInput, cycle::kSoluteCount> CycleModel::kAmountInputs{{
    {Nh3, "nh3"},
    {N2h4, "n2h4"},
    {Co2, "co2"},
    {Na, "na"},
    {Cl, "cl"},
    {So4, "so4"},
    {Morpholine, "morpholine"},
    {Ethanolamine, "ethanolamine"},
    {Dimethylamine, "dimethylamine"},
    {Acetate, "acetate"},
    {Formate, "formate"},
    {Glycolate, "glycolate"},
}};

// For each solute an agent may hold: its key, its figure from the analyser check and its dose. The
// check, the dose and the check panel's rows all walk this table.
const std::array<CycleModel::AgentResults, 4> CycleModel::kAgentResults{{
    {"nh3", Nh3FromConductivity, Nh3Dose},
    {"morpholine", MorpholineFromConductivity, MorpholineDose},
    {"ethanolamine", EthanolamineFromConductivity, EthanolamineDose},
    {"dimethylamine", DimethylamineFromConductivity, DimethylamineDose},
}};

// The key must be one SoluteNamed knows and the name must not be empty, as neither is tested here.
// A name "morpholine" becomes "Morpholine".
QString CycleModel::SoluteName(std::string_view key) {
    const std::string_view name = cycle::Solutes().at(cycle::SoluteNamed(key).value()).name;
    QString label = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    label[0] = label[0].toUpper();
    return label;
}

namespace {

// The key must be a known one, as for SoluteName; the callers pass keys from the two tables above.
const cycle::Solute& SoluteKeyed(std::string_view key) {
    return cycle::Solutes().at(cycle::SoluteNamed(key).value());
}

// What the salts hold beside their free ions: sulfate's first step, and the
// neutral pairs, which matter at the temperatures of the drum. The last
// rows, after the degrees of ionisation, so that those stay in view.
constexpr const char* kSaltForms[] = {"HSO4-", "NaCl°", "NaOH°", "HCl°"};

// The species' rows before a sample: the classic solutes', with no figures.
std::vector<CycleModel::SpeciesRow> NoSpecies() {
    // The order here has to follow updateSpecies: water's ions, the solutes' ions, the degrees of
    // ionisation, the salts' forms. Otherwise the rows would change places when the first sample
    // arrives.
    std::vector<CycleModel::SpeciesRow> rows;
    for (const cycle::IonConductance& water : {cycle::kHydrogenIon, cycle::kHydroxideIon}) {
        rows.push_back({std::string(water.formula)});
    }
    const auto& solutes = cycle::Solutes();
    for (std::size_t i = 0; i < cycle::kClassicSoluteCount; ++i) {
        for (const cycle::IonConductance& ion : solutes[i].ions) {
            // A solute with fewer ions than places leaves the rest null.
            if (ion.ion != nullptr) {
                rows.push_back({std::string(ion.formula)});
            }
        }
    }
    // A second pass, so that the degrees of ionisation come after all the ions. Strong solutes get
    // no such row; the true marks a figure in per cent instead of µmol/L.
    for (std::size_t i = 0; i < cycle::kClassicSoluteCount; ++i) {
        if (solutes[i].kind != cycle::SoluteKind::Strong) {
            rows.push_back({std::string(solutes[i].name) + " ionised", kNaN, true});
        }
    }
    for (const char* name : kSaltForms) {
        rows.push_back({name});
    }
    return rows;
}

}  // namespace

// The signal sent from this first recompute() reaches nobody, since nothing can be connected yet;
// a panel has to refresh itself once after connecting. With all inputs empty the sample is water
// without solutes at the reference temperature.
CycleModel::CycleModel(QObject* parent) : QObject(parent), m_species(NoSpecies()) {
    recompute();
}

// Leaves the stale mark as it is; callers set that on their own.
void CycleModel::clearFigures(std::initializer_list<Result> which) {
    for (const Result r : which) {
        m_figures.at(r).value = std::numeric_limits<double>::quiet_NaN();
        m_figures.at(r).notMeasured = false;
    }
}

// The same text again causes neither a calculation nor a signal.
void CycleModel::setInput(Input which, const QString& text) {
    if (m_inputs.at(which) == text) {
        return;
    }
    m_inputs.at(which) = text;
    recompute();
}

void CycleModel::setCompensation(Analyser which, const cycle::Compensation& how) {
    // CC and DCC share one setting, so whatever is not SC's goes to m_ccCompensation.
    cycle::Compensation& held = which == Analyser::Sc ? m_scCompensation : m_ccCompensation;
    if (held == how) {
        return;
    }
    held = how;
    recompute();
}

void CycleModel::setPhAt(korvela::table::PhAt where) {
    if (m_phAt != where) {
        m_phAt = where;
        recompute();
    }
}

void CycleModel::setLimits(const cycle::Limits& limits) {
    m_limits = limits;
    recompute();
}

// Replaces all the texts before a single recompute(), so no calculation runs on a mixture of old
// and new inputs and listeners hear one signal.
void CycleModel::setInputs(const std::array<QString, kInputCount>& texts) {
    m_inputs = texts;
    recompute();
}

namespace {

// The analyser check's figures, which stand on the check's own readings.
constexpr std::array kCheckResults = {CycleModel::Nh3FromConductivity,
                                      CycleModel::Co2FromConductivity,
                                      CycleModel::ClFromConductivity,
                                      CycleModel::PhFromConductivity,
                                      CycleModel::PhShortcut,
                                      CycleModel::PhFromConductivityT,
                                      CycleModel::MorpholineFromConductivity,
                                      CycleModel::EthanolamineFromConductivity,
                                      CycleModel::DimethylamineFromConductivity};
// The dose's, which a bad target or agent leaves on show, stale.
constexpr std::array kDoseResults = {CycleModel::Nh3Dose,          CycleModel::DosePh,
                                     CycleModel::DoseSc,           CycleModel::MorpholineDose,
                                     CycleModel::EthanolamineDose, CycleModel::DimethylamineDose};

}  // namespace

// Marks every figure but the check's, which updateCheck marks by its own readings. The dose's
// figures are included, so updateDose must run after this to have the last word on them.
void CycleModel::setStale(bool stale) {
    m_sampleStale = stale;
    for (std::size_t r = 0; r < m_figures.size(); ++r) {
        if (std::find(kCheckResults.begin(), kCheckResults.end(), r) == kCheckResults.end()) {
            m_figures.at(r).stale = stale;
        }
    }
    m_staleNote = stale ? tr("These results are for the last valid input; fix the marked one to "
                             "update them.")
                        : QString();
}

std::optional<double> CycleModel::read(Input which, double fallback, bool required) {
    std::optional<double> v = parse(which, fallback, required);
    // Kept as parsed, before any range test: a value that within() refuses afterwards still stands
    // in m_values.
    m_values.at(which) = v;
    return v;
}

// Gives a number, the fallback, or nothing. Nothing has two meanings that callers tell apart by
// m_problems: an empty required input has no problem text, an unreadable one has.
std::optional<double> CycleModel::parse(Input which, double fallback, bool required) {
    using korvela::csv::ParsedNumber;
    const QString& text = m_inputs.at(which);
    const ParsedNumber n =
        korvela::csv::ParseNumber(text.toStdString(), korvela::csv::kOptionStyle);
    switch (n.status) {
        case ParsedNumber::Status::Ok:
            m_problems.at(which).clear();
            return n.value;
        case ParsedNumber::Status::Empty:
            m_problems.at(which).clear();
            // Required only means that no fallback stands in; leaving the input empty is not
            // marked as a mistake.
            if (required) {
                return std::nullopt;
            }
            return fallback;
        case ParsedNumber::Status::Ambiguous:
        case ParsedNumber::Status::NotANumber:
        case ParsedNumber::Status::OtherSign:  // both signs are read here
            break;
    }
    const std::string_view problem = korvela::csv::TypedNumberProblem(n.status);
    m_problems.at(which) =
        QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size()));
    return std::nullopt;
}

// An input's value if it lies in the range the chemistry takes; else
// nothing, and the input's problem says the range.
std::optional<double> CycleModel::within(Input which, std::optional<double> value,
                                         const Range& range) {
    // Both ends belong to the range: 0 to 14 takes 14 and refuses 14.1. Written as a negation so
    // that NaN, which fails every comparison, is refused too. An empty value passes through with
    // the problem that read() left.
    if (value && !(*value >= range.low && *value <= range.high)) {
        m_problems.at(which) =
            tr("outside %1")
                .arg(QString::fromStdString(cycle::RangeText(range.low, range.high) + range.unit));
        return std::nullopt;
    }
    return value;
}

bool CycleModel::agentHolds(const AgentResults& entry) const {
    return m_agent.holds(cycle::SoluteNamed(entry.key).value());
}

// The agent typed; the last valid one stays in use while it is wrong.
void CycleModel::readAgent() {
    const std::string text = m_inputs.at(Agent).trimmed().toStdString();
    // The agent is a text, not a number, so it has no value here; the result goes to m_agent.
    m_values.at(Agent).reset();
    if (text.empty()) {
        m_problems.at(Agent).clear();
        m_agent = {};
        return;
    }
    const cycle::Result<cycle::Agent> agent = cycle::ParseAgent(text);
    if (!agent) {
        // m_agent stays, so the curve is still drawn for the last valid agent, while this problem
        // makes checkInputs and updateDose keep their old figures as stale.
        m_problems.at(Agent) = QString::fromStdString(agent.refusal().reason);
        return;
    }
    m_problems.at(Agent).clear();
    m_agent = *agent;
}

// The sample's amounts, each in its solute's place; nothing while one is
// wrong, each wrong one marked.
std::optional<cycle::Amounts> CycleModel::readAmounts() {
    cycle::Amounts amounts;
    bool valid = true;
    for (const AmountInput& entry : kAmountInputs) {
        // An empty input counts as 0 ppb. The loop goes on past a wrong input so that the others
        // are still read and their problems brought up to date.
        const auto ppb = within(entry.input, read(entry.input, 0, false),
                                entry.input == Nh3 ? kNh3Range : kAmountRange);
        if (ppb) {
            // The solute's ppb is a pointer to a member of Amounts, so this writes the solute's
            // own field.
            amounts.*SoluteKeyed(entry.key).ppb = *ppb;
        } else {
            valid = false;
        }
    }
    return valid ? std::optional(amounts) : std::nullopt;
}

void CycleModel::recompute() {
    // The window's thread may have its vector state left dirty by a library.
    korvela::qtshared::CleanVectorState();
    // First of all, because the check, the curve and the dose use m_agent and look at the agent's
    // problem.
    readAgent();
    // The check stands on its own readings, whatever the sample's inputs.
    updateCheck();
    const auto amounts = readAmounts();
    const auto t =
        within(Temperature, read(Temperature, cycle::kReferenceTemperatureC, false), kDegrees);
    // Tested only after both were read, so a wrong amount does not hide a wrong temperature.
    if (!(amounts && t)) {
        setStale(true);
        emit changed();
        return;
    }
    try {
        updateSample(*amounts, *t);
        updateCurve(*amounts, *t);
    } catch (const std::exception& e) {
        // setStale writes its general note, so the exception's own words have to be set after it.
        setStale(true);
        m_staleNote = QString::fromUtf8(e.what());
        emit changed();
        return;
    }
    // Before updateDose, which may mark the dose's figures as stale again for a bad target or
    // agent.
    setStale(false);
    updateDose(*amounts, *t);
    emit changed();
}

// Speaks of the temperature of the last calculated sample, not of the one being typed; empty until
// there is a sample.
QString CycleModel::extrapolatedNote() const {
    return m_sample ? QString::fromStdString(
                          cycle::ExtrapolatedText(m_sample->extrapolatedAboveC, m_temperature))
                    : QString();
}

void CycleModel::updateSample(const cycle::Amounts& amounts, double temperature) {
    const cycle::SampleResult r = cycle::Sample(amounts, temperature);
    // Stored only once Sample has returned, so an exception from it leaves the previous sample
    // whole. updateSpecies reads m_temperature and updateCurve reads m_sample, so these members
    // are set before either runs.
    m_sample = r;
    m_amounts = amounts;
    m_temperature = temperature;
    setFigure(Ph, r.ph);
    setFigure(Ph25, r.ph25);
    setFigure(PhNeutral, r.phNeutral);
    setFigure(Sc, r.at25.sc);
    setFigure(Cc, r.at25.cc);
    setFigure(Dcc, r.at25.dcc);
    setFigure(ScT, r.atT.sc);
    setFigure(CcT, r.atT.cc);
    setFigure(DccT, r.atT.dcc);
    updateCompensations(r, temperature);
    updateSpecies(r);
}

// Every ion of the sample, water's first, in µmol/L, then how much of each
// weak solute is ionised: the classic solutes always, the others where the
// sample holds them; then the salts' other forms.
void CycleModel::updateSpecies(const cycle::SampleResult& r) {
    // One pass fills both lists; the degrees of ionisation are appended after the ions to keep the
    // order of NoSpecies.
    std::vector<SpeciesRow> rows;
    std::vector<SpeciesRow> ionised;
    for (const cycle::IonConductance& water : {cycle::kHydrogenIon, cycle::kHydroxideIon}) {
        // From mol/L to µmol/L: 2e-6 becomes 2.
        rows.push_back({std::string(water.formula), r.species.*water.ion * 1e6});
    }
    const auto& solutes = cycle::Solutes();
    for (std::size_t i = 0; i < solutes.size(); ++i) {
        const cycle::Solute& solute = solutes[i];
        const double total = r.totals.*solute.molar;
        // Classic solutes keep their rows even at zero, so the table's first rows do not come and
        // go with the input.
        if (i >= cycle::kClassicSoluteCount && !(total > 0)) {
            continue;
        }
        double charged = 0;
        for (const cycle::IonConductance& ion : solute.ions) {
            if (ion.ion != nullptr) {
                rows.push_back({std::string(ion.formula), r.species.*ion.ion * 1e6});
                // Adds concentrations, not charges: an ion with two charges counts once, as one
                // ionised molecule.
                charged += r.species.*ion.ion;
            }
        }
        // With 4e-6 in total and 1e-6 as ions the row shows 25 %. A solute that is absent shows 0
        // instead of dividing by zero.
        if (solute.kind != cycle::SoluteKind::Strong) {
            ionised.push_back({std::string(solute.name) + " ionised",
                               total > 0 ? 100 * charged / total : 0, true});
        }
    }
    rows.insert(rows.end(), ionised.begin(), ionised.end());
    const cycle::Pairs pairs =
        cycle::PairsOf(r.totals, r.species, cycle::ConstantsAt(m_temperature));
    // In the order of kSaltForms; the assertion below compares only the counts, so a swap would
    // put figures under the wrong names.
    const double forms[] = {r.species.hso4, pairs.nacl, pairs.naoh, pairs.hcl};
    static_assert(std::size(forms) == std::size(kSaltForms));
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        rows.push_back({kSaltForms[i], forms[i] * 1e6});
    }
    m_species = std::move(rows);
}

// The algorithms side by side for the sample's own readings; a reading an
// algorithm refuses (below pure water's) has no figure there.
void CycleModel::updateCompensations(const cycle::SampleResult& r, double temperature) {
    // Each raw reading at the sample's temperature with its true value at 25 °C, in the order SC,
    // CC, DCC that the compensation panel uses for its columns.
    const std::pair<double, double> readings[] = {
        {r.atT.sc, r.at25.sc}, {r.atT.cc, r.at25.cc}, {r.atT.dcc, r.at25.dcc}};
    for (std::size_t i = 0; i < m_compensations.size(); ++i) {
        const auto [raw, truth] = readings[i];
        CompensationRow& row = m_compensations[i];
        // Every algorithm starts without a figure, so one that refuses the reading shows nothing
        // from an earlier sample.
        row = {raw, CompensationRow::NaNs(), truth};
        std::size_t place = 0;
        for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
            if (choice.shown) {
                const cycle::Result<double> value =
                    cycle::Compensate(raw, temperature, {choice.kind});
                if (value) {
                    row.shown.at(place) = *value;
                }
                // Counts a refused algorithm too. If the second one shown refuses, its place stays
                // NaN and the third still lands in its own row beside its label.
                ++place;
            }
        }
    }
}

void CycleModel::updateCurve(const cycle::Amounts& amounts, double temperature) {
    // The agent dosed into the sample's water, whose own agent is not used.
    const cycle::DoseCurve curve = cycle::DoseCurveOf(amounts, m_agent, temperature);
    // Pairs each value with the dose at the same index, so a series must not be longer than
    // curve.ppb.
    const auto points = [&curve](const std::vector<double>& values) {
        QList<QPointF> line;
        line.reserve(static_cast<qsizetype>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            line.append({curve.ppb[i], values[i]});
        }
        return line;
    };
    m_curve.ph = points(curve.ph);
    m_curve.ph25 = points(curve.ph25);
    m_curve.sc = points(curve.sc);
    m_curve.phLow = curve.phLow;
    m_curve.phHigh = curve.phHigh;
    m_curve.scHigh = curve.scHigh;
    // The sample lies on the curve where its agent is the agent's blend.
    const std::optional<double> held = m_agent.amountIn(amounts);
    // An amount beyond the ends of the curve gets no marker, nor does a sample for which amountIn
    // gives no amount.
    if (held && *held >= kCurveFromPpb && *held <= kCurveToPpb && m_sample) {
        m_curve.sample = QPointF(*held, m_sample->ph);
    } else {
        m_curve.sample.reset();
    }
}

void CycleModel::updateDose(const cycle::Amounts& amounts, double temperature) {
    const auto target = within(TargetPh, read(TargetPh, 0, true), kPhRange);
    // An empty target has no problem text and goes on to clear the dose; only a wrong one stops
    // here.
    if ((!target && !m_problems[TargetPh].isEmpty()) || !m_problems[Agent].isEmpty()) {
        // A bad target or agent keeps the last dose on show, marked as stale.
        for (const Result which : kDoseResults) {
            m_figures.at(which).stale = true;
        }
        return;
    }
    for (const Result which : kDoseResults) {
        m_figures.at(which).stale = false;
    }
    // Set again below only for a dose that was found and lies on the curve, so an old marker
    // cannot outlive its target.
    m_curve.dose.reset();
    const auto clear = [this] {
        for (const Result which : kDoseResults) {
            clearFigures({which});
        }
    };
    m_curve.target = target;
    if (!target) {
        clear();
        m_doseNote.clear();
        return;
    }
    // Plant guidelines state their targets at 25 °C, whatever the sample's
    // temperature.
    try {
        const cycle::DoseResult r =
            cycle::Dose(*target, amounts, temperature, cycle::TargetAt::Reference, m_agent);
        // Clears every agent solute's dose before setting those the agent holds; after a change of
        // agent the former one's figure would otherwise remain.
        clear();
        double total = 0;
        for (const AgentResults& entry : kAgentResults) {
            const cycle::Solute& solute = SoluteKeyed(entry.key);
            if (agentHolds(entry)) {
                setFigure(entry.dose, r.agent.*solute.ppb);
                // The curve runs over the whole blend, so its marker needs the sum: 300 ppb of one
                // amine and 200 of another stand at 500.
                total += r.agent.*solute.ppb;
            }
        }
        setFigure(DosePh, r.ph);
        setFigure(DoseSc, r.at25.sc);
        const QString agent =
            m_agent.isAmmonia() ? tr("ammonia") : QString::fromStdString(cycle::AgentName(m_agent));
        // Nothing to dose means that the water meets the target as it is; the note says so, where
        // a bare zero might puzzle.
        m_doseNote = total == 0 ? tr("The water reaches pH %1 at 25 °C without %2.")
                                      .arg(Text(FormatPh(*target)), agent)
                                : QString();
        if (total >= kCurveFromPpb && total <= kCurveToPpb) {
            m_curve.dose = QPointF(total, r.ph25);
        }
    } catch (const cycle::InputError& e) {
        // A target the calculation refuses is an answer, not a stale state: the figures go and the
        // reason takes their place.
        clear();
        m_doseNote = QString::fromUtf8(e.what());
    }
}

// Where the readings were taken; nothing where they are 25 °C values.
std::optional<double> CycleModel::readingsTemperature() {
    const auto t = read(ReadingsTemperature, 0, true);
    // Called for the problem text it writes. The value is returned even when out of range, and
    // checkInputs then gives nothing because of that problem.
    within(ReadingsTemperature, t, kDegrees);
    return t;
}

// The check's inputs as typed, in the check's places; nothing while one of
// them is wrong.
std::optional<korvela::table::Values> CycleModel::checkInputs() {
    using korvela::table::CheckIn;
    // NaN stands for "not given" in the check's places; updateCheck tests for it.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const auto notNegative = [this](Input which, double fallback, bool required) {
        const auto v = read(which, fallback, required);
        // Runs inside within(), which passes the empty result on and so leaves this message in
        // place.
        if (v && *v < 0) {
            m_problems.at(which) = tr("must not be negative");
            return std::optional<double>();
        }
        return v;
    };
    // Places not written below keep the check's usual fallbacks.
    korvela::table::Values in = korvela::table::InputFallbacks(korvela::table::Calculation::Check);
    const auto at = [&in](CheckIn place) -> double& {
        return in.at(korvela::table::PlaceOf(place));
    };
    at(CheckIn::Sc) = notNegative(MeasuredSc, 0, true).value_or(kNone);
    at(CheckIn::Cc) = notNegative(MeasuredCc, 0, true).value_or(kNone);
    at(CheckIn::Dcc) = notNegative(MeasuredDcc, 0, true).value_or(kNone);
    // An empty N2H4 means none in the sample and counts as 0, whereas an empty Na or organic acids
    // stays NaN, as not measured.
    at(CheckIn::N2h4) =
        within(MeasuredN2h4, notNegative(MeasuredN2h4, 0, false), kAmountRange).value_or(0);
    at(CheckIn::Na) =
        within(MeasuredNa, notNegative(MeasuredNa, 0, true), kAmountRange).value_or(kNone);
    at(CheckIn::Acetate) =
        within(MeasuredOrganic, notNegative(MeasuredOrganic, 0, true), kAmountRange)
            .value_or(kNone);
    at(CheckIn::MeasuredPh) =
        within(MeasuredPh, read(MeasuredPh, 0, true), kPhRange).value_or(kNone);
    // Without their temperature the readings are 25 °C values, whatever the
    // analysers are set to; a pH taken at their temperature is then at 25 °C.
    const auto readingsAt = readingsTemperature();
    at(CheckIn::Temperature) = readingsAt.value_or(kNone);
    if (!readingsAt && m_phAt == korvela::table::PhAt::Readings) {
        at(CheckIn::PhTemperature) = cycle::kReferenceTemperatureC;
    }
    // Looked at after all inputs were read, so each wrong one is marked. The measured pH is not in
    // the list: a wrong one is marked but counts as not given, and the check runs without it.
    for (const Input which : {MeasuredSc, MeasuredCc, MeasuredDcc, MeasuredN2h4, MeasuredNa,
                              MeasuredOrganic, ReadingsTemperature, Agent}) {
        if (!m_problems.at(which).isEmpty()) {
            return std::nullopt;
        }
    }
    return in;
}

// The check of korvela-calc and the files, on the panel's readings.
void CycleModel::updateCheck() {
    using korvela::table::CheckIn;
    const std::optional<korvela::table::Values> in = checkInputs();
    for (const Result which : kCheckResults) {
        m_figures.at(which).stale = !in;
    }
    if (!in) {
        return;  // the last figures stay, marked as stale
    }
    const auto given = [&in](CheckIn place) {
        return !std::isnan(in->at(korvela::table::PlaceOf(place)));
    };
    const auto clear = [this] {
        for (const Result which : kCheckResults) {
            clearFigures({which});
        }
    };
    // Both SC and CC are needed for a check. With either empty the figures are cleared, not marked
    // as stale, and the findings go back to their initial state.
    if (!given(CheckIn::Sc) || !given(CheckIn::Cc)) {
        clear();
        m_check = {};
        return;
    }
    korvela::table::RunSettings context{.limits = m_limits, .phAt = m_phAt, .agent = m_agent};
    // Readings without a temperature are already 25 °C values, so the analysers' settings are left
    // out. The three places are SC, CC and DCC, the last two sharing one setting.
    if (given(CheckIn::Temperature)) {
        context.compensation = {m_scCompensation, m_ccCompensation, m_ccCompensation};
    }
    const auto answer = korvela::table::CheckOf(*in, context);
    if (!answer) {
        clear();
        m_check = {};
        // A refusal clears the old figures and keeps its reason for the panel's note.
        m_check.state = CheckFindings::State::Refused;
        m_check.refusal = answer.refusal().reason;
        return;
    }
    const cycle::ConductivityResult& r = answer->implied;
    // Also empties the figures of solutes the present agent does not hold, which the loop below
    // passes over.
    clear();
    for (const AgentResults& entry : kAgentResults) {
        if (agentHolds(entry)) {
            setFigure(entry.fromConductivity, r.agent.*SoluteKeyed(entry.key).ppb);
        }
    }
    setFigure(Co2FromConductivity, r.co2Ppb);
    // Without a DCC nothing is known of the strong acids.
    setFigure(ClFromConductivity, r.clPpb);
    m_figures.at(ClFromConductivity).notMeasured = !given(CheckIn::Dcc);
    setFigure(PhFromConductivity, r.ph);
    setFigure(PhShortcut, r.phShortcut);
    // Where the readings were taken warm or cool, the pH there too.
    setFigure(PhFromConductivityT,
              given(CheckIn::Temperature) ? r.phT : std::numeric_limits<double>::quiet_NaN());
    // Built anew, so that the pH comparison of an earlier check does not remain when no pH is
    // given now.
    m_check = {.state = CheckFindings::State::Checked,
               .phTemperatureC = answer->phTemperatureC,
               .tolerance = m_limits.tolerance(),
               .findings = answer->findings};
    if (given(CheckIn::MeasuredPh)) {
        m_check.measuredPh = in->at(korvela::table::PlaceOf(CheckIn::MeasuredPh));
        m_check.calculatedPh = answer->calculatedPh;
        // Measured less calculated: 9.2 against 9.0 gives +0.2, so a positive deviation means that
        // the meter reads high.
        m_check.phDeviation = m_check.measuredPh - answer->calculatedPh;
    }
}
