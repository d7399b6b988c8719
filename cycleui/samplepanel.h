#pragma once

#include <QWidget>

#include "cycleui/fields.h"

// The sample: the conditioning agents, the carbon dioxide and the
// temperature, and under them the impurities a leak brings.
class SamplePanel : public QWidget {
    Q_OBJECT

public:
    SamplePanel(Fields& fields, QWidget* parent = nullptr);
};
