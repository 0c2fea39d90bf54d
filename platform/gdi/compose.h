// compose.h - a top-level window's picture as the display shows it: its client pixels with its
// visible children's drawn over them, each clipped to its ancestors.
//
// A window never painted through GetDC reads 0 (black) where it shows. Pixels are copied row by
// row; nothing is blended.
//
// Thread safety: any thread; takes the layer's lock.
#pragma once

#include "platform/user/PictureSlot.h"
#include "platform/user/usertypes.h"

namespace kvgdi {

// The picture of `top` into `picture`, sized to its client area; false for no window or an empty
// client area.
bool composeWindow(HWND top, kvuser::Picture& picture);

}  // namespace kvgdi
