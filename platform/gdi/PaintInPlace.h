// PaintInPlace.h - painting the pixels a context draws into in place, without a picture between.
//
// Thread safety: any thread; every call is serialised by the layer's lock, which is held while
// the painter runs (it must not call into the layer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gdi/gditypes.h"

namespace kvgdi {

// The pixels of a context's target: top row first, `width` pixels a row, each 0x00RRGGBB as
// the blits leave them.
struct PixelRows {
  uint32_t* pixels;
  int width;
  int height;
};

// A context's pixels lent as they were once painted (PixelLease.h): they stay alive and unchanged
// while `lease` is held, whatever is drawn into the context meanwhile.
struct LentPixels {
  std::shared_ptr<const void> lease;
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Calls `paint` with the pixels `hdc` draws into, ready to be written (all of them, when
// `overwritesAll` says `paint` writes every pixel), then lends them as painted into `*lent` when
// it is not null. Counted among the paints of memory pictures (kvtest::stretchDIBitsCalls) as the
// StretchDIBits it stands for. False for an unknown context.
bool paintInPlace(HDC hdc, bool overwritesAll, const std::function<void(const PixelRows&)>& paint,
                  LentPixels* lent = nullptr);

}  // namespace kvgdi
