// YCbCrSamples.h - single-sample conversions between R, G, B and studio-range Y, Cb, Cr.
//
// Studio range: Y 16..235, Cb and Cr 16..240 centred on 128; R, G, B 0..255. Each function takes
// all three samples, even those it ignores, computes in double precision, rounds by adding 0.5,
// clamps and truncates. Grey levels (R = G = B) give Cb = Cr = 128 and come back within one level.
//
// Thread safety: pure functions.
#pragma once

#include "platform/kernel/base/types.h"

// Y of a colour: 16 for black, at most 235.
BYTE rgbToY(BYTE r, BYTE g, BYTE b);
// Cb and Cr of a colour, 16..240.
BYTE rgbToCb(BYTE r, BYTE g, BYTE b);
BYTE rgbToCr(BYTE r, BYTE g, BYTE b);

// R, G and B of a studio-range sample, 0..255; `cb` is ignored by yCrToR, `cr` by yCbToB.
BYTE yCrToR(BYTE y, BYTE cb, BYTE cr);
BYTE yCbCrToG(BYTE y, BYTE cb, BYTE cr);
BYTE yCbToB(BYTE y, BYTE cb, BYTE cr);
