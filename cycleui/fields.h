#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "cycleui/cyclemodel.h"

class QComboBox;
class QFormLayout;
class QLabel;

// The two kinds of box in korvela-cycle's panels, each named for assistive
// technology by what it holds ("NH3, ppb").

// A box the user types a number into, with the reason under it when the
// number is wrong. With choices it is a box that offers them and takes what
// is typed too.
class InputField : public QWidget {
    Q_OBJECT

public:
    InputField(const QString& name, const QString& placeholder, const QStringList& choices = {},
               QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    // The choices' box, or nothing for a plain one.
    QComboBox* choices() const { return m_choices; }
    QString problem() const;
    void showProblem(const QString& problem);

private:
    QComboBox* m_choices = nullptr;
    QLineEdit* m_edit;
    QLabel* m_problem;
};

// A figure, read-only, in italics and described as stale while it belongs to
// an earlier, valid input.
class ResultField : public QLineEdit {
    Q_OBJECT

public:
    explicit ResultField(const QString& name, QWidget* parent = nullptr);

    void show(const QString& text, bool stale);

private:
    bool m_stale = false;
};

// A labelled row of a form; the label is the box's buddy.
InputField* AddInput(QFormLayout* form, const QString& label, const QString& name,
                     const QString& placeholder, const QStringList& choices = {});
ResultField* AddResult(QFormLayout* form, const QString& label, const QString& name);

// Every box of the window by what it shows, filled in by the panels that make
// them.
struct Fields {
    std::array<InputField*, CycleModel::kInputCount> inputs{};
    std::array<ResultField*, CycleModel::kResultCount> results{};
};
