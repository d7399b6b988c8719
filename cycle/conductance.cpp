// The conductances of the ions at a temperature, and the conductivities of a
// solution and of what the cation exchanger and the degasser leave of it.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <string>
#include "cycle/chemistry.h"
#include "cycle/figures.h"
#include "cycle/solving.h"
#include "cycle/speciation.h"
#include "cycle/water.h"

namespace korvela::cycle {

using detail::ClearlyBelow;
using detail::ConductancesAt25;
using detail::ConstantsAt25;
using detail::kKelvin;
using detail::kMicroSiemensPerCm;

namespace {

// Every ion a solution may hold: water's and each solute's, in the order of
// Ions.
const std::vector<IonConductance>& AllIons() {
    static const std::vector<IonConductance> ions = [] {
        std::vector<IonConductance> all{kHydrogenIon, kHydroxideIon};
        for (const Solute& solute : Solutes()) {
            for (const IonConductance& ion : solute.ions) {
                if (ion.ion != nullptr) {
                    all.push_back(ion);
                }
            }
        }
        all.push_back(kBisulfateIon);
        return all;
    }();
    return ions;
}

// λ(T) = λ(25 °C) · η(25 °C)/η(T) · exp(d·(1/T − 1/298.15)) for each ion, H+
// and OH- then scaled together to what IAPWS gives their sum in proportion to
// 25 °C; with Onsager's coefficients from the dielectric constant and the
// viscosity.
Conductances MakeConductancesAt(double temperatureC) {
    static const Water water25 = WaterAt(kReferenceTemperatureC);
    const Water water = WaterAt(temperatureC);
    const double t = temperatureC + kKelvin;
    const double fluidity = water25.viscosity / water.viscosity;
    Conductances l;
    for (const IonConductance& ion : AllIons()) {
        l.*ion.ion = temperatureC == kReferenceTemperatureC
                         ? ion.lambda25
                         : ion.lambda25 * fluidity *
                               std::exp(ion.d * (1 / t - 1 / (kReferenceTemperatureC + kKelvin)));
    }
    // Water's own ions together as IAPWS gives them, in proportion to their
    // sum at 25 °C, each in the share its own parameter gives it.
    const double ions = water.ionsConductance / water25.ionsConductance *
                        (kHydrogenIon.lambda25 + kHydroxideIon.lambda25) / (l.h + l.oh);
    l.h *= ions;
    l.oh *= ions;
    l.density = water.density / 1000;
    const double epsilonT = water.dielectric * t;
    const double poise = water.viscosity * 1e-5;
    l.relaxation = 8.204e5 / std::pow(epsilonT, 1.5);
    l.electrophoresis = 82.50 / (poise * std::sqrt(epsilonT)) / 2;
    l.dhB = water.debyeHuckel.b;
    return l;
}

double CationConductivity(const Totals& t) {
    return ConductivityOf(Speciate(detail::CationExchanged(t), ConstantsAt25()));
}

double DegassedConductivity(const Totals& t) {
    return ConductivityOf(detail::Degassed(t, ConstantsAt25()));
}

}  // namespace

namespace detail {

const Conductances& ConductancesAt25() {
    static const Conductances l = MakeConductancesAt(kReferenceTemperatureC);
    return l;
}

Totals CationExchanged(const Totals& t) {
    Totals acids;
    for (const Solute& solute : Solutes()) {
        const bool anion = solute.kind == SoluteKind::Acid ||
                           solute.kind == SoluteKind::Carbonate ||
                           (solute.kind == SoluteKind::Strong && solute.charge < 0);
        if (anion) {
            acids.*solute.molar = t.*solute.molar;
        }
    }
    return acids;
}

bool HasCations(const Totals& t) {
    return std::ranges::any_of(Solutes(), [&](const Solute& solute) {
        const bool cation = solute.kind == SoluteKind::Base ||
                            (solute.kind == SoluteKind::Strong && solute.charge > 0);
        return cation && t.*solute.molar > 0;
    });
}

bool HasOrganicAcids(const Totals& t) {
    return std::ranges::any_of(Solutes(), [&](const Solute& solute) {
        return solute.kind == SoluteKind::Acid && t.*solute.molar > 0;
    });
}

Ions Degassed(const Totals& t, const Constants& k) {
    // As the exchanger's effluent is solved, so that a water without carbon
    // dioxide reads the same CC and DCC to the last bit.
    Totals left = CationExchanged(t);
    left.co2 = 0;
    return Speciate(left, k);
}

// With a = h - Kw/h the conductivity is (λH + λCl) h + (λOH - λCl) Kw / h, a
// quadratic in h.
double StrongAcidFromConductivity(double dcc, const Constants& k, const Conductances& l) {
    const double c = dcc / (kMicroSiemensPerCm * l.density);
    const double a = l.h + l.cl;
    const double b = (l.oh - l.cl) * k.kw;
    const double h = (c + std::sqrt(std::max(0.0, c * c - 4 * a * b))) / (2 * a);
    return std::max(0.0, h - k.kw / h);
}

}  // namespace detail

double ConductivityOf(const Ions& s) {
    return ConductivityOf(s, ConductancesAt25());
}

// Every ion of Ions with its charge, known when compiling, so that the sum
// below is unrolled: it runs for every conductivity of every row.
struct IonField {
    double Ions::*ion;
    double charge;
};
constexpr std::array<IonField, detail::kIonCount> kIonFields{{{&Ions::h, 1},
                                                              {&Ions::oh, 1},
                                                              {&Ions::nh4, 1},
                                                              {&Ions::n2h5, 1},
                                                              {&Ions::hco3, 1},
                                                              {&Ions::co3, 2},
                                                              {&Ions::na, 1},
                                                              {&Ions::cl, 1},
                                                              {&Ions::so4, 2},
                                                              {&Ions::morpholineH, 1},
                                                              {&Ions::ethanolamineH, 1},
                                                              {&Ions::dimethylamineH, 1},
                                                              {&Ions::acetate, 1},
                                                              {&Ions::formate, 1},
                                                              {&Ions::glycolate, 1},
                                                              {&Ions::hso4, 1}}};
// The ions and the two fields after them, γ(H+) and the ionic strength.
static_assert(sizeof(Ions) == (kIonFields.size() + 2) * sizeof(double),
              "an ion added to Ions is added to kIonFields too");

double ConductivityOf(const Ions& s, const Conductances& l) {
    double perKg = 0;
    double charged = 0;
    for (const IonField& field : kIonFields) {
        const double c = s.*field.ion;
        perKg += l.*field.ion * c;
        charged += field.charge * c * (l.relaxation * l.*field.ion + l.electrophoresis);
    }
    // Onsager's terms at the solution's ionic strength, where the
    // conductances are not already taken at one.
    if (l.relaxation != 0 && s.ionicStrength > 0) {
        perKg -= charged * detail::OnsagerFactor(l, s.ionicStrength);
    }
    return kMicroSiemensPerCm * perKg * l.density;
}

Conductances ConductancesAt(double temperatureC) {
    return TryConductancesAt(temperatureC).value();
}

Result<Conductances> TryConductancesAt(double temperatureC) {
    // A temperature no water has is refused as the constants refuse it.
    if (!detail::HasWaterAt(temperatureC)) {
        return TryConstantsAt(temperatureC).refusal();
    }
    if (temperatureC > kMaxCellTemperatureC) {
        return Refused("temperature " + detail::FigureText(temperatureC) + " °C is outside " +
                       RangeText(kMinTemperatureC, kMaxCellTemperatureC) +
                       " °C, where analyser cells measure");
    }
    if (temperatureC == kReferenceTemperatureC) {
        return ConductancesAt25();
    }
    thread_local detail::TemperatureCache<Conductances> cache;
    return cache.get(temperatureC, MakeConductancesAt);
}

Conductivities ConductivitiesOf(const Totals& totals) {
    return {ConductivityOf(Speciate(totals, ConstantsAt25())), CationConductivity(totals),
            DegassedConductivity(totals)};
}

namespace {

// The analysers' compensation and pure water take the dilute limit: the
// constants without activities, the conductances without Onsager's terms.
Constants DiluteConstantsAt(double temperatureC) {
    Constants k = ConstantsAt(temperatureC);
    k.dhA = 0;
    return k;
}
Conductances DiluteConductancesAt(double temperatureC) {
    Conductances l = ConductancesAt(temperatureC);
    l.relaxation = 0;
    l.electrophoresis = 0;
    return l;
}

}  // namespace

double PureWaterConductivity() {
    return PureWaterConductivity(kReferenceTemperatureC);
}

double PureWaterConductivity(double temperatureC) {
    const Constants k = DiluteConstantsAt(temperatureC);
    return ConductivityOf(detail::SpeciesAt(std::sqrt(k.kw), {}, k),
                          DiluteConductancesAt(temperatureC));
}

double AcidConductivity(double molar, double temperatureC) {
    return ConductivityOf(detail::StrongAcidAlone(molar, DiluteConstantsAt(temperatureC)),
                          DiluteConductancesAt(temperatureC));
}

double AcidFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return detail::StrongAcidFromConductivity(usCm, DiluteConstantsAt(temperatureC),
                                              DiluteConductancesAt(temperatureC));
}

