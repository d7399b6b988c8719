#pragma once

#include <QTreeWidget>

#include "trend/refused.h"
#include "trend/zone.h"

// The rows the check refused, a group for each reason with its count, and
// under it each row's time and whole reason; choosing a row says its time,
// for the charts to show.
class RefusedList : public QTreeWidget {
    Q_OBJECT

public:
    explicit RefusedList(QWidget* parent = nullptr);

    void setRows(const korvela::trend::RefusedRows& rows, const korvela::trend::Zone& zone);

signals:
    void rowChosen(double time);
};
