#include "cycleui/compensationpanel.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "cycle/compensation.h"
#include "qtshared/compensations.h"
#include "qtshared/text.h"

namespace {

// A compensated figure over its error against the truth, "2.048" over
// "-20.1 %": two short lines fit the narrow column beside the curve.
QString WithError(double shown, double truth) {
    if (std::isnan(shown)) {
        return QStringLiteral("–");
    }
    const double percent = 100 * (shown - truth) / truth;
    return korvela::qtshared::Ppb(shown) + QLatin1Char('\n') +
           korvela::qtshared::Signed(percent, 1) + QStringLiteral(" %");
}

// The rows' names: the raw reading, what each algorithm compensate shows
// makes of it, the truth.
constexpr int kRows = static_cast<int>(korvela::cycle::kShownCompensations) + 2;

QStringList ShownLabels() {
    QStringList labels;
    for (const korvela::cycle::CompensationChoice& choice : korvela::cycle::kCompensations) {
        if (choice.shown) {
            labels << korvela::qtshared::MenuName({choice.kind});
        }
    }
    return labels;
}

}  // namespace

CompensationPanel::CompensationPanel(const CycleModel& model, QWidget* parent)
    : QGroupBox(tr("Compensation, µS/cm"), parent),
      m_model(model),
      m_table(new QTableWidget(kRows, 3)) {
    auto* column = new QVBoxLayout(this);
    m_table->setObjectName(QStringLiteral("Compensation table"));
    m_table->setAccessibleName(QStringLiteral("Compensation table"));
    // A column a reading, a row an algorithm: narrow enough for the
    // sample's column of the window.
    m_table->setHorizontalHeaderLabels({tr("SC"), tr("CC"), tr("DCC")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The algorithms' rows hold a figure and its error, two lines each.
    const int line = m_table->fontMetrics().height();
    const int rowHeight = line + 6;
    m_table->verticalHeader()->setDefaultSectionSize(2 * line + 6);
    m_table->verticalHeader()->resizeSection(0, rowHeight);
    m_table->verticalHeader()->resizeSection(kRows - 1, rowHeight);
    m_table->setMinimumHeight(2 * rowHeight + (kRows - 2) * (2 * line + 6) +
                              m_table->horizontalHeader()->sizeHint().height() +
                              2 * m_table->frameWidth() + 2);
    m_table->setMaximumHeight(m_table->minimumHeight());
    // Wide enough for an error of a hundred per cent in each column, so none
    // is cut short.
    const QFontMetrics metrics(m_table->font());
    int widest = 0;
    for (const QString& label : ShownLabels()) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    m_table->setMinimumWidth(widest + 16 +
                             3 * (metrics.horizontalAdvance(QStringLiteral("+100.0 %")) + 14) +
                             2 * m_table->frameWidth());
    for (int row = 0; row < kRows; ++row) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, c, item);
        }
    }
    column->addWidget(m_table);
    connect(&model, &CycleModel::changed, this, &CompensationPanel::refresh);
    refresh();
}

void CompensationPanel::refresh() {
    using korvela::qtshared::Degrees;
    m_table->setVerticalHeaderLabels(
        QStringList{tr("raw at %1").arg(Degrees(m_model.temperature()))} << ShownLabels()
                                                                         << tr("true at 25 °C"));
    const auto& readings = m_model.compensationTable();
    for (int reading = 0; reading < 3; ++reading) {
        const CycleModel::CompensationRow& r = readings.at(static_cast<std::size_t>(reading));
        const bool known = !std::isnan(r.raw);
        QStringList cells{known ? korvela::qtshared::Ppb(r.raw) : QString()};
        for (const double shown : r.shown) {
            cells << (known ? WithError(shown, r.truth) : QString());
        }
        cells << (known ? korvela::qtshared::Ppb(r.truth) : QString());
        for (int row = 0; row < kRows; ++row) {
            m_table->item(row, reading)->setText(cells.at(row));
        }
    }
    m_table->setEnabled(!m_model.sampleStale());
}
