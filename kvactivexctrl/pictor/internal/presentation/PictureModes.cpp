// PictureModes.cpp - presentation families and the decoder-mode fallbacks.
#include "kvactivexctrl/pictor/internal/presentation/PictureModes.h"

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"

namespace {
// Classifies presentation modes by pixel family and picks a decoder mode the processor supports,
// using nothing but the arguments.
bool isRgbFamily(int mode) { return mode == KV_VM_GDI || mode == KV_VM_DDRAW_RGB || mode == KV_VM_OVERLAY_RGB; }
bool isYuy2Family(int mode) { return mode == KV_VM_DDRAW_YUY2 || mode == KV_VM_OVERLAY_YUY2; }
}  // namespace

bool isOverlayMode(int mode) { return mode == KV_VM_OVERLAY_RGB || mode == KV_VM_OVERLAY_YUY2; }

bool isFamilyChange(int from, int to) {
  return (isRgbFamily(from) && isYuy2Family(to)) || (isYuy2Family(from) && isRgbFamily(to));
}

uint32_t frameBufferTypeFor(int presentationMode) { return isYuy2Family(presentationMode) ? 3 : 2; }

int resolveDecoderMode(int wanted, bool hasMmx, bool hasFpu) {
  if (wanted == KV_DM_AUTO) wanted = hasMmx ? KV_DM_MMX : hasFpu ? KV_DM_FLOATS : KV_DM_FIXED;
  // The order matters: MMX with neither MMX nor FPU first becomes floats, then fixed on the next
  // line. Values outside the known modes pass through unchanged.
  if (wanted == KV_DM_MMX && !hasMmx) wanted = KV_DM_FLOATS;
  if (wanted == KV_DM_FLOATS && !hasFpu) wanted = KV_DM_FIXED;
  return wanted;
}
