/*
 * Builds the rows of results once and afterwards rewrites only the captions and notes that depend
 * on the model's state. The constructor registers each result's widget in the shared `fields`
 * under its result index; the panel puts no figures into them itself. The model's changed signal
 * leads to refresh(), which the constructor also calls once, so that the captions and notes are
 * right before the first change.
 */
#include "cycleui/resultspanel.h"

#include <QFormLayout>
#include <QLabel>

#include "qtshared/text.h"

ResultsPanel::ResultsPanel(const CycleModel& model, Fields& fields, QWidget* parent)
    : QGroupBox(tr("Results"), parent),
      m_model(model),
      m_staleNote(new QLabel),
      m_extrapolatedNote(new QLabel) {
    using M = CycleModel;
    auto* form = new QFormLayout(this);
    // The caption is a placeholder: refresh() puts the sample's temperature in it, while the next
    // row stays at 25 °C.
    fields.results[M::Ph] = AddResult(form, tr("pH at 25 °C"), QStringLiteral("pH"));
    // refresh() uses this pointer unchecked, so AddResult must give the row a QLabel; the cast
    // yields null for anything else.
    m_phCaption = qobject_cast<QLabel*>(form->labelForField(fields.results[M::Ph]));
    fields.results[M::Ph25] = AddResult(form, tr("pH at 25 °C"), QStringLiteral("pH at 25 °C"));
    // pH 5.9 is alkaline at 300 °C: neutral water's pH stands beside.
    fields.results[M::PhNeutral] =
        AddResult(form, tr("Neutral pH at 25 °C"), QStringLiteral("Neutral pH"));
    m_neutralCaption = qobject_cast<QLabel*>(form->labelForField(fields.results[M::PhNeutral]));
    fields.results[M::Sc] = AddResult(form, tr("SC at 25 °C, µS/cm"), QStringLiteral("SC, µS/cm"));
    fields.results[M::Cc] = AddResult(form, tr("CC at 25 °C, µS/cm"), QStringLiteral("CC, µS/cm"));
    fields.results[M::Dcc] =
        AddResult(form, tr("DCC at 25 °C, µS/cm"), QStringLiteral("DCC, µS/cm"));
    // Where the sample is; named so whatever the temperature shown.
    const std::pair<M::Result, QString> atT[] = {
        {M::ScT, QStringLiteral("SC at sample temperature, µS/cm")},
        {M::CcT, QStringLiteral("CC at sample temperature, µS/cm")},
        {M::DccT, QStringLiteral("DCC at sample temperature, µS/cm")}};
    // The order SC, CC, DCC has to match `names` in refresh(), which finds each caption by its
    // index alone.
    for (std::size_t i = 0; i < m_atT.size(); ++i) {
        const auto& [which, name] = atT[i];
        fields.results[which] = AddResult(form, name, name);
        m_atT[i] = qobject_cast<QLabel*>(form->labelForField(fields.results[which]));
    }
    m_extrapolatedNote->setObjectName(QStringLiteral("Extrapolated note"));
    m_extrapolatedNote->setWordWrap(true);
    m_extrapolatedNote->setVisible(false);
    form->addRow(m_extrapolatedNote);
    m_staleNote->setObjectName(QStringLiteral("Stale note"));
    m_staleNote->setWordWrap(true);
    m_staleNote->setVisible(false);
    form->addRow(m_staleNote);
    connect(&model, &CycleModel::changed, this, &ResultsPanel::refresh);
    refresh();
}

void ResultsPanel::refresh() {
    const QString at = korvela::qtshared::Degrees(m_model.temperature());
    m_phCaption->setText(tr("pH at %1").arg(at));
    m_neutralCaption->setText(tr("Neutral pH at %1").arg(at));
    const QString extrapolated = m_model.extrapolatedNote();
    m_extrapolatedNote->setText(extrapolated.isEmpty() ? QString()
                                                       : tr("Figures %1.").arg(extrapolated));
    // An empty note is hidden, so that it leaves no blank line in the form.
    m_extrapolatedNote->setVisible(!extrapolated.isEmpty());
    const char* names[] = {"SC", "CC", "DCC"};
    for (std::size_t i = 0; i < m_atT.size(); ++i) {
        m_atT[i]->setText(tr("%1 at %2, µS/cm").arg(QString::fromLatin1(names[i]), at));
    }
    m_staleNote->setText(m_model.staleNote());
    // Shown by the model's stale state, not by whether the note has text.
    m_staleNote->setVisible(m_model.sampleStale());
}
