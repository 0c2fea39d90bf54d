// SynthesisWriter.cpp - chunked conversion and clipped stores of synthesised rows.
#include "kvapi/kvcodec/kernels/SynthesisWriter.h"

#include <algorithm>

namespace kvkernels {
namespace {

// The local buffers are sized from this constant, so a caller of Chunk may pass at most 128 steps.
constexpr int kChunk = 1024;  // values per chunk, a multiple of 8: a whole row of the usual sizes

int BytesPerPixel(WriterLayout layout) {
  switch (layout) {
    case WriterLayout::kYuy2: return 2;
    case WriterLayout::kGrey24:
    case WriterLayout::kBgr24: return 3;
    case WriterLayout::kGrey8: return 1;
    default: return 4;
  }
}

// Holds the state of one output call. BeginRow must select the row before Chunk is used, since it
// sets the destination and chroma pointers that the conversion reads.
class RowWriter {
 public:
  RowWriter(const SynthesisOps& ops, const WriterTarget& t, bool nonTemporal)
      : ops(ops), target(t), nonTemporal(nonTemporal), bpp(BytesPerPixel(t.layout)) {
    lo = t.firstColumn;
    hi = t.endColumn;
    // Both bounds round up to even: columns 3 to 7 become 4 to 8, which stores the pairs at 4 and
    // 6.
    if (t.layout == WriterLayout::kYuy2) {  // whole pairs
      lo = (lo + 1) & ~1;
      hi = (hi + 1) & ~1;
    }
  }

  void BeginRow(int r) {
    // The frame buffer pointer already stands at firstRow, so only the distance from that row
    // counts.
    dst = target.fb + static_cast<ptrdiff_t>(r - target.firstRow) * static_cast<ptrdiff_t>(target.pitchBytes);
    if (target.chroma != nullptr) {
      // With rowShift 1, output rows 6 and 7 both read chroma row 3.
      const int cr = r >> target.chroma->rowShift;
      cbRow = ChromaRow(target.chroma->cb, target.chroma->cbPitch, cr);
      crRow = ChromaRow(target.chroma->cr, target.chroma->crPitch, cr);
    }
  }

  // Converts the horizontal steps firstStep to firstStep + steps - 1 of `rows` and stores the
  // window's part. A chunk wholly inside the window is converted in place unless build B streams
  // it out through the staging buffer; the 4-byte colour layouts stream their own stores.
  void Chunk(const HorizontalRows& rows, int firstStep, int steps) {
    const int x0 = 8 * firstStep, n = 8 * steps;
    // Clips the chunk to the window. For columns 10 to 1500, the first chunk keeps 10 to 1023 and
    // the second 1024 to 1499, the latter starting 1014 pixels into the stored row.
    const int from = std::max(x0, lo);
    const int to = std::min(x0 + n, hi);
    if (from >= to) return;
    uint8_t* out = dst + static_cast<ptrdiff_t>(from - lo) * bpp;
    const bool quadColour = target.layout == WriterLayout::kRgb0 || target.layout == WriterLayout::kBgr0;
    // Direct conversion writes all n pixels, so a partly covered chunk would spill outside the
    // window.
    if (from == x0 && to == x0 + n && (!nonTemporal || quadColour)) {
      Convert(out, rows, firstStep, steps, nonTemporal);
      return;
    }
    // Streaming is off here because the target is the staging buffer; storeBytes applies the store
    // policy on the way out.
    Convert(staging, rows, firstStep, steps, false);
    ops.storeBytes(out, staging + static_cast<ptrdiff_t>(from - x0) * bpp, static_cast<size_t>(to - from) * bpp,
                   nonTemporal);
  }

