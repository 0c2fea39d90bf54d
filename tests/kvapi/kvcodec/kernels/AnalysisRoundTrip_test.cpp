// Analysis followed by synthesis: a picture through a first stage and the whole cascade of plane
// steps, then back through the synthesis levels, returns the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/AnalysisFused.h"
#include "kvapi/kvcodec/kernels/AnalysisLuma.h"
#include "kvapi/kvcodec/kernels/AnalysisPlaneSteps.h"
#include "kvapi/kvcodec/kernels/AnalysisReduced.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "tests/kvapi/kvcodec/kernels/AnalysisCascade.h"
#include "tests/kvapi/kvcodec/kernels/CoefficientPlane.h"

namespace kvkernels {
namespace {

enum class Kind { kGradient, kEdges, kRandom };

// An 8-bit value of a test picture at (x, y) for channel c.
int PictureValue(Kind kind, uint32_t x, uint32_t y, int c, uint32_t w, uint32_t h) {
  switch (kind) {
    case Kind::kGradient: return static_cast<int>(20 + 200 * (x + 2 * y + 40 * c) / (w + 2 * h + 80));
    case Kind::kEdges: return ((x / 37 + y / 23 + c) % 2) ? 220 : 30;
    case Kind::kRandom: return static_cast<int>((x * 2654435761u ^ y * 40503u ^ c * 977u) >> 7) % 256;
  }
  return 0;
}

using PlanePtr = std::unique_ptr<CoefficientPlane>;
PlanePtr MakePlane(uint32_t w, uint32_t h, uint32_t pitchWidth = 0) {
  auto p = std::make_unique<CoefficientPlane>(pitchWidth ? pitchWidth : w, h, w * 31 + h);
  p->width = w;
  return p;
}

struct Level {
  PlanePtr ll, lh, hl, hh;
};

// The plane steps of levels `first` to 4 from the first stage's bands P and Q of one component
// (widths one index higher for chroma, `c` = 1), then synthesis levels 4 to first + 1: returns
// level `first`'s bands, its LL rebuilt.
Level CascadeAndRebuild(PlanePtr p, PlanePtr q, const PictureGeometry& g, int c, int first = 1) {
  const auto& wl = g.wl;
  const auto& wh = g.wh;
  const auto& hl = g.hl;
  Level levels[5];
  for (int n = first; n <= 4; ++n) {
    Level& level = levels[n];
    level.hl = MakePlane(wh[n + 1 + c], hl[n]);
    level.hh = MakePlane(wh[n + 1 + c], hl[n - 1] / 2, wh[n + 1 + c]);
    mmxAnalysisA34(level.hl->margin(), level.hl->pitch, q->width, q->height, level.hh->margin(), level.hh->pitch,
                   q->margin(), q->pitch);
    level.lh = MakePlane(wl[n + 1 + c], hl[n - 1] / 2);
    if (n < 4) {
      PlanePtr a = MakePlane(wl[n + 2 + c], hl[n]), b = MakePlane(wh[n + 2 + c], hl[n]);
      mmxAnalysisA32(a->margin(), a->pitch, b->margin(), b->pitch, level.lh->margin(), level.lh->pitch, p->width,
                     p->height, p->margin(), p->pitch);
      p = std::move(a);
      q = std::move(b);
    } else {
      level.ll = MakePlane(wl[n + 1 + c], hl[n]);
      mmxAnalysisA34(level.ll->margin(), level.ll->pitch, p->width, p->height, level.lh->margin(), level.lh->pitch,
                     p->margin(), p->pitch);
    }
  }
  for (int n = 4; n > first; --n) {
    Level& level = levels[n];
    PlanePtr out = MakePlane(wl[n + c], hl[n - 1]);
    mmxOutput01(level.ll->margin(), level.ll->pitch, level.lh->margin(), level.lh->pitch, level.hl->margin(),
                level.hl->pitch, level.hh->margin(), level.hh->pitch, wl[n + c], hl[n - 1], out->margin(), out->pitch);
    levels[n - 1].ll = std::move(out);
  }
  return std::move(levels[first]);
}

#define KV_LEVEL_BANDS(l)                                                                                              \
  (l).ll->margin(), (l).ll->pitch, (l).lh->margin(), (l).lh->pitch, (l).hl->margin(), (l).hl->pitch, (l).hh->margin(), \
      (l).hh->pitch

// Differences between the rebuilt and the original picture.
struct Error {
  int worst = 0;
  double mean = 0;
};

// Luma through YUY2: the luma-only first stage, the cascade, and the two-stage 16-bit plane member.
// Differences in 1/16 of an 8-bit step.
Error LumaRoundTrip(Kind kind, uint32_t w, uint32_t h) {
  const uint32_t pitchUnits = (w + 1) / 2 * 2;
  std::vector<uint8_t> fb(size_t{pitchUnits} * 2 * h, 128);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      fb[size_t{y} * pitchUnits * 2 + 2 * x] = static_cast<uint8_t>(PictureValue(kind, x, y, 0, w, h));
  const PictureGeometry g(w, h);
  PlanePtr p = MakePlane(g.wl[2], h), q = MakePlane(g.wh[2], h), top = MakePlane(g.wh[1], h);
  mmxAnalysisA12(p->margin(), p->pitch, q->margin(), q->pitch, top->margin(), top->pitch, w, h, fb.data(), pitchUnits,
                 0, w, 0, h);
  Level first = CascadeAndRebuild(std::move(p), std::move(q), g, 0);
  PlanePtr picture = MakePlane(2 * g.wl[1], h, 2 * g.wl[1] + 4);
  mmxOutput15(KV_LEVEL_BANDS(first), top->margin(), top->pitch, g.wl[1], h, picture->margin(), picture->pitch);
  Error e;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const int d = picture->at(x, y) - 16 * (fb[size_t{y} * pitchUnits * 2 + 2 * x] - 128);
      e.worst = std::max(e.worst, std::abs(d));
      e.mean += d;
    }
  e.mean /= static_cast<double>(w) * h;
  return e;
}

enum class Layout { kRgb, kBgr, kBgr24, kYuy2 };

// Frame-buffer bytes of a picture in one layout: pixel pairs share one colour, as the analysis takes
// chroma from the even pixel of a pair.
struct Frame {
  Frame(Layout layout, uint32_t w, uint32_t h) : layout(layout), w(w), h(h) {
    const uint32_t bytesPerPixel = layout == Layout::kYuy2 ? 2 : layout == Layout::kBgr24 ? 3 : 4;
    const uint32_t rowBytes = layout == Layout::kYuy2 ? 2 * ((w + 1) / 2 * 2) : bytesPerPixel * w;
    unit = layout == Layout::kYuy2 ? 2 : 4;
    pitch = (rowBytes + unit - 1) / unit;
    bytes.assign(size_t{pitch} * unit * h, 0);
  }
  uint8_t* Row(uint32_t y) { return bytes.data() + size_t{y} * pitch * unit; }
  void Fill(Kind kind) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        int v[3];
        for (int c = 0; c < 3; ++c) v[c] = PictureValue(kind, x & ~1u, y, c, w, h);
        uint8_t* row = Row(y);
        switch (layout) {
          case Layout::kRgb:
            for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<uint8_t>(v[c]);
            break;
          case Layout::kBgr:
            for (int c = 0; c < 3; ++c) row[4 * x + 2 - c] = static_cast<uint8_t>(v[c]);
            break;
          case Layout::kBgr24:
            for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = static_cast<uint8_t>(v[c]);
            break;
          case Layout::kYuy2:  // studio-range values, as a YUY2 source holds them
            row[2 * x] = static_cast<uint8_t>(16 + PictureValue(kind, x, y, 0, w, h) * 219 / 255);
            row[(x & ~1u) * 2 + 1] = static_cast<uint8_t>(16 + v[1] * 224 / 255);
            row[(x & ~1u) * 2 + 3] = static_cast<uint8_t>(16 + v[2] * 224 / 255);
            break;
        }
      }
  }
  Layout layout;
  uint32_t w, h, unit = 4, pitch = 0;
  std::vector<uint8_t> bytes;
};

