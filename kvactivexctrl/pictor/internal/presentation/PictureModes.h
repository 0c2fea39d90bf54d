// PictureModes.h - the rules that tie the presentation modes to decoding: families, the
// decoder's frame-buffer type and the decoder mode a processor can run.
//
// Presentation modes: 0 automatic, 1 GDI, 2 DirectDraw RGB, 3 DirectDraw YUY2, 4 overlay RGB,
// 5 overlay YUY2. Modes 1, 2 and 4 form the RGB family, 3 and 5 the YUY2 family; 0 belongs to
// neither. Decoder modes: 0 automatic, 1 MMX, 2 floating point, 3 fixed point.
//
// Thread safety: pure functions, callable from any thread.
#pragma once

#include <cstdint>

// Modes 4 and 5.
bool isOverlayMode(int mode);
// A move between the RGB and the YUY2 family (either end 0 or unknown: no).
bool isFamilyChange(int from, int to);
// 3 (YUY2) for modes 3 and 5, else 2 (32-bit RGB).
uint32_t frameBufferTypeFor(int presentationMode);
// The decoder mode in force for `wanted` (0 to 3): automatic takes MMX, else floating point, else
// fixed point; MMX without MMX falls to floating point, floating point without an FPU to fixed
// point.
int resolveDecoderMode(int wanted, bool hasMmx, bool hasFpu);
