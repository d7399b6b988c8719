#include "cycleui/cyclemodel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "csv/numbers.h"
#include "cycle/compensation.h"
#include "qtshared/text.h"
#include "qtshared/vectorstate.h"
#include "table/catalogue.h"

namespace cycle = korvela::cycle;
using korvela::csv::FormatPh;
using korvela::qtshared::Ppb;
using korvela::qtshared::Text;

const std::array<const char*, CycleModel::kSpeciesCount> CycleModel::kSpeciesNames{
    "H+", "OH-", "NH4+", "N2H5+", "HCO3-", "CO3 2-", "Na+", "Cl-", "SO4 2-"};
const std::array<const char*, 3> CycleModel::kIonisedNames{"NH3 ionised", "N2H4 ionised",
                                                           "CO2 ionised"};

CycleModel::CycleModel(QObject* parent) : QObject(parent) {
    m_species.fill(std::numeric_limits<double>::quiet_NaN());
    recompute();
}

void CycleModel::clearFigures(std::initializer_list<Result> which) {
    for (const Result r : which) {
        m_figures.at(r).value = std::numeric_limits<double>::quiet_NaN();
        m_figures.at(r).notMeasured = false;
    }
}

void CycleModel::setInput(Input which, const QString& text) {
    if (m_inputs.at(which) == text) {
        return;
    }
    m_inputs.at(which) = text;
    recompute();
}

void CycleModel::setCompensation(Analyser which, const cycle::Compensation& how) {
    cycle::Compensation& held = which == Analyser::Sc ? m_scCompensation : m_ccCompensation;
    if (held == how) {
        return;
    }
    held = how;
    recompute();
}

void CycleModel::setInputs(const std::array<QString, kInputCount>& texts) {
    m_inputs = texts;
    recompute();
}

void CycleModel::setStale(bool stale) {
    m_sampleStale = stale;
    for (Figure& figure : m_figures) {
        figure.stale = stale;
    }
    m_staleNote = stale ? tr("These results are for the last valid input; fix the marked one to "
                             "update them.")
                        : QString();
}

std::optional<double> CycleModel::read(Input which, double fallback, bool required) {
    std::optional<double> v = parse(which, fallback, required);
    m_values.at(which) = v;
    return v;
}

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
            if (required) {
                return std::nullopt;
            }
            return fallback;
        case ParsedNumber::Status::Ambiguous:
            m_problems.at(which) = tr("ambiguous: write 1000 or 1.5");
            return std::nullopt;
        case ParsedNumber::Status::NotANumber:
        case ParsedNumber::Status::OtherSign:  // both signs are read here
            break;
    }
    m_problems.at(which) = tr("not a number");
    return std::nullopt;
}

