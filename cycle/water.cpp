/*
 * Evaluates closed-form correlations for liquid water, with no iteration and no state kept between
 * calls. Temperature in °C fixes the pressure, the two together fix the density, and the remaining
 * properties follow from temperature and density. WaterViscosity and its like work the density out
 * for themselves, while WaterAt does so once and passes it to the same helpers, so both ways give
 * the same numbers. Temperatures are not checked: a caller must keep to the range the formulas
 * hold for.
 */
#include "cycle/water.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace korvela::cycle {
namespace {

constexpr double kCriticalTemperature = 647.096;  // K
constexpr double kCriticalDensity = 322.0;        // kg/m³
constexpr double kKelvin = 273.15;
constexpr double kGasConstant = 0.461526;  // kJ/(kg·K), IAPWS-IF97's for water
constexpr double kAtmosphere = 0.1;        // MPa

// IAPWS-IF97 region 1: the exponents and coefficients of its Gibbs energy,
// γ = Σ n (7.1 − π)^I (τ − 1.222)^J.
struct Term {
    int i;
    int j;
    double n;
};
constexpr std::array<Term, 34> kRegion1{{
    {0, -2, 0.14632971213167},        {0, -1, -0.84548187169114},
    {0, 0, -0.37563603672040e1},      {0, 1, 0.33855169168385e1},
    {0, 2, -0.95791963387872},        {0, 3, 0.15772038513228},
    {0, 4, -0.16616417199501e-1},     {0, 5, 0.81214629983568e-3},
    {1, -9, 0.28319080123804e-3},     {1, -7, -0.60706301565874e-3},
    {1, -1, -0.18990068218419e-1},    {1, 0, -0.32529748770505e-1},
    {1, 1, -0.21841717175414e-1},     {1, 3, -0.52838357969930e-4},
    {2, -3, -0.47184321073267e-3},    {2, 0, -0.30001780793026e-3},
    {2, 1, 0.47661393906987e-4},      {2, 3, -0.44141845330846e-5},
    {2, 17, -0.72694996297594e-15},   {3, -4, -0.31679644845054e-4},
    {3, 0, -0.28270797985312e-5},     {3, 6, -0.85205128120103e-9},
    {4, -5, -0.22425281908000e-5},    {4, -2, -0.65171222895601e-6},
    {4, 10, -0.14341729937924e-12},   {5, -8, -0.40516996860117e-6},
    {8, -11, -0.12734301741641e-8},   {8, -6, -0.17424871230634e-9},
    {21, -29, -0.68762131295531e-18}, {23, -31, 0.14478307828521e-19},
    {29, -38, 0.26335781662795e-22},  {30, -39, -0.11947622640071e-22},
    {31, -40, 0.18228094581404e-23},  {32, -41, -0.93537087292458e-25},
}};

double Kelvin(double temperatureC) {
    return temperatureC + kKelvin;
}

double ViscosityAt(double temperatureC, double densityKgM3);
DebyeHuckel DebyeHuckelAt(double temperatureC, double rho, double dielectric);
double IonsConductanceAt(double temperatureC, double densityKgM3);

}  // namespace

// Solves a quadratic in the fourth root of the pressure, hence the power of 4 at the end. Its
// coefficients come from a shifted temperature whose pole, at n[9] or about 377 °C, lies beyond
// the critical point.
double SaturationPressure(double temperatureC) {
    constexpr std::array<double, 10> n = {
        0.11670521452767e4,  -0.72421316703206e6, -0.17073846940092e2, 0.12020824702470e5,
        -0.32325550322333e7, 0.14915108613530e2,  -0.48232657361591e4, 0.40511340542057e6,
        -0.23855557567849,   0.65017534844798e3};
    const double t = Kelvin(temperatureC);
    const double theta = t + n[8] / (t - n[9]);
    const double a = theta * theta + n[0] * theta + n[1];
    const double b = n[2] * theta * theta + n[3] * theta + n[4];
    const double c = n[5] * theta * theta + n[6] * theta + n[7];
    return std::pow(2 * c / (-b + std::sqrt(b * b - 4 * a * c)), 4);
}

