#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "csv/numbers.h"
#include "trend/timestamps.h"

class QWidget;

// The trend window's modal questions, each asked only where the file cannot
// tell: a test puts its own answers in their place.
namespace korvela::trendui {

// Which decimal sign the numbers carry; Undecided when cancelled.
korvela::csv::DecimalSign AskDecimalSign(QWidget* parent, const QString& message);
// Which zone the file's clock runs in: empty for the system's; nothing when
// cancelled.
std::optional<QString> AskZone(QWidget* parent, const QString& current);
// How the analysers compensated the readings, as korvela-calc's word;
// nothing when cancelled.
std::optional<QString> AskCompensation(QWidget* parent, const QString& current);
// The plant's alkalising agent: korvela-calc's --agent word for the one
// chosen or typed (a blend "ethanolamine=5,nh3=1"); "" is ammonia.
std::optional<QString> AskAgent(QWidget* parent, const QString& current);
// The zones the file's times may be read in, the system's first as an empty
// name: every one the file's times are read in and drawn in.
QStringList OfferedZones();
// How slashed dates are written; Undecided when cancelled.
korvela::trend::DayOrder AskDayOrder(QWidget* parent, const QString& message);

}  // namespace korvela::trendui
