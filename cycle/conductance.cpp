// The conductances of the ions at a temperature, and the conductivities of a
// solution and of what the cation exchanger and the degasser leave of it.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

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
        return all;
    }();
    return ions;
}

// λ(T) = λ(25 °C) · η(25 °C)/η(T) · exp(d·(1/T − 1/298.15)) for each ion.
Conductances MakeConductancesAt(double temperatureC) {
    Conductances l;
    if (temperatureC == kReferenceTemperatureC) {
        for (const IonConductance& ion : AllIons()) {
            l.*ion.ion = ion.lambda25;
        }
        return l;
    }
    static const double viscosity25 = WaterViscosity(kReferenceTemperatureC);
    static const double density25 = WaterDensity(kReferenceTemperatureC);
    const double t = temperatureC + kKelvin;
    const double fluidity = viscosity25 / WaterViscosity(temperatureC);
    for (const IonConductance& ion : AllIons()) {
        l.*ion.ion = ion.lambda25 * fluidity *
                     std::exp(ion.d * (1 / t - 1 / (kReferenceTemperatureC + kKelvin)));
    }
    l.density = WaterDensity(temperatureC) / density25;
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
    // Without organic acids the strong ones alone have a closed form.
    if (!HasOrganicAcids(t)) {
        return StrongAcidAlone(t.cl, t.so4, k);
    }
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

// Every field of Ions, known when compiling, so that the sum below is
// unrolled: it runs for every conductivity of every row.
constexpr std::array<double Ions::*, 15> kIonFields{&Ions::h,
                                                    &Ions::oh,
                                                    &Ions::nh4,
                                                    &Ions::n2h5,
                                                    &Ions::hco3,
                                                    &Ions::co3,
                                                    &Ions::na,
                                                    &Ions::cl,
                                                    &Ions::so4,
                                                    &Ions::morpholineH,
                                                    &Ions::ethanolamineH,
                                                    &Ions::dimethylamineH,
                                                    &Ions::acetate,
                                                    &Ions::formate,
                                                    &Ions::glycolate};
static_assert(sizeof(Ions) == kIonFields.size() * sizeof(double),
              "an ion added to Ions is added to kIonFields too");

double ConductivityOf(const Ions& s, const Conductances& l) {
    double perKg = 0;
    for (double Ions::*const ion : kIonFields) {
        perKg += l.*ion * s.*ion;
    }
    return kMicroSiemensPerCm * (l.density == 1 ? perKg : perKg * l.density);
}

Conductances ConductancesAt(double temperatureC) {
    return TryConductancesAt(temperatureC).value();
}

Result<Conductances> TryConductancesAt(double temperatureC) {
    if (const Result<Constants> k = TryConstantsAt(temperatureC); !k) {
        return k.refusal();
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

double PureWaterConductivity() {
    return ConductivityOf(detail::SpeciesAt(std::sqrt(ConstantsAt25().kw), {}, ConstantsAt25()));
}

double PureWaterConductivity(double temperatureC) {
    const Constants k = ConstantsAt(temperatureC);
    return ConductivityOf(detail::SpeciesAt(std::sqrt(k.kw), {}, k), ConductancesAt(temperatureC));
}

double AcidConductivity(double molar, double temperatureC) {
    return ConductivityOf(detail::StrongAcidAlone(molar, 0, ConstantsAt(temperatureC)),
                          ConductancesAt(temperatureC));
}

double AcidFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return detail::StrongAcidFromConductivity(usCm, ConstantsAt(temperatureC),
                                              ConductancesAt(temperatureC));
}

double AmmoniaConductivity(double molar, double temperatureC) {
    const Constants k = ConstantsAt(temperatureC);
    return ConductivityOf(Speciate({molar}, k), ConductancesAt(temperatureC));
}

// With a = [OH-] - [H+] the ammonium, the conductivity is
// (λH - λNH4) h + (λOH + λNH4) Kw / h, a quadratic in h whose smaller root is
// the alkaline one; the ammonia is then the ammonium and the free base
// [NH4+][OH-]/Kb.
double AmmoniaFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const Constants k = ConstantsAt(temperatureC);
    const Conductances l = ConductancesAt(temperatureC);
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