using FusedFn = decltype(&mmxAnalysisA02);
using ReducedFn = decltype(&mmxAnalysisA21);
using TwoStageFn = decltype(&mmxOutput22);
using WriterFn = decltype(&mmxOutput09);

struct ColourPath {
  Layout layout;
  FusedFn fused;
  ReducedFn reduced;
  TwoStageFn twoStage;
  WriterFn writer;
  int tolerance;  // 8-bit steps per byte
};

// The analysis first stage and the synthesis writer of each layout the decoder writes in colour.
// An RGB channel adds the matrix gains of the luma and chroma errors to the floors; YUY2 bytes
// carry those errors directly.
const ColourPath kColourPaths[] = {{Layout::kRgb, mmxAnalysisA06, mmxAnalysisA23, mmxOutput21, mmxOutput08, 10},
                                   {Layout::kBgr, mmxAnalysisA02, mmxAnalysisA21, mmxOutput22, mmxOutput09, 10},
                                   {Layout::kBgr24, mmxAnalysisA04, mmxAnalysisA22, mmxOutput23, mmxOutput10, 10},
                                   {Layout::kYuy2, mmxAnalysisA10, mmxAnalysisA25, mmxOutput18, mmxOutput04, 4}};

// A picture at `scale` (0: full size through the fused stage and a two-stage writer; 1 to 4: a
// picture already reduced, through the reduced stage and a one-level writer) and back. Differences
// in 8-bit steps per byte (the ignored fourth byte of 32-bit pixels left out).
Error ColourRoundTrip(const ColourPath& path, Kind kind, const PictureGeometry& g, int scale) {
  const uint32_t w = g.wl[scale], h = g.hl[scale == 0 ? 0 : scale - 1];
  Frame in(path.layout, w, h), out(path.layout, w, h);
  in.Fill(kind);
  std::fill(out.bytes.begin(), out.bytes.end(), 0xEE);
  PlanePtr p[9];
  if (scale == 0) {
    const uint32_t widths[9] = {g.wl[2],           g.wh[2], g.wh[1], g.wl[3],          g.wh[3],
                                g.wl[1] - g.wl[2], g.wl[3], g.wh[3], g.wl[1] - g.wl[2]};
    for (int i = 0; i < 9; ++i) p[i] = MakePlane(widths[i], h);
    path.fused(p[0]->margin(), p[0]->pitch, p[1]->margin(), p[1]->pitch, p[2]->margin(), p[2]->pitch, p[3]->margin(),
               p[3]->pitch, p[4]->margin(), p[4]->pitch, p[5]->margin(), p[5]->pitch, p[6]->margin(), p[6]->pitch,
               p[7]->margin(), p[7]->pitch, p[8]->margin(), p[8]->pitch, w, h, in.bytes.data(), in.pitch, 0, w, 0, h);
    Level luma = CascadeAndRebuild(std::move(p[0]), std::move(p[1]), g, 0);
    for (int c = 0; c < 2; ++c) {
      Level chroma = CascadeAndRebuild(std::move(p[3 + 3 * c]), std::move(p[4 + 3 * c]), g, 1);
      CoefficientPlane& top = *p[5 + 3 * c];
      mmxOutput16(KV_LEVEL_BANDS(chroma), top.margin(), top.pitch, g.wl[2], h, top.margin(), top.pitch);
    }
    path.twoStage(KV_LEVEL_BANDS(luma), p[2]->margin(), p[2]->pitch, g.wl[1], h, p[5]->margin(), p[5]->pitch,
                  p[8]->margin(), p[8]->pitch, out.bytes.data(), out.pitch, 0, h, 0, w);
  } else {
    const uint32_t widths[6] = {g.wl[scale + 1], g.wh[scale + 1], g.wl[scale + 2],
                                g.wh[scale + 2], g.wl[scale + 2], g.wh[scale + 2]};
    for (int i = 0; i < 6; ++i) p[i] = MakePlane(widths[i], h);
    path.reduced(p[0]->margin(), p[0]->pitch, p[1]->margin(), p[1]->pitch, p[2]->margin(), p[2]->pitch, p[3]->margin(),
                 p[3]->pitch, p[4]->margin(), p[4]->pitch, p[5]->margin(), p[5]->pitch, w, h, in.bytes.data(), in.pitch,
                 0, w, 0, h);
    Level luma = CascadeAndRebuild(std::move(p[0]), std::move(p[1]), g, 0, scale);
    PlanePtr chromaPlanes[2];
    for (int c = 0; c < 2; ++c) {
      Level chroma = CascadeAndRebuild(std::move(p[2 + 2 * c]), std::move(p[3 + 2 * c]), g, 1, scale);
      chromaPlanes[c] = MakePlane(g.wl[scale + 1], h, g.wl[scale + 2]);
      mmxOutput02(KV_LEVEL_BANDS(chroma), g.wl[scale + 1], h, chromaPlanes[c]->margin(), chromaPlanes[c]->pitch);
    }
    path.writer(KV_LEVEL_BANDS(luma), w, h, chromaPlanes[0]->margin(), chromaPlanes[0]->pitch,
                chromaPlanes[1]->margin(), chromaPlanes[1]->pitch, out.bytes.data(), out.pitch, 0, h, 0, w);
  }
  Error e;
  const uint32_t bytesPerPixel = path.layout == Layout::kYuy2 ? 2 : path.layout == Layout::kBgr24 ? 3 : 4;
  size_t count = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t i = 0; i < w * bytesPerPixel; ++i) {
      if (bytesPerPixel == 4 && i % 4 == 3) continue;
      const int d = out.Row(y)[i] - in.Row(y)[i];
      e.worst = std::max(e.worst, std::abs(d));
      e.mean += d;
      ++count;
    }
  e.mean /= static_cast<double>(count);
  return e;
}