double WaterPressure(double temperatureC) {
    // At 20 °C saturation is only about 0.0023 MPa, so 0.1 is taken; at 200 °C it is about 1.55
    // MPa and wins. Taking the larger joins the two ranges without a jump.
    return std::max(kAtmosphere, SaturationPressure(temperatureC));
}

double WaterDensity(double temperatureC, double pressureMPa) {
    const double t = Kelvin(temperatureC);
    const double pi = pressureMPa / 16.53;
    const double tau = 1386 / t;
    // ∂γ/∂π gives the specific volume: v = π γπ R T / p. The powers by
    // multiplication: every temperature of a file's rows takes them.
    // (7.1 − π)^i for i to 32, and (τ − 1.222)^j for j from −41 to 17, at
    // index j + 41.
    constexpr std::size_t kPowersI = 33;
    constexpr std::size_t kPowersJ = 59;
    constexpr int kOffsetJ = 41;
    std::array<double, kPowersI> powI{};
    std::array<double, kPowersJ> powJ{};
    const double a = 7.1 - pi;
    const double b = tau - 1.222;
    powI[0] = 1;
    for (std::size_t i = 1; i < kPowersI; ++i) {
        powI[i] = powI[i - 1] * a;
    }
    powJ[kOffsetJ] = 1;
    for (std::size_t k = kOffsetJ + 1; k < kPowersJ; ++k) {
        powJ[k] = powJ[k - 1] * b;
    }
    // Negative powers come from dividing downwards from index 41, the zeroth power. The divisor
    // would reach zero only at 1386/1.222, about 1134 K, far above any liquid water.
    for (std::size_t k = kOffsetJ; k > 0; --k) {
        powJ[k - 1] = powJ[k] / b;
    }
    double gammaPi = 0;
    for (const Term& term : kRegion1) {
        if (term.i > 0) {  // the terms without π have no part in γπ
            const int i = term.i - 1;
            const int j = term.j + kOffsetJ;
            gammaPi -= term.n * term.i * powI[static_cast<std::size_t>(i)] *
                       powJ[static_cast<std::size_t>(j)];
        }
    }
    // kJ/kg over MPa comes out in units of 10⁻³ m³/kg, which the 1000 removes. The pressure
    // cancels between pi and the divisor, but a pressure of zero would still give 0/0, a NaN.
    const double volume = pi * gammaPi * kGasConstant * t / pressureMPa / 1000;  // m³/kg
    return 1 / volume;
}

double WaterDensity(double temperatureC) {
    return WaterDensity(temperatureC, WaterPressure(temperatureC));
}

double WaterViscosity(double temperatureC) {
    return ViscosityAt(temperatureC, WaterDensity(temperatureC));
}

namespace {

double ViscosityAt(double temperatureC, double densityKgM3) {
    const double t = Kelvin(temperatureC) / kCriticalTemperature;
    const double rho = densityKgM3 / kCriticalDensity;

    // The dilute-gas limit.
    constexpr std::array<double, 4> h0 = {1.67752, 2.20462, 0.6366564, -0.241605};
    double sum0 = 0;
    for (std::size_t i = 0; i < h0.size(); ++i) {
        sum0 += h0[i] / std::pow(t, static_cast<double>(i));
    }
    const double mu0 = 100 * std::sqrt(t) / sum0;

    // The contribution of finite density, H[i][j] with i the power of
    // (1/T - 1) and j that of (rho - 1).
    constexpr double h1[6][7] = {
        {5.20094e-1, 2.22531e-1, -2.81378e-1, 1.61913e-1, -3.25372e-2, 0, 0},
        {8.50895e-2, 9.99115e-1, -9.06851e-1, 2.57399e-1, 0, 0, 0},
        {-1.08374, 1.88797, -7.72479e-1, 0, 0, 0, 0},
        {-2.89555e-1, 1.26613, -4.89837e-1, 0, 6.98452e-2, 0, -4.35673e-3},
        {0, 0, -2.57040e-1, 0, 0, 8.72102e-3, 0},
        {0, 1.20573e-1, 0, 0, 0, 0, -5.93264e-4},
    };
    // ti and rj are running powers that start at 1 and advance after use, so a coefficient's
    // position sets its exponents. The zeros in h1 must stay, or later coefficients would slide to
    // a wrong power of (rho - 1).
    double sum1 = 0;
    double ti = 1;
    for (const auto& row : h1) {
        double inner = 0;
        double rj = 1;
        for (const double h : row) {
            inner += h * rj;
            rj *= rho - 1;
        }
        sum1 += ti * inner;
        ti *= 1 / t - 1;
    }
    const double mu1 = std::exp(rho * sum1);
    return mu0 * mu1;
}

}  // namespace

