/*
 * Fills a two-level tree from the refused rows and reports the row picked in it. setRows rebuilds
 * the whole tree on each call and stores each row's time in its item; the handler set up in the
 * constructor reads that time back and emits rowChosen with it. Items without a stored time, the
 * groups and the closing "more" line, emit nothing.
 */
#include "trendui/refusedlist.h"

#include <QHeaderView>
#include <QLocale>

#include "trendui/timeticks.h"

namespace {

constexpr int kTimeRole = Qt::UserRole;

}  // namespace

RefusedList::RefusedList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("Refused rows"));
    setAccessibleName(tr("Refused rows"));
    setColumnCount(2);
    setHeaderLabels({tr("Reason, or the row's time"), tr("Rows")});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    // Enter, a double click or a click on a row shows its time.
    const auto chosen = [this](QTreeWidgetItem* item) {
        const QVariant time = item != nullptr ? item->data(0, kTimeRole) : QVariant();
        if (time.isValid()) {
            emit rowChosen(time.toDouble());
        }
    };
    // Both signals lead to the same handler, so one double click can emit rowChosen more than once
    // with the same time.
    connect(this, &QTreeWidget::itemActivated, this, chosen);
    connect(this, &QTreeWidget::itemClicked, this, chosen);
}

void RefusedList::setRows(const korvela::trend::RefusedRows& rows,
                          const korvela::trend::Zone& zone) {
    clear();
    const QLocale locale;
    for (const korvela::trend::RefusedGroup& group : rows.groups) {
        auto* top = new QTreeWidgetItem(this);
        top->setText(0, QString::fromStdString(group.pattern));
        top->setText(1, locale.toString(static_cast<qulonglong>(group.count)));
        top->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        top->setToolTip(0, top->text(0));
        for (const korvela::trend::RefusedRow& row : group.rows) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, TimeText(row.time, zone) + QStringLiteral("  ") +
                                 QString::fromStdString(row.reason));
            item->setToolTip(0, QString::fromStdString(row.reason));
            item->setData(0, kTimeRole, row.time);
        }
        // A group's count may exceed the rows it holds: with 1200 counted and 500 listed, the line
        // says 700 more. The test also keeps the unsigned difference from wrapping.
        if (group.rows.size() < group.count) {
            auto* more = new QTreeWidgetItem(top);
            more->setText(0, tr("%1 more, named in the checked table")
                                 .arg(locale.toString(
                                     static_cast<qulonglong>(group.count - group.rows.size()))));
            // Enabled keeps the text from being greyed; leaving out the selectable flag keeps the
            // line from being picked like a row.
            more->setFlags(Qt::ItemIsEnabled);
        }
    }
    if (topLevelItemCount() == 1) {
        expandAll();
    }
}
