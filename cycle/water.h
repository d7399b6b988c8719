#pragma once

// Liquid water's own properties that conductivities at a temperature need,
// on the saturation line from 0 to 100 °C.
namespace korvela::cycle {

// The viscosity of liquid water in µPa·s: IAPWS 2008, its dilute-gas and
// finite-density terms without the critical enhancement (which matters only
// near the critical point), at the saturated liquid's density.
double WaterViscosity(double temperatureC);

// The density of saturated liquid water in kg/m³, IAPWS SR1-86 (1992).
double WaterDensity(double temperatureC);

}  // namespace korvela::cycle
