/*
 * Asks the user one thing at a time in a modal box and returns only when it is closed. Cancelling
 * is kept apart from every answer: the two button questions return Undecided and the three list
 * questions return no value. An empty string from AskZone is therefore an answer, the system's
 * zone. The list questions start at the current value, and those that allow typing add it to the
 * list if it is not there.
 */
#include "trendui/questions.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "cycle/agent.h"
#include "cycle/compensation.h"
#include "qtshared/compensations.h"
#include "trend/zone.h"

namespace korvela::trendui {

// The message comes without a full stop; it is added here before the question.
korvela::csv::DecimalSign AskDecimalSign(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Decimal sign"),
                    message + QLatin1Char('.') + QLatin1Char('\n') +
                        QObject::tr("Which decimal sign do the file's numbers carry?"),
                    QMessageBox::Cancel, parent);
    // The buttons are kept as pointers because both have the same role, and only clickedButton()
    // tells them apart.
    QPushButton* comma = box.addButton(QObject::tr("Decimal &comma (6,449 is six and a half)"),
                                       QMessageBox::AcceptRole);
    QPushButton* point = box.addButton(QObject::tr("Decimal &point (6.449 is six and a half)"),
                                       QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == comma) {
        return korvela::csv::DecimalSign::Comma;
    }
    // Cancel, Escape and closing the box all match neither button and end as Undecided.
    return box.clickedButton() == point ? korvela::csv::DecimalSign::Point
                                        : korvela::csv::DecimalSign::Undecided;
}

// The first entry is empty and stands for the system's zone. AskZone replaces it with a readable
// label, so it has to stay first.
QStringList OfferedZones() {
    // The zones the file's times are read in, and drawn in, by one engine;
    // then the fixed offsets a clock on standard time all year keeps.
    QStringList zones{QString()};
    for (const std::string& name : korvela::trend::Zone::Names()) {
        zones << QString::fromStdString(name);
    }
    // Whole hours from -12 to +14, given in seconds, so +1 is passed as 3600. Zero is skipped,
    // which leaves 26 offsets.
    for (int hours = -12; hours <= 14; ++hours) {
        if (hours != 0) {
            zones << QString::fromStdString(korvela::trend::Zone::FixedName(hours * 3600.0));
        }
    }
    return zones;
}

std::optional<QString> AskZone(QWidget* parent, const QString& current) {
    QStringList zones;
    zones << QObject::tr("System (%1)")
                 .arg(QString::fromStdString(korvela::trend::Zone::System().name()));
    // mid(1) drops the empty entry, whose place the label above has taken.
    zones << OfferedZones().mid(1);
    if (!current.isEmpty() && !zones.contains(current)) {
        zones << current;  // an offset typed before
    }
    // An empty `current` means the system's zone, which is item 0.
    const qsizetype at = current.isEmpty() ? 0 : zones.indexOf(current);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QObject::tr("Time zone"),
        QObject::tr("The zone the file's clock runs in (times without an offset are read in "
                    "it, and every time is shown in it); a clock kept on standard time all "
                    "year is a fixed offset, such as UTC+01:00:"),
        zones, static_cast<int>(std::max<qsizetype>(at, 0)), true, &ok);
    if (!ok) {
        return std::nullopt;
    }
    // The label of the first item is turned back into the empty string. Any other text is returned
    // as chosen or typed, without its surrounding blanks and without a check that such a zone
    // exists.
    return chosen == zones.front() ? QString() : chosen.trimmed();
}

// The analysers' algorithms in the words of their menus; the answer is
// korvela-calc's word for the one chosen.
std::optional<QString> AskCompensation(QWidget* parent, const QString& current) {
    const QList<korvela::qtshared::CompensationItem> choices =
        korvela::qtshared::CompensationItems();
    // The word is parsed so that compensations are compared and not spellings. A word that is not
    // recognised falls back to the default Compensation, and if no item matches that, the first
    // one is selected.
    const auto currentHow = korvela::cycle::CompensationNamed(current.toStdString());
    QStringList names;
    int at = 0;
    for (const auto& [label, word] : choices) {
        if (korvela::cycle::CompensationNamed(word.toStdString()) ==
            currentHow.value_or(korvela::cycle::Compensation{})) {
            at = static_cast<int>(names.size());
        }
        names << label;
    }
    bool ok = false;
    // The list is not editable, so the answer is one of the labels and indexOf below finds it. The
    // labels must differ, or the word of the first of two equal ones would be returned.
    const QString chosen = QInputDialog::getItem(
        parent, QObject::tr("Compensation"),
        QObject::tr("How did the analysers compensate the readings? It is undone at the "
                    "temperature in temperature_c."),
        names, at, false, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return choices[names.indexOf(chosen)].word;
}

std::optional<QString> AskAgent(QWidget* parent, const QString& current) {
    QStringList words;
    for (const std::string& word : korvela::cycle::AgentWordList()) {
        words << QString::fromStdString(word);
    }
    // An empty `current` selects the first word. One that is not in the list gives -1 and is added
    // at the end: after five words it becomes item 5, which is the size 6 less 1.
    const int at = current.isEmpty() ? 0 : static_cast<int>(words.indexOf(current));
    if (at < 0) {
        words << current;  // a blend typed before
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QObject::tr("Alkalising agent"),
        QObject::tr("What conditions the plant's water? The SC gives it; a blend by mass is "
                    "written ethanolamine=5,nh3=1."),
        words, at < 0 ? static_cast<int>(words.size()) - 1 : at, true, &ok);
    if (!ok) {
        return std::nullopt;
    }
    // The list is editable, so this may be any text, and the caller has to parse it.
    return chosen.trimmed();
}

// Works as AskDecimalSign does: the message gets its full stop here, and any way out but the two
// buttons leaves the order undecided.
korvela::trend::DayOrder AskDayOrder(QWidget* parent, const QString& message) {
    QMessageBox box(
        QMessageBox::Question, QObject::tr("Dates"),
        message + QLatin1Char('.') + QLatin1Char('\n') + QObject::tr("How are they written?"),
        QMessageBox::Cancel, parent);
    QPushButton* day = box.addButton(QObject::tr("&Day first (31/12)"), QMessageBox::AcceptRole);
    QPushButton* month =
        box.addButton(QObject::tr("&Month first (12/31)"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == day) {
        return korvela::trend::DayOrder::DayFirst;
    }
    return box.clickedButton() == month ? korvela::trend::DayOrder::MonthFirst
                                        : korvela::trend::DayOrder::Undecided;
}

}  // namespace korvela::trendui
