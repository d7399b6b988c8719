#include "cycleui/samplepanel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "cycle/solutes.h"
#include "table/catalogue.h"

namespace {

// "Ethanolamine, ppb" for the record "ethanolamine"; "Na, ppb" for "Na".
QString AmountLabel(CycleModel::Input input) {
    for (const CycleModel::AmountInput& entry : CycleModel::kAmountInputs) {
        if (entry.input == input) {
            return CycleModel::SoluteName(entry.key) + QStringLiteral(", ppb");
        }
    }
    return {};
}

// The amounts of the solutes `wanted` picks, in the records' order.
std::vector<CycleModel::Input> AmountsOf(bool (*wanted)(const korvela::cycle::Solute&)) {
    std::vector<CycleModel::Input> inputs;
    for (const CycleModel::AmountInput& entry : CycleModel::kAmountInputs) {
        const auto place = korvela::cycle::SoluteNamed(entry.key).value();
        if (wanted(korvela::cycle::Solutes().at(place))) {
            inputs.push_back(entry.input);
        }
    }
    return inputs;
}

bool IsSalt(const korvela::cycle::Solute& solute) {
    return solute.kind == korvela::cycle::SoluteKind::Strong;
}
bool IsAmine(const korvela::cycle::Solute& solute) {
    return solute.alkalising && korvela::table::IsFurtherSolute(solute);
}
bool IsOrganicAcid(const korvela::cycle::Solute& solute) {
    return solute.kind == korvela::cycle::SoluteKind::Acid;
}

}  // namespace

SamplePanel::SamplePanel(const CycleModel& model, Fields& fields, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_further(new QTabWidget),
      m_pages{{{tr("&Impurities"), AmountsOf(IsSalt)},
               {tr("&Amines"), AmountsOf(IsAmine)},
               {tr("A&cids"), AmountsOf(IsOrganicAcid)}}} {
    using M = CycleModel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sample = new QGroupBox(tr("Sample"));
    auto* form = new QFormLayout(sample);
    const QString zero = QStringLiteral("0");
    fields.inputs[M::Nh3] = AddInput(form, tr("NH3, ppb"), QStringLiteral("NH3, ppb"), zero);
    fields.inputs[M::N2h4] = AddInput(form, tr("N2H4, ppb"), QStringLiteral("N2H4, ppb"), zero);
    fields.inputs[M::Co2] = AddInput(form, tr("CO2, ppb"), QStringLiteral("CO2, ppb"), zero);
    fields.inputs[M::Temperature] = AddInput(
        form, tr("Temperature, °C"), QStringLiteral("Temperature, °C"), QStringLiteral("25"));
    column->addWidget(sample);

    // The further solutes a page each, so that the window keeps the height
    // of a screen; a page's title is marked while it holds an amount, so none
    // is forgotten behind another page.
    m_further->setObjectName(QStringLiteral("Further solutes"));
    m_further->setAccessibleName(tr("Further solutes"));
    // Every page's title in view, cut short in a narrow window rather than
    // scrolled away with the amounts it holds.
    m_further->setUsesScrollButtons(false);
    m_further->setElideMode(Qt::ElideRight);
    for (const Page& page : m_pages) {
        auto* widget = new QWidget;
        auto* amounts = new QFormLayout(widget);
        for (const M::Input input : page.inputs) {
            const QString label = AmountLabel(input);
            fields.inputs[input] = AddInput(amounts, label, label, zero);
        }
        m_further->addTab(widget, page.title);
    }
    column->addWidget(m_further);
    // The pages take the column's width, as wide as the sample's boxes
    // above them make it, and ask for none of their own: titles that asked
    // would let the column give way first in a narrow window, cutting the
    // results under them rather than the titles.
    m_further->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(&model, &CycleModel::changed, this, &SamplePanel::refresh);
    refresh();
}

void SamplePanel::refresh() {
    for (int at = 0; at < m_further->count(); ++at) {
        const Page& page = m_pages.at(static_cast<std::size_t>(at));
        int given = 0;
        for (const CycleModel::Input input : page.inputs) {
            const auto value = m_model.value(input);
            given += (value && *value != 0) || !m_model.problem(input).isEmpty() ? 1 : 0;
        }
        // The mark leads, so that a title cut short in a narrow window keeps it.
        const QString title = given == 0 ? page.title : QStringLiteral("\u2022 ") + page.title;
        if (m_further->tabText(at) != title) {
            m_further->setTabText(at, title);
            m_further->setTabToolTip(at,
                                     given == 0 ? QString() : tr("%n amount(s) given", "", given));
        }
    }
}
