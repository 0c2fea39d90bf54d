// SynthesisWriter.h - the output stage of the synthesis writers: conversion of each finished row to
// a frame-buffer layout and its store, clipped to the window.
//
// A writer converts the horizontal pass of a row in chunks. A chunk cut by the window (and in
// build B every chunk of the layouts other than the 4-byte colour ones, which stream their own
// stores) is assembled whole in a staging buffer and only its pixels inside the window are copied
// out, so nothing outside the window is written. The 4-byte colour layouts take the pass straight
// into pixels, with no row of values in between. YUY2 layouts
// store whole pairs: the pairs whose first column 2j lies in [firstColumn, endColumn), the first of
// them at the row's start.
//
// Thread safety: stateless; a call touches only its planes and frame buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvcodec/kernels/SynthesisRowPass.h"

namespace kvkernels {

enum class WriterLayout {
  kYuy2,    // Y, U, Y, V (U = V = 128 without chroma)
  kGrey32,  // Y, Y, Y, 0
  kGrey24,  // Y, Y, Y
  kGrey8,   // Y
  kRgb0,    // R, G, B, 0
  kBgr0,    // B, G, R, 0
  kBgr24,   // B, G, R
};

// 8-bit chroma planes (layout of SynthesisOutput.h); output row r takes chroma row r >> rowShift.
struct WriterChroma {
  const int16_t* cb;
  uint32_t cbPitch;
  const int16_t* cr;
  uint32_t crPitch;
  int rowShift;  // 0 for 4:2:2, 1 for 4:2:0
};

struct WriterTarget {
  uint8_t* fb;        // pixel (firstColumn, firstRow)
  size_t pitchBytes;  // from one output row to the next
  int firstRow, endRow, firstColumn, endColumn;
  WriterLayout layout;
  const WriterChroma* chroma;  // null for grey layouts
  LumaGain gain;
};

// One-level writer: rows firstRow to endRow - 1 of `level`, horizontal steps while x < endColumn.
void WriteLevel(SynthesisLevel& level, const WriterTarget& target);

// Two-stage writer: the same rows through the top level, groups while x < endColumn.
void WriteTwoStage(SynthesisLevel& level, SynthesisTopLevel& top, const WriterTarget& target);

// Byte address of row r of an 8-bit chroma plane given by base and pitch (16-bit samples).
inline int8_t* ChromaRow(int16_t* base, uint32_t pitch, int r) {
  return reinterpret_cast<int8_t*>(base) + (static_cast<ptrdiff_t>(r) + 2) * 2 * pitch + 8;
}
inline const int8_t* ChromaRow(const int16_t* base, uint32_t pitch, int r) {
  return reinterpret_cast<const int8_t*>(base) + (static_cast<ptrdiff_t>(r) + 2) * 2 * pitch + 8;
}

}  // namespace kvkernels
