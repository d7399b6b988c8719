// korvela-cycle's window offscreen: the figures it shows, salts included, bad
// input marked in place without losing the last result, the dose line for a
// target at 25 °C, the analyser check with DCC, copy, export and the
// remembered inputs.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "cycle/agent.h"
#include "cycle/compensation.h"
#include "cycleui/cyclewindow.h"
#include "qtshared/text.h"

// Types into a real CycleWindow as a user would and compares the texts, notes, curves, files and
// clipboard it produces with known figures. Qt Test makes a fresh window with cleared settings
// before each test function and data row, and destroys it afterwards, so no typed value carries
// over from one to the next. Within a test the boxes do keep their contents, so later steps build
// on earlier ones. Expected values come either from literals or from calling the cycle model
// directly and formatting its answer as the window does. Results are read straight after typing
// without running the event loop, so the window has to recalculate inside the text change itself.
class CycleWindowTest : public QObject {
    Q_OBJECT

private:
    using In = CycleWindow::Input;
    using Out = CycleWindow::Result;

    // Goes through QLineEdit::setText, which emits textChanged but not textEdited, and emits
    // nothing if the text is the same as before. A window that listened for textEdited would miss
    // these changes.
    void set(In which, const QString& text) { m_window->input(which)->setText(text); }
    // Gives the text as it stands, whether current or kept from an earlier calculation. A test
    // that cares which of the two it is must also look at resultsStale() or the italic font.
    QString shown(Out which) const { return m_window->result(which)->text(); }

    // Fills the four boxes one after another, so the window passes through mixed states before the
    // last one is set. Leaving out the temperature empties its box, which the window takes as 25
    // °C. The salts, amines, agent and target keep whatever the test typed earlier.
    void sample(const char* nh3, const char* n2h4, const char* co2, const char* t = "") {
        set(In::Nh3, QString::fromLatin1(nh3));
        set(In::N2h4, QString::fromLatin1(n2h4));
        set(In::Co2, QString::fromLatin1(co2));
        set(In::Temperature, QString::fromLatin1(t));
    }

    // Owned here and replaced by init(); it is null between cleanup() and the next init().
    std::unique_ptr<CycleWindow> m_window;

