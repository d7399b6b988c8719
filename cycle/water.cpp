/*
 * Works out the density and viscosity of saturated liquid water from a temperature in °C, each
 * from quantities scaled by the critical point; the viscosity takes its density from the density
 * function, and nothing is kept between calls.
 */
#include "cycle/water.h"

#include <array>
#include <cmath>

namespace korvela::cycle {
namespace {

constexpr double kCriticalTemperature = 647.096;  // K
constexpr double kCriticalDensity = 322.0;        // kg/m³
constexpr double kKelvin = 273.15;

}  // namespace

double WaterDensity(double temperatureC) {
    constexpr std::array<double, 6> b = {1.99274064,  1.09965342,  -0.510839303,
                                         -1.75493479, -45.5170352, -6.74694450e5};
    const double tau = 1 - (temperatureC + kKelvin) / kCriticalTemperature;
    const double t3 = std::cbrt(tau);  // tau^(1/3)
    // b pairs by position with tau to the 1/3, 2/3, 5/3, 16/3, 43/3 and 110/3, each a whole power
    // of the cube root. At 25 °C tau is about 0.539 and the sum about 3.096, which gives about 997
    // kg/m³.
    const double powers[] = {
        t3, t3 * t3, std::pow(t3, 5), std::pow(t3, 16), std::pow(t3, 43), std::pow(t3, 110)};
    double sum = 1;
    for (std::size_t i = 0; i < b.size(); ++i) {
        sum += b[i] * powers[i];
    }
    return kCriticalDensity * sum;
}

double WaterViscosity(double temperatureC) {
    const double t = (temperatureC + kKelvin) / kCriticalTemperature;
    const double rho = WaterDensity(temperatureC) / kCriticalDensity;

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
    double sum1 = 0;
    // ti and rj are running powers, raised after use so that the first term takes power 0; rj
    // starts again at 1 for each row.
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
    // At 25 °C mu0 is about 9.7 and this factor about 92, so the product is near 890 µPa·s.
    const double mu1 = std::exp(rho * sum1);
    return mu0 * mu1;
}

}  // namespace korvela::cycle
