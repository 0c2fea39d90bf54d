// OsdColour.h - the host's RGB colour of an on-screen text as the Y, Cb, Cr components that the
// version-1 monitor manager expects (studio range).
#pragma once

struct OsdColour {
  int y;
  int cb;
  int cr;
};

// R, G, B taken as signed integers: Y at most 235, Cb and Cr limited to 16..240, each cut
// toward zero. White gives 235, 128, 128; black 16, 128, 128.
OsdColour osdColourFromRgb(int r, int g, int b);
