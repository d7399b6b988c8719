#pragma once

#include <QString>

#include "cycleui/cyclemodel.h"

// The model's figures as the window shows them: pH to four decimals,
// conductivities and amounts to four significant digits, amounts worked out
// from conductivities no finer than the analysers resolve; nothing where
// there is no figure.
QString FigureText(CycleModel::Result which, const CycleModel::Figure& figure);

// A row of the species table: µmol/L to four significant digits, the
// percentages ionised to three.
QString SpeciesText(int row, double value);
