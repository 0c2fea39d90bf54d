// SharedCam.h - the shared video sources of the service side: their description, and the kind
// and video-format rules that descriptions and cameras share.
//
// SharedCam::CameraDesc (CameraDesc.h) describes one source and is the key by which shared
// sources are found. The static functions here are pure: kinds by name, line counts and board
// input codes of the video formats, the standard video descriptor of a format, and the frame
// size limits.
//
// Video format codes: NTSC_M 8448, NTSC_N 4353, NTSC_443 8450, NTSC_JP 8451, BW_60 8453,
// PAL_BGHI 4614, PAL_N 4615, PAL_M 8712, PAL_443 8713, PAL_D 8714, BW_50 4619, SECAM_L 4876.
// Bit 0x1000 marks a 625-line standard, bit 0x2000 a 525-line one.
//
// Thread safety: the static functions may be called from any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Video/CameraDesc.h"

class SharedCam {
 public:
  using CameraDesc = ::CameraDesc;

  static constexpr int32_t kLocal = 0;
  static constexpr int32_t kNetwork = 1;
  static constexpr int32_t kFile = 2;
  static constexpr int32_t kSoft = 3;

  // "local" 0, "network" 1, "file" 2, "soft" 3, compared without regard to the case of A to Z;
  // -1 for anything else, null included.
  static int32_t typeFromName(const char* text);
  // The name of a kind in lower or upper case; "" for any other kind.
  static const char* typeName(int32_t kind, bool lowerCase);
  // 625 with bit 0x1000, else 525 with bit 0x2000, else 0.
  static int32_t linesOf(int32_t format);
  // The format of a board input code: its low six bits 9-12, 17-21 or 25 select NTSC_M, NTSC_N,
  // NTSC_443, NTSC_JP, PAL_BGHI, PAL_N, PAL_M, PAL_443, PAL_D or SECAM_L, and with bit 64 also
  // set the black-and-white standard of the same line count (8453 for a code above 8191, else
  // 4619). Any other code is returned unchanged.
  static int32_t mapInputFormat(int32_t code);
  // A new zero-filled video descriptor (std::malloc; the caller frees it with std::free): 84
  // bytes for KVV1, else 88 with `temporalLevel` at byte 84; type 1, subtype 3, content 6; the
  // NTSC family 720x486 at 5994/100, the PAL/SECAM family 720x576 at 5000/100, other formats
  // 0x0 at 0/0; bitmap header of 40 (KVV1) or 44 bytes, 1 plane, 16 bits, `fourcc`.
  static StreamInfo* buildVideoStreamInfo(int32_t format, uint32_t fourcc, uint32_t temporalLevel);
  // `value` limited to 1..128 (kilobytes).
  static int32_t clampFrameSize(int32_t value);
};
