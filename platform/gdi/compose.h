// compose.h - a top-level window's picture as the display shows it: its client pixels with its
// visible children's drawn over them, each clipped to its ancestors.
//
// The picture's layers are the windows' surfaces, lent without a copy (PixelLease.h); a window
// never painted through GetDC shows black.
//
// Thread safety: any thread; takes the layer's lock.
#pragma once

#include "platform/user/PictureSlot.h"
#include "platform/user/usertypes.h"

namespace kvgdi {

// The picture of `top` into `picture` (kvuser::drawPicture draws it), sized to its client area;
// false for no window, an empty client area or, for Compose::betweenPaints, a window of the
// family being painted or the layer's lock taken (it never waits for it then).
bool composeWindow(HWND top, kvuser::Picture& picture, kvuser::Compose when = kvuser::Compose::now);

}  // namespace kvgdi
