/*
 * Turns the model's figures, species rows and agent into display text. The functions keep no
 * state: a missing value becomes an empty string, and otherwise the kind of quantity picks the
 * formatter.
 */
#include "cycleui/figuretext.h"

#include <QCoreApplication>

#include "csv/numbers.h"
#include "qtshared/text.h"

using korvela::qtshared::Text;

QString FigureText(CycleModel::Result which, const CycleModel::Figure& figure) {
    // Tested before known(), so that a figure not measured gets these words even when it has no
    // value to show.
    if (figure.notMeasured) {
        return QCoreApplication::translate("CycleModel", "not measured");
    }
    if (!figure.known()) {
        return {};
    }
    // There is no default label, so a compiler that warns of unhandled enumerators can point out a
    // Result added later; until it is listed, it falls through to Ppb() below.
    switch (which) {
        case CycleModel::Ph:
        case CycleModel::Ph25:
        case CycleModel::PhFromConductivity:
        case CycleModel::PhFromConductivityT:
        case CycleModel::PhShortcut:
        case CycleModel::DosePh:
        case CycleModel::PhNeutral:
            return Text(korvela::csv::FormatPh(figure.value));
        case CycleModel::Co2FromConductivity:
        case CycleModel::ClFromConductivity:
            return korvela::qtshared::PpbFromConductivity(figure.value);
        case CycleModel::Sc:
        case CycleModel::ScT:
        case CycleModel::CcT:
        case CycleModel::DccT:
        case CycleModel::Cc:
        case CycleModel::Dcc:
        case CycleModel::DoseSc:
        case CycleModel::Nh3FromConductivity:
        case CycleModel::Nh3Dose:
        case CycleModel::MorpholineFromConductivity:
        case CycleModel::EthanolamineFromConductivity:
        case CycleModel::DimethylamineFromConductivity:
        case CycleModel::MorpholineDose:
        case CycleModel::EthanolamineDose:
        case CycleModel::DimethylamineDose:
            break;
    }
    // Despite the formatter's name, conductivities end here as well as amounts.
    return korvela::qtshared::Ppb(figure.value);
}

QString SpeciesText(const CycleModel::SpeciesRow& row) {
    // NaN stands for no value and leaves the cell blank.
    if (std::isnan(row.value)) {
        return {};
    }
    return Text(korvela::csv::FormatSignificant(row.value, row.ionised ? 3 : 4));
}

QString SpeciesLabel(const CycleModel::SpeciesRow& row) {
    return QString::fromStdString(row.name) +
           (row.ionised ? QStringLiteral(", %") : QStringLiteral(", µmol/L"));
}

QString AgentLabel(const korvela::cycle::Agent& agent) {
    return QString::fromStdString(korvela::cycle::AgentName(agent));
}
