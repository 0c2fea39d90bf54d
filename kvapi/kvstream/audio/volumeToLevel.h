// volumeToLevel.h - linear gain to and from a level on a logarithmic scale, both in 0..1.
//
// The level spans nine natural-log units: gain 1 is level 1, gain e^-9 (about 0.000123) level 0.
#pragma once

// The gain clamped to 0..1; below 1e-9 gives 0, else (ln(gain) + 9) / 9 clamped to 0..1.
double volumeToLevel(double gain);
// The level clamped to 0..1, then e^(9 x (level - 1)) clamped to 0..1.
double levelToVolume(double level);
