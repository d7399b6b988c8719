#pragma once

#include <QGroupBox>

#include "cycleui/fields.h"

class QLabel;

// The analyser check: the readings on the left, what they imply on the
// right, and under both the verdict on the measured pH.
class CheckPanel : public QGroupBox {
    Q_OBJECT

public:
    CheckPanel(const CycleModel& model, Fields& fields, QWidget* parent = nullptr);

private:
    void refresh();

    const CycleModel& m_model;
    QLabel* m_note;
};
