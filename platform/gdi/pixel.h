// pixel.h - reading one pixel of a device context.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/brush.h"
#include "platform/gdi/gditypes.h"

// The colour (0x00BBGGRR) of pixel (x, y) of the context's target; CLR_INVALID (0xFFFFFFFF) for
// an unknown context or a point outside the target.
COLORREF GetPixel(HDC hdc, int x, int y);
