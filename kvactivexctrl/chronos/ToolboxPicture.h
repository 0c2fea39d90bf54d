// ToolboxPicture.h - bitmap 102 of the Chronos library: the 16 x 16 picture of the time-line
// control in a toolbox and in design mode.
//
// Thread safety: immutable; any thread.
#pragma once

#include "common/ControlPicture.h"

inline constexpr int kToolboxPictureSize = kControlPictureSize;

// Stretches the picture onto the rectangle (x, y, width, height) of `target`.
void drawToolboxPicture(HDC target, int x, int y, int width, int height);
