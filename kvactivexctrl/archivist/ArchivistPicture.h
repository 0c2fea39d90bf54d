// ArchivistPicture.h - bitmap 103 of the Archivist library: the 16 x 16 picture of the storage
// access control in a toolbox and on its container's surface.
//
// Thread safety: immutable; any thread.
#pragma once

#include "common/ControlPicture.h"

inline constexpr int kArchivistPictureSize = kControlPictureSize;

// Stretches the picture over the rectangle (x, y, width, height) of `target`.
void drawArchivistPicture(HDC target, int x, int y, int width, int height);
