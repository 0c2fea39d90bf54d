// 16-bit lane lifting: its worked constant level, and agreement with the portable kernels.
#include "kvapi/kvcodec/SynthesizeLevelSse2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kvapi/kvcodec/SynthesizeLevel.h"

namespace {

// Four bands of a W x H level with room for the rounded-up widths; smooth random content.
struct Bands {
  // `pitch` is declared ahead of the vectors and so is set before size() reads it; moving it below
  // them would size the bands from an unset value. Seed 0 gives a constant LL of `ll` with zero
  // high bands, any other seed gives random content.
  Bands(int32_t w, int32_t h, uint32_t seed, int16_t ll = 0)
      : w(w), h(h), pitch((w + 1) / 2 + 24), LL(size(h + 1)), LH(size(h)), HL(size(h + 1)), HH(size(h)) {
    std::srand(seed);
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x)
        LL[y * pitch + x] = seed == 0 ? ll : static_cast<int16_t>(400 * (x + y) % 3000 - 1500 + std::rand() % 64);
    if (seed != 0)
      for (auto* band : {&LH, &HL, &HH})
        for (int16_t& s : *band) s = static_cast<int16_t>(std::rand() % 160 - 80);
  }
  size_t size(int32_t rows) const { return static_cast<size_t>(pitch) * (rows / 2 + 1); }
  int32_t w, h, pitch;
  std::vector<int16_t> LL, LH, HL, HH;
};

using Plane16 = void (*)(int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*,
                         int32_t, int32_t, int32_t);
using Grey = void (*)(int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, uint8_t*, int32_t,
                      int32_t, int32_t);

// The bands come by value because the kernels take writable pointers: each run works on its own
// copy and cannot change the input of the next.
std::vector<int16_t> run16(Plane16 fn, Bands b, int32_t pitch) {
  std::vector<int16_t> out(static_cast<size_t>(pitch) * b.h);
  fn(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch, out.data(), pitch, b.w, b.h);
  return out;
}

std::vector<uint8_t> runGrey(Grey fn, Bands b, int32_t pitch) {
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * b.h);
  fn(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch, out.data(), pitch, b.w, b.h);
  return out;
}

TEST(SynthesizeLevelSse2, ConstantLevelOfTheWorkedExample) {
  // Only the odd columns of even rows come out as 164: rounding leaves them at 82 instead of 80
  // before the final doubling.
  const std::vector<int16_t> out = run16(synthesizeLevelSse2, Bands(8, 8, 0, 160), 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(y % 2 == 0 && x % 2 == 1 ? 164 : 160, out[y * 16 + x]) << x << "," << y;
}

TEST(SynthesizeLevelSse2, CloseToThePortableKernels) {
  for (auto [w, h] : {std::pair{16, 8}, std::pair{23, 36}, std::pair{45, 18}, std::pair{90, 73}, std::pair{15, 9}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    // Rounded up to a multiple of 32 samples, so 45 becomes 64 and 15 becomes 32, which leaves
    // room for whole-register stores past column w.
    const int32_t pitch = (w + 31) / 32 * 32;
    const Bands bands(w, h, static_cast<uint32_t>(w * h));
    const std::vector<int16_t> twin = run16(synthesizeLevelSse2, bands, pitch);
    const std::vector<int16_t> portable = run16(synthesizeLevel, bands, pitch);
    const std::vector<uint8_t> twinGrey = runGrey(synthesizeLevelToGrey8Sse2, bands, pitch);
    const std::vector<uint8_t> portableGrey = runGrey(synthesizeLevelToGrey8, bands, pitch);
    int differentBytes = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * pitch + x;
        // The lane arithmetic ends with a doubling, so its samples are even. The tolerance of 16
        // below is worth one grey step.
        EXPECT_EQ(0, twin[i] & 1) << x << "," << y;
        EXPECT_NEAR(portable[i], twin[i], 16) << x << "," << y;
        EXPECT_NEAR(portableGrey[i], twinGrey[i], 1) << x << "," << y;
        differentBytes += portableGrey[i] != twinGrey[i];
      }
    // Bytes that are off by one must also stay rare: for 16x8 the limit is 128 / 5 = 25, so at
    // most 24 may differ.
    EXPECT_LT(differentBytes, w * h / 5);
  }
}

TEST(SynthesizeLevelSse2, ChromaAndYuy2Conversions) {
  // Outputs are about ll / 16: 5000 gives 313 and clamps to 127, -3171 gives -198 and clamps to
  // -128. Luma adds 128 before clamping to 0..255.
  const struct { int16_t ll; int8_t chroma; uint8_t luma; } cases[] = {{0, 0, 128}, {5000, 127, 255}, {-3171, -128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ll);
    Bands b(16, 4, 0, c.ll);
    // The chroma pitch counts 16-bit units, so a pitch of 16 puts rows 32 bytes apart.
    std::vector<int8_t> chroma(2 * 16 * 4);
    synthesizeLevelToChroma8Sse2(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch,
                                 chroma.data(), 16, 16, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(c.chroma, chroma[y * 32 + x]);
    Bands f(16, 4, 0, c.ll);
    // Signed chroma gains 128 on its way into the frame: 0x05 becomes 0x85, and 0xF0 wraps round
    // to 0x70.
    std::vector<int8_t> cb(2 * 32 * 4, 0x05), cr(2 * 32 * 4, static_cast<int8_t>(0xF0));
    alignas(16) uint8_t frame[2 * 32 * 4];
    synthesizeLevelToYUY2Sse2(f.LL.data(), f.pitch, f.LH.data(), f.pitch, f.HL.data(), f.pitch, f.HH.data(), f.pitch,
                              cb.data(), 32, cr.data(), 32, frame, 32, 16, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* pixel = frame + y * 64 + 2 * x;
        EXPECT_EQ(c.luma, pixel[0]);
        EXPECT_EQ(x % 2 == 0 ? 0x85 : 0x70, pixel[1]);
      }
  }
}

}  // namespace
