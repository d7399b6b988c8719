#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A thick horizontal divider: a 4-pixel line along the top edge, drawn on the
// parent's background with no window of its own; the rest of the control is
// left unpainted so the parent shows through.
class line_D : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TSides BevelSides READ BevelSides WRITE setBevelSides)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor Color READ Color WRITE setColor RESET resetColor)

public:
    enum TSide { sdleft = 0x1, sdTop = 0x2, sdRight = 0x4, sdBottom = 0x8 };
    Q_DECLARE_FLAGS(TSides, TSide)
    Q_FLAG(TSides)

    static constexpr TSides kAllSides = TSides(sdleft) | sdTop | sdRight | sdBottom;

    explicit line_D(QWidget* owner = nullptr);

    // Kept for the design; the line looks the same whatever sides are set.
    TSides BevelSides() const { return m_sides; }
    void setBevelSides(TSides sides);

    void setHeight(int height) { resize(width(), height); }
    void setWidth(int width) { resize(width, height()); }

    // Stored with the design, never drawn.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    // The parent's background colour unless one was set.
    QColor Color() const;
    void setColor(const QColor& color);
    void resetColor() { setColor(QColor()); }

    // Draws the line from (rect.left, rect.top) across the control's width;
    // `sides` is accepted and ignored.
    void PaintLine(QPainter& painter, const QRect& rect, TSides sides) const;

signals:
    void onMouseMove(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void onMouseDown(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TSides m_sides = kAllSides;
    QString m_caption;
    QColor m_color;  // invalid while it follows the parent
};

Q_DECLARE_OPERATORS_FOR_FLAGS(line_D::TSides)
