#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/dosecurve.h"
#include "cycle/limits.h"
#include "cycleui/checkfindings.h"
#include "table/catalogue.h"
#include "table/rows.h"

// The inputs of korvela-cycle as typed and every figure they give: the sample,
// its species, the analyser check, the dose and the dose curve. Each input
// is read as the user types it; what is wrong with it is kept beside it, and
// figures that an input no longer supports stay, marked as stale. It holds
// numbers, never text made for a widget: the panels format them, and the
// summary is written from them, so what is copied is what was computed.
class CycleModel : public QObject {
    Q_OBJECT

public:
    // Inputs, in keyboard order.
    enum Input {
        Nh3,
        N2h4,
        Co2,
        Temperature,
        Na,
        Cl,
        So4,
        Morpholine,
        Ethanolamine,
        Dimethylamine,
        Acetate,
        Formate,
        Glycolate,
        MeasuredSc,
        MeasuredCc,
        MeasuredDcc,
        MeasuredN2h4,  // the check's own: the sample's what-if is not the panel's
        MeasuredNa,
        MeasuredOrganic,  // acetate, formate and glycolate by ion chromatography, as acetate
        MeasuredPh,
        ReadingsTemperature,  // empty: the readings are 25 °C values
        Agent,                // as korvela-calc's --agent; empty: ammonia
        TargetPh
    };
    static constexpr int kInputCount = 23;

    // Results, by their accessible names.
    enum Result {
        Ph,
        Ph25,
        Sc,
        Cc,
        Dcc,
        Nh3FromConductivity,
        Co2FromConductivity,
        ClFromConductivity,
        PhFromConductivity,
        PhShortcut,
        Nh3Dose,
        DosePh,
        DoseSc,
        ScT,  // at the sample's temperature
        CcT,
        DccT,
        PhFromConductivityT,  // at the readings' temperature
        // The amines of an agent, each where ammonia's figure stands; NaN
        // for a solute the agent does not hold.
        MorpholineFromConductivity,
        EthanolamineFromConductivity,
        DimethylamineFromConductivity,
        MorpholineDose,
        EthanolamineDose,
        DimethylamineDose,
        PhNeutral  // of neutral water at the sample's temperature
    };
    static constexpr int kResultCount = 24;

    // The input of each solute's amount in the sample, by its record's key.
    struct AmountInput {
        Input input;
        std::string_view key;
    };
    static const std::array<AmountInput, korvela::cycle::kSoluteCount> kAmountInputs;
    // The figures of each solute an agent may hold: what the readings give
    // of it, and its dose.
    struct AgentResults {
        std::string_view key;
        Result fromConductivity;
        Result dose;
    };
    static const std::array<AgentResults, 4> kAgentResults;
    // A solute's name as a label starts it, from its record: "Morpholine",
    // "NH3".
    static QString SoluteName(std::string_view key);

    // The readings whose compensation the analysers choose: SC's, and CC's
    // and DCC's together, as one cation column serves both.
    enum class Analyser { Sc, CcDcc };

    // What each analyser algorithm shows for the sample's SC, CC and DCC at
    // its temperature, beside the raw readings and the true 25 °C values.
    struct CompensationRow {
        static std::array<double, korvela::cycle::kShownCompensations> NaNs() {
            std::array<double, korvela::cycle::kShownCompensations> all{};
            all.fill(std::numeric_limits<double>::quiet_NaN());
            return all;
        }
        double raw = std::numeric_limits<double>::quiet_NaN();  // at the temperature
        // What each compensation compensate shows makes of it, in the order
        // of cycle::kCompensations.
        std::array<double, korvela::cycle::kShownCompensations> shown = NaNs();
        double truth = std::numeric_limits<double>::quiet_NaN();  // at 25 °C
    };

    // A row of the species: an ion in µmol/L ("H+"), or how much of a weak
    // solute is ionised, % ("NH3 ionised"). The classic solutes' rows are
    // always there, an amine's or an organic acid's where the sample holds
    // it.
    struct SpeciesRow {
        std::string name;
        double value = std::numeric_limits<double>::quiet_NaN();
        bool ionised = false;
    };

    // Points of the dose curve, log-spaced over its axis of the agent.
    static constexpr int kCurvePoints = korvela::cycle::DoseCurve::kPoints;
    static constexpr double kCurveFromPpb = korvela::cycle::DoseCurve::kFromPpb;
    static constexpr double kCurveToPpb = korvela::cycle::DoseCurve::kToPpb;

    struct Curve {
        QList<QPointF> ph;    // at the sample's temperature
        QList<QPointF> ph25;  // at 25 °C, empty when that is the sample's
        QList<QPointF> sc;    // at 25 °C
        double phLow = 14;
        double phHigh = 0;
        double scHigh = 0;
        std::optional<QPointF> sample;  // on the pH curve, where the agent brings its amines
        std::optional<QPointF> dose;    // on the 25 °C curve, at the target
        std::optional<double> target;   // pH at 25 °C
    };

    explicit CycleModel(QObject* parent = nullptr);

    // Takes what is typed in one input, or in all of them at once, and works
    // out every figure again.
    void setInput(Input which, const QString& text);
    void setInputs(const std::array<QString, kInputCount>& texts);

