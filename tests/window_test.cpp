/*
 * Drives the application's main window through Qt Test and compares its looks and behaviour with
 * literal expected values. Each test function, and each row of a data-driven one, gets its own
 * window from init() and has it closed again by cleanup(), so nothing typed in one test reaches
 * the next. Tests look widgets up by object name through control(), act on them with typeInto()
 * and click(), then read the widgets back. The tables in the _data functions carry the expected
 * design, and the functions of the same name without the suffix check one row at a time.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "calc/fpfault.h"
#include "controls/line1.h"
#include "modal_watch.h"
#include "ui/korvela.h"
#include "window_driver.h"

// Qt Test runs the private slots as tests, apart from init(), cleanup() and those ending in _data,
// which have their own roles. A helper such as allGeometries() has to stay outside the slots
// section, or it would be taken for a test.
class WindowTest : public QObject, private WindowDriver {
    Q_OBJECT

private:
    // Gives one line of text per widget under the central widget, at any depth, so that two
    // snapshots can be compared as lists and a mismatch names the widget. A widget edit1 at 26,78
    // that measures 98 by 21 becomes "edit1 26,78 98x21".
    QStringList allGeometries() const {
        QStringList out;
        for (const QWidget* w : m_window->centralWidget()->findChildren<QWidget*>()) {
            out << w->objectName() + QLatin1Char(' ') + QString::number(w->x()) + QLatin1Char(',') +
                       QString::number(w->y()) + QLatin1Char(' ') + QString::number(w->width()) +
                       QLatin1Char('x') + QString::number(w->height());
        }
        return out;
    }

private slots:
    // A failure here makes Qt Test skip the test function, so the tests can use m_window without
    // checking it.
    void init() { QVERIFY(openWindow()); }

    // Runs after a failed test too, since a failed QCOMPARE only returns from the test function.
    // Whatever closeWindow() reports fails the test that has just run, with the entries joined by
    // "; " as the message.
    void cleanup() {
        const QStringList unexpected = closeWindow();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1String("; "))));
    }

    void startsAsDesigned() {
        // Compared character by character, so the leading space and the spelling belong to the
        // expected title.
        QCOMPARE(m_window->windowTitle(),
                 QStringLiteral(" Demo of Ammonia, Hidrazine & Oxygen Dioxide"));
        QCOMPARE(m_window->size(), QSize(453, 284));
        QCOMPARE(m_window->pos(), QPoint(124, 96));
        // Holds only if the platform gives the window the keyboard focus. tabOrder() relies on the
        // same starting point.
        QCOMPARE(QApplication::focusWidget(), control("edit1"));
        QCOMPARE(control<QLabel>("Label6")->text(), QStringLiteral("Result ="));
        QCOMPARE(control<QLineEdit>("Edit4")->text(), QString());
        const Qt::WindowFlags flags = m_window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // A default button would be pressed by Enter typed in a box; enterAndEscapeDoNothing()
        // checks the same rule by its effect.
        for (auto* button : m_window->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
    }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        // Each rectangle is x, y, width, height in the parent's coordinates. Overlaps are part of
        // the design: Button1 covers y 74 to 93 while Button2 starts at 91. The status bar's 253 +
        // 31 gives the window's height of 284, so changing that height means changing this row and
        // startsAsDesigned() together.
        const struct {
            const char* name;
            QRect rect;
        } rows[] = {
            {"Bevel2", {24, 76, 103, 25}},     {"edit1", {26, 78, 98, 21}},
            {"Button1", {126, 74, 60, 20}},    {"Button2", {126, 91, 60, 20}},
            {"Bevel3", {24, 134, 103, 25}},    {"edit2", {26, 137, 98, 21}},
            {"Button3", {126, 130, 60, 20}},   {"Button4", {126, 150, 60, 20}},
            {"Bevel4", {24, 192, 103, 25}},    {"edit3", {26, 195, 98, 21}},
            {"Button5", {126, 189, 60, 20}},   {"Button6", {126, 208, 60, 20}},
            {"Image2", {200, 90, 41, 21}},     {"Bevel1", {316, 70, 129, 35}},
            {"Edit4", {320, 74, 121, 27}},     {"line_D1", {199, 115, 250, 4}},
            {"BitBtn1", {245, 128, 138, 45}},  {"BitBtn2", {332, 210, 119, 39}},
            {"StatusBar1", {0, 253, 453, 31}},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.rect;
        }
    }

    void geometry() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        // The temporary byte array lives until the end of the whole expression, so the pointer is
        // valid during the call to control(). Don't store the pointer in a variable first.
        QCOMPARE(control(name.toLatin1().constData())->geometry(), rect);
    }

    // Labels size themselves to their text; their top-left corner, text,
    // font and colour are the design's.
    void labels_data() {
        // Column names and types must match the QFETCH lines in labels(), and the order here must
        // match the order in which the row helper streams its values.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("color");
        const QString times = QStringLiteral("Times New Roman");
        const QColor navy(0, 0, 0x80), maroon(0x80, 0, 0), green(0, 0x80, 0), blue(0, 0, 0xff),
            purple(0x80, 0, 0x80), black(0, 0, 0);
        auto row = [](const char* name, QPoint at, const char* text, const QString& family,
                      int pixels, bool bold, bool italic, const QColor& color) {
            QTest::newRow(name) << QString::fromLatin1(name) << at << QString::fromLatin1(text)
                                << family << pixels << bold << italic << color;
        };
        row("Label11", {108, 7}, "pH of solution in  which  presents  together", times, 13, true,
            true, maroon);
        row("Label12", {104, 24}, "Ammonia , Hidrazine and Carbon Dioxide", times, 13, true, true,
            maroon);
        // A formula is made of several labels, with the digits set lower as subscripts: "NH" is at
        // y 59 and its "3" at 62. For N2H4 the digits are 5 pixels lower, at 122 against 117.
        row("Label8", {46, 59}, "NH", times, 15, true, false, navy);
        row("Label9", {70, 62}, "3", times, 15, true, false, navy);
        row("Label10", {85, 59}, ", ppb", times, 15, true, false, navy);
        row("Label7", {39, 117}, "N", times, 15, true, false, green);
        row("Label13", {52, 122}, "2", times, 15, true, false, green);
        row("Label14", {59, 117}, "H", times, 15, true, false, green);
        row("Label15", {72, 122}, "4", times, 15, true, false, green);
        row("Label16", {83, 115}, ", ppb", times, 15, true, false, green);
        row("Label17", {46, 176}, "CO", times, 15, true, false, blue);
        row("Label18", {70, 179}, "2", times, 15, true, false, blue);
        row("Label19", {85, 176}, ", ppb", times, 15, true, false, blue);
        row("Label6", {192, 71}, "Result =", times, 13, true, false, black);
        row("Label21", {13, 240}, "accuracy of reading is near 5 %", QStringLiteral("Arial"), 7,
            true, true, purple);
    }

    void labels() {
        QFETCH(QString, name);
        QFETCH(QPoint, topLeft);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QColor, color);
        auto* label = control<QLabel>(name.toLatin1().constData());
        QCOMPARE(label->pos(), topLeft);
        QCOMPARE(label->text(), text);
        // The label must have been resized after its font and text were set; a size left over from
        // an earlier font would differ from the hint.
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY(label->autoFillBackground());
        // families() gives the font asked for, not the one the system substitutes, so this passes
        // on a machine without Times New Roman. value(0) yields an empty string for an empty list
        // instead of reading out of range.
        QCOMPARE(label->font().families().value(0), family);
        // pixelSize() is -1 for a font sized in points, so this also checks that the size was set
        // in pixels, which doesn't vary with the screen's resolution.
        QCOMPARE(label->font().pixelSize(), pixels);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->font().italic(), italic);
        QCOMPARE(label->palette().color(QPalette::WindowText), color);
    }

    // Rows for line edits and for buttons share one table. The accessible name is compared for
    // line edits only, so button rows leave it empty.
    void boxesAndButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("accessibleName");
        auto row = [](const char* name, const char* text, int pixels, QColor color,
                      const char* accessible) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << pixels
                                << color << QString::fromLatin1(accessible);
        };
        row("edit1", "", 13, QColor(0, 0, 0x80), "NH3, ppb");
        row("edit2", "", 13, QColor(0x80, 0, 0), "N2H4, ppb");
        row("edit3", "", 13, QColor(0x80, 0, 0x80), "CO2, ppb");
        row("Edit4", "", 16, QColor(0xff, 0, 0), "pH");
        row("Button1", "Save", 13, Qt::black, "");
        row("Button2", "New", 13, Qt::black, "");
        row("Button6", "New", 13, Qt::black, "");
        row("BitBtn1", "Execute", 13, QColor(0, 0, 0xff), "");
        row("BitBtn2", "Close", 16, QColor(0xff, 0, 0), "");
    }

    void boxesAndButtons() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(QColor, color);
        QFETCH(QString, accessibleName);
        QWidget* widget = control(name.toLatin1().constData());
        QCOMPARE(widget->font().pixelSize(), pixels);
        QVERIFY(widget->font().bold());
        // The widget's own type picks the checks. What is not a line edit has to be a push button,
        // and QVERIFY leaves the function before a null pointer could be used.
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            QCOMPARE(box->text(), text);
            QCOMPARE(box->palette().color(QPalette::Base), QColor(0, 0xff, 0xff));
            QCOMPARE(box->palette().color(QPalette::Text), color);
            QCOMPARE(box->accessibleName(), accessibleName);
            // This covers Edit4 as well: the box that shows the pH accepts typing, which
            // emptyBoxMovesTheFocusAndExplains() makes use of.
            QVERIFY(!box->isReadOnly());
        } else {
            auto* button = qobject_cast<QPushButton*>(widget);
            QVERIFY(button != nullptr);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->palette().color(QPalette::ButtonText), color);
        }
    }

    void pictures() {
        // This is the size of the picture, not of the label that holds it, which geometry_data()
        // gives as 41 by 21.
        QCOMPARE(control<QLabel>("Image2")->pixmap().size(), QSize(34, 14));
        QCOMPARE(control<QPushButton>("BitBtn1")->iconSize(), QSize(33, 32));
        QCOMPARE(control<QPushButton>("BitBtn2")->iconSize(), QSize(34, 33));
        // The bottom-left pixel's colour is see-through on the picture buttons.
        const QImage door = control<QPushButton>("BitBtn2")
                                ->icon()
                                .pixmap(QSize(34, 33))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        // Rows count from 0, so y 32 is the last row of a picture 33 high. The second pixel lies
        // inside the picture and must be opaque, which a wholly transparent image would fail.
        QCOMPARE(qAlpha(door.pixel(0, 32)), 0);
        QCOMPARE(qAlpha(door.pixel(5, 16)), 255);
        QCOMPARE(control<line_D>("line_D1")->Caption(), QStringLiteral("line_D1"));
    }

    void statusBar() {
        auto* bar = control<QStatusBar>("StatusBar1");
        QVERIFY(bar->isSizeGripEnabled());
        const QList<QLabel*> panels = bar->findChildren<QLabel*>();
        // Checked before the panels are indexed, because QCOMPARE returns on a mismatch. The
        // indexes then rely on findChildren() listing the left panel first.
        QCOMPARE(panels.size(), 2);
        QCOMPARE(panels[0]->width(), 150);
        QCOMPARE(panels[1]->width(), 250);
        QCOMPARE(panels[1]->text(), QStringLiteral("Demonstration Program"));
        // Only the "@" is required; the rest of the panel's text can change without breaking the
        // test.
        QVERIFY(panels[0]->text().contains(QLatin1Char('@')));
        for (const QLabel* panel : panels) {
            QCOMPARE(panel->alignment(), Qt::AlignCenter);
        }
    }

    // Type, Save, read the echo: each box with its own buttons and labels.
    void bindings_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("saveButton");
        QTest::addColumn<QString>("newButton");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QString>("echoAfter");
        // All eight arguments are C strings, so two swapped ones still compile and show up only as
        // a failing row. The order is tag, box, Save button, New button, echo label, typed text,
        // then box and echo after Save.
        auto row = [](const char* tag, const char* box, const char* save, const char* reset,
                      const char* echo, const char* typed, const char* boxAfter,
                      const char* echoAfter) {
            QTest::newRow(tag) << QString::fromLatin1(box) << QString::fromLatin1(save)
                               << QString::fromLatin1(reset) << QString::fromLatin1(echo)
                               << QString::fromLatin1(typed) << QString::fromLatin1(boxAfter)
                               << QString::fromLatin1(echoAfter);
        };
        // The echo has one decimal and is padded on the left to seven characters: " 1000.0", "
        // 0.0". A longer number is not cut, as "250000000.0" in the next row shows.
        row("NH3 amount", "edit1", "Button1", "Button2", "Label3", "1000", "1000", " 1000.0");
        // 3E8 is above the limit, so the box is rewritten to 2.5E8 while the echo spells the same
        // value out in full.
        row("NH3 over the limit", "edit1", "Button1", "Button2", "Label3", "3E8", "2.5E8",
            "250000000.0");
        row("NH3 empty", "edit1", "Button1", "Button2", "Label3", "", "0", "    0.0");
        row("N2H4 negative", "edit2", "Button3", "Button4", "Label4", "-5", "0", "    0.0");
        // 12.25 lies exactly between two tenths and must go up to 12.3; rounding half to even
        // would give 12.2. The box keeps both decimals, as only the echo is rounded.
        row("N2H4 decimals", "edit2", "Button3", "Button4", "Label4", "12.25", "12.25", "   12.3");
        row("CO2 over the limit", "edit3", "Button5", "Button6", "Label5", "17200", "17199",
            "17199.0");
        // A comma is accepted as the decimal sign. The box keeps the text as typed, and the echo
        // shows a point.
        row("CO2 comma", "edit3", "Button5", "Button6", "Label5", "0,5", "0,5", "    0.5");
    }

    void bindings() {
        QFETCH(QString, box);
        QFETCH(QString, saveButton);
        QFETCH(QString, newButton);
        QFETCH(QString, echo);
        QFETCH(QString, typed);
        QFETCH(QString, boxAfter);
        QFETCH(QString, echoAfter);
        typeInto(box.toLatin1().constData(), typed);
        click(saveButton.toLatin1().constData());
        QCOMPARE(control<QLineEdit>(box.toLatin1().constData())->text(), boxAfter);
        auto* echoLabel = control<QLabel>(echo.toLatin1().constData());
        QCOMPARE(echoLabel->text(), echoAfter);
        // The echo label has to be fitted again each time its text changes, not just when the
        // window is built.
        QCOMPARE(echoLabel->size(), echoLabel->sizeHint());
        // Label6 starts as "Result =", so an empty text proves that a successful Save clears it.
        QCOMPARE(control<QLabel>("Label6")->text(), QString());

        // New empties the box but sets the echo to a formatted zero, unlike a fresh window, where
        // Label3 has no text at all.
        click(newButton.toLatin1().constData());
        QCOMPARE(control<QLineEdit>(box.toLatin1().constData())->text(), QString());
        QCOMPARE(echoLabel->text(), QStringLiteral("    0.0"));
    }

    // Text that is no number stays in the box to be corrected, whereas a number out of range is
    // replaced by the nearest limit, as in bindings_data().
    void refusedTextIsReported() {
        typeInto("edit2", QStringLiteral("12abc"));
        click("Button3");
        QCOMPARE(control<QLabel>("Label6")->text(), QStringLiteral("N2H4: not a number"));
        QCOMPARE(control<QLineEdit>("edit2")->text(), QStringLiteral("12abc"));
    }

    void executeShowsThePh() {
        typeInto("edit1", QStringLiteral("1000"));
        click("Button1");
        typeInto("edit2", QStringLiteral("100"));
        click("Button3");
        typeInto("edit3", QStringLiteral("1000"));
        click("Button5");
        click("BitBtn1");
        QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("9.06"));
        QCOMPARE(control<QLabel>("Label6")->text(), QString());
        // A second press with the same amounts must give the same figure, so one calculation may
        // leave nothing behind that alters the next.
        click("BitBtn1");
        QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("9.06"));
    }

    void emptyBoxMovesTheFocusAndExplains() {
        typeInto("edit1", QStringLiteral("1000"));
        typeInto("edit3", QStringLiteral("5"));
        // Planted so that the check at the end can tell a run that stopped early from one that
        // cleared or overwrote the result.
        control<QLineEdit>("Edit4")->setText(QStringLiteral("typed"));
        click("BitBtn1");
        auto* result = control<QLabel>("Label6");
        QCOMPARE(result->text(), QStringLiteral("Absent some data "));
        QCOMPARE(result->toolTip(),
                 QStringLiteral("Please, input Hidrazine data\nor press button save"));
        // The focus goes to edit2, the box left empty, although edit1 and edit3 were typed into
        // without being saved.
        QCOMPARE(QApplication::focusWidget(), control("edit2"));
        QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("typed"));

        // The hint goes as soon as the label says something else.
        typeInto("edit2", QStringLiteral("0"));
        click("Button3");
        QCOMPARE(result->toolTip(), QString());
    }

    void faultsGoToTheDefaultErrorBox() {
        QString title, text;
        // Starts at a value the test does not expect, so a box that never appears cannot pass the
        // icon check below.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // The handler must be registered before the command runs, because the box opens and is
        // dealt with inside RunCommand(). It writes to this function's locals by reference, so it
        // must not run after the function returns.
        m_modals->expect([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
        });
        // The exception must stop inside RunCommand() and become a message box; if it escaped, it
        // would end the test here.
        m_window->RunCommand([] { throw korvela::ArithmeticFault(korvela::kInvalidOperation); });
        QCOMPARE(text, QStringLiteral("Invalid floating point operation."));
        QCOMPARE(title, QCoreApplication::applicationName());
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // A message that already ends in a full stop gets no second one, and
        // the window goes on working afterwards.
        m_modals->expect([&](QMessageBox* box) { text = box->text(); });
        // A plain standard exception takes the same path as the program's own ArithmeticFault.
        m_window->RunCommand([] { throw std::runtime_error("Stopped."); });
        QCOMPARE(text, QStringLiteral("Stopped."));
        typeInto("edit1", QStringLiteral("12.5"));
        click("Button1");
        typeInto("edit2", QStringLiteral("0"));
        typeInto("edit3", QStringLiteral("0"));
        // Only edit1 was saved. The zeros in edit2 and edit3 were just typed, and Execute still
        // gives a figure, since no box is empty.
        click("BitBtn1");
        QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("7.85"));
    }

    void tabOrder() {
        // Lists the widget reached after each Tab. The focus starts on edit1, so the list opens
        // with edit2, and the twelfth press must come back to edit1, which proves the ring is
        // closed.
        const QStringList expected{
            QStringLiteral("edit2"),   QStringLiteral("edit3"),   QStringLiteral("Button1"),
            QStringLiteral("Button2"), QStringLiteral("Button3"), QStringLiteral("Button4"),
            QStringLiteral("Button5"), QStringLiteral("Button6"), QStringLiteral("BitBtn1"),
            QStringLiteral("BitBtn2"), QStringLiteral("Edit4"),   QStringLiteral("edit1")};
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
    }

    void enterAndEscapeDoNothing() {
        // QSignalSpy is a QObject and cannot be copied, so the list holds shared pointers. The
        // spies have to exist before the keys are sent, as they count only later clicks.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (auto* button : m_window->findChildren<QPushButton*>()) {
            spies << std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked);
        }
        typeInto("edit1", QStringLiteral("1000"));
        // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them
        // separately, so both are tried.
        QTest::keyClick(control("edit1"), Qt::Key_Return);
        QTest::keyClick(control("edit1"), Qt::Key_Enter);
        QTest::keyClick(control("edit1"), Qt::Key_Escape);
        for (const auto& spy : spies) {
            QCOMPARE(spy->count(), 0);
        }
        QVERIFY(m_window->isVisible());
        // No echo means that nothing was saved, even by a path that emits no clicked signal.
        QCOMPARE(control<QLabel>("Label3")->text(), QString());
    }

    // Only the status bar follows the bottom edge; everything else stays put.
    void resizingMovesOnlyTheStatusBar() {
        const QStringList before = allGeometries();
        // One size is larger and one smaller than the design's 453 by 284. At 300 by 200 some
        // controls, such as Button6 at y 208, fall outside the window and must still keep their
        // places.
        for (const QSize size : {QSize(700, 500), QSize(300, 200)}) {
            m_window->resize(size);
            // The window system may apply a new size later, so this retries until it has arrived;
            // the checks below would otherwise read the old layout.
            QTRY_COMPARE(m_window->size(), size);
            const QRect bar = control("StatusBar1")->geometry();
            // QRect::bottom() is top + height - 1, so in a window 500 high the bar's last row is
            // 499.
            QCOMPARE(bar.bottom(), size.height() - 1);
            QCOMPARE(bar.left(), 0);
            QCOMPARE(bar.width(), size.width());
            // The status bar must stay outside the central widget, or its own move would change
            // this list.
            QCOMPARE(allGeometries(), before);
        }
    }

    // cleanup() still calls closeWindow() after this test, so the driver has to cope with a window
    // that is already hidden.
    void closeButtonClosesTheWindow() {
        click("BitBtn2");
        QVERIFY(!m_window->isVisible());
    }
};

// Creates the QApplication before the test object and runs the slots. The .moc include after it is
// needed because a class with Q_OBJECT is defined in a source file rather than a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
