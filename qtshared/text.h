#pragma once

#include <QString>
#include <cmath>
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

// A difference with its sign, "+0.02" or "-0.15"; one that rounds to zero is
// "0.00", never "-0.00".
inline QString Signed(double value, int decimals) {
    if (std::abs(value) < std::pow(10.0, -decimals) / 2) {
        return QString::number(0.0, 'f', decimals);
    }
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// A pH deviation, as the command prints it: "+0.1240".
inline QString Deviation(double value) {
    return Text(csv::FormatDeviation(value));
}

// An amount worked out from conductivities, which analysers give to 0.001
// µS/cm: about 0.1 ppb of chloride or carbon dioxide, so no finer.
inline QString PpbFromConductivity(double value) {
    if (std::abs(value) >= 1000) {
        return Ppb(value);
    }
    return QString::number(std::round(value * 10) / 10 + 0.0, 'f', 1);
}

inline QString Degrees(double temperature) {
    return Text(csv::FormatGeneral(temperature)) + QStringLiteral(" °C");
}

}  // namespace korvela::qtshared
