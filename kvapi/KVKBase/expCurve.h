// expCurve.h - an exponential curve and its inverse on a grid of halves.
#pragma once

// e^(0.065 v - 4.8).
double expCurve(double v);
// ln f x 15.38461538 + 73.94615385, rounded to the nearest multiple of 0.5, halves upwards.
// The offset is 73.94615385 (not 4.8 x 15.38461538), which puts the grid back on the halves.
double expCurveInverse(double f);
