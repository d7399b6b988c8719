// The window for people the default desktop does not serve: its face on a dark
// theme, what assistive technology is told, and the inputs it refuses.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "modal_watch.h"
#include "ui/korvela.h"
#include "window_driver.h"

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(const QColor& c) {
    // The channels arrive as 0 to 1 and are made linear before weighting. Grey 0x35 is 53/255 =
    // 0.208, above the cut, so it becomes about 0.036.
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0, white gives 1, and a grey gives the linear value
    // of its one channel.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Taking the larger over the smaller makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero and bounds the ratio: 1 for equal colours, 1.05 / 0.05 = 21 for black on
    // white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette() {
    // The two-colour constructor takes the button colour first and the window colour second; Qt
    // derives the remaining roles from them, and the calls below replace the text and base roles.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    return dark;
}

// Every accessible name under an interface, depth first.
void Names(QAccessibleInterface* node, QStringList& out) {
    // The starting node's own name is left out. Empty and repeated names are kept, because the
    // caller counts occurrences.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        out << child->text(QAccessible::Name);
        Names(child, out);
    }
}

}  // namespace

// QtTest runs init and cleanup around each test function, and around each data row, so every case
// starts with a newly opened window under the dark palette. WindowDriver supplies the window, the
// modal watcher and the lookup, typing and clicking helpers. QObject has to stay the first base
// for moc.
class WindowAccessTest : public QObject, private WindowDriver {
    Q_OBJECT

private:
    // The palette in force before the first init; cleanup puts it back after each test.
    QPalette m_desktop;
    // Filled by the message box handler while the box is up, then compared once the command has
    // returned.
    QPalette m_boxPalette;

private slots:
    // Runs once, ahead of the first init, so what it saves is not yet the dark palette.
    void initTestCase() { m_desktop = QApplication::palette(); }

    void init() {
        // A dark desktop theme, in force before the window is built.
        QApplication::setPalette(DarkPalette());
        // If this fails, QtTest skips the test function, so the tests use m_window without
        // checking it.
        QVERIFY(openWindow());
    }

