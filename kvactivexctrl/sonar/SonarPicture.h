// SonarPicture.h - the control's 16 x 16 picture (a loudspeaker), drawn stretched over a
// rectangle.
//
// Thread safety: no state.
#pragma once

#include "common/ControlPicture.h"

void drawSonarPicture(HDC target, int x, int y, int width, int height);