void CycleModel::recompute() {
    // The window's thread may have its vector state left dirty by a library.
    korvela::qtshared::CleanVectorState();
    struct Range {
        double low, high;
        const char* text;
    };
    const auto within = [this](Input which, std::optional<double> v, Range r) {
        if (v && !(*v >= r.low && *v <= r.high)) {
            m_problems.at(which) = tr("outside %1").arg(QString::fromUtf8(r.text));
            return std::optional<double>();
        }
        return v;
    };
    const auto nh3 = within(Nh3, read(Nh3, 0, false), {0, cycle::kMaxNh3Ppb, "0 to 2.5E8 ppb"});
    const auto n2h4 = within(N2h4, read(N2h4, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto co2 = within(Co2, read(Co2, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto t = within(Temperature, read(Temperature, cycle::kReferenceTemperatureC, false),
                          {cycle::kMinTemperatureC, cycle::kMaxTemperatureC, "0 to 100 °C"});
    const auto na = within(Na, read(Na, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto cl = within(Cl, read(Cl, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto so4 = within(So4, read(So4, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    if (!(nh3 && n2h4 && co2 && t && na && cl && so4)) {
        setStale(true);
        emit changed();
        return;
    }
    const cycle::Amounts amounts{*nh3, *n2h4, *co2, *na, *cl, *so4};
    try {
        updateSample(amounts, *t);
        updateCurve(amounts, *t);
    } catch (const std::exception& e) {
        setStale(true);
        m_staleNote = QString::fromUtf8(e.what());
        emit changed();
        return;
    }
    setStale(false);
    updateDose(amounts, *t);
    updateCheck(amounts);
    emit changed();
}

void CycleModel::updateSample(const cycle::Amounts& amounts, double temperature) {
    const cycle::SampleResult r = cycle::Sample(amounts, temperature);
    m_sample = r;
    m_amounts = amounts;
    m_temperature = temperature;
    setFigure(Ph, r.ph);
    setFigure(Ph25, r.ph25);
    setFigure(Sc, r.scUsCm);
    setFigure(Cc, r.ccUsCm);
    setFigure(Dcc, r.dccUsCm);
    setFigure(ScT, r.scTUsCm);
    setFigure(CcT, r.ccTUsCm);
    setFigure(DccT, r.dccTUsCm);
    updateCompensations(r, temperature);
    const cycle::Species& s = r.species;
    m_species = {s.h * 1e6,
                 s.oh * 1e6,
                 s.nh4 * 1e6,
                 s.n2h5 * 1e6,
                 s.hco3 * 1e6,
                 s.co3 * 1e6,
                 s.na * 1e6,
                 s.cl * 1e6,
                 s.so4 * 1e6,
                 r.totals.nh3 > 0 ? 100 * s.nh4 / r.totals.nh3 : 0,
                 r.totals.n2h4 > 0 ? 100 * s.n2h5 / r.totals.n2h4 : 0,
                 r.totals.co2 > 0 ? 100 * (s.hco3 + s.co3) / r.totals.co2 : 0};
}

// The algorithms side by side for the sample's own readings; a reading an
// algorithm refuses (below pure water's) has no figure there.
void CycleModel::updateCompensations(const cycle::SampleResult& r, double temperature) {
    const std::pair<double, double> readings[] = {
        {r.scTUsCm, r.scUsCm}, {r.ccTUsCm, r.ccUsCm}, {r.dccTUsCm, r.dccUsCm}};
    for (std::size_t i = 0; i < m_compensations.size(); ++i) {
        const auto [raw, truth] = readings[i];
        CompensationRow& row = m_compensations[i];
        row = {raw, CompensationRow::NaNs(), truth};
        std::size_t place = 0;
        for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
            if (choice.shown) {
                const cycle::Result<double> value =
                    cycle::Compensate(raw, temperature, {choice.kind});
                if (value) {
                    row.shown.at(place) = *value;
                }
                ++place;
            }
        }
    }
}

void CycleModel::updateCurve(const cycle::Amounts& amounts, double temperature) {
    const bool only25 = temperature == cycle::kReferenceTemperatureC;
    QList<QPointF> ph;
    QList<QPointF> ph25;
    QList<QPointF> sc;
    ph.reserve(kCurvePoints);
    ph25.reserve(only25 ? 0 : kCurvePoints);
    sc.reserve(kCurvePoints);
    const double span = std::log10(kCurveToPpb / kCurveFromPpb);
    double phLow = 14;
    double phHigh = 0;
    double scHigh = 0;
    // The pH at the temperature, and at 25 °C with SC: each point takes two
    // solutions, each started from the previous point's.
    const cycle::Constants atT = cycle::ConstantsAt(temperature);
    const cycle::Constants at25 = cycle::ConstantsAt(cycle::kReferenceTemperatureC);
    double hT = 0;
    double h25 = 0;
    for (int i = 0; i < kCurvePoints; ++i) {
        const double ppb = kCurveFromPpb * std::pow(10.0, span * i / (kCurvePoints - 1));
        cycle::Amounts dosed = amounts;
        dosed.nh3Ppb = ppb;
        const cycle::Totals totals = cycle::ToTotals(dosed);
        const cycle::Species sT = cycle::Speciate(totals, atT, hT);
        const cycle::Species s25 =
            temperature == cycle::kReferenceTemperatureC ? sT : cycle::Speciate(totals, at25, h25);
        hT = sT.h;
        h25 = s25.h;
        const double pH = cycle::PhOf(sT);
        const double pH25 = cycle::PhOf(s25);
        const double conductivity = cycle::ConductivityOf(s25);
        ph.append({ppb, pH});
        if (!only25) {
            ph25.append({ppb, pH25});
        }
        sc.append({ppb, conductivity});
        phLow = std::min({phLow, pH, pH25});
        phHigh = std::max({phHigh, pH, pH25});
        scHigh = std::max(scHigh, conductivity);
    }
    m_curve.ph = std::move(ph);
    m_curve.ph25 = std::move(ph25);
    m_curve.sc = std::move(sc);
    m_curve.phLow = phLow;
    m_curve.phHigh = phHigh;
    m_curve.scHigh = scHigh;
    if (amounts.nh3Ppb >= kCurveFromPpb && amounts.nh3Ppb <= kCurveToPpb && m_sample) {
        m_curve.sample = QPointF(amounts.nh3Ppb, m_sample->ph);
    } else {
        m_curve.sample.reset();
    }
}

void CycleModel::updateDose(const cycle::Amounts& amounts, double temperature) {
    const auto target = [this] {
        const auto v = read(TargetPh, 0, true);
        if (v && !(*v >= 0 && *v <= 14)) {
            m_problems[TargetPh] = tr("outside 0 to 14");
            return std::optional<double>();
        }
        return v;
    }();
    const Result doseResults[] = {Nh3Dose, DosePh, DoseSc};
    if (!target && !m_problems[TargetPh].isEmpty()) {
        // A bad target keeps the last dose on show, marked as stale.
        for (const Result which : doseResults) {
            m_figures.at(which).stale = true;
        }
        return;
    }
    for (const Result which : doseResults) {
        m_figures.at(which).stale = false;
    }
    m_curve.dose.reset();
    const auto clear = [this] { clearFigures({Nh3Dose, DosePh, DoseSc}); };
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
            cycle::Dose(*target, amounts, temperature, cycle::TargetAt::Reference);
        setFigure(Nh3Dose, r.nh3Ppb);
        setFigure(DosePh, r.ph);
        setFigure(DoseSc, r.scUsCm);
        m_doseNote = r.nh3Ppb == 0 ? tr("The water reaches pH %1 at 25 °C without ammonia.")
                                         .arg(Text(FormatPh(*target)))
                                   : QString();
        if (r.nh3Ppb >= kCurveFromPpb && r.nh3Ppb <= kCurveToPpb) {
            m_curve.dose = QPointF(r.nh3Ppb, r.ph25);
        }
    } catch (const cycle::InputError& e) {
        clear();
        m_doseNote = QString::fromUtf8(e.what());
    }
}

// Where the readings were taken; nothing where they are 25 °C values.
std::optional<double> CycleModel::readingsTemperature() {
    const auto t = read(ReadingsTemperature, 0, true);
    if (t && !(*t >= cycle::kMinTemperatureC && *t <= cycle::kMaxTemperatureC)) {
        m_problems[ReadingsTemperature] = tr("outside 0 to 100 °C");
    }
    return t;
}

void CycleModel::updateCheck(const cycle::Amounts& amounts) {
    const auto notNegative = [this](Input which, double fallback, bool required) {
        const auto v = read(which, fallback, required);
        if (v && *v < 0) {
            m_problems.at(which) = tr("must not be negative");
            return std::optional<double>();
        }
        return v;
    };
    const auto sc = notNegative(MeasuredSc, 0, true);
    const auto cc = notNegative(MeasuredCc, 0, true);
    const auto dcc = notNegative(MeasuredDcc, 0, true);
    const double na = notNegative(MeasuredNa, 0, false).value_or(0);
    if (na > cycle::kMaxAmountPpb) {
        m_problems[MeasuredNa] = tr("outside 0 to 1E9 ppb");
    }
    const auto measuredPh = read(MeasuredPh, 0, true);
    if (measuredPh && !(*measuredPh >= 0 && *measuredPh <= 14)) {
        m_problems[MeasuredPh] = tr("outside 0 to 14");
    }
    const auto readingsAt = readingsTemperature();
    const Result checked[] = {Nh3FromConductivity, Co2FromConductivity, ClFromConductivity,
                              PhFromConductivity, PhShortcut};
    const bool bad = !m_problems.at(MeasuredSc).isEmpty() || !m_problems.at(MeasuredCc).isEmpty() ||
                     !m_problems.at(MeasuredDcc).isEmpty() ||
                     !m_problems.at(MeasuredNa).isEmpty() ||
                     !m_problems.at(ReadingsTemperature).isEmpty();
    for (const Result which : checked) {
        m_figures.at(which).stale = bad;
    }
    if (bad) {
        return;  // the last figures stay, marked as stale
    }
    const auto clear = [this] {
        clearFigures({Nh3FromConductivity, Co2FromConductivity, ClFromConductivity,
                      PhFromConductivity, PhShortcut});
    };
    const auto note = [this](const QString& text, bool alarm) {
        m_checkNote = text;
        m_checkAlarm = alarm;
    };
    if (!sc || !cc) {
        clear();
        note(tr("Enter SC and CC to check them against each other."), false);
        return;
    }
    cycle::Measured measured{*sc, *cc, dcc, amounts.n2h4Ppb, na};
    // Without their temperature the readings are 25 °C values, whatever the
    // analysers are set to.
    if (readingsAt) {
        measured.sc = {*readingsAt, m_scCompensation};
        measured.cc = measured.dcc = {*readingsAt, m_ccCompensation};
    }
    try {
        const cycle::ConductivityResult r = cycle::FromConductivity(measured);
        setFigure(Nh3FromConductivity, r.nh3Ppb);
        setFigure(Co2FromConductivity, r.co2Ppb);
        // Without a DCC nothing is known of the strong acids.
        setFigure(ClFromConductivity, r.clPpb);
        m_figures.at(ClFromConductivity).notMeasured = !dcc;
        setFigure(PhFromConductivity, r.ph);
        setFigure(PhShortcut, r.phShortcut);
        // The note speaks whenever there are readings: the measured pH's
        // direction first, then what the CC is made of.
        QStringList sentences;
        bool alarm = false;
        if (measuredPh && m_problems.at(MeasuredPh).isEmpty()) {
            const double difference = *measuredPh - r.ph;
            alarm = korvela::table::VerdictOf(difference) != korvela::table::Verdict::Ok;
            sentences << phSentence(difference);
        }
        sentences << compositionSentences(measured, r);
        note(sentences.join(QLatin1Char(' ')), alarm);
    } catch (const cycle::InputError& e) {
        clear();
        note(QString::fromUtf8(e.what()), false);
    }
}

QString CycleModel::phSentence(double difference) const {
    const QString signedDifference = korvela::qtshared::Signed(difference, 2);
    switch (korvela::table::VerdictOf(difference)) {
        case korvela::table::Verdict::High:
            return tr("Measured pH %1 against the conductivities' pH: the meter reads higher than "
                      "they allow. Check the pH meter, or look for an alkali not in the figures "
                      "(sodium, say).")
                .arg(signedDifference);
        case korvela::table::Verdict::Low:
            return tr("Measured pH %1 against the conductivities' pH: the meter reads lower than "
                      "they allow. Check the pH meter, or look for an acid the conductivities do "
                      "not show.")
                .arg(signedDifference);
        case korvela::table::Verdict::Ok:
            break;
    }
    return tr("Measured pH %1: within ±%2 of the conductivities' pH.")
        .arg(signedDifference, QString::number(korvela::table::kPhTolerance));
}

// Each part of the CC on its own, where it is more than pure water gives:
// the strong acids from the DCC, the carbon dioxide from CC − DCC.
QString CycleModel::compositionSentences(const cycle::Measured& measured,
                                         const cycle::ConductivityResult& r) const {
    using korvela::qtshared::PpbFromConductivity;
    if (!measured.dccUsCm) {
        return tr("Without a DCC chloride is not known: all of the CC was taken as CO2 (%1 ppb).")
            .arg(PpbFromConductivity(r.co2Ppb));
    }
    // Below what the readings resolve is none.
    constexpr double kResolved = 0.05;
    QStringList parts;
    if (r.clPpb >= kResolved) {
        parts << tr("Strong acids, %1 ppb as chloride from the DCC: look for a condenser leak or "
                    "regenerant.")
                     .arg(PpbFromConductivity(r.clPpb));
    }
    if (r.co2Ppb >= kResolved) {
        parts << tr("CO2, %1 ppb from CC − DCC: look for air in-leakage.")
                     .arg(PpbFromConductivity(r.co2Ppb));
    }
    if (parts.isEmpty()) {
        parts << tr("The CC is that of pure water: neither chloride nor CO2.");
    }
    return parts.join(QLatin1Char(' '));
}
