// ControlPicture.h - a control's 16 x 16 picture (its toolbox bitmap, also drawn on a container's
// surface at design time) stretched over a rectangle of a device context.
//
// Header only: the control libraries that paint a picture link the drawing layer themselves, the
// framework library does not.
//
// Thread safety: no state; any thread, on a device context that thread may draw on.
#pragma once

#include <cstdint>

#include "platform/gdi/blit.h"
#include "platform/gdi/gditypes.h"

inline constexpr int kControlPictureSize = 16;

// Copies `pixels` (kControlPictureSize rows of kControlPictureSize values 0x00RRGGBB, top row
// first) stretched over the rectangle (x, y, width, height) of `target`; the StretchDIBits result.
inline int drawControlPicture(HDC target, const uint32_t* pixels, int x, int y, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kControlPictureSize;
  info.bmiHeader.biHeight = -kControlPictureSize;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return StretchDIBits(target, x, y, width, height, 0, 0, kControlPictureSize, kControlPictureSize, pixels, &info,
                       DIB_RGB_COLORS, SRCCOPY);
}

// The same for a picture drawn in letters: `rows` holds kControlPictureSize rows of
// kControlPictureSize letters, each turned into its pixel by `pixelOf`.
inline int drawControlPicture(HDC target, const char* const* rows, uint32_t (*pixelOf)(char), int x, int y, int width,
                              int height) {
  uint32_t pixels[kControlPictureSize * kControlPictureSize];
  for (int row = 0; row < kControlPictureSize; ++row)
    for (int column = 0; column < kControlPictureSize; ++column)
      pixels[row * kControlPictureSize + column] = pixelOf(rows[row][column]);
  return drawControlPicture(target, pixels, x, y, width, height);
}
