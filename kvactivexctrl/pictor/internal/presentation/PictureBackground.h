// PictureBackground.h - the bitmap the display control paints while no video shows.
//
// Thread safety: the host's thread (GDI objects of the control).
#pragma once

#include "platform/gdi/gditypes.h"

inline constexpr int kBuiltInBackgroundWidth = 360;
inline constexpr int kBuiltInBackgroundHeight = 288;

// A new 360 x 288 bitmap of the built-in background (dark grey), owned by the caller; 0 when GDI
// refuses.
HBITMAP makeBuiltInBackground();