double AmmoniaConductivity(double molar, double temperatureC) {
    return ConductivityOf(Speciate({molar}, DiluteConstantsAt(temperatureC)),
                          DiluteConductancesAt(temperatureC));
}

// With a = [OH-] - [H+] the ammonium, the conductivity is
// (λH - λNH4) h + (λOH + λNH4) Kw / h, a quadratic in h whose smaller root is
// the alkaline one; the ammonia is then the ammonium and the free base
// [NH4+][OH-]/Kb.
double AmmoniaFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const Constants k = DiluteConstantsAt(temperatureC);
    const Conductances l = DiluteConductancesAt(temperatureC);
    const double c = usCm / (kMicroSiemensPerCm * l.density);
    const double a = l.h - l.nh4;
    const double b = (l.oh + l.nh4) * k.kw;
    const double h = (c - std::sqrt(std::max(0.0, c * c - 4 * a * b))) / (2 * a);
    const double oh = k.kw / h;
    const double nh4 = std::max(0.0, oh - h);
    return nh4 * (1 + oh / k.kbNh3);
}

double ShortcutPh(double scUsCm, double ccUsCm) {
    // 273 S·cm²/mol is NH4+ and OH- together, as the analysers take it.
    constexpr double kLambdaAmmonia = 273;
    const double free = scUsCm - ccUsCm / 3;
    return free > 0 && std::isfinite(free) ? 11 + std::log10(free / kLambdaAmmonia)
                                           : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace korvela::cycle