 private:
  void Convert(uint8_t* out, const HorizontalRows& rows, int firstStep, int steps, bool stream) {
    const int16_t* l = rows.l + 4 * firstStep;
    const int16_t* h = rows.h + 4 * firstStep;
    const int x0 = 8 * firstStep, n = 8 * steps;
    // Chroma has one byte per two pixels, so a chunk starting at pixel 1024 reads from chroma byte
    // 512. Without chroma the pointers stay null.
    const int8_t* cb = cbRow != nullptr ? cbRow + x0 / 2 : nullptr;
    const int8_t* cr = crRow != nullptr ? crRow + x0 / 2 : nullptr;
    switch (target.layout) {
      case WriterLayout::kRgb0:
        ops.horizontalToColour(out, l, h, cb, cr, steps, PixelOrder::kRgb0, target.gain, stream);
        return;
      case WriterLayout::kBgr0:
        ops.horizontalToColour(out, l, h, cb, cr, steps, PixelOrder::kBgr0, target.gain, stream);
        return;
      case WriterLayout::kBgr24: {
        // Packs 3-byte pixels by converting to 4-byte ones and dropping each fourth byte. The
        // `stream` argument is not used, as Chunk requests streaming only for the 4-byte colour
        // layouts.
        uint8_t quad[kChunk * 4];
        ops.horizontalToColour(quad, l, h, cb, cr, steps, PixelOrder::kBgr0, target.gain, false);
        for (int i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) out[3 * i + c] = quad[4 * i + c];
        return;
      }
      default: break;
    }
    int16_t v[kChunk];
    ops.horizontalPass(v, l, h, steps);
    switch (target.layout) {
      case WriterLayout::kYuy2: ops.toYuy2(out, v, cb, cr, n); break;
      case WriterLayout::kGrey8: ops.toLuma8(out, v, n); break;
      case WriterLayout::kGrey32:
      case WriterLayout::kGrey24: {
        // Luma is computed once per pixel and then repeated three times, with a zero byte added
        // for kGrey32.
        uint8_t y[kChunk];
        ops.toLuma8(y, v, n);
        for (int i = 0; i < n; ++i) {
          *out++ = y[i];
          *out++ = y[i];
          *out++ = y[i];
          if (target.layout == WriterLayout::kGrey32) *out++ = 0;
        }
        break;
      }
      default: break;  // the colour layouts, above
    }
  }

  const SynthesisOps& ops;
  // Held by reference, so the target must outlive the writer.
  const WriterTarget& target;
  bool nonTemporal;
  int bpp;
  int lo, hi;  // stored pixel columns; column lo lands at the row's start
  uint8_t* dst = nullptr;
  const int8_t* cbRow = nullptr;
  const int8_t* crRow = nullptr;
  // Sized for a full chunk at 4 bytes per pixel, the widest layout.
  uint8_t staging[kChunk * 4];
};

}  // namespace

// Extends the bands once, then prepares, converts and stores each row in turn. An empty row range
// stores no pixels, but the band margins are still written.
void WriteLevel(SynthesisLevel& level, const WriterTarget& target) {
  RowWriter writer(level.ops(), target, level.nonTemporal());
  // Steps count from column 0 whatever firstColumn is, and round up: endColumn 20 gives 3 steps
  // covering 24 columns, which Chunk clips.
  const int steps = (target.endColumn + 7) / 8;
  level.ExtendVertically();
  for (int r = target.firstRow; r < target.endRow; ++r) {
    level.PrepareRow(r);
    writer.BeginRow(r);
    // A row ending at column 1920 has 240 steps and is handled as 128 and then 112.
    for (int s = 0; s < steps; s += kChunk / 8) {
      const int n = std::min(kChunk / 8, steps - s);
      writer.Chunk(level.Rows(), s, n);
    }
  }
  // One fence after the last row orders the streamed stores of the whole call, margin rows
  // included, before any later store.
  if (level.nonTemporal()) level.ops().storeFence();
}

// `top` must have been built on this same `level`: the extension below prepares the bands that
// top.PrepareRow reads through its own reference.
void WriteTwoStage(SynthesisLevel& level, SynthesisTopLevel& top, const WriterTarget& target) {
  RowWriter writer(level.ops(), target, level.nonTemporal());
  const int groups = (target.endColumn + 7) / 8;
  level.ExtendVertically();
  for (int r = target.firstRow; r < target.endRow; ++r) {
    // Also prepares the underlying level's row, so no separate level.PrepareRow call is needed.
    top.PrepareRow(r);
    writer.BeginRow(r);
    for (int g = 0; g < groups; g += kChunk / 8) {
      const int n = std::min(kChunk / 8, groups - g);
      writer.Chunk(top.Rows(), g, n);
    }
  }
  if (level.nonTemporal()) level.ops().storeFence();
}

}  // namespace kvkernels