    // A figure: NaN where there is none; `notMeasured` where the readings
    // cannot give it (chloride without a DCC); stale while it is that of an
    // earlier, valid input.
    struct Figure {
        double value = std::numeric_limits<double>::quiet_NaN();
        bool notMeasured = false;
        bool stale = false;
        bool known() const { return !std::isnan(value); }
    };

    const QString& input(Input which) const { return m_inputs.at(which); }
    // The number an input holds: nothing when it is empty or wrong.
    std::optional<double> value(Input which) const { return m_values.at(which); }
    // What is wrong with an input, empty when it is fine.
    const QString& problem(Input which) const { return m_problems.at(which); }
    const Figure& figure(Result which) const { return m_figures.at(which); }
    bool stale(Result which) const { return m_figures.at(which).stale; }
    bool sampleStale() const { return m_sampleStale; }

    // The ions in µmol/L, then the percentages ionised; NaN before a sample.
    const std::vector<SpeciesRow>& species() const { return m_species; }
    const QString& staleNote() const { return m_staleNote; }
    // Where a fit is used beyond its range: "extrapolated above 50 °C";
    // empty where every fit holds.
    QString extrapolatedNote() const;
    // What the analyser check found; the check panel words it.
    const CheckFindings& checkFindings() const { return m_check; }
    const QString& doseNote() const { return m_doseNote; }
    const Curve& curve() const { return m_curve; }
    // Rows SC, CC and DCC.
    const std::array<CompensationRow, 3>& compensationTable() const { return m_compensations; }

    // How an analyser compensated the readings it gave; used where the
    // readings' temperature is given.
    void setCompensation(Analyser which, const korvela::cycle::Compensation& how);
    const korvela::cycle::Compensation& compensation(Analyser which) const {
        return which == Analyser::Sc ? m_scCompensation : m_ccCompensation;
    }
    // Where the measured pH was taken: at 25 °C, as meters compensate it, or
    // at the readings' temperature.
    void setPhAt(korvela::table::PhAt where);
    korvela::table::PhAt phAt() const { return m_phAt; }
    // What conditions the plant's water, for the dose, its curve and the
    // check: the last agent typed that was valid.
    const korvela::cycle::Agent& agent() const { return m_agent; }
    // Whether the agent holds an entry's solute, whose figures are then shown.
    bool agentHolds(const AgentResults& entry) const;
    // The plant's action levels the check judges by.
    void setLimits(const korvela::cycle::Limits& limits);
    const korvela::cycle::Limits& limits() const { return m_limits; }

    // The last sample that computed, for the summary and the export.
    const std::optional<korvela::cycle::SampleResult>& sample() const { return m_sample; }
    const korvela::cycle::Amounts& amounts() const { return m_amounts; }
    double temperature() const { return m_temperature; }

signals:
    void changed();

private:
    void recompute();
    // A range the chemistry takes an input in, with its unit as the problem
    // names it.
    struct Range {
        double low;
        double high;
        const char* unit;
    };
    static constexpr Range kNh3Range{0, korvela::cycle::kMaxNh3Ppb, " ppb"};
    static constexpr Range kAmountRange{0, korvela::cycle::kMaxAmountPpb, " ppb"};
    static constexpr Range kDegrees{korvela::cycle::kMinTemperatureC,
                                    korvela::cycle::kMaxTemperatureC, " °C"};
    static constexpr Range kPhRange{korvela::cycle::kMinPh, korvela::cycle::kMaxPh, ""};
    std::optional<double> within(Input which, std::optional<double> value, const Range& range);
    std::optional<double> read(Input which, double fallback, bool required);
    std::optional<double> parse(Input which, double fallback, bool required);
    std::optional<double> readingsTemperature();
    void readAgent();
    std::optional<korvela::cycle::Amounts> readAmounts();
    void updateSpecies(const korvela::cycle::SampleResult& r);
    void setStale(bool stale);
    void updateSample(const korvela::cycle::Amounts& amounts, double temperature);
    void updateCurve(const korvela::cycle::Amounts& amounts, double temperature);
    void updateDose(const korvela::cycle::Amounts& amounts, double temperature);
    std::optional<korvela::table::Values> checkInputs();
    void updateCheck();
    void updateCompensations(const korvela::cycle::SampleResult& r, double temperature);

    void setFigure(Result which, double value) { m_figures.at(which).value = value; }
    void clearFigures(std::initializer_list<Result> which);

    std::array<QString, kInputCount> m_inputs;
    std::array<std::optional<double>, kInputCount> m_values;
    std::array<QString, kInputCount> m_problems;
    std::array<Figure, kResultCount> m_figures;
    bool m_sampleStale = false;
    std::vector<SpeciesRow> m_species;
    korvela::cycle::Agent m_agent;
    std::array<CompensationRow, 3> m_compensations{};
    korvela::cycle::Compensation m_scCompensation;
    korvela::cycle::Compensation m_ccCompensation;
    korvela::table::PhAt m_phAt = korvela::table::PhAt::Reference;
    korvela::cycle::Limits m_limits = korvela::cycle::DefaultLimits();
    QString m_staleNote;
    CheckFindings m_check;
    QString m_doseNote;
    Curve m_curve;

    std::optional<korvela::cycle::SampleResult> m_sample;
    korvela::cycle::Amounts m_amounts;
    double m_temperature = korvela::cycle::kReferenceTemperatureC;
};
