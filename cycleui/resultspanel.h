#pragma once

#include <QGroupBox>
#include <array>

#include "cycleui/fields.h"

class QLabel;

// The sample's pH at its temperature and at 25 °C and its conductivities,
// with a note while they are stale.
class ResultsPanel : public QGroupBox {
    Q_OBJECT

public:
    ResultsPanel(const CycleModel& model, Fields& fields, QWidget* parent = nullptr);

private:
    void refresh();

    const CycleModel& m_model;
    QLabel* m_phCaption;             // "pH at 60 °C", following the temperature
    std::array<QLabel*, 3> m_atT{};  // "SC at 60 °C, µS/cm" and so on
    QLabel* m_staleNote;
    QLabel* m_neutralCaption = nullptr;  // "Neutral pH at 250 °C"
    QLabel* m_extrapolatedNote;          // where a fit is used beyond its range
};
