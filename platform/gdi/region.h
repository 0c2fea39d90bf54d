// region.h - regions: areas made of rectangles, combined and filled.
//
// A region is a set of pixels given as rectangles (left and top inside, right and bottom
// outside). Regions are GDI objects: DeleteObject (dc.h) frees them.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/brush.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

// CombineRgn modes.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Region kinds, as CombineRgn and GetRgnBox return them; ERROR on failure.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// A region of the rectangle (edges in either order). 0 with ERROR_NOT_ENOUGH_MEMORY.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Sets `destination` to `a` combined with `b` by `mode` (`b` is not read for RGN_COPY); the
// destination may be one of the operands. Returns the kind of the result, or ERROR with
// ERROR_INVALID_HANDLE for an unknown region and ERROR_INVALID_PARAMETER for an unknown mode.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
// The smallest rectangle around the region (empty for an empty region) and its kind; ERROR with
// ERROR_INVALID_HANDLE for an unknown region.
int GetRgnBox(HRGN region, LPRECT box);
// Whether the pixel (x, y) lies in the region; FALSE for an unknown region.
BOOL PtInRegion(HRGN region, int x, int y);
// Paints the region, clipped to the context's surface, with the brush's colour (NULL_BRUSH
// paints nothing). FALSE with ERROR_INVALID_HANDLE for an unknown context, region or brush.
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
