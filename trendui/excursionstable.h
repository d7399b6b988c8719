#pragma once

#include <QTableWidget>
#include <vector>

#include "trend/excursions.h"
#include "trend/zone.h"

// The logbook: a row for each excursion, what it was, when it began and
// ended, how long it lasted, its worst and its action level. Choosing one
// says its stretch, for the charts to show.
class ExcursionsTable : public QTableWidget {
    Q_OBJECT

public:
    explicit ExcursionsTable(QWidget* parent = nullptr);

    void setExcursions(const std::vector<korvela::trend::Excursion>& excursions,
                       const korvela::trend::Zone& zone);

    // The cells of a row as the table shows them, for a report.
    static QStringList Cells(const korvela::trend::Excursion& e, const korvela::trend::Zone& zone);
    static QStringList Headers();

signals:
    void stretchChosen(double from, double to);

private:
    std::vector<korvela::trend::Excursion> m_excursions;
};

// "45 s", "12 min", "2 h 05 min", "3 d 4 h".
QString DurationText(double seconds);
