// ToolboxPicture.cpp - the picture's pixels.
#include "kvactivexctrl/chronos/ToolboxPicture.h"

namespace {

// One letter per pixel: '.' background, '#' frame, 'g' span, 'y' marker, 'r' ruler.
constexpr const char* kRows[kToolboxPictureSize] = {
    "################", "#..............#", "#...y......y...#", "#ggggyg..gggy..#",
    "#ggggyg..gggy..#", "#....y.....y...#", "#..gggygg..y...#", "#..gggygg..y...#",
    "#....y.....y...#", "#gg..yggggyg...#", "#gg..yggggyg...#", "#....y.....y...#",
    "#rrrrrrrrrrrrrr#", "#r.r.r.r.r.r.rr#", "#rrrrrrrrrrrrrr#", "################",
};

uint32_t pixelOf(char c) {
  switch (c) {
    case '#': return 0x00404040;
    case 'g': return 0x0032C832;
    case 'y': return 0x00FFFF00;
    case 'r': return 0x00515151;
    default: return 0x00000000;
  }
}

}  // namespace

void drawToolboxPicture(HDC target, int x, int y, int width, int height) {
  drawControlPicture(target, kRows, pixelOf, x, y, width, height);
}
