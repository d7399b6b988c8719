/*
 * Drives the main window with random input and checks its promises after each action. All choices
 * come from one seeded generator through pick and randomText; Enter puts a text into a box, and
 * randomActions decides between typing and clicking. ModalWatch runs on a timer beside the loop
 * and closes dialogs, so a click that opens one can return. The test compares what the window
 * shows with the SampleState it was built on.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <random>

#include "calc/numtext.h"
#include "calc/solver.h"
#include "modal_watch.h"
#include "ui/korvela.h"

// Ten thousand random actions on the window: texts of every kind typed into
// random boxes, random buttons clicked. The window must never show an error
// box other than a documented fault, must keep answering, must keep the
// committed amounts sound, and its pH box must only ever hold a pH or what was
// typed into it.
class MonkeyTest : public QObject {
    Q_OBJECT

private:
    static constexpr int kActions = 10000;

    // The seed is fixed, so with the same standard library a run repeats and the action number in
    // a failure message can be reached again. Adding or removing a single draw shifts all later
    // ones.
    std::mt19937 m_random{20261215};

    // Gives 0 to n - 1 with equal chance. n must be at least 1, or the range would be upside down,
    // which the distribution does not allow.
    int pick(qsizetype n) {
        return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(m_random);
    }

    QString randomText() {
        // Some entries sit on or just past a limit: 17199 and 17200 for CO2, 2.5E8 and 3E8 for
        // NH3. The list holds a Cyrillic letter, hence fromUtf8 below.
        static const char* const kFixed[] = {
            "",    "0",       "1000",     "-5",       "3E8",    "2.5E8", "17199", "17200",
            "1e9", "12.25",   " 12",      "1000,5",   "12abc",  "abc",   "--5",   "1.2.3",
            "1e",  "1e99999", "-1e99999", "1e-99999", "1e4000", ".5",    "5.",    "+7",
            "   ", "0.01",    "2.5e8",    "1e12",     "NaN",    "inf",   "ж",     "1e+300"};
        switch (pick(4)) {
            case 0:
                return QString::fromUtf8(kFixed[pick(std::size(kFixed))]);
            case 1:
                return QString::number(std::uniform_real_distribution<double>(-10, 10)(m_random),
                                       'g', 12) +
                       QStringLiteral("e") + QString::number(pick(40) - 20);
            case 2: {
                // One to 3000 nines, half the time with an exponent up to 9998. 3000 nines with
                // e5000 are near 1e8000, far beyond the extended range, which ends near 1.19e4932.
                QString huge(pick(3000) + 1, QLatin1Char('9'));
                return pick(2) == 0 ? huge
                                    : huge + QStringLiteral("e") + QString::number(pick(9999));
            }
            default: {
                static const QString kChars = QStringLiteral("0123456789.,-+eE abc");
                QString text;
                // The length is 0 to 11, so an empty text can come out here too.
                for (int n = pick(12); n > 0; --n) {
                    text += kChars[pick(kChars.size())];
                }
                return text;
            }
        }
    }

    // QTest types only ASCII; longer or other texts are pasted.
    static void Enter(QLineEdit* box, const QString& text) {
        // Key clicks add to what is there, so the box has to be emptied first.
        box->clear();
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() < 0x80;
        }
        if (ascii && text.size() <= 16) {
            QTest::keyClicks(box, text);
        } else {
            box->setText(text);
        }
    }

private slots:
    void randomActions() {
        korvela::SampleState state;
        // The state is declared before the window and so outlives it.
        TKorvelp window(state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalWatch modals;
        QStringList documented;
        // ModalWatch compares the whole text of a box, so the full stop that ends the displayed
        // message has to be part of each allowed text.
        for (const char* fault :
             {korvela::kInvalidOperation, korvela::kDivisionByZero, korvela::kOverflow}) {
            documented << QString::fromLatin1(fault) + QLatin1Char('.');
        }
        documented << QString::fromUtf8(korvela::ConvergenceFailure().what()) + QLatin1Char('.');
        modals.allow(documented);

        const QList<QLineEdit*> boxes{window.findChild<QLineEdit*>(QStringLiteral("edit1")),
                                      window.findChild<QLineEdit*>(QStringLiteral("edit2")),
                                      window.findChild<QLineEdit*>(QStringLiteral("edit3")),
                                      window.findChild<QLineEdit*>(QStringLiteral("Edit4"))};
        // Relies on Edit4 being last in the list above.
        QLineEdit* phBox = boxes[3];
        auto* result = window.findChild<QLabel*>(QStringLiteral("Label6"));
        const QStringList buttonNames{QStringLiteral("Button1"), QStringLiteral("Button2"),
                                      QStringLiteral("Button3"), QStringLiteral("Button4"),
                                      QStringLiteral("Button5"), QStringLiteral("Button6"),
                                      QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2")};
        const QRegularExpression phText(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
        // The last text typed into the pH box, or empty once a calculation has written a pH there.
        QString typedIntoPh;
        int executions = 0;

        for (int action = 0; action < kActions; ++action) {
            if (pick(2) == 0) {
                QLineEdit* box = boxes[pick(boxes.size())];
                Enter(box, randomText());
                if (box == phBox) {
                    // Read back from the box rather than kept from randomText, so the comparison
                    // uses what the box really holds.
                    typedIntoPh = phBox->text();
                }
            } else {
                const QString& name = buttonNames[pick(buttonNames.size())];
                QTest::mouseClick(window.findChild<QAbstractButton*>(name), Qt::LeftButton);
                if (name == QLatin1String("BitBtn2")) {
                    QVERIFY(!window.isVisible());
                    // BitBtn2 hides the window, which must be visible again for the actions that
                    // follow.
                    window.show();
                } else if (name == QLatin1String("BitBtn1") &&
                           result->text() != QLatin1String("Absent some data ")) {
                    // Reached only if the result label does not show the message for missing data,
                    // whose trailing space is part of the comparison. The pH box must then show
                    // the state's pH with two decimals.
                    ++executions;
                    QCOMPARE(phBox->text().toStdString(), korvela::FormatFixed(state.ph, 2, 2));
                    typedIntoPh.clear();
                }
            }

            const QString ph = phBox->text();
            QVERIFY2(
                ph == typedIntoPh || phText.match(ph).hasMatch(),
                qPrintable(QStringLiteral("action %1: pH box holds '%2'").arg(action).arg(ph)));
            for (korvela::Species s : korvela::kAllSpecies) {
                const korvela::Extended amount = state.entry(s).amountPpb;
                const auto& limit = korvela::Info(s).upperLimitPpb;
                // A species without an upper limit needs only a finite amount that is not
                // negative. NaN fails the first comparison.
                QVERIFY2(amount >= 0 && std::isfinite(amount) && (!limit || amount <= *limit),
                         qPrintable(QStringLiteral("action %1").arg(action)));
            }
            // Runs at actions 0, 250 and so on up to 9750, 40 times in all. The zero timer fires
            // only when the event loop gets its turn, so a window stuck in work fails here.
            if (action % 250 == 0) {
                bool answered = false;
                QTimer::singleShot(0, &window, [&answered] { answered = true; });
                QTRY_VERIFY_WITH_TIMEOUT(answered, 2000);
            }
        }
        QVERIFY2(modals.unexpected().isEmpty(),
                 qPrintable(modals.unexpected().join(QLatin1String("; "))));
        // Keeps the run from passing without testing much. About half the actions are clicks and
        // one click in eight hits BitBtn1, so some 625 are expected, of which over 100 must give a
        // result.
        QVERIFY(executions > 100);
        qInfo("%d actions, %d Executes with a result, %d documented fault boxes", kActions,
              executions, modals.allowedSeen());
    }
};

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
