#include "cycleui/compensationpanel.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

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

}  // namespace

CompensationPanel::CompensationPanel(const CycleModel& model, QWidget* parent)
    : QGroupBox(tr("Compensation, µS/cm"), parent),
      m_model(model),
      m_table(new QTableWidget(6, 3)) {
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
    m_table->verticalHeader()->resizeSection(5, rowHeight);
    m_table->setMinimumHeight(2 * rowHeight + 4 * (2 * line + 6) +
                              m_table->horizontalHeader()->sizeHint().height() +
                              2 * m_table->frameWidth() + 2);
    m_table->setMaximumHeight(m_table->minimumHeight());
    // Wide enough for an error of a hundred per cent in each column, so none
    // is cut short.
    const QFontMetrics metrics(m_table->font());
    m_table->setMinimumWidth(metrics.horizontalAdvance(tr("linear 2 %/°C")) + 16 +
                             3 * (metrics.horizontalAdvance(QStringLiteral("+100.0 %")) + 14) +
                             2 * m_table->frameWidth());
    for (int row = 0; row < 6; ++row) {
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
    m_table->setVerticalHeaderLabels({tr("raw at %1").arg(Degrees(m_model.temperature())),
                                      tr("NaCl"), tr("HCl"), tr("NH3"), tr("linear 2 %/°C"),
                                      tr("true at 25 °C")});
    const auto& readings = m_model.compensationTable();
    for (int reading = 0; reading < 3; ++reading) {
        const CycleModel::CompensationRow& r = readings.at(static_cast<std::size_t>(reading));
        const bool known = !std::isnan(r.raw);
        const QString cells[] = {known ? korvela::qtshared::Ppb(r.raw) : QString(),
                                 known ? WithError(r.nacl, r.truth) : QString(),
                                 known ? WithError(r.hcl, r.truth) : QString(),
                                 known ? WithError(r.nh3, r.truth) : QString(),
                                 known ? WithError(r.linear, r.truth) : QString(),
                                 known ? korvela::qtshared::Ppb(r.truth) : QString()};
        for (int row = 0; row < 6; ++row) {
            m_table->item(row, reading)->setText(cells[row]);
        }
    }
    m_table->setEnabled(!m_model.sampleStale());
}
