// pen.h - solid pens and polylines.
//
// A pen is a GDI object: SelectObject (dc.h) selects it into a context and returns the pen
// selected before (0 for the default black pen one pixel wide), DeleteObject frees it (contexts
// that had it selected draw with the default pen again). A line of
// width w covers, at each pixel of its one-pixel path, the w x w square whose top-left corner is
// (w - 1) / 2 pixels up and left of it; pixels outside the target are cut.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/brush.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

using HPEN = HGDIOBJ;

inline constexpr int PS_SOLID = 0;

// A solid pen of `width` pixels (below 1: 1) in `color` (0x00BBGGRR). 0 with
// ERROR_INVALID_PARAMETER for another style, ERROR_NOT_ENOUGH_MEMORY.
HPEN CreatePen(int style, int width, COLORREF color);
// Draws lines from each point to the next with the context's pen. FALSE with
// ERROR_INVALID_HANDLE for an unknown context, ERROR_INVALID_PARAMETER for a null list or fewer
// than 2 points.
BOOL Polyline(HDC hdc, const POINT* points, int count);
