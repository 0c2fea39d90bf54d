// Every SIMD twin of the synthesis primitives leaves the reference's bytes, through every member,
// at the decoder's sizes for 720 x 576 and 720 x 486 pictures, odd small sizes and odd windows.
#include <gtest/gtest.h>

#include "kvapi/KVKBase/kernels/KernelIsa.h"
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
void ExpectSame(const MemberCase& c, const SynthesisOpsTwin& twin, int w, int h, int fr, int er,
                int fc, int ec) {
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
                         [](const testing::TestParamInfo<MemberCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SynthesisTwins, WindowsMatchTheReference) {
  // Odd rows and columns on both edges, a window inside one step, and one that ends mid-step.
  const struct { int fr, er, fc, ec; } windows[] = {{1, 9, 3, 21}, {2, 5, 8, 16}, {0, 11, 9, 11},
                                                    {5, 6, 0, 27}};
  for (const auto& twin : kSynthesisOpsTwins) {
    if (twin.isa == KernelIsa::kScalar || !kernelIsaAllowed(twin.isa)) continue;
    for (const auto& c : kSynthesisMembers) {
      if (!c.writer()) continue;
      for (const auto& win : windows) {
        SCOPED_TRACE(testing::Message() << twin.name << " " << c.name << " [" << win.fc << ","
                                        << win.ec << ") rows [" << win.fr << "," << win.er << ")");
        // YUY2 two-stage members take even columns only.
        const bool evenOnly = c.twoStage() && c.bytesPerPixel == 2;
        const int fc = evenOnly ? win.fc & ~1 : win.fc, ec = evenOnly ? (win.ec + 1) & ~1 : win.ec;
        ExpectSame(c, twin, c.twoStage() ? 14 : 28, 11, win.fr, win.er, fc, ec);
      }
    }
  }
}

}  // namespace
}  // namespace kvkernels
