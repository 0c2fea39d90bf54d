// JMP3SilentFrames.cpp - the pre-encoded frames of digital silence.
#include <array>
#include <cstring>

#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

// The three side-information blocks have the sizes readMP3SideInfo expects: 9 bytes for mono and
// 17 for stereo in versions 2 and 3, and 32 for version 1 stereo.
constexpr uint8_t kSideMono2[] = {0x00, 0x00, 0x00, 0x03, 0x48, 0x01, 0x80, 0x00, 0x00};
constexpr uint8_t kSideStereo2[] = {0x00, 0x00, 0x00, 0x01, 0xA4, 0x00, 0xC0, 0x00, 0x00,
                                    0x00, 0x00, 0x03, 0x48, 0x01, 0x80, 0x00, 0x00};
constexpr uint8_t kSideStereo1[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x69, 0x06, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x0D, 0x20, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x01, 0xA4, 0x1C,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x83, 0x80, 0x00, 0x00};
constexpr char kEncoderTag[] = "LAME3.91";

// The length must equal what frameSize gives for the header, and the side block must suit its
// version and channels. In the 32000 row, header byte 0x48 selects 32 kbit/s and 16000 Hz, so the
// length is 32000 x 72 / 16000 = 144.
struct SilentRecipe {
  int32_t bitrate;
  int32_t length;
  uint8_t header[4];
  const uint8_t* side;
  int32_t sideLength;
};

constexpr SilentRecipe kRecipes[] = {
    {8000, 72, {0xFF, 0xE3, 0x18, 0xC4}, kSideMono2, sizeof kSideMono2},
    {16000, 96, {0xFF, 0xE3, 0x24, 0xC4}, kSideMono2, sizeof kSideMono2},
    {24000, 108, {0xFF, 0xF3, 0x38, 0xC4}, kSideMono2, sizeof kSideMono2},
    {32000, 144, {0xFF, 0xF3, 0x48, 0x64}, kSideStereo2, sizeof kSideStereo2},
    {40000, 180, {0xFF, 0xF3, 0x58, 0x64}, kSideStereo2, sizeof kSideStereo2},
    {48000, 144, {0xFF, 0xF3, 0x64, 0x64}, kSideStereo2, sizeof kSideStereo2},
    {56000, 168, {0xFF, 0xF3, 0x74, 0x64}, kSideStereo2, sizeof kSideStereo2},
    {64000, 192, {0xFF, 0xF3, 0x84, 0x64}, kSideStereo2, sizeof kSideStereo2},
    {80000, 261, {0xFF, 0xFB, 0x60, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {96000, 313, {0xFF, 0xFB, 0x70, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {112000, 365, {0xFF, 0xFB, 0x80, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {128000, 417, {0xFF, 0xFB, 0x90, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {160000, 522, {0xFF, 0xFB, 0xA0, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {192000, 626, {0xFF, 0xFB, 0xB0, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {224000, 731, {0xFF, 0xFB, 0xC0, 0x64}, kSideStereo1, sizeof kSideStereo1},
    {256000, 835, {0xFF, 0xFB, 0xD0, 0x64}, kSideStereo1, sizeof kSideStereo1},
};
constexpr size_t kFrameCount = sizeof kRecipes / sizeof kRecipes[0];
// Must be at least the largest length in kRecipes, since it is the size of each frame's slot.
constexpr int32_t kLongestFrame = 835;

// The rows point into this object's own bytes, so a copy's rows would still refer to the original.
struct SilentTable {
  uint8_t bytes[kFrameCount][kLongestFrame];
  JMP3SilentFrame rows[kFrameCount];

  SilentTable() {
    for (size_t i = 0; i < kFrameCount; ++i) {
      const SilentRecipe& r = kRecipes[i];
      uint8_t* frame = bytes[i];
      // The fill goes first and the parts overwrite its start. Even the shortest frame has room
      // for them: 4 + 9 + 8 = 21 of 72 bytes. Fill beyond the row's length is not part of the
      // frame.
      std::memset(frame, 0x55, kLongestFrame);
      std::memcpy(frame, r.header, 4);
      std::memcpy(frame + 4, r.side, r.sideLength);
      // The tag is copied without its terminating zero.
      std::memcpy(frame + 4 + r.sideLength, kEncoderTag, sizeof kEncoderTag - 1);
      rows[i] = {r.bitrate, r.length, frame};
    }
  }
};

}  // namespace

const JMP3SilentFrame* JMP3::silentFrame(int32_t bitrate) {
  // Initialisation of a local static is thread-safe, and the returned pointers stay valid for the
  // life of the process.
  static const SilentTable table;  // built once, on first use
  // Only exact rates match: 144000 and 176000 are in the capture table but have no silent frame,
  // so callers must expect null.
  for (const JMP3SilentFrame& row : table.rows)
    if (row.bitrate == bitrate) return &row;
  return nullptr;
}