    // Removes its folder when it is destroyed, so it lives as a member for the whole run rather
    // than as a local of initTestCase().
    QTemporaryDir m_settingsFolder;

private slots:
    // Qt Test calls this once before the first init(). The path and the two names have to be in
    // place by then, because init() builds a default QSettings and a window.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this run's own, so that two runs at once (a build and
        // its sanitized twin) never clear each other's.
        QVERIFY(m_settingsFolder.isValid());
        // Applies to QSettings objects made after the call; one made earlier would keep the user's
        // own location.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
        // A default-constructed QSettings takes its file from the organization and application
        // names, so the QSettings().clear() in init() and the window must see the same pair.
        QCoreApplication::setOrganizationName(QStringLiteral("korvela-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("korvela-cycle"));
    }

    // Clears the settings before the window is built, because the constructor loads the remembered
    // inputs. In the other order a test would start with the boxes of the one before it.
    void init() {
        QSettings().clear();
        m_window = std::make_unique<CycleWindow>();
        m_window->show();
        // Waits until the window is really on screen, since the layout test measures positions. If
        // this fails, Qt Test skips the test function and goes on to cleanup().
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    // The calculation issue's table, as the window shows it.
    // Typing must not move the panels under the pointer: the window keeps
    // its height from the first key to a wrong value and back.
    void typingKeepsTheLayout_data() {
        // One good value, one that is no number and one out of range, so the layout is checked
        // with and without a problem shown beside the box.
        QTest::addColumn<QString>("typed");
        QTest::newRow("a value") << "1";
        QTest::newRow("not a number") << "1x";
        QTest::newRow("out of range") << "-5";
    }
    void typingKeepsTheLayout() {
        QFETCH(QString, typed);
        // Lets pending layout work finish first, so that the baseline is the settled layout and
        // not one still changing after show().
        QApplication::processEvents();
        const int before = m_window->sizeHint().height();
        // The box's top left corner in the window's own coordinates, which stays the same if the
        // window itself is moved on the screen.
        const QPoint panel = m_window->input(In::MeasuredSc)->mapTo(m_window.get(), QPoint());
        // One box each from the sample, the analyser check and the dose. They are filled without
        // clearing the one before, so by the last pass all three hold the typed text.
        for (const In which : {In::Nh3, In::MeasuredSc, In::TargetPh}) {
            set(which, typed);
            // Qt posts layout changes as events. Without this call the two comparisons below would
            // read the old geometry and pass even if the panels were about to move.
            QApplication::processEvents();
            QCOMPARE(m_window->sizeHint().height(), before);
            QCOMPARE(m_window->input(In::MeasuredSc)->mapTo(m_window.get(), QPoint()), panel);
        }
    }

    // Qt Test runs this before figures() and hands over one row at a time. The column names and
    // types must match the QFETCH lines there.
    void figures_data() {
        QTest::addColumn<QString>("nh3");
        QTest::addColumn<QString>("n2h4");
        QTest::addColumn<QString>("co2");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("ph");
        QTest::addColumn<QString>("sc");
        QTest::addColumn<QString>("cc");
        const auto row = [](const char* tag, const char* nh3, const char* n2h4, const char* co2,
                            const char* t, const char* ph, const char* sc, const char* cc) {
            QTest::newRow(tag) << QString::fromLatin1(nh3) << QString::fromLatin1(n2h4)
                               << QString::fromLatin1(co2) << QString::fromLatin1(t)
                               << QString::fromLatin1(ph) << QString::fromLatin1(sc)
                               << QString::fromLatin1(cc);
        };
        // Empty boxes count as zero amounts at 25 °C. With no ions but water's own, SC and CC are
        // the same 0.05496.
        row("pure water", "", "", "", "", "6.9973", "0.05496", "0.05496");
        // CC is the conductivity after a cation exchanger, which takes the ammonium out. Ammonia
        // alone therefore gives an SC of 6.665 but leaves the CC at pure water's 0.05496.
        row("ammonia", "1000", "0", "0", "25", "9.3843", "6.665", "0.05496");
        row("carbon dioxide", "0", "0", "1000", "", "5.5277", "1.168", "1.168");
        row("all three", "1000", "50", "200", "", "9.3277", "6.453", "0.4818");
        // Temperature moves the pH here and not the conductivities, which are stated at 25 °C: the
        // same water reads 9.8370 at 10 °C, 9.3277 at 25 °C and 8.3653 at 60 °C, with SC 6.453
        // throughout.
        row("all three at 10 °C", "1000", "50", "200", "10", "9.8370", "6.453", "0.4818");
        row("all three at 60 °C", "1000", "50", "200", "60", "8.3653", "6.453", "0.4818");
        // A comma followed by one digit can only be a decimal comma, so the row gives the figures
        // of the 60 °C row above. Three digits after it are refused as ambiguous, as
        // outOfRangeAndAmbiguous() shows.
        row("decimal comma", "1000,0", "50", "200", "60,0", "8.3653", "6.453", "0.4818");
    }

    void figures() {
        QFETCH(QString, nh3);
        QFETCH(QString, n2h4);
        QFETCH(QString, co2);
        QFETCH(QString, t);
        QFETCH(QString, ph);
        QFETCH(QString, sc);
        QFETCH(QString, cc);
        set(In::Nh3, nh3);
        set(In::N2h4, n2h4);
        set(In::Co2, co2);
        set(In::Temperature, t);
        // Compares the texts, so the number of digits is tested as well as the value: four
        // decimals for the pH, four significant digits for the conductivities.
        QCOMPARE(shown(Out::Ph), ph);
        QCOMPARE(shown(Out::Sc), sc);
        QCOMPARE(shown(Out::Cc), cc);
        QVERIFY(!m_window->resultsStale());
        QVERIFY(m_window->phCurve()->count() >= 200);
    }

    // Walks one box from good to bad to good again. The last value differs from the first, so that
    // the final pH proves a new calculation and not just a cleared mark.
    void badInputIsMarkedAndTheLastResultKept() {
        sample("1000", "50", "200");
        QCOMPARE(shown(Out::Ph), QStringLiteral("9.3277"));

        set(In::Co2, QStringLiteral("2OO"));
        // The typed text has two letters O in place of zeros.
        QCOMPARE(m_window->inputProblem(In::Co2), QStringLiteral("not a number"));
        QCOMPARE(m_window->input(In::Co2)->accessibleDescription(), QStringLiteral("not a number"));
        QCOMPARE(shown(Out::Ph), QStringLiteral("9.3277"));
        QVERIFY(m_window->resultsStale());
        QVERIFY(m_window->result(Out::Ph)->font().italic());
        // Staleness has to reach someone who cannot see italics, and someone who reads a copied
        // summary, so both carry it in words.
        QVERIFY(m_window->result(Out::Ph)->accessibleDescription().startsWith("stale"));
        QVERIFY(m_window->summary().contains(QStringLiteral("(stale)")));

        set(In::Co2, QStringLiteral("1000"));
        QCOMPARE(m_window->inputProblem(In::Co2), QString());
        QVERIFY(!m_window->resultsStale());
        QVERIFY(!m_window->result(Out::Ph)->font().italic());
        // 1000 ppb of carbon dioxide instead of 200 lowers the pH from 9.3277 to 9.0611. Still
        // reading 9.3277 here would mean that the old result had only lost its mark.
        QCOMPARE(shown(Out::Ph), QStringLiteral("9.0611"));
    }

    void outOfRangeAndAmbiguous_data() {
        // The input travels through the table as an int and is cast back in the test, which spares
        // registering the enum as a Qt metatype.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        // Exponents are read as numbers: 3e8 is refused for its size, being above 2.5e8, and not
        // for its form.
        QTest::newRow("NH3 over") << int(In::Nh3) << "3e8"
                                  << "outside 0 to 2.5E8 ppb";
        QTest::newRow("N2H4 negative") << int(In::N2h4) << "-1"
                                       << "outside 0 to 1E9 ppb";
        QTest::newRow("hot") << int(In::Temperature) << "400"
                             << "outside 0 to 350 °C";
        // With three digits after the comma the text could mean one thousand or 1.000, which
        // differ by a factor of a thousand. The window asks instead of choosing.
        QTest::newRow("thousands") << int(In::Co2) << "1,000"
                                   << "ambiguous: write 1000 for one thousand, or 1.0 for one";
        QTest::newRow("negative SC") << int(In::MeasuredSc) << "-2"
                                     << "must not be negative";
        QTest::newRow("target") << int(In::TargetPh) << "15"
                                << "outside 0 to 14";
        QTest::newRow("Na letters") << int(In::Na) << "lots"
                                    << "not a number";
        QTest::newRow("Cl thousands") << int(In::Cl) << "1,000"
                                      << "ambiguous: write 1000 for one thousand, or 1.0 for one";
        QTest::newRow("SO4 negative") << int(In::So4) << "-1"
                                      << "outside 0 to 1E9 ppb";
        QTest::newRow("SO4 over") << int(In::So4) << "2e9"
                                  << "outside 0 to 1E9 ppb";
        QTest::newRow("negative DCC") << int(In::MeasuredDcc) << "-0.1"
                                      << "must not be negative";
        QTest::newRow("measured Na letters") << int(In::MeasuredNa) << "n/a"
                                             << "not a number";
        QTest::newRow("measured Na over") << int(In::MeasuredNa) << "2e9"
                                          << "outside 0 to 1E9 ppb";
    }

    void outOfRangeAndAmbiguous() {
        QFETCH(int, which);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        set(In::MeasuredCc, QStringLiteral("0.1"));
        set(static_cast<In>(which), typed);
        // The problem is compared in full, because its wording tells the user what to type
        // instead. It belongs to the box alone: apart from a CC of 0.1 the other boxes are empty.
        QCOMPARE(m_window->inputProblem(static_cast<In>(which)), problem);
    }

    // The salts' rows of the contamination issue's table.
    void impurities_data() {
        QTest::addColumn<QStringList>("typed");  // NH3, N2H4, CO2, Na, Cl, SO4, °C
        QTest::addColumn<QStringList>("shown");  // pH, SC, CC, DCC
        const auto row = [](const char* tag, const char* typed, const char* shown) {
            // split() keeps empty parts, so the position between the slashes names the box:
            // "////10//" gives seven texts with "10" at index 4, which is Cl. A row with too few
            // slashes would run past the end of the list in impurities().
            QTest::newRow(tag) << QString::fromLatin1(typed).split(QLatin1Char('/'))
                               << QString::fromLatin1(shown).split(QLatin1Char('/'));
        };
        row("chloride", "////10//", "6.5029/0.1374/0.1374/0.1374");
        row("sulfate", "/////10/", "6.6042/0.1114/0.1114/0.1114");
        // 574.8 ppb of sodium is the sodium in 1 mg/L of NaOH. The cation exchanger removes it, so
        // SC rises to 6.170 while CC and DCC stay at pure water's 0.05496.
        row("caustic", "///574.8///", "9.3900/6.170/0.05496/0.05496");
        row("ammonia with salt", "1000///5/10//", "9.3836/6.691/0.1374/0.1374");
        // The CC of 0.5571 holds both carbon dioxide and chloride. Degassing strips the carbon
        // dioxide, and the DCC of 0.1374 left over is that of the row with 10 ppb of chloride
        // alone.
        row("leak", "1000/50/200//10//", "9.3244/6.450/0.5571/0.1374");
        row("leak at 60 °C", "1000/50/200//10//60", "8.3620/6.450/0.5571/0.1374");
        row("everything", "1000/50/200/20/30/10/", "9.3255/6.561/0.7884/0.4536");
    }

    void impurities() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        // Must stay in the order of the slash-separated texts in impurities_data(), since box and
        // text are matched by index.
        const In order[] = {In::Nh3, In::N2h4, In::Co2, In::Na, In::Cl, In::So4, In::Temperature};
        for (int i = 0; i < 7; ++i) {
            set(order[i], typed.at(i));
        }
        const Out results[] = {Out::Ph, Out::Sc, Out::Cc, Out::Dcc};
        for (int i = 0; i < 4; ++i) {
            // Needs this-> because the fetched list named shown hides the method of the same name.
            QCOMPARE(this->shown(results[i]), shown.at(i));
        }
        QVERIFY(!m_window->resultsStale());
        // The species table shows the salts' ions.
        auto* species = m_window->findChild<QTableWidget*>(QStringLiteral("Species"));
        QCOMPARE(species->verticalHeaderItem(7)->text(), QStringLiteral("Cl-, µmol/L"));
        // Looked at in the rows without chloride too, so an amount of zero must be written out and
        // not left blank.
        QCOMPARE(species->item(7, 0)->text().isEmpty(), false);
        // And, last, sulfate's first step and the neutral pairs.
        const int forms = species->rowCount() - 4;
        // Counted from the end, because an amine or organic acid adds rows above these four and
        // would shift a fixed index.
        QCOMPARE(species->verticalHeaderItem(forms)->text(), QStringLiteral("HSO4-, µmol/L"));
        QCOMPARE(species->verticalHeaderItem(forms + 1)->text(), QStringLiteral("NaCl°, µmol/L"));
        QCOMPARE(species->item(forms, 0)->text().isEmpty(), false);
    }

    // Follows the DCC, the figure that shows the chloride plainly: 0.1374 with 10 ppb, kept while
    // the box is wrong, and pure water's value once it is empty.
    void badSaltKeepsTheLastFigures() {
        sample("1000", "50", "200");
        set(In::Cl, QStringLiteral("10"));
        QCOMPARE(shown(Out::Dcc), QStringLiteral("0.1374"));
        set(In::Cl, QStringLiteral("ten"));
        QCOMPARE(m_window->inputProblem(In::Cl), QStringLiteral("not a number"));
        QCOMPARE(shown(Out::Dcc), QStringLiteral("0.1374"));
        QVERIFY(m_window->resultsStale());
        QVERIFY(m_window->result(Out::Dcc)->font().italic());
        set(In::Cl, QString());
        QVERIFY(!m_window->resultsStale());
        // An empty box means no chloride, not an error. With the ammonia and hydrazine exchanged
        // and the carbon dioxide stripped, nothing but pure water is left to conduct.
        QCOMPARE(shown(Out::Dcc), QStringLiteral("0.05496"));
    }

    // Guidelines state the target at 25 °C; at 60 °C the window once dosed
    // fifty times too much by reading it at the sample's temperature.
    void doseTargetAt25() {
        sample("0", "0", "200", "60");
        set(In::TargetPh, QStringLiteral("9.4"));
        // The same dose as for the water at 25 °C, because the target is a pH at 25 °C whatever
        // the sample's temperature.
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        // What a meter in the 60 °C water would show after that dose. It is well below 9.4
        // although the target is met at 25 °C.
        QCOMPARE(shown(Out::DosePh), QStringLiteral("8.4371"));
        QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("pH at the dose caption"))->text(),
                 QStringLiteral("pH then at 60 °C"));
        QVERIFY(m_window->ph25Curve()->isVisible());
        // Both curves are drawn over the same doses, so they must have the same number of points.
        QCOMPARE(m_window->ph25Curve()->count(), m_window->phCurve()->count());
        QCOMPARE(m_window->phCurve()->name(), QStringLiteral("pH at 60 °C"));
        // The dose sits on the 25 °C curve at the target.
        const QList<QPointF> dose = m_window->doseMarker()->points();
        QCOMPARE(dose.size(), 1);
        // The marker belongs at the target's own pH of 9.4. Placing it at 8.4371, the pH at 60 °C,
        // would put it off the curve that the target refers to.
        QVERIFY(qAbs(dose[0].y() - 9.4) < 1e-9);
        set(In::Temperature, QString());
        QVERIFY(!m_window->ph25Curve()->isVisible());
        QCOMPARE(m_window->phCurve()->name(), QStringLiteral("pH at 25 °C"));
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        // With the temperature box empty the sample is at 25 °C, so the pH at the dose and the
        // target are the same number.
        QCOMPARE(shown(Out::DosePh), QStringLiteral("9.4000"));
    }

    // Takes the target through its states in turn: reachable, already exceeded, out of reach,
    // mistyped and empty. Each leaves the dose figure and the markers in a different condition.
    void doseLine() {
        sample("1000", "0", "200");
        set(In::TargetPh, QStringLiteral("9.4"));
        // The sample already holds 1000 ppb of ammonia, yet the dose equals that of
        // doseTargetAt25(), where it holds none. The dose is the whole ammonia for the target, not
        // an addition to what is there.
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        QCOMPARE(shown(Out::DoseSc), QStringLiteral("7.527"));
        const QList<QPointF> line = m_window->targetLine()->points();
        QCOMPARE(line.size(), 2);
        // The target line spans the full width of the curve, from its lowest dose to its highest.
        QCOMPARE(line[0], QPointF(CycleWindow::kCurveFromPpb, 9.4));
        QCOMPARE(line[1], QPointF(CycleWindow::kCurveToPpb, 9.4));
        const QList<QPointF> dose = m_window->doseMarker()->points();
        QCOMPARE(dose.size(), 1);
        // The marker uses the unrounded dose of 1267.36, while the label beside it shows 1267.
        QVERIFY(qAbs(dose[0].x() - 1267.36) < 0.01);
        QCOMPARE(dose[0].y(), 9.4);
        QCOMPARE(m_window->sampleMarker()->points().size(), 1);

        // The marker sits where the curve crosses the line.
        const QList<QPointF> curve = m_window->phCurve()->points();
        for (int i = 1; i < curve.size(); ++i) {
            // Finds the segment that climbs from below 9.4 to 9.4 or more; the marker's dose must
            // lie between its two ends.
            if (curve[i - 1].y() < 9.4 && curve[i].y() >= 9.4) {
                QVERIFY(curve[i - 1].x() <= dose[0].x() && dose[0].x() <= curve[i].x());
            }
        }

        // Water that is already there needs none; an unreachable target says so.
        set(In::TargetPh, QStringLiteral("5"));
        // Even 1000 ppb of carbon dioxide alone gives a pH of 5.5277, so this water with 200 ppb
        // is above 5 without any ammonia.
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("0"));
        set(In::TargetPh, QStringLiteral("13.9"));
        // An unreachable target is a valid number without an answer, so the figure is emptied and
        // the note explains. A mistyped target, further down, keeps the last figure instead.
        QCOMPARE(shown(Out::Nh3Dose), QString());
        QVERIFY(m_window->findChild<QLabel*>(QStringLiteral("Dose note"))
                    ->text()
                    .contains(QStringLiteral("not reached")));
        // A bad target keeps the last dose, marked as stale.
        set(In::TargetPh, QStringLiteral("9.4"));
        set(In::TargetPh, QStringLiteral("9.4x"));
        // 9.4 was typed again just before the bad text, because the unreachable target had emptied
        // the figure and left nothing to keep.
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        QVERIFY(m_window->result(Out::Nh3Dose)->font().italic());
        set(In::TargetPh, QString());
        QVERIFY(!m_window->result(Out::Nh3Dose)->font().italic());
        // No target is a normal state: nothing is stale, and both the line and the marker leave
        // the plot.
        QCOMPARE(m_window->targetLine()->count(), 0);
        QCOMPARE(m_window->doseMarker()->count(), 0);
    }

    void analyserCheck() {
        set(In::MeasuredN2h4, QStringLiteral("50"));
        set(In::MeasuredSc, QStringLiteral("6.4534"));
        set(In::MeasuredCc, QStringLiteral("0.48178"));
        // The readings are those of the sample with 1000 ppb NH3, 50 ppb N2H4 and 200 ppb CO2,
        // typed with one more digit than the window shows, so the check has to find these amounts
        // again.
        QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("1000"));
        QCOMPARE(shown(Out::Co2FromConductivity), QStringLiteral("200.0"));
        QCOMPARE(shown(Out::PhFromConductivity), QStringLiteral("9.3277"));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        set(In::MeasuredPh, QStringLiteral("9.1"));
        // 9.1 is 0.2277 below the calculated 9.3277, which is outside the tolerance of 0.1, so the
        // note is coloured as well.
        QVERIFY2(note->text().contains(QStringLiteral("-0.23")), qPrintable(note->text()));
        QVERIFY(!note->styleSheet().isEmpty());
        set(In::MeasuredPh, QStringLiteral("9.35"));
        // 9.35 less 9.3277 is +0.0223, inside the tolerance. The whole sentence is compared, so
        // the sign, the digits and the stated tolerance are covered together.
        QVERIFY2(note->text().contains(QStringLiteral("Measured pH 9.35, +0.0223 from the "
                                                      "conductivities' 9.3277 at 25 °C (ok, "
                                                      "tolerance ±0.1).")),
                 qPrintable(note->text()));
        QVERIFY2(!note->text().contains(QStringLiteral("pH meter")), qPrintable(note->text()));
        set(In::MeasuredCc, QStringLiteral("-1"));
        // A negative CC is a bad input, so the last figures stay and turn italic, as they do for
        // the sample and the dose.
        QCOMPARE(shown(Out::PhFromConductivity), QStringLiteral("9.3277"));
        QVERIFY(m_window->result(Out::PhFromConductivity)->font().italic());
        set(In::MeasuredCc, QStringLiteral("0.48178"));
        QVERIFY(!m_window->result(Out::PhFromConductivity)->font().italic());
        set(In::MeasuredSc, QStringLiteral("0.1"));
        // 0.1 is a valid number, so this refusal comes from the calculation: the SC lies below
        // what the water would have without ammonia.
        QVERIFY2(note->text().contains(QStringLiteral("not ammonia-conditioned")),
                 qPrintable(note->text()));
    }

    // With the DCC the chloride is told from the carbon dioxide, and the
    // explanation says which of them makes the CC.
    void analyserCheckWithDegassedConductivity() {
        set(In::MeasuredN2h4, QStringLiteral("50"));
        set(In::MeasuredSc, QStringLiteral("6.4455"));
        set(In::MeasuredCc, QStringLiteral("0.5584"));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        set(In::MeasuredPh, QStringLiteral("9.45"));
        // Without a DCC the whole CC is taken for carbon dioxide. The chloride's share is counted
        // in too, which gives 259.6 ppb where the DCC later leaves 200.8 ppb.
        QCOMPARE(shown(Out::Co2FromConductivity), QStringLiteral("259.6"));
        // Not measured is not none: no chloride figure, and no 0.
        QCOMPARE(shown(Out::ClFromConductivity), QStringLiteral("not measured"));
        QVERIFY2(note->text().contains(QStringLiteral("without a DCC")), qPrintable(note->text()));

        set(In::MeasuredDcc, QStringLiteral("0.1377"));
        QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("999.1"));
        QCOMPARE(shown(Out::Co2FromConductivity), QStringLiteral("200.8"));
        QCOMPARE(shown(Out::ClFromConductivity), QStringLiteral("10.0"));
        QCOMPARE(shown(Out::PhFromConductivity), QStringLiteral("9.3239"));
        // The shortcut works from SC and CC alone. It lands 0.0365 above the 9.3239 that also
        // takes the hydrazine and the DCC into account.
        QCOMPARE(shown(Out::PhShortcut), QStringLiteral("9.3604"));
        // 9.45 less 9.3239 is 0.1261. The sentence with the full digits therefore contains
        // "+0.12", while the one rounded to two decimals, looked for below, says "+0.13".
        QVERIFY2(note->text().contains(QStringLiteral("+0.12")), qPrintable(note->text()));
        // Each part of the CC on its own, and the meter's direction.
        for (const char* said : {"+0.13 above the conductivities' pH",
                                 "Action level 3: strong or organic acids, 10.0 ppb as chloride",
                                 "Action level 2: CO2, 201 ppb from CC − DCC"}) {
            // Read as UTF-8 because one of the texts has a true minus sign, which is not ASCII.
            // All three have to stand in the same note.
            QVERIFY2(note->text().contains(QString::fromUtf8(said)), qPrintable(note->text()));
        }

        // Mostly strong acid: a leak.
        set(In::MeasuredCc, QStringLiteral("0.6"));
        set(In::MeasuredDcc, QStringLiteral("0.5"));
        set(In::MeasuredPh, QStringLiteral("9.0"));
        // Of the CC of 0.6 the degassed 0.5 remains, so carbon dioxide explains only a small part
        // and the strong acids most of it.
        QVERIFY2(note->text().contains(QStringLiteral("condenser leak")), qPrintable(note->text()));
        QVERIFY2(note->text().contains(QStringLiteral("below the conductivities' pH")),
                 qPrintable(note->text()));

        // Readings that contradict each other say so, and show no figures.
        set(In::MeasuredDcc, QStringLiteral("0.7"));
        QVERIFY2(note->text().contains(QStringLiteral("above the CC")), qPrintable(note->text()));
        // A DCC of 0.7 above a CC of 0.6 is two good numbers that cannot both be true. The figures
        // are emptied here, not kept as stale as they are after a mistyped box.
        QCOMPARE(shown(Out::ClFromConductivity), QString());
        set(In::MeasuredDcc, QString());
        set(In::MeasuredNa, QStringLiteral("5000"));
        // 574.8 ppb of sodium as NaOH already gives an SC of 6.170, so 5000 ppb cannot fit in a
        // water measured at 6.4455.
        QVERIFY2(note->text().contains(QStringLiteral("check the sodium analyser")),
                 qPrintable(note->text()));
        // A shortcut without meaning is left empty.
        set(In::MeasuredNa, QString());
        set(In::MeasuredSc, QStringLiteral("0.1"));
        set(In::MeasuredCc, QStringLiteral("0.6"));
        // The shortcut has no value once the CC reaches three times the SC; here it is six times,
        // 0.6 against 0.1.
        QCOMPARE(shown(Out::PhShortcut), QString());
    }

    // A difference that rounds to nothing has no sign; an amount from
    // conductivities has no digits finer than the analysers resolve.
    void figureTexts_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        using korvela::qtshared::PpbFromConductivity;
        using korvela::qtshared::Signed;
        // Plain formatting to three decimals would give "-0.000", a sign on a difference that is
        // not shown.
        QTest::newRow("tiny negative") << Signed(-0.0004, 3) << "0.000";
        QTest::newRow("positive") << Signed(0.02, 2) << "+0.02";
        QTest::newRow("negative") << Signed(-0.15, 2) << "-0.15";
        // One decimal is the finest step for small amounts, so 0.003814 ppb reads "0.0" and 9.998
        // reads "10.0". A large amount such as 1234.6 drops the decimal altogether.
        QTest::newRow("pure water's Cl") << PpbFromConductivity(0.003814) << "0.0";
        QTest::newRow("ten ppb") << PpbFromConductivity(9.998) << "10.0";
        QTest::newRow("large") << PpbFromConductivity(1234.6) << "1235";
    }
    void figureTexts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // In the drum: the pH at 250 °C beside neutral water's there, no
    // conductivity where no cell measures, and a fit used beyond its range
    // said so.
    void aHotSampleHasItsNeutralPh() {
        sample("1000", "", "20", "250");
        QCOMPARE(shown(Out::Ph), QStringLiteral("6.0844"));
        // Neutral water is at 5.6025 at this temperature, so the sample's 6.0844 is alkaline
        // although it is below 7.
        QCOMPARE(shown(Out::PhNeutral), QStringLiteral("5.6025"));
        // The cells measure up to 100 °C, so either nothing or words may stand here, but no
        // figure. isEmpty() comes first because front() must not be called on an empty string.
        QVERIFY(shown(Out::ScT).isEmpty() || !shown(Out::ScT).front().isDigit());
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Extrapolated note"));
        // isHidden() tells whether the label itself was hidden, regardless of the widgets around
        // it.
        QVERIFY(note->isHidden());
        set(In::Ethanolamine, QStringLiteral("2000"));
        QVERIFY(!note->isHidden());
        // Ethanolamine brings in a fit that ends at 50 °C, far below the sample's 250 °C. The
        // ammonia and carbon dioxide typed before it raised no such note.
        QVERIFY2(note->text().contains(QStringLiteral("extrapolated above 50 °C")),
                 qPrintable(note->text()));
    }

    // Where the sample is: its conductivities there, readings taken warm and
    // compensated by the analysers undone, and each algorithm's error.
    void readingsAtTheSampleTemperature() {
        sample("1000", "50", "200", "60");
        QCOMPARE(shown(Out::ScT), QStringLiteral("11.16"));
        QCOMPARE(shown(Out::CcT), QStringLiteral("0.8403"));
        auto* caption =
            m_window->findChild<QLabel*>(QStringLiteral("SC at sample temperature, µS/cm caption"));
        QCOMPARE(caption->text(), QStringLiteral("SC at 60 °C, µS/cm"));

        // The same water's readings at 45 °C as NaCl-compensating analysers
        // show them give the amounts back.
        using korvela::cycle::Compensation;
        // Made by the model at 45 °C with 10 ppb of chloride added, so that the DCC has an acid to
        // give back.
        const auto r = korvela::cycle::Sample({1000, 50, 200, 0, 10}, 45);
        const auto shownAs = [](double raw) {
            // Eight significant digits keep the rounding of the typed text well below the four
            // digits compared afterwards.
            return QString::number(
                korvela::cycle::Compensate(raw, 45, {Compensation::Kind::NaCl}).value(), 'g', 8);
        };
        set(In::MeasuredSc, shownAs(r.atT.sc));
        set(In::MeasuredCc, shownAs(r.atT.cc));
        set(In::MeasuredDcc, shownAs(r.atT.dcc));
        set(In::MeasuredN2h4, QStringLiteral("50"));
        // Shows that the steps below matter: as long as the window takes the readings as they are,
        // the ammonia comes out wrong.
        QVERIFY(shown(Out::Nh3FromConductivity) != QStringLiteral("1000"));
        set(In::ReadingsTemperature, QStringLiteral("45"));
        for (const char* box : {"SC compensated as", "CC and DCC compensated as"}) {
            auto* choice = m_window->findChild<QComboBox*>(QString::fromUtf8(box));
            QVERIFY(choice != nullptr);
            choice->setCurrentIndex(choice->findText(QStringLiteral("NaCl")));
        }
        QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("1000"));
        QCOMPARE(shown(Out::ClFromConductivity), QStringLiteral("10.0"));

        // At 25 °C every algorithm gives the truth; warm, NaCl reads the
        // acid CC low.
        auto* table = m_window->findChild<QTableWidget*>(QStringLiteral("Compensation table"));
        QCOMPARE(table->accessibleName(), QStringLiteral("Compensation table"));
        sample("1000", "50", "200", "25");
        // Rows 1 to 4 are the algorithms. A cell holds the reading on its first line and the error
        // on its second, hence the line break in the expected ending.
        for (int row = 1; row <= 4; ++row) {
            QVERIFY2(table->item(row, 1)->text().endsWith(QStringLiteral("\n0.0 %")),
                     qPrintable(table->item(row, 1)->text()));
        }
        sample("1000", "50", "200", "45");
        QVERIFY2(table->item(1, 1)->text().contains(QStringLiteral("\n-")),
                 qPrintable(table->item(1, 1)->text()));
    }

    // The check stands on its own readings and its own hydrazine: the
    // sample's what-if moves nothing in it, and leaves none of it stale.
    void checkHasItsOwnHydrazine() {
        set(In::MeasuredSc, QStringLiteral("6.4455"));
        set(In::MeasuredCc, QStringLiteral("0.5584"));
        set(In::MeasuredDcc, QStringLiteral("0.1377"));
        set(In::MeasuredN2h4, QStringLiteral("50"));
        QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("999.1"));
        // The last value is no number at all. It makes the sample's own figures stale, but the
        // check must not notice.
        for (const char* n2h4 : {"20", "500", "lots"}) {
            sample("1000", n2h4, "200");
            QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("999.1"));
            QVERIFY(!m_window->result(Out::Nh3FromConductivity)->font().italic());
        }
        set(In::MeasuredN2h4, QString());
        // An empty box counts as no hydrazine. What the hydrazine contributed to the SC is now put
        // down to ammonia, which rises from 999.1 to 1002.
        QCOMPARE(shown(Out::Nh3FromConductivity), QStringLiteral("1002"));
    }

    // A meter reading rightly in a 45 °C sample is compared with the pH
    // there, once the window is told so; the pH there is shown.
    void measuredPhAtTheReadingsTemperature() {
        const auto r = korvela::cycle::Sample({1000, 0, 5}, 45);
        set(In::MeasuredSc, QString::number(r.at25.sc, 'g', 8));
        set(In::MeasuredCc, QString::number(r.at25.cc, 'g', 8));
        set(In::MeasuredDcc, QString::number(r.at25.dcc, 'g', 8));
        set(In::MeasuredN2h4, QString());
        set(In::ReadingsTemperature, QStringLiteral("45"));
        set(In::MeasuredPh, QStringLiteral("8.77"));
        // The model's pH at 45 °C, formatted as the window does it, must be what the check works
        // out from the conductivities alone.
        QCOMPARE(shown(Out::PhFromConductivityT), QString::number(r.ph, 'f', 4));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        // Until told otherwise the window compares 8.77 with the pH at 25 °C, which is much
        // higher, and so blames a meter that is right.
        QVERIFY2(note->text().contains(QStringLiteral("the pH meter reads")),
                 qPrintable(note->text()));
        auto* taken = m_window->findChild<QComboBox*>(QStringLiteral("Measured pH taken"));
        QVERIFY(taken != nullptr);
        // Picks the entry by its stored key, so the wording shown in the list can change without
        // breaking the test.
        taken->setCurrentIndex(taken->findData(QStringLiteral("temperature")));
        QVERIFY2(note->text().contains(QStringLiteral("at 45 °C")), qPrintable(note->text()));
        QVERIFY2(!note->text().contains(QStringLiteral("the pH meter reads")),
                 qPrintable(note->text()));
        // Measured against the pH at 45 °C the same 8.77 is within the tolerance, so the warning
        // colour goes too.
        QVERIFY(note->styleSheet().isEmpty());
        taken->setCurrentIndex(taken->findData(QStringLiteral("25")));
    }

    // Chloride under more CO2, and a meter reading high: each part is named,
    // and the meter's direction, never the wrong way.
    void checkNoteNamesEachPart() {
        set(In::MeasuredN2h4, QStringLiteral("50"));
        const auto r = korvela::cycle::Sample({1000, 50, 200, 0, 30});
        set(In::MeasuredSc, QString::number(r.at25.sc, 'g', 8));
        set(In::MeasuredCc, QString::number(r.at25.cc, 'g', 8));
        set(In::MeasuredDcc, QString::number(r.at25.dcc, 'g', 8));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        for (const char* said : {"strong or organic acids, 30.0 ppb", "CO2, 200 ppb"}) {
            QVERIFY2(note->text().contains(QString::fromUtf8(said)), qPrintable(note->text()));
        }
        set(In::MeasuredPh, QString::number(r.ph25 + 0.15, 'f', 2));
        // The typed pH is rounded to two decimals, which moves it by at most 0.005. That leaves it
        // clearly more than the tolerance of 0.1 above the calculated one.
        QVERIFY2(note->text().contains(QStringLiteral("above the conductivities' pH")),
                 qPrintable(note->text()));
    }

    // An amine plant's DCC beyond the strong acids is its acetate until the
    // lab's organic acids say otherwise: the check takes them.
    void checkTakesTheOrganicAcids() {
        set(In::Agent, QStringLiteral("ethanolamine"));
        set(In::MeasuredSc, QStringLiteral("4.783"));
        set(In::MeasuredCc, QStringLiteral("0.1658"));
        set(In::MeasuredDcc, QStringLiteral("0.1450"));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        QVERIFY2(
            note->text().contains(QStringLiteral("strong or organic acids, 10.7 ppb as "
                                                 "chloride")) &&
                note->text().contains(QStringLiteral("measure acetate, formate and glycolate")),
            qPrintable(note->text()));
        set(In::MeasuredOrganic, QStringLiteral("20"));
        // The 20 ppb typed as organic acids now account for the conductivity that was put down to
        // 10.7 ppb of chloride, and nothing is left to report.
        QVERIFY2(note->text().contains(QStringLiteral("Everything is within its normal value.")),
                 qPrintable(note->text()));
    }

    // The amines and an organic acid as the sample's amounts, each on its
    // page; the species name their ions; a page counts what it holds.
    void aminesAndAcids_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("ppb");
        QTest::addColumn<QString>("ph");
        QTest::addColumn<QString>("sc");
        QTest::addColumn<QString>("ion");
        QTest::addColumn<QString>("page");
        // The page title carries a bullet once the page holds an amount, and the ampersand marks
        // its keyboard shortcut, so both belong to the expected text.
        QTest::newRow("morpholine") << int(In::Morpholine) << "2000"
                                    << "8.8432"
                                    << "1.677"
                                    << "MorH+, µmol/L"
                                    << "• &Amines";
        QTest::newRow("ethanolamine") << int(In::Ethanolamine) << "2000"
                                      << "9.2959"
                                      << "4.819"
                                      << "EtaH+, µmol/L"
                                      << "• &Amines";
        QTest::newRow("dimethylamine") << int(In::Dimethylamine) << "1000"
                                       << "9.3230"
                                       << "5.328"
                                       << "DmaH+, µmol/L"
                                       << "• &Amines";
        QTest::newRow("acetate") << int(In::Acetate) << "100"
                                 << "5.8069"
                                 << "0.6090"
                                 << "CH3COO-, µmol/L"
                                 << "• A&cids";
    }
    void aminesAndAcids() {
        QFETCH(int, which);
        QFETCH(QString, ppb);
        QFETCH(QString, ph);
        QFETCH(QString, sc);
        QFETCH(QString, ion);
        QFETCH(QString, page);
        auto* species = m_window->findChild<QTableWidget*>(QStringLiteral("Species"));
        // Counted while the added solutes are all zero; the checks below are relative to this
        // number.
        const int classic = species->rowCount();
        set(static_cast<In>(which), ppb);
        QCOMPARE(shown(Out::Ph), ph);
        QCOMPARE(shown(Out::Sc), sc);
        // The ion after the classic ones, how much is ionised after theirs,
        // and the salts' other forms last, in their places.
        QCOMPARE(species->rowCount(), classic + 2);
        // The classic ions fill rows 0 to 8, Cl- among them at 7, so the first added one stands in
        // row 9.
        QCOMPARE(species->verticalHeaderItem(9)->text(), ion);
        const int forms = 4;
        // With two rows added the last index is classic + 1, and the four other forms of the salts
        // end there. The row just above them is therefore classic + 1 - 4.
        const int ionised = classic + 1 - forms;
        QVERIFY(species->verticalHeaderItem(ionised)->text().endsWith(" ionised, %"));
        QVERIFY(!species->item(ionised, 0)->text().isEmpty());
        QCOMPARE(species->verticalHeaderItem(classic + 1)->text(), QStringLiteral("HCl°, µmol/L"));
        auto* pages = m_window->findChild<QTabWidget*>(QStringLiteral("Further solutes"));
        QStringList titles;
        for (int at = 0; at < pages->count(); ++at) {
            titles << pages->tabText(at);
        }
        QVERIFY2(titles.contains(page), qPrintable(titles.join(QLatin1Char('|'))));
        // Named for a screen reader, in the summary, and gone again at 0.
        QCOMPARE(m_window->input(static_cast<In>(which))->accessibleName().endsWith(", ppb"), true);
        QVERIFY2(m_window->summary().contains(QStringLiteral(" ppb at 25 °C")),
                 qPrintable(m_window->summary()));
        set(static_cast<In>(which), QStringLiteral("0"));
        // Zero takes out both added rows, the ion and its ionised share, so the table is back to
        // its first size.
        QCOMPARE(species->rowCount(), classic);
    }

    // The plant's agent: its dose in its proportions, the curve against it,
    // the check reading it back; the ammonia shortcut goes.
    void alkalisingAgent() {
        using korvela::cycle::Amounts;
        namespace cycle = korvela::cycle;
        const cycle::Agent blend = cycle::ParseAgent("ethanolamine=5,nh3=1").value();
        sample("0", "0", "200", "60");
        set(In::TargetPh, QStringLiteral("9.4"));
        set(In::Agent, QStringLiteral("ethanolamine=5,nh3=1"));
        QCOMPARE(m_window->inputProblem(In::Agent), QString());
        // The same dose worked out by the model, with the temperature, target and agent the window
        // was given. The figures below are compared with this and not with literals.
        const cycle::DoseResult dose =
            cycle::Dose(9.4, {0, 0, 200}, 60, cycle::TargetAt::Reference, blend);
        using korvela::qtshared::Ppb;
        QCOMPARE(shown(Out::EthanolamineDose), Ppb(dose.agent.ethanolaminePpb));
        QCOMPARE(shown(Out::Nh3Dose), Ppb(dose.agent.nh3Ppb));
        // The blend is five parts to one by weight, so the two amounts must keep that ratio within
        // a millionth.
        QVERIFY(qAbs(dose.agent.ethanolaminePpb - 5 * dose.agent.nh3Ppb) <
                1e-6 * dose.agent.nh3Ppb);
        // Asks whether the field would show within this window, so the answer does not depend on
        // the window itself being visible.
        QVERIFY(m_window->result(Out::EthanolamineDose)->isVisibleTo(m_window.get()));
        QVERIFY(!m_window->result(Out::MorpholineDose)->isVisibleTo(m_window.get()));
        // The dose sits on the 25 °C curve at the blend's whole amount.
        const QList<QPointF> marker = m_window->doseMarker()->points();
        QCOMPARE(marker.size(), 1);
        // A blend is plotted against its total, so the marker's x is the ethanolamine and the
        // ammonia together.
        QVERIFY(qAbs(marker[0].x() - dose.agent.ethanolaminePpb - dose.agent.nh3Ppb) < 1e-6);
        QVERIFY(qAbs(marker[0].y() - 9.4) < 1e-9);
        QVERIFY2(m_window->summary().contains(
                     QStringLiteral("Dose for pH 9.4 at 25 °C: "
                                    "ethanolamine %1 ppb, NH3 %2 ppb")
                         .arg(Ppb(dose.agent.ethanolaminePpb), Ppb(dose.agent.nh3Ppb))),
                 qPrintable(m_window->summary()));

        // A correct meter on an ethanolamine plant is read as correct.
        set(In::Agent, QStringLiteral("ethanolamine"));
        QVERIFY(!m_window->result(Out::Nh3Dose)->isVisibleTo(m_window.get()));
        Amounts plant;
        plant.ethanolaminePpb = 2000;
        plant.co2Ppb = 20;
        const auto r = cycle::Sample(plant);
        set(In::MeasuredSc, QString::number(r.at25.sc, 'g', 8));
        set(In::MeasuredCc, QString::number(r.at25.cc, 'g', 8));
        set(In::MeasuredDcc, QString::number(r.at25.dcc, 'g', 8));
        set(In::MeasuredPh, QString::number(r.ph25, 'f', 2));
        QCOMPARE(shown(Out::EthanolamineFromConductivity), QStringLiteral("2000"));
        QCOMPARE(shown(Out::PhFromConductivity), QString::number(r.ph25, 'f', 4));
        QVERIFY(!m_window->result(Out::Nh3FromConductivity)->isVisibleTo(m_window.get()));
        QVERIFY(!m_window->result(Out::PhShortcut)->isVisibleTo(m_window.get()));
        auto* note = m_window->findChild<QLabel*>(QStringLiteral("Check note"));
        QVERIFY2(!note->text().contains(QStringLiteral("ammonia")), qPrintable(note->text()));
        // The typed pH differs from the calculated one by its rounding alone, at most 0.005, so
        // nothing may be coloured as a warning.
        QVERIFY(note->styleSheet().isEmpty());
        QVERIFY2(m_window->summary().contains(QStringLiteral("-> ethanolamine 2000 ppb, CO2")),
                 qPrintable(m_window->summary()));

        // The curve is the agent's; the sample sits on it by its own amine.
        sample("0", "0", "200", "");
        set(In::Ethanolamine, QStringLiteral("2000"));
        QCOMPARE(m_window->sampleMarker()->points().size(), 1);
        QCOMPARE(m_window->sampleMarker()->points()[0].x(), 2000.0);
        QCOMPARE(m_window->sampleMarker()->points()[0].y(), m_window->model().sample()->ph);
        const auto* view = m_window->findChild<QWidget*>(QStringLiteral("Dose curve"));
        QCOMPARE(view->accessibleName(),
                 QStringLiteral("Dose curve: pH and SC against ethanolamine"));
        // Ammonia beside it is the water's, dosed or not; but no blend of
        // 5:1 is in the sample, which then is not on the blend's curve.
        set(In::Nh3, QStringLiteral("100"));
        QCOMPARE(m_window->sampleMarker()->points().size(), 1);
        set(In::Agent, QStringLiteral("ethanolamine=5,nh3=1"));
        QCOMPARE(m_window->sampleMarker()->points().size(), 0);
        set(In::Nh3, QStringLiteral("400"));
        // 2000 ppb of ethanolamine to 400 ppb of ammonia is exactly 5:1, so the sample is on the
        // blend's curve again, at the total of 2400. With 100 ppb the ratio was 20:1.
        QCOMPARE(m_window->sampleMarker()->points().size(), 1);
        QCOMPARE(m_window->sampleMarker()->points()[0].x(), 2400.0);
    }

    // Every solute's record has its box, and every agent's solute its
    // figures: a further record the window left out would be silently
    // missing from the sample.
    void everySoluteHasItsBoxes() {
        // Runs over the model's own list of solutes, so a solute added there without a box in the
        // window fails here by its key.
        for (const korvela::cycle::Solute& solute : korvela::cycle::Solutes()) {
            const auto& inputs = CycleModel::kAmountInputs;
            QVERIFY2(std::any_of(inputs.begin(), inputs.end(),
                                 [&](const auto& entry) { return entry.key == solute.key; }),
                     solute.key.data());
            const auto& agents = CycleModel::kAgentResults;
            // Compares both ways: an alkalising solute must have its agent figures, and one that
            // is not alkalising must have none.
            QCOMPARE(std::any_of(agents.begin(), agents.end(),
                                 [&](const auto& entry) { return entry.key == solute.key; }),
                     solute.alkalising);
        }
    }

    // A word that is no agent is explained on its box; the dose and the check
    // keep their last figures, marked as stale, and the sample is untouched.
    void badAgentKeepsTheLastFigures() {
        sample("1000", "0", "200");
        set(In::TargetPh, QStringLiteral("9.4"));
        set(In::MeasuredSc, QStringLiteral("6.449"));
        set(In::MeasuredCc, QStringLiteral("0.4829"));
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        set(In::Agent, QStringLiteral("amonia"));
        QVERIFY2(
            m_window->inputProblem(In::Agent).contains(QStringLiteral("'amonia' is not known")),
            qPrintable(m_window->inputProblem(In::Agent)));
        // Besides naming the unknown word, the message has to show how a blend is written.
        QVERIFY(m_window->inputProblem(In::Agent).contains(QStringLiteral("ethanolamine=5,nh3=1")));
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
        QVERIFY(m_window->result(Out::Nh3Dose)->font().italic());
        QVERIFY(m_window->result(Out::Nh3FromConductivity)->font().italic());
        // The agent has no part in the sample's own pH, so a bad one leaves it current.
        QVERIFY(!m_window->result(Out::Ph)->font().italic());
        set(In::Agent, QStringLiteral("nh3"));
        QVERIFY(!m_window->result(Out::Nh3Dose)->font().italic());
        QCOMPARE(shown(Out::Nh3Dose), QStringLiteral("1267"));
    }

    void ctrlCCopiesTheSummary() {
        sample("1000", "50", "200", "60");
        set(In::TargetPh, QStringLiteral("9.4"));
        // Emptied first, so that text left from before cannot pass for the copied summary.
        QApplication::clipboard()->clear();
        m_window->input(In::Nh3)->setFocus();
        // With a selection, Ctrl+C would copy that instead of the summary, so the box must have
        // focus and nothing selected.
        m_window->input(In::Nh3)->deselect();
        QTest::keyClick(m_window->input(In::Nh3), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        const char* const sampleLine =
            "Sample: NH3 1000 ppb, N2H4 50.00 ppb, CO2 200.0 ppb, Na 0 ppb, Cl 0 ppb, SO4 0 ppb at "
            "60 °C";
        // The dose is 1265 ppb and not the 1267 ppb of the other tests, because this water also
        // holds 50 ppb of hydrazine, which raises the pH a little.
        for (const char* line :
             {sampleLine, "pH at 60 °C: 8.3653", "pH at 25 °C: 9.3277", "SC at 25 °C: 6.453 µS/cm",
              "CC at 25 °C: 0.4818 µS/cm", "DCC at 25 °C: 0.05496 µS/cm",
              "Dose for pH 9.4 at 25 °C: NH3 1265 ppb, pH then at 60 °C: 8.4374"}) {
            QVERIFY2(copied.contains(QString::fromUtf8(line)), qPrintable(copied));
        }
        // Typed with a decimal comma, copied with the point every figure has.
        set(In::MeasuredSc, QStringLiteral("6,4455"));
        set(In::MeasuredCc, QStringLiteral("0,5584"));
        QVERIFY2(m_window->summary().contains(
                     QStringLiteral("Analyser check: SC 6.4455 µS/cm, CC 0.5584 µS/cm")),
                 qPrintable(m_window->summary()));
        // With text selected, Ctrl+C copies the selection as usual.
        m_window->input(In::Nh3)->selectAll();
        QTest::keyClick(m_window->input(In::Nh3), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1000"));
    }

    void everyFigureIsNamed() {
        const char* names[] = {"NH3, ppb",
                               "N2H4, ppb",
                               "CO2, ppb",
                               "Temperature, °C",
                               "Measured SC, µS/cm",
                               "Measured CC, µS/cm",
                               "Measured pH",
                               "Target pH at 25 °C",
                               "Na, ppb",
                               "Cl, ppb",
                               "SO4, ppb",
                               "Measured DCC, µS/cm",
                               "Measured Na, ppb",
                               "pH",
                               "pH at 25 °C",
                               "SC, µS/cm",
                               "CC, µS/cm",
                               "DCC, µS/cm",
                               "NH3 from conductivity, ppb",
                               "CO2 from conductivity, ppb",
                               "Cl from conductivity, ppb",
                               "pH from conductivity",
                               "pH, analyser shortcut",
                               "NH3 dose, ppb",
                               "pH at the dose",
                               "SC at the dose, µS/cm",
                               "Morpholine, ppb",
                               "Ethanolamine, ppb",
                               "Dimethylamine, ppb",
                               "Acetate, ppb",
                               "Formate, ppb",
                               "Glycolate, ppb",
                               "Alkalising agent",
                               "Ethanolamine from conductivity, ppb",
                               "Ethanolamine dose, ppb"};
        for (const char* name : names) {
            // The widgets are found by object name and then asked for their accessible name, so
            // the two have to be kept the same. Qt owns the interface it returns; it is not to be
            // deleted.
            auto* edit = m_window->findChild<QLineEdit*>(QString::fromUtf8(name));
            QVERIFY2(edit != nullptr, name);
            QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name),
                     QString::fromUtf8(name));
        }
        sample("1000", "", "");
        QAccessibleInterface* ph = QAccessible::queryAccessibleInterface(m_window->result(Out::Ph));
        // Reads the figure through the text interface a screen reader uses, not through the
        // widget.
        QCOMPARE(ph->textInterface()->text(0, ph->textInterface()->characterCount()),
                 QStringLiteral("9.3843"));
    }

    void exports() {
        sample("1000", "50", "200", "60");
        set(In::Cl, QStringLiteral("10"));
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("curve.png"));
        const QString svg = dir.filePath(QStringLiteral("curve.svg"));
        const QString csv = dir.filePath(QStringLiteral("sample.csv"));
        QVERIFY(m_window->exportPlot(png));
        // A QImage that could not load the file is null, so this checks that a readable picture
        // was written and not just a file.
        QVERIFY(!QImage(png).isNull());
        QVERIFY(m_window->exportPlot(svg));
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        QVERIFY(svgFile.readAll().contains("<svg"));
        QVERIFY(m_window->exportResults(csv));
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        // The whole file is compared, so the column order and the digits count as well. The two
        // commas at the end are the empty extrapolation and error columns.
        QCOMPARE(
            csvFile.readAll(),
            QByteArray("nh3_ppb,n2h4_ppb,co2_ppb,na_ppb,cl_ppb,so4_ppb,temperature_c,ph,ph_neutral,"
                       "sc_us_cm,cc_us_cm,dcc_us_cm,sc_t_us_cm,cc_t_us_cm,dcc_t_us_cm,ph25,"
                       "extrapolated_above_c,error\n"
                       "1000,50,200,0,10,0,60,8.3620,6.5100,6.45001,0.557063,0.137381,11.1601,"
                       "0.951911,0.348175,9.3244,,\n"));
        // An amine the sample holds is its column, as korvela-calc reads it.
        set(In::Ethanolamine, QStringLiteral("2000"));
        // Writes to the same path again. The checks on the first two lines then also require that
        // the old contents were replaced and not added to.
        QVERIFY(m_window->exportResults(csv));
        QFile amine(csv);
        QVERIFY(amine.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = amine.readAll().split('\n');
        // The amine's column comes after the temperature and before the results, and appears
        // because the sample now holds some; the first export had none.
        QVERIFY2(lines[0].startsWith("nh3_ppb,n2h4_ppb,co2_ppb,na_ppb,cl_ppb,so4_ppb,temperature_c,"
                                     "ethanolamine_ppb,ph,"),
                 lines[0].constData());
        QVERIFY2(lines[1].startsWith("1000,50,200,0,10,0,60,2000," +
                                     m_window->result(Out::Ph)->text().toLatin1() + ","),
                 lines[1].constData());
    }

    void inputsAndGeometryAreRemembered() {
        sample("1234", "5", "67", "42");
        set(In::So4, QStringLiteral("3"));
        set(In::MeasuredDcc, QStringLiteral("0.2"));
        set(In::TargetPh, QStringLiteral("9,3"));
        set(In::Formate, QStringLiteral("4"));
        set(In::Agent, QStringLiteral("morpholine=2,nh3=1"));
        const QString cation = QStringLiteral("CC and DCC compensated as");
        auto* box = m_window->findChild<QComboBox*>(cation);
        box->setCurrentIndex(box->findText(QStringLiteral("HCl")));
        m_window->resize(1400, 900);
        m_window->close();
        // The new window is built before the assignment destroys the old one, so everything must
        // already be stored when close() returns.
        m_window = std::make_unique<CycleWindow>();
        QCOMPARE(m_window->findChild<QComboBox*>(cation)->currentText(), QStringLiteral("HCl"));
        QCOMPARE(m_window->input(In::Nh3)->text(), QStringLiteral("1234"));
        QCOMPARE(m_window->input(In::Temperature)->text(), QStringLiteral("42"));
        // The text comes back as it was typed, with its comma, and not as a number written anew.
        QCOMPARE(m_window->input(In::TargetPh)->text(), QStringLiteral("9,3"));
        QCOMPARE(m_window->input(In::So4)->text(), QStringLiteral("3"));
        QCOMPARE(m_window->input(In::MeasuredDcc)->text(), QStringLiteral("0.2"));
        QCOMPARE(m_window->input(In::Formate)->text(), QStringLiteral("4"));
        QCOMPARE(m_window->input(In::Agent)->text(), QStringLiteral("morpholine=2,nh3=1"));
        // Nothing is typed into the new window, so a dose here shows that restored inputs are
        // calculated as well as displayed.
        QVERIFY(!shown(Out::MorpholineDose).isEmpty());
        QCOMPARE(m_window->size(), QSize(1400, 900));
        QVERIFY(!shown(Out::Nh3Dose).isEmpty());
    }
};

// Supplies a main() that creates the application object and runs the test slots. The include after
// it brings in the meta-object code, needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(CycleWindowTest)
#include "cycle_window_test.moc"
