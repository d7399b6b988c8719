#include "cycleui/speciespanel.h"

#include "cycleui/figuretext.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

SpeciesPanel::SpeciesPanel(const CycleModel& model, QWidget* parent)
    : QGroupBox(tr("Species"), parent),
      m_model(model),
      m_table(new QTableWidget(CycleModel::kSpeciesCount + 3, 1)) {
    auto* column = new QVBoxLayout(this);
    m_table->setObjectName(QStringLiteral("Species"));
    m_table->setAccessibleName(tr("Species"));
    m_table->setHorizontalHeaderLabels({tr("amount")});
    QStringList rows;
    for (const char* name : CycleModel::kSpeciesNames) {
        rows << QString::fromLatin1(name) + QStringLiteral(", µmol/L");
    }
    for (const char* name : CycleModel::kIonisedNames) {
        rows << QString::fromLatin1(name) + QStringLiteral(", %");
    }
    m_table->setVerticalHeaderLabels(rows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Rows of a height fixed from the font, and room asked for all of them;
    // where a small screen gives less, the table scrolls rather than hide a
    // row.
    const int rowHeight = m_table->fontMetrics().height() + 6;
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->setMinimumHeight(rowHeight * m_table->rowCount() +
                              m_table->horizontalHeader()->sizeHint().height() +
                              2 * m_table->frameWidth());
    // Wide enough for the longest row name and figure at any scale, so a
    // small remembered window cannot clip them.
    const QFontMetrics metrics(m_table->font());
    m_table->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("N2H4 ionised, %")) +
                             metrics.horizontalAdvance(QStringLiteral("0.0000000")) +
                             14 * metrics.averageCharWidth());
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, 0, item);
    }
    column->addWidget(m_table);
    connect(&model, &CycleModel::changed, this, &SpeciesPanel::refresh);
    refresh();
}

void SpeciesPanel::refresh() {
    const auto& figures = m_model.species();
    for (int row = 0; row < static_cast<int>(figures.size()) && row < m_table->rowCount(); ++row) {
        m_table->item(row, 0)->setText(SpeciesText(row, figures.at(static_cast<std::size_t>(row))));
    }
    m_table->setEnabled(!m_model.sampleStale());
}
