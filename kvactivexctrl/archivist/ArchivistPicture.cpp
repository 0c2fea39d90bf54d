// ArchivistPicture.cpp - the picture's pixels: a stack of archive cartridges.
#include "kvactivexctrl/archivist/ArchivistPicture.h"

namespace {

// One letter per pixel: '.' background, '#' outline, 'b' cartridge, 'w' label.
constexpr const char* kRows[kArchivistPictureSize] = {
    "................", ".##############.", ".#bbbbbbbbbbbb#.", ".#bbwwwwwwwwbb#.",
    ".#bbbbbbbbbbbb#.", ".##############.", ".#bbbbbbbbbbbb#.", ".#bbwwwwwwwwbb#.",
    ".#bbbbbbbbbbbb#.", ".##############.", ".#bbbbbbbbbbbb#.", ".#bbwwwwwwwwbb#.",
    ".#bbbbbbbbbbbb#.", ".##############.", "................", "................",
};

uint32_t pixelOf(char c) {
  switch (c) {
    case '#': return 0x00202020;
    case 'b': return 0x003060A0;
    case 'w': return 0x00F0F0F0;
    default: return 0x00C0C0C0;
  }
}

}  // namespace

void drawArchivistPicture(HDC target, int x, int y, int width, int height) {
  drawControlPicture(target, kRows, pixelOf, x, y, width, height);
}