// Every product of both directions is floored, so the picture comes back slightly darker (about one
// 8-bit step on average in luma) and within three steps everywhere.
TEST(AnalysisRoundTrip, LumaReturnsThePicture) {
  for (const PictureGeometry& g : DecoderPictures())
    for (Kind kind : {Kind::kGradient, Kind::kEdges, Kind::kRandom}) {
      SCOPED_TRACE(testing::Message() << g.wl[0] << "x" << g.hl[0] << " picture " << static_cast<int>(kind));
      const Error e = LumaRoundTrip(kind, g.wl[0], g.hl[0]);
      EXPECT_LE(e.worst, 48);
      EXPECT_LT(e.mean, 0.0);
      EXPECT_GT(e.mean, -24.0);
    }
}

// Every scale and every colour layout; on average the picture comes back at most about two steps
// darker.
TEST(AnalysisRoundTrip, ColourReturnsThePictureAtEveryScale) {
  for (const PictureGeometry& g : DecoderPictures())
    for (const ColourPath& path : kColourPaths)
      for (int scale = 0; scale <= 4; ++scale)
        for (Kind kind : {Kind::kGradient, Kind::kEdges, Kind::kRandom}) {
          SCOPED_TRACE(testing::Message() << g.wl[0] << "x" << g.hl[0] << " layout " << static_cast<int>(path.layout)
                                          << " scale " << scale << " picture " << static_cast<int>(kind));
          const Error e = ColourRoundTrip(path, kind, g, scale);
          EXPECT_LE(e.worst, path.tolerance);
          EXPECT_LT(std::abs(e.mean), 3.0);
        }
}

}  // namespace
}  // namespace kvkernels
