// gdi.h - device contexts, bitmaps and pixel copies.
#pragma once

#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gditypes.h"
#include "platform/gdi/region.h"
