// Seawater routines (UNESCO 1983): potential temperature, adiabatic
// temperature gradient, pressure from depth. Single precision throughout.
#pragma once

namespace saltery {

// Potential temperature (deg C) of water of salinity s (psu) and in-situ
// temperature t0 (deg C) brought from pressure p0 to reference pressure pr
// (decibars).
float theta(float s, float t0, float p0, float pr);

// Adiabatic temperature gradient (deg C per decibar) at salinity s,
// temperature t (deg C) and pressure p (decibars).
float atg(float s, float t, float p);

// Pressure (decibars) at depth dpth (metres) and latitude xlat (degrees),
// after Saunders (1981).
float p80(float dpth, float xlat);

}  // namespace saltery
