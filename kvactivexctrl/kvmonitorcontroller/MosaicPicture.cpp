// MosaicPicture.cpp - the monitor-wall picture of the version-1 control and its stretched copy.
#include "kvactivexctrl/kvmonitorcontroller/MosaicPicture.h"

#include <array>

namespace {

constexpr uint32_t kFrame = 0x00404040;
constexpr uint32_t kScreens[2][2] = {{0x002060C0, 0x0020A040}, {0x00C06020, 0x00A0A0A0}};

// A frame around four screens, with a one-pixel bar between them.
constexpr std::array<uint32_t, kMosaicPictureSize * kMosaicPictureSize> makePicture() {
  std::array<uint32_t, kMosaicPictureSize * kMosaicPictureSize> pixels{};
  constexpr int last = kMosaicPictureSize - 1;
  constexpr int half = kMosaicPictureSize / 2;
  for (int y = 0; y < kMosaicPictureSize; ++y)
    for (int x = 0; x < kMosaicPictureSize; ++x) {
      const bool frame =
          x == 0 || y == 0 || x == last || y == last || x == half - 1 || x == half || y == half - 1 || y == half;
      pixels[static_cast<size_t>(y * kMosaicPictureSize + x)] = frame ? kFrame : kScreens[y / half][x / half];
    }
  return pixels;
}

constexpr auto kPicture = makePicture();

}  // namespace

const uint32_t* mosaicPicturePixels() { return kPicture.data(); }

int drawMosaicPicture(HDC hdc, LONG left, LONG top, LONG right, LONG bottom) {
  return drawControlPicture(hdc, kPicture.data(), left, top, right - left, bottom - top);
}
