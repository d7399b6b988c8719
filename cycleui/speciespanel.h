#pragma once

#include <QGroupBox>

#include "cycleui/cyclemodel.h"

class QTableWidget;

// The sample's ions in µmol/L and how much of each substance is ionised.
class SpeciesPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit SpeciesPanel(const CycleModel& model, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

private:
    void refresh();

    const CycleModel& m_model;
    QTableWidget* m_table;
};