double Log10WaterIonProduct(double temperatureC, double densityKgM3) {
    constexpr double kMolarMassWater = 18.015268;  // g/mol
    constexpr int kN = 6;
    constexpr double kAlpha0 = -0.864671;
    constexpr double kAlpha1 = 8659.19;
    constexpr double kAlpha2 = -22786.2;
    constexpr double kBeta0 = 0.642044;
    constexpr double kBeta1 = -56.8534;
    constexpr double kBeta2 = -0.375754;
    const double t = Kelvin(temperatureC);
    const double rho = densityKgM3 / 1000;  // g/cm³
    // The ideal gas's ionisation, pKw,G.
    const double pkwG = 0.61415 + 48251.33 / t - 67707.93 / (t * t) + 10102100 / (t * t * t);
    // As density falls to zero, z vanishes and the logarithm and fraction below with it, leaving
    // pkwG and the molar mass's constant shift of about −3.49.
    const double z =
        rho * std::exp(kAlpha0 + kAlpha1 / t + kAlpha2 / (t * t) * std::cbrt(rho * rho));
    const double pkw =
        -2 * kN * (std::log10(1 + z) - z / (z + 1) * rho * (kBeta0 + kBeta1 / t + kBeta2 * rho)) +
        pkwG + 2 * std::log10(kMolarMassWater / 1000);
    return -pkw;
}

double WaterDielectric(double temperatureC, double densityKgM3) {
    constexpr double kBoltzmann = 1.380658e-23;
    constexpr double kAvogadro = 6.0221367e23;
    constexpr double kPolarisability = 1.636e-40;  // C²·m²/J
    constexpr double kPermittivity = 8.854187817e-12;
    constexpr double kDipole = 6.138e-30;       // C·m
    constexpr double kMolarMass = 0.018015268;  // kg/mol
    constexpr std::array<double, 11> ih = {1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 10};
    constexpr std::array<double, 11> jh = {0.25, 1, 2.5, 1.5, 1.5, 2.5, 2, 2, 5, 0.5, 10};
    constexpr std::array<double, 12> nh = {
        0.978224486826,    -0.957771379375,   0.237511794148,    0.714692244396,
        -0.298217036956,   -0.108863472196,   0.949327488264e-1, -0.980469816509e-2,
        0.165167634970e-4, 0.937359795772e-4, -0.12317921872e-9, 0.196096504426e-2};
    const double t = Kelvin(temperatureC);
    const double delta = densityKgM3 / kCriticalDensity;
    const double tau = kCriticalTemperature / t;
    // The Harris–Alexander g factor of the dipoles' correlation.
    double g = 1 + nh[11] * delta * std::pow(t / 228 - 1, -1.2);
    // Eleven terms are summed here; the twelfth coefficient, nh[11], is already in g's starting
    // value with a form of its own, whose power of -1.2 needs t above 228 K.
    for (std::size_t i = 0; i < ih.size(); ++i) {
        g += nh[i] * std::pow(delta, ih[i]) * std::pow(tau, jh[i]);
    }
    const double molar = densityKgM3 / kMolarMass;  // mol/m³
    const double a = kAvogadro * kDipole * kDipole * molar * g / (kPermittivity * kBoltzmann * t);
    const double b = kAvogadro * kPolarisability * molar / (3 * kPermittivity);
    // The positive root of a quadratic in the dielectric constant, a carrying the permanent
    // dipoles and b the polarisability. At zero density both are 0 and this gives (1 + 3) / 4 = 1,
    // the vacuum's value.
    return (1 + a + 5 * b + std::sqrt(9 + 2 * a + 18 * b + a * a + 10 * a * b + 9 * b * b)) /
           (4 * (1 - b));
}

