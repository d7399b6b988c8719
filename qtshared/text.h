#pragma once

#include <QString>
#include <string>

#include "csv/numbers.h"

// Figures as korvela-cycle shows them, in korvela-calc's formats.
namespace korvela::qtshared {

inline QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Four significant digits, as the amounts and conductivities are shown.
inline QString Ppb(double value) {
    return Text(csv::FormatSignificant(value, 4));
}

inline QString Degrees(double temperature) {
    return Text(csv::FormatGeneral(temperature)) + QStringLiteral(" °C");
}

}  // namespace korvela::qtshared
