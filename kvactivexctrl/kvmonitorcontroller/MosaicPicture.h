// MosaicPicture.h - the version-1 monitor manager control's picture: a 16 by 16 drawing of a
// monitor wall (four screens in a frame), which the control stretches over its rectangle.
#pragma once

#include <cstdint>

#include "common/ControlPicture.h"

inline constexpr int kMosaicPictureSize = kControlPictureSize;

// The picture's pixels, top row first, each 0x00RRGGBB.
const uint32_t* mosaicPicturePixels();
// Copies the picture stretched over `bounds` of `hdc`; the StretchDIBits result.
int drawMosaicPicture(HDC hdc, LONG left, LONG top, LONG right, LONG bottom);
