#include "cycleui/fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "qtshared/theme.h"

InputField::InputField(const QString& name, const QString& placeholder, const QStringList& choices,
                       QWidget* parent)
    : QWidget(parent), m_problem(new QLabel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    if (choices.isEmpty()) {
        m_edit = new QLineEdit;
    } else {
        m_choices = new QComboBox;
        m_choices->setObjectName(name + QStringLiteral(" choices"));
        m_choices->setAccessibleName(name);
        m_choices->setEditable(true);
        // What is typed is the input; it is not kept as a further choice.
        m_choices->setInsertPolicy(QComboBox::NoInsert);
        m_choices->addItems(choices);
        // No wider than a number's box asks to be: its longest choice, or a
        // blend typed, would widen the panel, and in a narrow window squeeze
        // the figures beside it; the list shows them whole.
        m_choices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_choices->setMinimumContentsLength(1);
        m_choices->setCurrentIndex(-1);
        m_edit = m_choices->lineEdit();
    }
    QWidget* box = m_choices != nullptr ? static_cast<QWidget*>(m_choices) : m_edit;
    m_edit->setObjectName(name);
    m_edit->setAccessibleName(name);
    m_edit->setPlaceholderText(placeholder);
    m_problem->setObjectName(name + QStringLiteral(" problem"));
    QFont small = m_problem->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_problem->setFont(small);
    // The reason's line is kept from the start and never widens the form, so
    // a wrong key does not move the panels under the pointer; a reason too
    // long for the box is cut there, and whole in the tooltip and the box's
    // description.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    m_problem->setSizePolicy(policy);
    m_problem->setMinimumHeight(m_problem->fontMetrics().height());
    m_problem->setVisible(false);
    // The red border of a wrong value is drawn by a style sheet, whose box is
    // not the native one's height: the box keeps the height it starts with.
    box->setFixedHeight(box->sizeHint().height());
    column->addWidget(box);
    column->addWidget(m_problem);
}

QString InputField::problem() const {
    return m_problem->text();
}

void InputField::showProblem(const QString& problem) {
    if (m_problem->text() == problem && m_problem->isVisibleTo(this) == !problem.isEmpty()) {
        return;
    }
    m_problem->setText(problem);
    m_problem->setToolTip(problem);
    m_problem->setVisible(!problem.isEmpty());
    QPalette p = m_problem->palette();
    p.setColor(QPalette::WindowText, korvela::qtshared::IsDark(this) ? QColor(0xff, 0x80, 0x80)
                                                                     : QColor(0xb0, 0x00, 0x00));
    m_problem->setPalette(p);
    // The reason travels with the box, so a screen reader says it there.
    m_edit->setAccessibleDescription(problem);
    m_edit->setProperty("problem", !problem.isEmpty());
    if (m_choices != nullptr) {
        m_choices->setStyleSheet(problem.isEmpty()
                                     ? QString()
                                     : QStringLiteral("QComboBox { border: 2px solid #c00000; }"));
    } else {
        m_edit->setStyleSheet(problem.isEmpty()
                                  ? QString()
                                  : QStringLiteral("QLineEdit { border: 2px solid #c00000; }"));
    }
}

ResultField::ResultField(const QString& name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    setAccessibleName(name);
    setReadOnly(true);
    setFocusPolicy(Qt::TabFocus);
}

void ResultField::show(const QString& text, bool stale) {
    if (this->text() != text) {
        setText(text);
        setCursorPosition(0);
    }
    if (stale != m_stale) {
        m_stale = stale;
        QFont f = font();
        f.setItalic(stale);
        setFont(f);
        setAccessibleDescription(stale ? tr("stale: an input is not valid") : QString());
    }
}

InputField* AddInput(QFormLayout* form, const QString& label, const QString& name,
                     const QString& placeholder, const QStringList& choices) {
    auto* field = new InputField(name, placeholder, choices);
    auto* caption = new QLabel(label);
    caption->setBuddy(field->edit());
    form->addRow(caption, field);
    return field;
}

ResultField* AddResult(QFormLayout* form, const QString& label, const QString& name) {
    auto* field = new ResultField(name);
    auto* caption = new QLabel(label);
    caption->setObjectName(name + QStringLiteral(" caption"));
    caption->setBuddy(field);
    form->addRow(caption, field);
    return field;
}
