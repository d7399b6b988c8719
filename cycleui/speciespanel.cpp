#include "cycleui/speciespanel.h"

#include "cycleui/figuretext.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Room is asked for the classic solutes' rows, which every sample has; an
// amine's or an organic acid's rows scroll into view, so that typing one's
// amount does not move the panels, nor make an ammonia plant's window taller.
constexpr int kRowsShown = 12;

}  // namespace

SpeciesPanel::SpeciesPanel(const CycleModel& model, QWidget* parent)
    : QGroupBox(tr("Species"), parent), m_model(model), m_table(new QTableWidget(0, 1)) {
    auto* column = new QVBoxLayout(this);
    m_table->setObjectName(QStringLiteral("Species"));
    m_table->setAccessibleName(tr("Species"));
    m_table->setHorizontalHeaderLabels({tr("amount")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Rows of a height fixed from the font, and room asked for them; where a
    // small screen gives less, the table scrolls rather than hide a row.
    const int rowHeight = m_table->fontMetrics().height() + 6;
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->setMinimumHeight(rowHeight * kRowsShown +
                              m_table->horizontalHeader()->sizeHint().height() +
                              2 * m_table->frameWidth());
    // Wide enough for the classic rows' longest name and figure at any scale,
    // so a small remembered window cannot clip them; an amine's longer name
    // scrolls, rather than widen every plant's window.
    const QFontMetrics metrics(m_table->font());
    m_table->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("N2H4 ionised, %")) +
                             metrics.horizontalAdvance(QStringLiteral("0.0000000")) +
                             14 * metrics.averageCharWidth());
    column->addWidget(m_table);
    connect(&model, &CycleModel::changed, this, &SpeciesPanel::refresh);
    refresh();
}

void SpeciesPanel::refresh() {
    const auto& rows = m_model.species();
    if (m_table->rowCount() != static_cast<int>(rows.size())) {
        m_table->setRowCount(static_cast<int>(rows.size()));
    }
    for (int at = 0; at < m_table->rowCount(); ++at) {
        const CycleModel::SpeciesRow& row = rows.at(static_cast<std::size_t>(at));
        const QString label = SpeciesLabel(row);
        QTableWidgetItem* header = m_table->verticalHeaderItem(at);
        if (header == nullptr) {
            header = new QTableWidgetItem;
            m_table->setVerticalHeaderItem(at, header);
        }
        if (header->text() != label) {
            header->setText(label);
        }
        QTableWidgetItem* item = m_table->item(at, 0);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(at, 0, item);
        }
        item->setText(SpeciesText(row));
    }
    // Before a sample, and while an input is wrong, the table shows the
    // last valid sample's.
    m_table->setEnabled(!m_model.sampleStale());
}
