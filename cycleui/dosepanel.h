#pragma once

#include <QGroupBox>

#include "cycleui/fields.h"

class QFormLayout;
class QLabel;

// The dose of the plant's alkalising agent for a target pH at 25 °C, with
// the pH it then has at the sample's temperature.
class DosePanel : public QGroupBox {
    Q_OBJECT

public:
    DosePanel(const CycleModel& model, Fields& fields, QWidget* parent = nullptr);

private:
    void refresh();

    const CycleModel& m_model;
    const Fields& m_fields;
    QFormLayout* m_form;
    QLabel* m_phCaption;  // "pH then at 60 °C"
    QLabel* m_note;
};
