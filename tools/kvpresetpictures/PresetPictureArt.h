// PresetPictureArt.h - the still pictures the monitor manager shows instead of a source: a dark
// ground with one line of text across its middle.
//
// The text is set in the built-in font (kvapi/KVKBase/BitmapFont.h) and magnified so that it
// reads from across a room: each font pixel becomes kMagnifyX samples of a field line and
// kMagnifyY field lines, which a monitor shows square once the two fields interleave.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint8_t kGroundLuma = 40, kGroundCb = 150, kGroundCr = 120;
inline constexpr uint8_t kTextLuma = 220, kTextChroma = 128;
inline constexpr int32_t kMagnifyX = 4, kMagnifyY = 2;

// A YCbCr 4:2:2 field (Y0 Cb Y1 Cr) of `width` x `fieldHeight` samples, pitch `width`, with
// `text` centred in light grey on the ground colour.
// REQUIRES: width even; the magnified text fits the field.
std::vector<uint8_t> drawPresetField(const char* text, int32_t width, int32_t fieldHeight);
