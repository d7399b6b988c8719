#pragma once

// Liquid water's own properties from 0 to 350 °C, by the IAPWS formulations:
// at 0.1 MPa below 100 °C and on the saturation line above, as in a sample
// line, a deaerator, an economiser or a drum.
namespace korvela::cycle {

// The pressure the properties are taken at, MPa: 0.1 MPa, or the
// saturation pressure where that is higher (above 99.6 °C).
double WaterPressure(double temperatureC);
// The saturation pressure, MPa: IAPWS-IF97, equation 30.
double SaturationPressure(double temperatureC);

// The density of liquid water in kg/m³ by IAPWS-IF97 region 1 (which holds
// to 350 °C), at a pressure in MPa, or at WaterPressure.
double WaterDensity(double temperatureC, double pressureMPa);
double WaterDensity(double temperatureC);

// The viscosity of liquid water in µPa·s: IAPWS 2008, its dilute-gas and
// finite-density terms without the critical enhancement (which matters only
// near the critical point), at WaterDensity.
double WaterViscosity(double temperatureC);

// log10 of water's ionisation constant on the molal scale, IAPWS R11-07
// (Bandura and Lvov 2006), at a density in kg/m³.
double Log10WaterIonProduct(double temperatureC, double densityKgM3);

// The static dielectric constant, IAPWS R8-97, at a density in kg/m³.
double WaterDielectric(double temperatureC, double densityKgM3);

// The Debye–Hückel parameters of the extended (B-dot) form
//   log10 γ = −A z² √I / (1 + å B √I) + Ḃ I
// on the molal scale: A from the density and dielectric constant, B in 1/Å,
// Ḃ from the LLNL database's table, between its temperatures linearly.
struct DebyeHuckel {
    double a = 0;
    double b = 0;
    double bdot = 0;
};
DebyeHuckel DebyeHuckelAt(double temperatureC);

// The limiting conductance of water's own ions, H+ and OH- together, in
// S·cm²/mol: the IAPWS 1990 release on the electrolytic conductivity of
// water, at WaterDensity.
double WaterIonsConductance(double temperatureC);

// All of them at a temperature, the density worked out once.
struct Water {
    double density = 0;    // kg/m³
    double viscosity = 0;  // µPa·s
    double dielectric = 0;
    double log10Kw = 0;  // molal
    DebyeHuckel debyeHuckel;
    double ionsConductance = 0;  // S·cm²/mol
};
Water WaterAt(double temperatureC);

}  // namespace korvela::cycle
