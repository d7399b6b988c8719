/*
 * Turns excursions into rows of text and a chosen row back into its stretch of time. setExcursions
 * keeps its own copy of the list and fills the rows in the same order, so a row number is also an
 * index into the copy. Cells and Headers are static, so a report can have the same words without a
 * table. Their order and number of columns must agree with each other and with the seven columns
 * the constructor sets up.
 */
#include "trendui/excursionstable.h"

#include <QHeaderView>
#include <cmath>

#include "csv/numbers.h"
#include "qtshared/text.h"
#include "table/findingtext.h"
#include "trendui/timeticks.h"

QString DurationText(double seconds) {
    return QString::fromStdString(korvela::trend::DurationWords(seconds));
}

QStringList ExcursionsTable::Headers() {
    return {tr("What"),  tr("Start"), tr("End"),          tr("Lasted"),
            tr("Worst"), tr("Level"), tr("At each level")};
}

QStringList ExcursionsTable::Cells(const korvela::trend::Excursion& e,
                                   const korvela::trend::Zone& zone) {
    // Stays empty when there is no worst value, which NaN stands for.
    QString worst;
    if (!std::isnan(e.worst)) {
        const QString unit =
            QString::fromUtf8(korvela::trend::WorstUnit(e.what).data(),
                              static_cast<qsizetype>(korvela::trend::WorstUnit(e.what).size()));
        worst = korvela::qtshared::Text(korvela::csv::FormatSignificant(e.worst, 3)) +
                QLatin1Char(' ') + unit;
    }
    // An outage has only a title and its times; the last three cells are returned empty so that
    // the row still has seven.
    if (e.outage) {
        return {tr("outage: no rows"),
                TimeText(e.start, zone),
                TimeText(e.end, zone),
                DurationText(e.end - e.start),
                QString(),
                QString(),
                QString()};
    }
    QStringList levels;
    // The highest level comes first, and level n is kept at index n - 1. With 600, 0 and 120
    // seconds in atLevel, level 3 is listed with its 120 seconds, then level 1 with its 600, and
    // level 2 is left out.
    for (int level = 3; level >= 1; --level) {
        if (const double at = e.atLevel[static_cast<std::size_t>(level - 1)]; at > 0) {
            levels << tr("%1: %2").arg(level).arg(DurationText(at));
        }
    }
    // An excursion marked as the instrument's shows that word where the others show their action
    // level.
    return {QString::fromUtf8(korvela::table::DiagnosisTitle(e.what).data()),
            TimeText(e.start, zone),
            TimeText(e.end, zone),
            DurationText(e.end - e.start),
            worst,
            e.instrument ? tr("instrument") : QString::number(e.level),
            levels.join(QStringLiteral("; "))};
}

ExcursionsTable::ExcursionsTable(QWidget* parent) : QTableWidget(0, 7, parent) {
    setObjectName(QStringLiteral("Excursions"));
    setAccessibleName(tr("Excursions"));
    setHorizontalHeaderLabels(Headers());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned index.
    const auto chosen = [this](int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < m_excursions.size()) {
            const auto& e = m_excursions[static_cast<std::size_t>(row)];
            emit stretchChosen(e.start, e.end);
        }
    };
    // Activation serves the keyboard and the click serves the mouse. One action of the mouse may
    // raise both, so a receiver has to accept the same stretch twice.
    connect(this, &QTableWidget::cellActivated, this, [chosen](int row, int) { chosen(row); });
    connect(this, &QTableWidget::cellClicked, this, [chosen](int row, int) { chosen(row); });
}

void ExcursionsTable::setExcursions(const std::vector<korvela::trend::Excursion>& excursions,
                                    const korvela::trend::Zone& zone) {
    // The copy keeps later clicks independent of the caller's list.
    m_excursions = excursions;
    setRowCount(static_cast<int>(excursions.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const QStringList cells = Cells(excursions[static_cast<std::size_t>(row)], zone);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The columns from "Lasted" onwards are aligned right; the title and the two times
            // stay left.
            if (column >= 3) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table takes ownership of the item and deletes the one that stood in the cell
            // before.
            setItem(row, column, item);
        }
    }
}
