/*
 * Checks a line widget by what it paints and emits: its defaults, its pixels on a coloured parent,
 * repainting after a change of bevel sides, and mouse signals. The painting slot runs once for
 * each row of painting_data and gets its picture from paintedOnParent. The slots share no widgets
 * or state, so they can run singly and in any order.
 */
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "controls/line1.h"

namespace {

const QColor kBackground(0x12, 0x34, 0x56);

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    // The base filter returns false, so a counted event still goes on to the widget and the line
    // is really painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class LineTest : public QObject {
    Q_OBJECT

private:
    // The line drawn on a parent of a known colour, as the parent shows it.
    static QImage paintedOnParent(int width, int height, const QColor& color) {
        QWidget parent;
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, kBackground);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        // The extra 20 leaves a margin of 10 pixels on each side: a line of 250 by 4 sits in a
        // parent of 270 by 24, and the copy at the end cuts out just the line's rectangle.
        parent.resize(width + 20, height + 20);
        auto* line = new line_D(&parent);
        line->setGeometry(10, 10, width, height);
        // An invalid colour means that setColor is not called, so the row with QColor() tests the
        // widget's own default.
        if (color.isValid()) {
            line->setColor(color);
        }
        QImage image(parent.size(), QImage::Format_RGB32);
        parent.render(&image);
        return image.copy(10, 10, width, height);
    }

private slots:
    void defaults() {
        line_D line;
        QCOMPARE(line.width(), 20);
        QCOMPARE(line.height(), 5);
        QCOMPARE(line.BevelSides(), line_D::kAllSides);
        QCOMPARE(int(line.BevelSides()), 15);
        QCOMPARE(line.property("BevelSides").value<line_D::TSides>(), line_D::kAllSides);
        QCOMPARE(line.property("Width").toInt(), 20);
        QVERIFY(!line.testAttribute(Qt::WA_NativeWindow));
        QVERIFY(!line.autoFillBackground());
    }

    void painting_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("follows the parent: black") << 250 << 4 << QColor() << QColor(Qt::black);
        QTest::newRow("red") << 20 << 5 << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("button face: black")
            << 20 << 5 << QWidget().palette().color(QPalette::Button) << QColor(Qt::black);
        // With height 1 only row 0 exists; at height 5, rows 0 and 1 must have the line's colour
        // and rows 2 to 4 the background.
        QTest::newRow("height 1") << 30 << 1 << QColor(Qt::blue) << QColor(Qt::blue);
    }

    // Rows 0 and 1 carry the line across the whole width; below, the parent
    // shows through.
    void painting() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        const QImage image = paintedOnParent(width, height, color);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor want = y < 2 ? expected : kBackground;
                QVERIFY2(image.pixelColor(x, y) == want,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    void bevelSidesRepaintOnlyOnChange() {
        QWidget parent;
        parent.resize(100, 40);
        auto* line = new line_D(&parent);
        line->setGeometry(10, 10, 50, 5);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        PaintCounter counter;
        line->installEventFilter(&counter);
        QCoreApplication::processEvents();
        const QImage before = line->grab().toImage();
        // Showing and grabbing both paint the line, so the count starts from zero only after them.
        counter.count = 0;

        // All sides are already set by default. A repaint request would be delivered by
        // processEvents, so a count of 0 means that none was made.
        line->setBevelSides(line_D::kAllSides);
        QCoreApplication::processEvents();
        QCOMPARE(counter.count, 0);

        line->setBevelSides(line_D::TSides(line_D::sdTop) | line_D::sdBottom);
        QTRY_VERIFY(counter.count > 0);
        QCOMPARE(line->BevelSides(), line_D::TSides(line_D::sdTop) | line_D::sdBottom);
        // The sides are stored but do not alter the picture: two sides look the same as all four.
        QCOMPARE(line->grab().toImage(), before);
    }

    void mouseEvents() {
        line_D line;
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QSignalSpy down(&line, &line_D::onMouseDown);
        QSignalSpy move(&line, &line_D::onMouseMove);
        QTest::mousePress(&line, Qt::LeftButton, Qt::NoModifier, QPoint(5, 2));
        QTest::mouseMove(&line, QPoint(7, 3));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toPoint(), QPoint(5, 2));
        // Only a lower bound is checked, because the platform may deliver further move events.
        QVERIFY(move.count() >= 1);
    }
};

QTEST_MAIN(LineTest)
#include "line_test.moc"
