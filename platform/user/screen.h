// screen.h - the real display behind the layer's windows, as the rest of the layer sees it.
//
// A display is used when DISPLAY or WAYLAND_DISPLAY is set, KV_SCREEN is not "none" and the
// display opens; the choice is made once, on the first call that needs it. Without a display every
// call here returns at once and windows live in memory only. With one, each visible top-level
// window shows as one real window of its size and title holding its composed pixels (its own and
// its visible children's, as the drawing layer gives them), real input is posted to the windows'
// queues as mouse and key messages (pointerinput.h), the screen size is the display's and the
// cursor follows ShowCursor. One thread of the layer runs the display; these calls only hand it
// work.
//
// Thread safety: any thread; none of these calls holds a lock of the window manager or the
// drawing layer while it calls the other.
#pragma once

#include <vector>

#include "platform/user/PictureSlot.h"
#include "platform/user/usertypes.h"

namespace kvuser {

// Composes the client pixels of top-level window `top` into `picture` (sized to its client
// area); false when the window has nothing to show or, for Compose::betweenPaints, is being
// painted.
using PictureSource = bool (*)(HWND top, Picture& picture, Compose when);
// Set once by the drawing layer when it starts.
void setPictureSource(PictureSource source);

// Whether a display is used (deciding it on the first call).
bool screenInUse();

// The window's visibility, place, size, style or parent changed, or it was destroyed: the display
// brings the real window of its top-level window (and of `hwnd` itself, were it one) up to date.
void windowChanged(HWND hwnd);
// The window's pixels changed: its top-level window's picture goes to the display, if shown.
void windowPainted(HWND hwnd);
// The cursor display count changed.
void cursorChanged();

// A visible window of a top-level window's family: its client rectangle and the part of it its
// ancestors leave visible, both in the top-level window's client coordinates.
struct FamilyMember {
  HWND hwnd;
  RECT rect;
  RECT clip;
};
// `top` and its visible descendants, each parent before its children, siblings in creation order
// (later ones over earlier ones); empty when `top` is not a window.
std::vector<FamilyMember> visibleFamily(HWND top);

}  // namespace kvuser
