/*
 * Builds the dose group's rows and keeps them in step with the model. The constructor puts each
 * box it makes into the shared Fields; after that the model's changed signal runs refresh(), which
 * sets the caption, the note and the rows shown. The figures in the result boxes are not set here.
 */
#include "cycleui/dosepanel.h"

#include <QFormLayout>
#include <QLabel>
#include <tuple>

#include "cycle/agent.h"
#include "qtshared/text.h"

DosePanel::DosePanel(const CycleModel& model, Fields& fields, QWidget* parent)
    : QGroupBox(tr("Dose"), parent), m_model(model), m_fields(fields), m_note(new QLabel) {
    using M = CycleModel;
    m_form = new QFormLayout(this);
    // The agent the plant doses, which the analyser check reads back too:
    // korvela-calc's words, or a blend by mass typed in.
    QStringList words;
    for (const std::string& word : korvela::cycle::AgentWordList()) {
        words << QString::fromStdString(word);
    }
    // The first word doubles as the placeholder, so the agent list must not be empty.
    fields.inputs[M::Agent] = AddInput(m_form, tr("Alkalising agent"),
                                       QStringLiteral("Alkalising agent"), words.first(), words);
    fields.inputs[M::Agent]->edit()->setToolTip(
        tr("What conditions the plant's water, for the dose and the analyser check: %1, or a "
           "blend by mass such as ethanolamine=5,nh3=1.")
            .arg(words.join(QStringLiteral(", "))));
    fields.inputs[M::TargetPh] =
        AddInput(m_form, tr("Target pH at 25 °C"), QStringLiteral("Target pH at 25 °C"), QString());
    fields.results[M::Nh3Dose] =
        AddResult(m_form, tr("NH3 dose, ppb"), QStringLiteral("NH3 dose, ppb"));
    // NH3 already has its row above; without the test it would get a second one, and Fields would
    // point to that instead.
    for (const M::AgentResults& agent : M::kAgentResults) {
        if (agent.dose != M::Nh3Dose) {
            const QString name = M::SoluteName(agent.key) + QStringLiteral(" dose, ppb");
            fields.results[agent.dose] = AddResult(m_form, name, name);
        }
    }
    fields.results[M::DosePh] =
        AddResult(m_form, tr("pH then at 25 °C"), QStringLiteral("pH at the dose"));
    m_phCaption = qobject_cast<QLabel*>(m_form->labelForField(fields.results[M::DosePh]));
    fields.results[M::DoseSc] =
        AddResult(m_form, tr("SC then, µS/cm"), QStringLiteral("SC at the dose, µS/cm"));
    m_note->setObjectName(QStringLiteral("Dose note"));
    m_note->setWordWrap(true);
    m_form->addRow(m_note);
    // The signal reports later changes only, so the first state needs a call of its own. It comes
    // last because refresh() uses the caption, the note and the dose rows made above.
    connect(&model, &CycleModel::changed, this, &DosePanel::refresh);
    refresh();
}

void DosePanel::refresh() {
    m_phCaption->setText(
        tr("pH then at %1").arg(korvela::qtshared::Degrees(m_model.temperature())));
    m_note->setText(m_model.doseNote());
    // A row for each of the agent's solutes.
    for (const CycleModel::AgentResults& entry : CycleModel::kAgentResults) {
        // Hiding a row takes its caption along but deletes nothing, so the pointers in Fields stay
        // good.
        m_form->setRowVisible(m_fields.results.at(entry.dose), m_model.agentHolds(entry));
    }
}
