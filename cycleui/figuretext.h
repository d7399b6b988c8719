#pragma once

#include <QString>

#include "cycleui/cyclemodel.h"

// The model's figures as the window shows them: pH to four decimals,
// conductivities and amounts to four significant digits, amounts worked out
// from conductivities no finer than the analysers resolve; nothing where
// there is no figure.
QString FigureText(CycleModel::Result which, const CycleModel::Figure& figure);

// A row of the species table: µmol/L to four significant digits, the
// percentages ionised to three; and its name with the unit.
QString SpeciesText(const CycleModel::SpeciesRow& row);
QString SpeciesLabel(const CycleModel::SpeciesRow& row);

// The agent as people read it: "NH3", "ethanolamine and NH3 5:1".
QString AgentLabel(const korvela::cycle::Agent& agent);
