/*
 * Lays out the input boxes in two groups, one above the other, and records each in Fields under
 * its CycleModel index. Nothing is read or checked here; whoever holds Fields connects the boxes.
 */
#include "cycleui/samplepanel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

SamplePanel::SamplePanel(Fields& fields, QWidget* parent) : QWidget(parent) {
    using M = CycleModel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the column gives it to this panel, which then owns it.
    auto* sample = new QGroupBox(tr("Sample"));
    auto* form = new QFormLayout(sample);
    // A placeholder, shown while a box is empty; the box's text is still empty then, not "0".
    const QString zero = QStringLiteral("0");
    fields.inputs[M::Nh3] = AddInput(form, tr("NH3, ppb"), QStringLiteral("NH3, ppb"), zero);
    fields.inputs[M::N2h4] = AddInput(form, tr("N2H4, ppb"), QStringLiteral("N2H4, ppb"), zero);
    fields.inputs[M::Co2] = AddInput(form, tr("CO2, ppb"), QStringLiteral("CO2, ppb"), zero);
    fields.inputs[M::Temperature] = AddInput(
        form, tr("Temperature, °C"), QStringLiteral("Temperature, °C"), QStringLiteral("25"));
    column->addWidget(sample);

    // What a condenser leak or a polisher breakthrough brings, as the ions.
    auto* impurities = new QGroupBox(tr("Impurities"));
    auto* salts = new QFormLayout(impurities);
    fields.inputs[M::Na] = AddInput(salts, tr("Na, ppb"), QStringLiteral("Na, ppb"), zero);
    fields.inputs[M::Cl] = AddInput(salts, tr("Cl, ppb"), QStringLiteral("Cl, ppb"), zero);
    fields.inputs[M::So4] = AddInput(salts, tr("SO4, ppb"), QStringLiteral("SO4, ppb"), zero);
    column->addWidget(impurities);
}
