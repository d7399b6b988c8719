#pragma once

#include <QGroupBox>

#include "cycleui/cyclemodel.h"

class QTableWidget;

// What each analyser algorithm would show for this sample's SC, CC and DCC
// read at its temperature, each with its error against the true 25 °C value:
// at 25 °C all agree; warm, the chemist sees which algorithm suits which
// measurement.
class CompensationPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit CompensationPanel(const CycleModel& model, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

private:
    void refresh();

    const CycleModel& m_model;
    QTableWidget* m_table;
};
