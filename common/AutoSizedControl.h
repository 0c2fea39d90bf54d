// AutoSizedControl.h - the size of a windowed control that sizes itself: windowed only,
// auto-sized, with an extent and a natural extent of a square of pixels (in HIMETRIC units).
//
// Thread safety: as the control; call while constructing it.
#pragma once

#include "platform/com/atlctlbase.h"
#include "platform/com/atlextent.h"

// Makes `control` windowed only and auto-sized at `pixels` x `pixels`.
inline void makeAutoSizedControl(CComControlBase& control, LONG pixels) {
  control.windowOnly = true;
  control.autoSize = true;
  const SIZEL square = {pixels, pixels};
  AtlPixelToHiMetric(&square, &control.sizeExtent);
  control.sizeNatural = control.sizeExtent;
}
