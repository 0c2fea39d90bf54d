// bits.h - reading a bitmap's pixels in one copy.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/gditypes.h"

// Copies up to `bytes` bytes of the bitmap's pixels into `bits`: rows top first, 4 bytes a pixel
// (blue, green, red, unused), no padding. Returns the bytes copied, or 0 with
// ERROR_INVALID_HANDLE for an unknown bitmap and ERROR_INVALID_PARAMETER for null `bits` or
// `bytes` below 1.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);
