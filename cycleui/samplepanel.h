#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "cycleui/fields.h"

class QTabWidget;

// The sample: ammonia, hydrazine, carbon dioxide and the temperature, and
// under them, a page each, the impurities a leak brings, the amines a plant
// conditions its water with and the organic acids their breakdown leaves.
class SamplePanel : public QWidget {
    Q_OBJECT

public:
    SamplePanel(const CycleModel& model, Fields& fields, QWidget* parent = nullptr);

    QTabWidget* further() const { return m_further; }

private:
    void refresh();

    struct Page {
        QString title;
        std::vector<CycleModel::Input> inputs;  // from the solute records
    };
    const CycleModel& m_model;
    QTabWidget* m_further;
    std::array<Page, 3> m_pages;
};
