#include "cycleui/checkpanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <tuple>

#include "cycle/compensation.h"
#include "qtshared/compensations.h"

CheckPanel::CheckPanel(CycleModel& model, Fields& fields, QWidget* parent)
    : QGroupBox(tr("Analyser check"), parent), m_model(model), m_note(new QLabel) {
    using M = CycleModel;
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    auto* measured = new QFormLayout;
    auto* implied = new QFormLayout;
    row->addLayout(measured);
    row->addLayout(implied);
    const QString optional = tr("optional");
    fields.inputs[M::MeasuredSc] = AddInput(measured, tr("Measured SC, µS/cm"),
                                            QStringLiteral("Measured SC, µS/cm"), QString());
    fields.inputs[M::MeasuredCc] = AddInput(measured, tr("Measured CC, µS/cm"),
                                            QStringLiteral("Measured CC, µS/cm"), QString());
    fields.inputs[M::MeasuredDcc] = AddInput(measured, tr("Measured DCC, µS/cm"),
                                             QStringLiteral("Measured DCC, µS/cm"), optional);
    fields.inputs[M::MeasuredN2h4] = AddInput(measured, tr("N2H4 in the sample, ppb"),
                                              QStringLiteral("Check N2H4, ppb"), tr("none"));
    fields.inputs[M::MeasuredNa] =
        AddInput(measured, tr("Measured Na, ppb"), QStringLiteral("Measured Na, ppb"), optional);
    // Organic acids are measured in the lab, not on line: without them a
    // DCC beyond the strong acids may be theirs.
    fields.inputs[M::MeasuredOrganic] =
        AddInput(measured, tr("Organic acids (IC, as acetate), ppb"),
                 QStringLiteral("Organic acids, ppb"), tr("not measured"));
    fields.inputs[M::MeasuredPh] =
        AddInput(measured, tr("Measured pH"), QStringLiteral("Measured pH"), optional);
    fields.inputs[M::ReadingsTemperature] =
        AddInput(measured, tr("Readings' temperature, °C"),
                 QStringLiteral("Readings' temperature, °C"), tr("25 °C values"));
    addCompensations(measured);
    fields.results[M::Nh3FromConductivity] =
        AddResult(implied, tr("NH3, ppb"), QStringLiteral("NH3 from conductivity, ppb"));
    // The agent's amines where ammonia's figure stands, shown where the
    // agent holds them.
    for (const M::AgentResults& agent : M::kAgentResults) {
        if (agent.fromConductivity == M::Nh3FromConductivity) {
            continue;
        }
        const QString name = M::SoluteName(agent.key);
        fields.results[agent.fromConductivity] = AddResult(
            implied, tr("%1, ppb").arg(name), name + QStringLiteral(" from conductivity, ppb"));
    }
    fields.results[M::Co2FromConductivity] =
        AddResult(implied, tr("CO2, ppb"), QStringLiteral("CO2 from conductivity, ppb"));
    fields.results[M::ClFromConductivity] =
        AddResult(implied, tr("Cl, ppb"), QStringLiteral("Cl from conductivity, ppb"));
    fields.results[M::PhFromConductivity] =
        AddResult(implied, tr("pH at 25 °C"), QStringLiteral("pH from conductivity"));
    fields.results[M::PhFromConductivityT] =
        AddResult(implied, tr("pH at the readings' °C"),
                  QStringLiteral("pH from conductivity at temperature"));
    fields.results[M::PhShortcut] =
        AddResult(implied, tr("pH, shortcut"), QStringLiteral("pH, analyser shortcut"));
    m_implied = implied;
    m_fields = &fields;
    addPhAt(implied);
    m_note->setObjectName(QStringLiteral("Check note"));
    m_note->setWordWrap(true);
    // Room for the longest verdict, asked for up front: a window's minimum
    // size leaves out the height that wrapped text needs at its width.
    m_note->setMinimumHeight(5 * m_note->fontMetrics().lineSpacing());
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_note);
    column->addStretch();
    connect(&model, &CycleModel::changed, this, &CheckPanel::refresh);
    refresh();
}

// The algorithms the analysers offer, in the words of their menus: SC's, and
// CC's and DCC's together, side by side on one row.
void CheckPanel::addCompensations(QFormLayout* form) {
    auto* row = new QHBoxLayout;
    QComboBox* first = nullptr;
    // Two boxes serve three readings: the second sets CC and DCC together, so they can't be given
    // different algorithms here.
    for (const auto& [label, which] :
         {std::pair{tr("SC compensated as"), CycleModel::Analyser::Sc},
          std::pair{tr("CC and DCC compensated as"), CycleModel::Analyser::CcDcc}}) {
        auto* box = new QComboBox;
        box->setObjectName(label);
        box->setAccessibleName(label);
        box->setToolTip(label);
        // The item shows the name and carries the word as its data; the handler below reads the
        // word, so the shown text can change freely.
        for (const auto& [name, word] : korvela::qtshared::CompensationItems()) {
            box->addItem(name, word);
        }
        row->addWidget(box);
        first = first == nullptr ? box : first;
        // Connected after the box is filled, as adding the first item already changes the current
        // index. The model therefore hears nothing until another item is picked, and the first
        // item has to agree with the setting the model starts with. The analyser is captured by
        // value because the list it comes from is gone when the signal fires.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, which = which] {
            const auto how =
                korvela::cycle::CompensationNamed(box->currentData().toString().toStdString());
            // A word that names no compensation falls back to a default-made Compensation.
            m_model.setCompensation(which, how.value_or(korvela::cycle::Compensation{}));
        });
    }
    auto* caption = new QLabel(tr("Compensated as: SC, CC and DCC"));
    // A label has a single buddy, so the shared caption points to the SC box.
    caption->setBuddy(first);
    form->addRow(caption, row);
}

// Where the meter's pH was taken: compensated to 25 °C, or as it is at the
// readings' temperature.
void CheckPanel::addPhAt(QFormLayout* form) {
    const QString label = tr("Measured pH taken");
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("Measured pH taken"));
    box->setAccessibleName(label);
    // The second argument is what the handler compares, so translating the choices doesn't affect
    // it. Only "temperature" selects the readings' temperature; other data means 25 °C.
    box->addItem(tr("at 25 °C"), QStringLiteral("25"));
    box->addItem(tr("at the readings' temperature"), QStringLiteral("temperature"));
    // Its longest choice would widen the panel and squeeze the dose beside
    // it; the list shows it whole.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under this policy the width comes from these ten characters, not from the items.
    box->setMinimumContentsLength(10);
    auto* caption = new QLabel(label);
    caption->setBuddy(box);
    form->addRow(caption, box);
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
        m_model.setPhAt(box->currentData().toString() == QLatin1String("temperature")
                            ? korvela::table::PhAt::Readings
                            : korvela::table::PhAt::Reference);
    });
}

void CheckPanel::refresh() {
    // The figures of the agent's solutes, and the shortcut only for ammonia,
    // the agent it takes the water's for.
    const korvela::cycle::Agent& agent = m_model.agent();
    for (const CycleModel::AgentResults& entry : CycleModel::kAgentResults) {
        m_implied->setRowVisible(m_fields->results.at(entry.fromConductivity),
                                 m_model.agentHolds(entry));
    }
    m_implied->setRowVisible(m_fields->results.at(CycleModel::PhShortcut), agent.isAmmonia());
    m_note->setText(CheckNote(m_model.checkFindings()));
    m_note->setStyleSheet(
        CheckAlarm(m_model.checkFindings())
            ? QStringLiteral("QLabel { background: #fff0b0; color: #5a3800; padding: 2px; }")
            : QString());
}
