// SonarPicture.cpp - the picture's pixels: a loudspeaker sending sound waves.
#include "kvactivexctrl/sonar/SonarPicture.h"

namespace {

// One letter per pixel: '.' background, '#' speaker, 'w' waves.
constexpr const char* kRows[kControlPictureSize] = {
    "................", "..........w.....", "......#....w....", ".....##..w..w...",
    "....###...w.w...", ".#####..w..w.w..", ".#####...w.w.w..", ".#####...w.w.w..",
    ".#####...w.w.w..", ".#####..w..w.w..", "....###...w.w...", ".....##..w..w...",
    "......#....w....", "..........w.....", "................", "................",
};

uint32_t pixelOf(char c) {
  switch (c) {
    case '#': return 0x00303030;
    case 'w': return 0x002080D0;
    default: return 0x00C0C0C0;
  }
}

}  // namespace

void drawSonarPicture(HDC target, int x, int y, int width, int height) {
  drawControlPicture(target, kRows, pixelOf, x, y, width, height);
}
