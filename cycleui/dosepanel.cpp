/*
 * Builds the dose form and keeps its temperature-dependent caption and its note in step with the
 * model. The constructor stores the target input and the three result boxes in the shared Fields,
 * through which other code reaches them; refresh() leaves the boxes' values alone.
 */
#include "cycleui/dosepanel.h"

#include <QFormLayout>
#include <QLabel>

#include "qtshared/text.h"

DosePanel::DosePanel(const CycleModel& model, Fields& fields, QWidget* parent)
    : QGroupBox(tr("Dose"), parent), m_model(model), m_note(new QLabel) {
    using M = CycleModel;
    auto* form = new QFormLayout(this);
    fields.inputs[M::TargetPh] =
        AddInput(form, tr("Target pH at 25 °C"), QStringLiteral("Target pH at 25 °C"), QString());
    fields.results[M::Nh3Dose] =
        AddResult(form, tr("NH3 dose, ppb"), QStringLiteral("NH3 dose, ppb"));
    fields.results[M::DosePh] =
        AddResult(form, tr("pH then at 25 °C"), QStringLiteral("pH at the dose"));
    // AddResult() returns only the box, so its caption is fetched from the form, which must
    // already hold the row. refresh() writes to it.
    m_phCaption = qobject_cast<QLabel*>(form->labelForField(fields.results[M::DosePh]));
    fields.results[M::DoseSc] =
        AddResult(form, tr("SC then, µS/cm"), QStringLiteral("SC at the dose, µS/cm"));
    m_note->setObjectName(QStringLiteral("Dose note"));
    m_note->setWordWrap(true);
    form->addRow(m_note);
    connect(&model, &CycleModel::changed, this, &DosePanel::refresh);
    refresh();
}

void DosePanel::refresh() {
    m_phCaption->setText(
        tr("pH then at %1").arg(korvela::qtshared::Degrees(m_model.temperature())));
    m_note->setText(m_model.doseNote());
}
