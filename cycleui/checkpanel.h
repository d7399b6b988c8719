#pragma once

#include <QGroupBox>

#include "cycleui/fields.h"

class QFormLayout;
class QLabel;

// The analyser check: the readings on the left, what they imply on the
// right, and under both the verdict on the measured pH.
class CheckPanel : public QGroupBox {
    Q_OBJECT

public:
    CheckPanel(CycleModel& model, Fields& fields, QWidget* parent = nullptr);

private:
    void refresh();
    void addCompensations(QFormLayout* form);
    void addPhAt(QFormLayout* form);

    CycleModel& m_model;
    QLabel* m_note;
    QFormLayout* m_implied = nullptr;
    const Fields* m_fields = nullptr;
};