DebyeHuckel DebyeHuckelAt(double temperatureC) {
    const double rho = WaterDensity(temperatureC);
    return DebyeHuckelAt(temperatureC, rho, WaterDielectric(temperatureC, rho));
}

namespace {

DebyeHuckel DebyeHuckelAt(double temperatureC, double rho, double dielectric) {
    const double epsilonT = dielectric * Kelvin(temperatureC);
    const double root = std::sqrt(rho / 1000);
    // The LLNL database's Ḃ, a fit to sodium chloride's activity, at its
    // temperatures; none above 300 °C, where it ends at 0.
    constexpr std::array<double, 8> kAt = {0.01, 25, 60, 100, 150, 200, 250, 300};
    constexpr std::array<double, 8> kBdot = {0.0374, 0.0410, 0.0438, 0.0460,
                                             0.0470, 0.0470, 0.0340, 0.0000};
    double bdot = 0;
    // Covers 0 °C, just under the table's first entry, and keeps upper_bound below from returning
    // the first element, for which i - 1 would wrap around.
    if (temperatureC <= kAt.front()) {
        bdot = kBdot.front();
    } else if (temperatureC < kAt.back()) {
        // Finds the first table temperature strictly above the given one, so i runs from 1 to 7.
        // At 80 °C that is 100, i = 3, f = 0.5, and bdot is 0.0438 + 0.5 × 0.0022 = 0.0449.
        const auto upper = std::upper_bound(kAt.begin(), kAt.end(), temperatureC);
        const auto i = static_cast<std::size_t>(std::distance(kAt.begin(), upper));
        const double f = (temperatureC - kAt[i - 1]) / (kAt[i] - kAt[i - 1]);
        bdot = kBdot[i - 1] + f * (kBdot[i] - kBdot[i - 1]);
    }
    return {.a = 1.82483e6 * root / std::pow(epsilonT, 1.5),
            .b = 50.2916 * root / std::sqrt(epsilonT),
            .bdot = bdot};
}

}  // namespace

double WaterIonsConductance(double temperatureC) {
    return IonsConductanceAt(temperatureC, WaterDensity(temperatureC));
}

namespace {

double IonsConductanceAt(double temperatureC, double densityKgM3) {
    // Λ°(T, ρ) = (ρh − ρ) Λ∞ / ρh, with Λ∞ and ρh rational in t (°C).
    const double t = temperatureC;
    // These fits take t in °C, so nothing is converted to kelvin. At t = 0 the limit is 1850 −
    // 1410 = 440 and rhoH is 16 − 11.6 = 4.4, so a density of 1000 kg/m³ gives 3.4 × 440 / 4.4 =
    // 340.
    const double limit =
        1850 - 1 / (1 / 1410.0 +
                    t * (2.16417e-6 + t * (1.81609e-7 + t * (-1.75297e-9 + t * 7.20708e-12))));
    const double rhoH = 16 - 1 / (1 / 11.6 + t * (3.26e-4 + t * (-2.3e-6 + t * 1.1e-8)));
    return (rhoH - densityKgM3 / 1000) * limit / rhoH;
}

}  // namespace

Water WaterAt(double temperatureC) {
    Water w;
    // The order matters: density feeds every later line, and the dielectric constant must be set
    // before the Debye–Hückel parameters, which take it.
    w.density = WaterDensity(temperatureC);
    w.viscosity = ViscosityAt(temperatureC, w.density);
    w.dielectric = WaterDielectric(temperatureC, w.density);
    w.log10Kw = Log10WaterIonProduct(temperatureC, w.density);
    w.debyeHuckel = DebyeHuckelAt(temperatureC, w.density, w.dielectric);
    w.ionsConductance = IonsConductanceAt(temperatureC, w.density);
    return w;
}

}  // namespace korvela::cycle
