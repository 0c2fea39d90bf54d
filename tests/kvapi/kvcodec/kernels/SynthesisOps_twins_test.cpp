// Every SIMD twin of the synthesis primitives leaves the reference's bytes, through every member,
// at the decoder's sizes for 720 x 576 and 720 x 486 pictures, odd small sizes and odd windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/kernels/SynthesisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/SynthesisOps_twins.h"
#include "tests/kvapi/kvcodec/kernels/SynthesisMembers.h"

namespace kvkernels {
namespace {

struct Size {
  int w, h;
};

// w_n and h_n of a field of a W x 2H0 picture.
std::vector<int> Halvings(int n0) {
  std::vector<int> v{n0};
  for (int i = 0; i < 6; ++i) v.push_back((v.back() + 1) / 2);
  return v;
}

// The (w, h) arguments the decoder passes: one-level members at scales 1 to 4 and every
// intermediate level (luma and chroma), two-stage members at scale 0.
std::vector<Size> DecoderSizes(bool twoStage) {
  std::vector<Size> sizes;
  for (int frameHeight : {576, 486}) {
    const std::vector<int> w = Halvings(720), h = Halvings(frameHeight / 2);
    if (twoStage) {
      sizes.push_back({w[1], h[0]});  // luma
      sizes.push_back({w[2], h[0]});  // chroma
      continue;
    }
    for (int s = 1; s <= 4; ++s) {
      sizes.push_back({w[s], h[s - 1]});
      sizes.push_back({w[s + 1], h[s - 1]});
    }
  }
  for (Size small : {Size{5, 5}, Size{6, 6}, Size{7, 7}, Size{13, 9}, Size{17, 11}, Size{33, 8}})
    sizes.push_back(small);
  return sizes;
}

// Runs `c` on seeded inputs with the reference and with `twin`; expects identical bytes.
void ExpectSame(const MemberCase& c, const SynthesisOpsTwin& twin, int w, int h, int fr, int er, int fc, int ec) {
  auto run = [&](const SynthesisOps* ops) {
    MemberCall call(c, w, h);
    call.Randomise(static_cast<uint32_t>(w * 7919 + h * 31 + fc));
    kvtest::PinSynthesisOps(ops);
    call.Run(fr, er, fc, ec);
    kvtest::PinSynthesisOps(nullptr);
    return std::make_pair(call.Planes(), call.fb.bytes);
  };
  const auto reference = run(&kSynthesisOpsScalar);
  const auto simd = run(twin.fn);
  EXPECT_TRUE(reference.first == simd.first) << "planes differ";
  EXPECT_TRUE(reference.second == simd.second) << "frame buffer differs";
}

class SynthesisTwinsPerMember : public testing::TestWithParam<MemberCase> {};

TEST_P(SynthesisTwinsPerMember, DecoderSizesMatchTheReference) {
  const MemberCase& c = GetParam();
  for (const auto& twin : kSynthesisOpsTwins) {
    if (twin.isa == KernelIsa::kScalar || !kernelIsaAllowed(twin.isa)) continue;
    for (const Size size : DecoderSizes(c.twoStage())) {
      SCOPED_TRACE(testing::Message() << twin.name << " " << size.w << "x" << size.h);
      ExpectSame(c, twin, size.w, size.h, 0, size.h, 0, c.twoStage() ? 2 * size.w : size.w);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllMembers, SynthesisTwinsPerMember, testing::ValuesIn(kSynthesisMembers),
                         [](const testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

TEST(SynthesisTwins, WindowsMatchTheReference) {
  // Odd rows and columns on both edges, a window inside one step, and one that ends mid-step.
  const struct { int fr, er, fc, ec; } windows[] = {{1, 9, 3, 21}, {2, 5, 8, 16}, {0, 11, 9, 11}, {5, 6, 0, 27}};
  for (const auto& twin : kSynthesisOpsTwins) {
    if (twin.isa == KernelIsa::kScalar || !kernelIsaAllowed(twin.isa)) continue;
    for (const auto& c : kSynthesisMembers) {
      if (!c.writer()) continue;
      for (const auto& win : windows) {
        SCOPED_TRACE(testing::Message() << twin.name << " " << c.name << " [" << win.fc << "," << win.ec << ") rows ["
                                        << win.fr << "," << win.er << ")");
        // YUY2 two-stage members take even columns only.
        const bool evenOnly = c.twoStage() && c.bytesPerPixel == 2;
        const int fc = evenOnly ? win.fc & ~1 : win.fc, ec = evenOnly ? (win.ec + 1) & ~1 : win.ec;
        ExpectSame(c, twin, c.twoStage() ? 14 : 28, 11, win.fr, win.er, fc, ec);
      }
    }
  }
}

TEST(SynthesisTwins, ColourPixelsOfFullRangeRowsMatchTheReference) {
  // Rows of any 16-bit values reach the clamps and wraps of the luma and chroma terms; odd step
  // counts, unaligned rows and destinations, both builds' stores; guard bytes after the pixels. A
  // high row of zeros takes the twins' form without its taps; one with a single value at either
  // end of what the taps read must not.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int16_t> l(800), h(800), zeros(800);
  std::vector<int8_t> cb(400), cr(400);
  for (auto& x : l) x = static_cast<int16_t>(sample(rng));
  for (auto& x : h) x = static_cast<int16_t>(sample(rng));
  for (auto& c : cb) c = static_cast<int8_t>(sample(rng));
  for (auto& c : cr) c = static_cast<int8_t>(sample(rng));
  alignas(64) static uint8_t want[64 + 90 * 32 + 64], got[sizeof want];
  for (const auto& twin : kSynthesisOpsTwins) {
    if (twin.isa == KernelIsa::kScalar || !kernelIsaAllowed(twin.isa)) continue;
    for (const int steps : {1, 2, 3, 5, 6, 7, 11, 45, 90})
      for (const int shift : {0, 1, 3})
        for (const int high : {0, 1, 2, 3})  // random, zeros, zeros but the first or the last sample read
          for (const size_t at : {size_t{0}, size_t{4}, size_t{16}, size_t{32}})
            for (const bool nt : {false, true})
              for (const auto gain : {LumaGain::kBuildA, LumaGain::kBuildB})
                for (const auto order : {PixelOrder::kRgb0, PixelOrder::kBgr0}) {
                  SCOPED_TRACE(testing::Message() << twin.name << " steps " << steps << " shift " << shift << " high "
                                                  << high << " at " << at << " nt " << nt);
                  std::memset(want, 0x5A, sizeof want);
                  std::memset(got, 0x5A, sizeof got);
                  const int16_t* lo = l.data() + 2 + shift;
                  std::fill(zeros.begin(), zeros.end(), int16_t{0});
                  int16_t* hz = zeros.data() + 2 + 2 * shift;
                  if (high == 2) hz[-2] = 4000;
                  if (high == 3) hz[4 * steps + 1] = -4000;
                  const int16_t* hi = high == 0 ? h.data() + 2 + 2 * shift : hz;
                  kSynthesisOpsScalar.horizontalToColour(want + at, lo, hi, cb.data() + shift, cr.data(), steps, order,
                                                         gain, false);
                  twin.fn->horizontalToColour(got + at, lo, hi, cb.data() + shift, cr.data(), steps, order, gain, nt);
                  twin.fn->storeFence();
                  ASSERT_EQ(0, std::memcmp(want, got, sizeof want));
                }
  }
}

TEST(SynthesisTwins, ColourPixelsOfEveryLumaValueMatchTheReference) {
  // Every luma value v in [-9000, 9000] (far past both clamps, y = -562 to 563) as E(4j + 2):
  // l[4j + 2] = a and h[4j + 1] = b, zeros around, make E = SynTap(a, L0) - SynTap(b, H1).
  constexpr int kLowest = -9000, kCount = 18001;
  constexpr int kMargin = 8;
  std::vector<int16_t> l(4 * kCount + 2 * kMargin), h(l.size());
  for (int j = 0; j < kCount; ++j) {
    const int v = kLowest + j;
    int a = -8192;
    while (SynTap(static_cast<int16_t>(a), kSynLow0) < v) ++a;
    int b = 0;
    const int want = SynTap(static_cast<int16_t>(a), kSynLow0) - v;  // 0, 1 or 2
    while (SynTap(static_cast<int16_t>(b), kSynHigh1) < want) ++b;
    l[kMargin + 4 * j + 2] = static_cast<int16_t>(a);
    h[kMargin + 4 * j + 1] = static_cast<int16_t>(b);
  }
  const int16_t* lo = l.data() + kMargin;
  const int16_t* hi = h.data() + kMargin;
  std::vector<int16_t> values(8 * kCount);
  kSynthesisOpsScalar.horizontalPass(values.data(), lo, hi, kCount);
  for (int j = 0; j < kCount; ++j) ASSERT_EQ(kLowest + j, values[2 * (4 * j + 2)]) << j;

  std::mt19937 rng(5);
  std::vector<int8_t> cb(4 * kCount), cr(4 * kCount);
  for (auto& c : cb) c = static_cast<int8_t>(rng());
  for (auto& c : cr) c = static_cast<int8_t>(rng());
  const size_t bytes = 32 * size_t{kCount};
  std::vector<uint8_t> want(bytes + 64, 0x5A), got(want.size());
  for (const auto gain : {LumaGain::kBuildA, LumaGain::kBuildB}) {
    std::fill(want.begin(), want.end(), uint8_t{0x5A});
    kSynthesisOpsScalar.horizontalToColour(want.data(), lo, hi, cb.data(), cr.data(), kCount, PixelOrder::kBgr0, gain,
                                           false);
    for (const auto& twin : kSynthesisOpsTwins) {
      if (twin.isa == KernelIsa::kScalar || !kernelIsaAllowed(twin.isa)) continue;
      SCOPED_TRACE(testing::Message() << twin.name << " build " << static_cast<int>(gain));
      std::fill(got.begin(), got.end(), uint8_t{0x5A});
      twin.fn->horizontalToColour(got.data(), lo, hi, cb.data(), cr.data(), kCount, PixelOrder::kBgr0, gain, false);
      EXPECT_TRUE(want == got);
    }
  }
}

TEST(SynthesisTwins, WritersTouchNothingAroundTheWindowAtAnyAlignment) {
  // Rows exactly as long as the window and guard bytes on both sides of the frame buffer, with row
  // starts on 64-, 16- and 4-byte boundaries: build B's streamed stores are invisible to the
  // address checker, so only the guards show a store past the window.
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kFill = 0x5A;
  const int h = 6;
  auto run = [&](const MemberCase& c, const SynthesisOps* ops, int w, size_t offset, int fc, int ec) {
    MemberCall call(c, w, h);
    call.Randomise(static_cast<uint32_t>(w * 131 + fc));
    const int width = c.bytesPerPixel == 2 ? (ec - fc + 1) & ~1 : ec - fc;  // YUY2: whole pairs
    const auto pitch = static_cast<uint32_t>((width * c.bytesPerPixel + c.pitchUnit - 1) / c.pitchUnit);
    const size_t rowBytes = size_t{pitch} * static_cast<size_t>(c.pitchUnit);
    std::vector<uint8_t> bytes(2 * kGuard + 64 + rowBytes * h, kFill);
    const size_t start = (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64) % 64 + kGuard + offset;
    kvtest::PinSynthesisOps(ops);
    call.Run(0, h, fc, ec, bytes.data() + start, pitch);
    kvtest::PinSynthesisOps(nullptr);
    const bool guardsKept = std::all_of(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(start),
                                        [](uint8_t b) { return b == kFill; }) &&
                            std::all_of(bytes.begin() + static_cast<ptrdiff_t>(start + rowBytes * h), bytes.end(),
                                        [](uint8_t b) { return b == kFill; });
    EXPECT_TRUE(guardsKept) << "a store outside the frame buffer";
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(start),
                                bytes.begin() + static_cast<ptrdiff_t>(start + rowBytes * h));
  };
  for (const auto& twin : kSynthesisOpsTwins) {
    if (!kernelIsaAllowed(twin.isa)) continue;
    for (const auto& c : kSynthesisMembers) {
      if (!c.writer()) continue;
      const bool evenOnly = c.twoStage() && c.bytesPerPixel == 2;
      for (const int w : {360, 23}) {
        const int outWidth = c.twoStage() ? 2 * w : w;
        for (const auto& [fc, ec] : {std::pair{0, outWidth}, std::pair{evenOnly ? 4 : 3, outWidth - 5}})
          for (const size_t offset : {size_t{0}, size_t{16}, size_t{36}}) {
            SCOPED_TRACE(testing::Message()
                         << twin.name << " " << c.name << " w " << w << " [" << fc << "," << ec << ") at +" << offset);
            const int end = evenOnly ? (ec + 1) & ~1 : ec;
            const auto got = run(c, twin.fn, w, offset, fc, end);
            if (twin.isa != KernelIsa::kScalar) {
              EXPECT_TRUE(got == run(c, &kSynthesisOpsScalar, w, offset, fc, end)) << "bytes differ";
            }
            if (HasFailure()) return;
          }
      }
    }
  }
}

}  // namespace
}  // namespace kvkernels
