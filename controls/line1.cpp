/*
 * Draws a horizontal line and reports mouse moves and presses as signals. The setters store a
 * value and request a repaint, which reaches PaintLine through paintEvent.
 */
#include "controls/line1.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {
constexpr int kPenWidth = 4;
}

line_D::line_D(QWidget* owner) : QWidget(owner) {
    resize(20, 5);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
}

void line_D::setBevelSides(TSides sides) {
    if (sides == m_sides) {
        return;
    }
    m_sides = sides;
    update();
}

QColor line_D::Color() const {
    if (m_color.isValid()) {
        return m_color;
    }
    // An unset colour is looked up at each call, so it follows the parent's palette; a control
    // without a parent uses its own.
    const QWidget* from = parentWidget() != nullptr ? parentWidget() : this;
    return from->palette().color(from->backgroundRole());
}

void line_D::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void line_D::PaintLine(QPainter& painter, const QRect& rect, TSides /*sides*/) const {
    // A line in the button-face colour would vanish into the window, so it is
    // drawn black, as on the main window where the colour follows the parent.
    QColor color = Color();
    if (color == palette().color(QPalette::Button) || color == palette().color(QPalette::Window)) {
        color = Qt::black;
    }
    painter.setPen(QPen(color, kPenWidth, Qt::SolidLine, Qt::FlatCap));
    // Only the rect's top left corner counts, as the length comes from width(); paintEvent can
    // therefore pass an empty rect.
    painter.drawLine(rect.left(), rect.top(), rect.left() + width(), rect.top());
}

void line_D::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintLine(painter, QRect(0, 0, 0, 0), m_sides);
}

void line_D::mouseMoveEvent(QMouseEvent* event) {
    emit onMouseMove(event->position().toPoint(), event->buttons(), event->modifiers());
    // The base handler ignores the event, so it still travels on to the parent.
    QWidget::mouseMoveEvent(event);
}

void line_D::mousePressEvent(QMouseEvent* event) {
    emit onMouseDown(event->position().toPoint(), event->button(), event->modifiers());
    QWidget::mousePressEvent(event);
}
