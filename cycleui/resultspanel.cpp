#include "cycleui/resultspanel.h"

#include <QFormLayout>
#include <QLabel>

#include "qtshared/text.h"

ResultsPanel::ResultsPanel(const CycleModel& model, Fields& fields, QWidget* parent)
    : QGroupBox(tr("Results"), parent), m_model(model), m_staleNote(new QLabel) {
    using M = CycleModel;
    auto* form = new QFormLayout(this);
    fields.results[M::Ph] = AddResult(form, tr("pH at 25 °C"), QStringLiteral("pH"));
    m_phCaption = qobject_cast<QLabel*>(form->labelForField(fields.results[M::Ph]));
    fields.results[M::Ph25] = AddResult(form, tr("pH at 25 °C"), QStringLiteral("pH at 25 °C"));
    fields.results[M::Sc] = AddResult(form, tr("SC at 25 °C, µS/cm"), QStringLiteral("SC, µS/cm"));
    fields.results[M::Cc] = AddResult(form, tr("CC at 25 °C, µS/cm"), QStringLiteral("CC, µS/cm"));
    fields.results[M::Dcc] =
        AddResult(form, tr("DCC at 25 °C, µS/cm"), QStringLiteral("DCC, µS/cm"));
    m_staleNote->setObjectName(QStringLiteral("Stale note"));
    m_staleNote->setWordWrap(true);
    m_staleNote->setVisible(false);
    form->addRow(m_staleNote);
    connect(&model, &CycleModel::changed, this, &ResultsPanel::refresh);
    refresh();
}

void ResultsPanel::refresh() {
    m_phCaption->setText(tr("pH at %1").arg(korvela::qtshared::Degrees(m_model.temperature())));
    m_staleNote->setText(m_model.staleNote());
    m_staleNote->setVisible(m_model.sampleStale());
}
