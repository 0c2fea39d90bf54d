// Analysis by an exact double-precision forward transform, then synthesis through the members the
// decoder uses at each scale, returns the picture (scale 0) or the exact low band of the scale
// within a rounding step, for every output format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "kvapi/kvcodec/kernels/SynthesisColour.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "tests/kvapi/kvcodec/kernels/SynthesisMembers.h"
#include "tests/kvapi/kvcodec/kernels/SynthesisPyramid.h"

namespace kvkernels {
namespace {

constexpr int kLevels = 4;

enum class Picture { kGradient, kEdges, kRandom };

// An 8-bit component of w x h in coefficient units; `salt` varies it between components.
Image MakeComponent(Picture kind, int w, int h, int salt) {
  Image image(w, h);
  std::mt19937 rng(static_cast<uint32_t>(salt * 1000 + w + h));
  std::uniform_int_distribution<int> dist(0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int p = 0;
      switch (kind) {
        case Picture::kGradient: p = (x * 200 / w + y * 50 / h + salt * 20) % 256; break;
        case Picture::kEdges: p = ((x / 9 + y / 7 + salt) & 1) ? 220 - salt * 30 : 30 + salt * 20; break;
        case Picture::kRandom: p = dist(rng); break;
      }
      image.at(x, y) = 16.0 * (p - 128);
    }
  return image;
}

// Rebuilds levels kLevels down to `last` + 1 of `p` with member 01, each into the LL band of the
// next finer level.
void RebuildDownTo(Pyramid& p, int last) {
  for (int n = kLevels; n > last; --n) {
    SynLevel& level = p.level(n);
    SynPlane& out = p.level(n - 1).ll;
    mmxOutput01(SYN_BANDS(level), level.w, level.h, out.base(), out.pitch());
  }
}

int LumaExpected(const Image& image, int x, int y) { return LumaByte(pyramid::Coefficient(image.at(x, y))); }
int8_t ChromaExpected(const Image& image, int x, int y) { return EightBitForm(pyramid::Coefficient(image.at(x, y))); }

enum class Layout { kYuy2, kGrey, kRgb0, kBgr0, kBgr24 };

int MemberNumber(const MemberCase& c) { return std::atoi(c.name + (IsNt(c) ? 11 : 9)); }

Layout LayoutOf(const MemberCase& c) {
  switch (MemberNumber(c)) {
    case 8:
    case 21: return Layout::kRgb0;
    case 9:
    case 22: return Layout::kBgr0;
    case 10:
    case 23: return Layout::kBgr24;
    default: return c.bytesPerPixel == 2 ? Layout::kYuy2 : Layout::kGrey;
  }
}

// The worst difference between the frame and the expected pixels, over luma (or grey) bytes, YUY2
// chroma bytes and RGB channels.
struct Errors {
  int luma = 0, chroma = 0, rgb = 0;
  double lumaSum = 0;  // sum of absolute luma differences
  int lumaCount = 0;
};

Errors Compare(const MemberCase& c, SynFrame& fb, const Image& luma, const Image* cb, const Image* cr) {
  Errors e;
  const Layout layout = LayoutOf(c);
  auto worse = [](int& worst, int a, int b) { worst = std::max(worst, std::abs(a - b)); };
  auto lumaDiff = [&](int a, int b) {
    worse(e.luma, a, b);
    e.lumaSum += std::abs(a - b);
    ++e.lumaCount;
  };
  for (int y = 0; y < luma.h; ++y)
    for (int x = 0; x < luma.w; ++x) {
      const uint8_t* p = fb.row(y) + x * c.bytesPerPixel;
      const int yv = LumaExpected(luma, x, y);
      switch (layout) {
        case Layout::kYuy2: {
          lumaDiff(yv, p[0]);
          const Image* chroma = (x & 1) ? cr : cb;
          worse(e.chroma, chroma ? ChromaExpected(*chroma, x / 2, y) + 128 : 128, p[1]);
          break;
        }
        case Layout::kGrey:
          for (int i = 0; i < std::min(3, c.bytesPerPixel); ++i) lumaDiff(yv, p[i]);
          if (c.bytesPerPixel == 4) worse(e.luma, 0, p[3]);
          break;
        default: {
          const Rgb want = ColourPixel(pyramid::Coefficient(luma.at(x, y)), ChromaExpected(*cb, x / 2, y),
                                       ChromaExpected(*cr, x / 2, y), IsNt(c) ? LumaGain::kBuildB : LumaGain::kBuildA);
          const bool rgb = layout == Layout::kRgb0;
          worse(e.rgb, rgb ? want.r : want.b, p[0]);
          worse(e.rgb, want.g, p[1]);
          worse(e.rgb, rgb ? want.b : want.r, p[2]);
          if (layout != Layout::kBgr24) worse(e.rgb, 0, p[3]);
        }
      }
    }
  return e;
}

// Decodes a W x H field at scale s with writer `c` (one-level writers: s = 1 to 4; two-stage: 0).
Errors Decode(const MemberCase& c, Picture kind, int W, int H, int s) {
  Pyramid luma(MakeComponent(kind, W, H, 0), kLevels);
  const int C = (W + 1) / 2;
  Pyramid cbP(MakeComponent(kind, C, H, 1), kLevels), crP(MakeComponent(kind, C, H, 2), kLevels);
  const Image& expected = luma.lowOf[s];
  const int outWidth = expected.w, outHeight = expected.h;
  // YUY2 rows hold whole pairs: an odd width is rounded up.
  const int rowPixels = c.bytesPerPixel == 2 ? (outWidth + 1) & ~1 : outWidth;
  const int pitchUnits = (rowPixels * c.bytesPerPixel + c.pitchUnit - 1) / c.pitchUnit;
  SynFrame fb(static_cast<size_t>(pitchUnits) * c.pitchUnit, outHeight);
  const auto fbPitch = static_cast<uint32_t>(pitchUnits);
  const uint32_t ow = static_cast<uint32_t>(outWidth), oh = static_cast<uint32_t>(outHeight);

  // Chroma planes: member 02 (scales 1 to 4) into planes of their own, member 16 (scale 0) in place.
  std::unique_ptr<SynPlane> cbPlane, crPlane;
  const int16_t *cbBase = nullptr, *crBase = nullptr;
  uint32_t cbPitch = 0, crPitch = 0;
  if (c.chroma()) {
    for (Pyramid* p : {&cbP, &crP}) {
      RebuildDownTo(*p, s == 0 ? 1 : s);
      SynLevel& level = p->level(s == 0 ? 1 : s);
      if (s == 0) {
        mmxOutput16(SYN_BANDS(level), p->top.base(), p->top.pitch(), level.w, level.h, p->top.base(), p->top.pitch());
      } else {
        auto plane = std::make_unique<SynPlane>(level.w, level.h, p->lowOf[s + 1].w);
        mmxOutput02(SYN_BANDS(level), level.w, level.h, plane->base(), plane->pitch());
        (p == &cbP ? cbPlane : crPlane) = std::move(plane);
      }
    }
    cbBase = s == 0 ? cbP.top.base() : cbPlane->base();
    crBase = s == 0 ? crP.top.base() : crPlane->base();
    cbPitch = s == 0 ? cbP.top.pitch() : cbPlane->pitch();
    crPitch = s == 0 ? crP.top.pitch() : crPlane->pitch();
  }

  if (s == 0) {
    RebuildDownTo(luma, 1);
    SynLevel& level = luma.level(1);
    const auto w = static_cast<uint32_t>(level.w), h = static_cast<uint32_t>(level.h);
    if (c.chroma())
      c.stageColour(SYN_BANDS(level), luma.top.base(), luma.top.pitch(), w, h, cbBase, cbPitch, crBase, crPitch,
                    fb.bytes.data(), fbPitch, 0, oh, 0, ow);
    else
      c.stageGrey(SYN_BANDS(level), luma.top.base(), luma.top.pitch(), w, h, fb.bytes.data(), fbPitch, 0, oh, 0, ow);
  } else {
    RebuildDownTo(luma, s);
    SynLevel& level = luma.level(s);
    if (c.chroma())
      c.colour(SYN_BANDS(level), ow, oh, cbBase, cbPitch, crBase, crPitch, fb.bytes.data(), fbPitch, 0, oh, 0, ow);
    else
      c.grey(SYN_BANDS(level), ow, oh, fb.bytes.data(), fbPitch, 0, oh, 0, ow);
  }
  return Compare(c, fb, expected, c.chroma() ? &cbP.lowOf[s] : nullptr, c.chroma() ? &crP.lowOf[s] : nullptr);
}

TEST(SynthesisRoundTrip, EveryScaleAndFormatReturnsThePicture) {
  const struct { int w, h; } fields[] = {{176, 72}, {200, 61}};
  for (const auto& c : kSynthesisMembers) {
    const int number = MemberNumber(c);
    if (!c.writer() || number == 5 || (number >= 11 && number <= 13)) continue;  // not called
    for (const auto& field : fields)
      for (Picture kind : {Picture::kGradient, Picture::kEdges, Picture::kRandom})
        for (int s = c.twoStage() ? 0 : 1; s <= (c.twoStage() ? 0 : kLevels); ++s) {
          SCOPED_TRACE(testing::Message() << c.name << " " << field.w << "x" << field.h << " picture "
                                          << static_cast<int>(kind) << " scale " << s);
          const Errors e = Decode(c, kind, field.w, field.h, s);
          // Each filter pass floors every product, so a byte can be two steps off; a colour channel
          // then adds the matrix gains of two such luma and chroma errors (1.16 and 2.02).
          EXPECT_LE(e.luma, 2);
          EXPECT_LE(e.chroma, 2);
          EXPECT_LE(e.rgb, 7);
          if (e.lumaCount > 0) {
            EXPECT_LT(e.lumaSum / e.lumaCount, 1.0);  // the floors bias by about half a step
          }
        }
  }
}

}  // namespace
}  // namespace kvkernels