    void cleanup() {
        // The result is held until the palette is restored, because a failing QVERIFY2 returns at
        // once and would leave the dark palette in force.
        const QStringList unexpected = closeWindow();
        QApplication::setPalette(m_desktop);
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1String("; "))));
    }

    void lightFaceOnADarkDesktop() {
        const QColor face = m_window->palette().color(QPalette::Window);
        // The theme's own window colour, 0x2b2b2b, has a luminance of about 0.024, so a face
        // inherited from the desktop falls far short of 0.8.
        QVERIFY2(Luminance(face) > 0.8, qPrintable(face.name()));
        QCOMPARE(control<QPushButton>("Button1")->palette().color(QPalette::Button), face);
        QCOMPARE(control<QPushButton>("Button1")->palette().color(QPalette::ButtonText),
                 QColor(Qt::black));

        // Every designed text against the face it stands on.
        const struct {
            const char* label;
            // The lowest contrast ratio accepted for this label.
            double least;
        } texts[] = {{"Label8", 9},  {"Label7", 4.4}, {"Label17", 7}, {"Label11", 7},
                     {"Label21", 5}, {"Label6", 15},  {"Label3", 15}};
        for (const auto& t : texts) {
            // Both colours come from the label's own palette, so text left at the theme's 0xeeeeee
            // shows up here: on a face of luminance 0.8 it scores only about 1.06.
            const QPalette p = control<QLabel>(t.label)->palette();
            const double ratio = Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window));
            QVERIFY2(ratio >= t.least,
                     qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(t.label)).arg(ratio)));
        }

        // As drawn: the face under the Close button, the black divider.
        const QImage shot = m_window->grab().toImage();
        // A palette can be right while something else is painted, so rendered pixels are read too.
        // The coordinates are image pixels and match widget positions only at a device pixel ratio
        // of 1.
        QVERIFY2(Luminance(shot.pixelColor(420, 190)) > 0.8,
                 qPrintable(shot.pixelColor(420, 190).name()));
        QCOMPARE(shot.pixelColor(300, 115), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(300, 116), QColor(Qt::black));
    }

    void messageBoxesKeepTheDesktopsPalette() {
        // The handler is registered before the command throws, and the palette is copied out while
        // the box can still be asked for it.
        m_modals->expect([this](QMessageBox* box) { m_boxPalette = box->palette(); });
        m_window->RunCommand([] { throw std::runtime_error("Floating point overflow"); });
        QCOMPARE(m_boxPalette.color(QPalette::Window), DarkPalette().color(QPalette::Window));
    }

    void statusBarPanelsSideBySide() {
        const QList<QLabel*> panels = control<QStatusBar>("StatusBar1")->findChildren<QLabel*>();
        // The count is checked first because a failure returns here, before the list is indexed.
        QCOMPARE(panels.size(), 2);
        QCOMPARE(panels[0]->geometry().left(), 0);
        QCOMPARE(panels[1]->geometry().left(), 150);
        QCOMPARE(panels[1]->width(), 250);
    }

    void spokenNames() {
        QStringList names;
        Names(QAccessible::queryAccessibleInterface(m_window.get()), names);
        for (const char* name : {"Save NH3", "New NH3", "Save N2H4", "New N2H4", "Save CO2",
                                 "New CO2", "NH3 saved, ppb: none", "N2H4 saved, ppb: none",
                                 "CO2 saved, ppb: none", "Execute", "Close", "pH"}) {
            // Exactly one match is required, so a missing name and a duplicated one both fail.
            QCOMPARE(names.count(QLatin1String(name)), 1);
        }
        // Each formula once as a whole (its label) and once as the box's name;
        // never its pieces.
        for (const char* formula : {"NH3, ppb", "N2H4, ppb", "CO2, ppb"}) {
            QCOMPARE(names.count(QLatin1String(formula)), 2);
        }
        for (const char* piece : {"NH", "3", ", ppb", "N", "2", "H", "4", "CO"}) {
            // The list compares whole strings, so "NH3, ppb" does not count as a match for "NH".
            QVERIFY2(!names.contains(QLatin1String(piece)), piece);
        }
        // The visible captions stay short; only the spoken names say which substance a button
        // serves.
        QCOMPARE(control<QPushButton>("Button3")->text(), QStringLiteral("Save"));
        QCOMPARE(control<QPushButton>("Button6")->text(), QStringLiteral("New"));

        // The formula labels name the boxes they stand over.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(control("edit2"));
        const auto labelled = box->relations(QAccessible::Label);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->text(QAccessible::Name), QStringLiteral("N2H4, ppb"));

        typeInto("edit1", QStringLiteral("1000"));
        click("Button1");
        QCOMPARE(control("Label3")->accessibleName(), QStringLiteral("NH3 saved, ppb: 1000.0"));
        click("Button2");
        // After Button2 the name reads 0.0, not the "none" of a window just opened.
        QCOMPARE(control("Label3")->accessibleName(), QStringLiteral("NH3 saved, ppb: 0.0"));
    }

    // What the events carry; that they reach a screen reader is tested over
    // the accessibility bus, as the offscreen platform has none.
    void commandsReadAsStatusMessages() {
        QAccessibleInterface* result = QAccessible::queryAccessibleInterface(control("Label6"));
        QCOMPARE(result->role(), QAccessible::StatusBar);
        QCOMPARE(result->text(QAccessible::Name), QStringLiteral("Result ="));
        typeInto("edit2", QStringLiteral("12abc"));
        click("Button3");
        // The same interface is asked again after each command, so its name has to follow the
        // label's current message. An accepted amount leaves it empty.
        QCOMPARE(result->text(QAccessible::Name), QStringLiteral("N2H4: not a number"));
        typeInto("edit2", QStringLiteral("12"));
        click("Button3");
        QCOMPARE(result->text(QAccessible::Name), QString());
    }

    void anEmptyBoxSaysWhyWhenTheFocusArrives() {
        typeInto("edit1", QStringLiteral("1000"));
        typeInto("edit3", QStringLiteral("5"));
        QString describedAsFocused;
        // The description is sampled at the moment focus moves, so setting it after the focus
        // change would fail even if it looked right later.
        const auto connection = connect(qApp, &QApplication::focusChanged, this,
                                        [&describedAsFocused](QWidget*, QWidget* now) {
                                            if (now != nullptr) {
                                                describedAsFocused = now->accessibleDescription();
                                            }
                                        });
        click("BitBtn1");
        // The lambda writes to a local variable, so it is disconnected before any comparison that
        // could return early and leave it attached.
        disconnect(connection);
        QCOMPARE(QApplication::focusWidget(), control("edit2"));
        const QString prompt = QStringLiteral("Please, input Hidrazine data or press button save");
        QCOMPARE(describedAsFocused, prompt);
        QCOMPARE(
            QAccessible::queryAccessibleInterface(control("edit2"))->text(QAccessible::Description),
            prompt);

        // Gone with the next message.
        typeInto("edit2", QStringLiteral("0"));
        click("Button3");
        QCOMPARE(control("edit2")->accessibleDescription(), QString());
    }

    void refusedAmounts_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The values are streamed in the order the columns were added, and as QString, the type
        // each column declares.
        const auto row = [](const char* tag, const char* box, const char* button, const char* echo,
                            const char* typed, const char* message) {
            QTest::newRow(tag) << QString::fromLatin1(box) << QString::fromLatin1(button)
                               << QString::fromLatin1(echo) << QString::fromLatin1(typed)
                               << QString::fromLatin1(message);
        };
        row("N2H4 beyond the sample", "edit2", "Button3", "Label4", "1e12", "N2H4: out of range");
        // This exceeds the range of a double (about 1.8e308) but still fits an 80-bit extended
        // value, whose maximum is about 1.19e4932.
        row("N2H4 at the extended limit", "edit2", "Button3", "Label4", "1e4932",
            "N2H4: out of range");
        // A comma followed by three digits could mean 1 or 1000, so it is refused; "1,5" is
        // accepted as 1.5 in the last test.
        row("NH3 thousands comma", "edit1", "Button1", "Label3", "1,000", "NH3: ambiguous comma");
        row("CO2 thousands comma", "edit3", "Button5", "Label5", "25,000", "CO2: ambiguous comma");
    }

    void refusedAmounts() {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, echo);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // An accepted 7 goes in first, so the checks can show that a refusal leaves the earlier
        // echo alone and keeps the typed text in the box.
        typeInto(box.toLatin1().constData(), QStringLiteral("7"));
        click(button.toLatin1().constData());
        typeInto(box.toLatin1().constData(), typed);
        click(button.toLatin1().constData());
        QCOMPARE(control<QLabel>("Label6")->text(), message);
        QCOMPARE(control<QLineEdit>(box.toLatin1().constData())->text(), typed);
        QCOMPARE(control<QLabel>(echo.toLatin1().constData())->text(), QStringLiteral("    7.0"));
    }

    void theWholeSampleStillPasses() {
        typeInto("edit2", QStringLiteral("1e9"));
        click("Button3");
        // Short values are padded to seven characters, as in "    7.0"; this one has twelve, which
        // is why its distance from the button is checked next.
        QCOMPARE(control<QLabel>("Label4")->text(), QStringLiteral("1000000000.0"));
        // Its echo stays clear of the New button beside it.
        QVERIFY(control("Label4")->geometry().right() < control("Button4")->geometry().left() ||
                control("Label4")->geometry().top() >= control("Button4")->geometry().bottom());
        typeInto("edit1", QStringLiteral("1,5"));
        click("Button1");
        QCOMPARE(control<QLabel>("Label3")->text(), QStringLiteral("    1.5"));
    }
};

QTEST_MAIN(WindowAccessTest)
#include "window_access_test.moc"
