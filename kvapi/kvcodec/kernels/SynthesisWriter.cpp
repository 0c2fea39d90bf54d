// SynthesisWriter.cpp - chunked conversion and clipped stores of synthesised rows.
#include "kvapi/kvcodec/kernels/SynthesisWriter.h"

#include <algorithm>

namespace kvkernels {
namespace {

constexpr int kChunk = 1024;  // values per chunk, a multiple of 8: a whole row of the usual sizes

int BytesPerPixel(WriterLayout layout) {
  switch (layout) {
    case WriterLayout::kYuy2: return 2;
    case WriterLayout::kGrey24: case WriterLayout::kBgr24: return 3;
    case WriterLayout::kGrey8: return 1;
    default: return 4;
  }
}

class RowWriter {
 public:
  RowWriter(const SynthesisOps& ops, const WriterTarget& t, bool nonTemporal)
      : ops_(ops), t_(t), nt_(nonTemporal), bpp_(BytesPerPixel(t.layout)) {
    lo_ = t.firstColumn;
    hi_ = t.endColumn;
    if (t.layout == WriterLayout::kYuy2) {  // whole pairs
      lo_ = (lo_ + 1) & ~1;
      hi_ = (hi_ + 1) & ~1;
    }
  }

  void BeginRow(int r) {
    dst_ = t_.fb + static_cast<ptrdiff_t>(r - t_.firstRow) * static_cast<ptrdiff_t>(t_.pitchBytes);
    if (t_.chroma != nullptr) {
      const int cr = r >> t_.chroma->rowShift;
      cbRow_ = ChromaRow(t_.chroma->cb, t_.chroma->cbPitch, cr);
      crRow_ = ChromaRow(t_.chroma->cr, t_.chroma->crPitch, cr);
      if (nt_) {
        const size_t bytes = static_cast<size_t>((t_.endColumn + 7) / 8 * 4);
        ops_.prefetchOnce(cbRow_, bytes);
        ops_.prefetchOnce(crRow_, bytes);
      }
    }
  }

  // Converts the horizontal steps firstStep to firstStep + steps - 1 of `rows` and stores the
  // window's part. A chunk wholly inside the window is converted in place unless build B streams
  // it out through the staging buffer; the 4-byte colour layouts stream their own stores.
  void Chunk(const HorizontalRows& rows, int firstStep, int steps) {
    const int x0 = 8 * firstStep, n = 8 * steps;
    const int from = std::max(x0, lo_);
    const int to = std::min(x0 + n, hi_);
    if (from >= to) return;
    uint8_t* out = dst_ + static_cast<ptrdiff_t>(from - lo_) * bpp_;
    const bool quadColour = t_.layout == WriterLayout::kRgb0 || t_.layout == WriterLayout::kBgr0;
    if (from == x0 && to == x0 + n && (!nt_ || quadColour)) {
      Convert(out, rows, firstStep, steps, nt_);
      return;
    }
    Convert(staging_, rows, firstStep, steps, false);
    ops_.storeBytes(out, staging_ + static_cast<ptrdiff_t>(from - x0) * bpp_,
                    static_cast<size_t>(to - from) * bpp_, nt_);
  }

 private:
  void Convert(uint8_t* out, const HorizontalRows& rows, int firstStep, int steps, bool stream) {
    const int16_t* l = rows.l + 4 * firstStep;
    const int16_t* h = rows.h + 4 * firstStep;
    const int x0 = 8 * firstStep, n = 8 * steps;
    const int8_t* cb = cbRow_ != nullptr ? cbRow_ + x0 / 2 : nullptr;
    const int8_t* cr = crRow_ != nullptr ? crRow_ + x0 / 2 : nullptr;
    switch (t_.layout) {
      case WriterLayout::kRgb0:
        ops_.horizontalToColour(out, l, h, cb, cr, steps, PixelOrder::kRgb0, t_.gain, stream);
        return;
      case WriterLayout::kBgr0:
        ops_.horizontalToColour(out, l, h, cb, cr, steps, PixelOrder::kBgr0, t_.gain, stream);
        return;
      case WriterLayout::kBgr24: {
        uint8_t quad[kChunk * 4];
        ops_.horizontalToColour(quad, l, h, cb, cr, steps, PixelOrder::kBgr0, t_.gain, false);
        for (int i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) out[3 * i + c] = quad[4 * i + c];
        return;
      }
      default: break;
    }
    int16_t v[kChunk];
    ops_.horizontalPass(v, l, h, steps);
    switch (t_.layout) {
      case WriterLayout::kYuy2: ops_.toYuy2(out, v, cb, cr, n); break;
      case WriterLayout::kGrey8: ops_.toLuma8(out, v, n); break;
      case WriterLayout::kGrey32: case WriterLayout::kGrey24: {
        uint8_t y[kChunk];
        ops_.toLuma8(y, v, n);
        for (int i = 0; i < n; ++i) {
          *out++ = y[i];
          *out++ = y[i];
          *out++ = y[i];
          if (t_.layout == WriterLayout::kGrey32) *out++ = 0;
        }
        break;
      }
      default: break;  // the colour layouts, above
    }
  }

  const SynthesisOps& ops_;
  const WriterTarget& t_;
  bool nt_;
  int bpp_;
  int lo_, hi_;  // stored pixel columns; column lo_ lands at the row's start
  uint8_t* dst_ = nullptr;
  const int8_t* cbRow_ = nullptr;
  const int8_t* crRow_ = nullptr;
  uint8_t staging_[kChunk * 4];
};

}  // namespace

void WriteLevel(SynthesisLevel& level, const WriterTarget& target) {
  RowWriter writer(level.ops(), target, level.nonTemporal());
  const int steps = (target.endColumn + 7) / 8;
  level.ExtendVertically();
  for (int r = target.firstRow; r < target.endRow; ++r) {
    level.PrepareRow(r);
    writer.BeginRow(r);
    for (int s = 0; s < steps; s += kChunk / 8) {
      const int n = std::min(kChunk / 8, steps - s);
      writer.Chunk(level.Rows(), s, n);
    }
  }
  if (level.nonTemporal()) level.ops().storeFence();
}

void WriteTwoStage(SynthesisLevel& level, SynthesisTopLevel& top, const WriterTarget& target) {
  RowWriter writer(level.ops(), target, level.nonTemporal());
  const int groups = (target.endColumn + 7) / 8;
  level.ExtendVertically();
  for (int r = target.firstRow; r < target.endRow; ++r) {
    top.PrepareRow(r);
    if (level.nonTemporal()) top.PrefetchRow(r + 1);
    writer.BeginRow(r);
    for (int g = 0; g < groups; g += kChunk / 8) {
      const int n = std::min(kChunk / 8, groups - g);
      writer.Chunk(top.Rows(), g, n);
    }
  }
  if (level.nonTemporal()) level.ops().storeFence();
}

}  // namespace kvkernels
