// Temporal Haar steps: the worked scalings, sums and differences, pass overrun and wrap-around.
#include "kvapi/kvcodec/kernels/TemporalSteps.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/TemporalSteps_twins.h"

namespace kvkernels {
namespace {

// One row of 4 samples per plane (one pass), in separate vectors with guard samples after.
struct Planes {
  explicit Planes(std::vector<std::vector<int16_t>> rows) : p(std::move(rows)) {
    for (auto& v : p) v.resize(12, 0x7777);
  }
  int16_t* operator[](size_t i) { return p[i].data(); }
  std::vector<std::vector<int16_t>> p;
};

TEST(TemporalSteps, ScalingExamples) {
  {  // step 6: equal planes give the doubled plane and zeros
    Planes t({{3, -4, 5, 7}, {3, -4, 5, 7}});
    mmxTemporalStep6(t[0], t[1], 4, 1, 12);
    EXPECT_EQ((std::vector<int16_t>{6, -8, 10, 14}), std::vector<int16_t>(t.p[0].begin(), t.p[0].begin() + 4));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 0}), std::vector<int16_t>(t.p[1].begin(), t.p[1].begin() + 4));
  }
  {  // step 2, factor 16383 (just under one half): sums 200, -200, 14
    Planes t({{100, -100, 7, 0}, {100, -100, 7, 0}});
    mmxTemporalStep2(t[0], t[1], 4, 1, 12, 16383, 16383);
    EXPECT_EQ((std::vector<int16_t>{99, -99, 6, 0}), std::vector<int16_t>(t.p[0].begin(), t.p[0].begin() + 4));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 0}), std::vector<int16_t>(t.p[1].begin(), t.p[1].begin() + 4));
  }
  {  // step 2, factor 8192: sums -4, 4, -5 -> 0, 1, -1
    Planes t({{-2, 2, -3, 0}, {-2, 2, -2, 0}});
    mmxTemporalStep2(t[0], t[1], 3, 1, 12, 8192, 8192);
    EXPECT_EQ((std::vector<int16_t>{0, 1, -1}), std::vector<int16_t>(t.p[0].begin(), t.p[0].begin() + 3));
  }
  {  // step 5, factor 8191: 3 and 1 -> 2 and 1; factor 8192 turns a sum of 4 into -2
    Planes t({{3, 3}, {1, 1}});
    mmxTemporalStep5(t[0], t[1], 1, 1, 12, 8191);
    EXPECT_EQ(2, t[0][0]);
    EXPECT_EQ(1, t[1][0]);
    Planes u({{3}, {1}});
    mmxTemporalStep5(u[0], u[1], 1, 1, 12, 8192);
    EXPECT_EQ(-2, u[0][0]);
  }
  {  // step 1, factor 4096: 5, -5, 4, -4 -> 1, -1, 1, 0 (an exact negative multiple is raised)
    Planes t({{5, -5, 4, -4}});
    mmxTemporalStep1(t[0], 4, 1, 12, 4096);
    EXPECT_EQ((std::vector<int16_t>{1, -1, 1, 0}), std::vector<int16_t>(t.p[0].begin(), t.p[0].begin() + 4));
  }
}

// The four-picture steps against their definitions, samples chosen to exercise the shifts.
TEST(TemporalSteps, FourPictureSteps) {
  const int16_t a = 37, b = -11, c = 20, d = 5;
  {
    Planes t({{a}, {b}, {c}, {d}});
    mmxTemporalStep7(t[0], t[1], t[2], t[3], 1, 1, 12);
    const int s = a + b, e = a - b;
    EXPECT_EQ(s + c, t[0][0]);
    EXPECT_EQ(s - c, t[1][0]);
    EXPECT_EQ(e + d, t[2][0]);
    EXPECT_EQ(e - d, t[3][0]);
  }
  {
    Planes t({{a}, {b}, {c}});
    mmxTemporalStep8(t[0], t[1], t[2], 1, 1, 12);
    EXPECT_EQ(a + b + c, t[0][0]);
    EXPECT_EQ(a + b - c, t[1][0]);
    EXPECT_EQ(a - b, t[2][0]);
    Planes u({{a}, {b}, {c}});
    mmxTemporalStep9(u[0], u[1], u[2], 1, 1, 12);
    EXPECT_EQ(a + b, u[0][0]);
    EXPECT_EQ(a - b + c, u[1][0]);
    EXPECT_EQ(a - b - c, u[2][0]);
  }
  {  // step 3, factor 8192: a quarter of each output, truncated
    Planes t({{a}, {b}, {c}, {d}});
    mmxTemporalStep3(t[0], t[1], t[2], t[3], 1, 1, 12, 8192, 8192, 8192, 8192);
    const int l1 = (a + b) >> 1, l2 = (c + d) >> 1;  // 13, 12
    EXPECT_EQ((l1 + l2) / 4, t[0][0]);               // 25 / 4 -> 6
    EXPECT_EQ(0, t[1][0]);                           // 1 / 4 -> 0
    EXPECT_EQ((a - b) / 4, t[2][0]);                 // 48 / 4 = 12
    EXPECT_EQ(3, t[3][0]);                           // 15 / 4 -> 3
  }
  {  // step 4 with factor 4096 (a quarter, rounded): sums 26 + 20 = 46 -> 11.5 -> 12
    Planes t({{a}, {b}, {c}, {d}});
    mmxTemporalStep4(t[0], t[1], t[2], t[3], 1, 1, 12, 4096);
    EXPECT_EQ(12, t[0][0]);  // 46 / 4 = 11.5, rounded half up
    EXPECT_EQ(2, t[1][0]);   // 6 / 4 = 1.5 -> 2
    EXPECT_EQ(13, t[2][0]);  // 53 / 4 = 13.25 -> 13
    EXPECT_EQ(11, t[3][0]);  // 43 / 4 = 10.75 -> 11
  }
}

TEST(TemporalSteps, PassesRowsAndWrapAround) {
  // Width 5 processes 8 samples of every row; a width of 0 still one pass; rows 0 nothing.
  std::vector<int16_t> p1(40, 1), p2(40, 1);
  mmxTemporalStep6(p1.data(), p2.data(), 5, 2, 20);
  for (int i = 0; i < 40; ++i) {
    const bool touched = (i % 20) < 8;
    EXPECT_EQ(touched ? 2 : 1, p1[i]) << i;
    EXPECT_EQ(touched ? 0 : 1, p2[i]) << i;
  }
  std::vector<int16_t> q1(8, 1), q2(8, 1);
  mmxTemporalStep6(q1.data(), q2.data(), 0, 1, 8);
  EXPECT_EQ((std::vector<int16_t>{2, 2, 2, 2, 1, 1, 1, 1}), q1);
  mmxTemporalStep6(q1.data(), q2.data(), 8, 0, 8);
  EXPECT_EQ(2, q1[0]);

  std::vector<int16_t> w1(4, 30000), w2(4, 10000);
  mmxTemporalStep6(w1.data(), w2.data(), 4, 1, 4);
  EXPECT_EQ(-25536, w1[0]);  // 40000 wraps
  EXPECT_EQ(20000, w2[0]);
}

// Every twin, every step: the same bytes as the reference over random planes (margins included),
// odd widths, a width of 0, unaligned starts and random factors.
TEST(TemporalSteps, TwinsMatchTheReference) {
  std::mt19937 rng(17);
  for (const TemporalOpsTwin& twin : kTemporalOpsTwins) {
    if (!kernelIsaAllowed(twin.isa)) continue;
    for (uint32_t width : {0u, 1u, 5u, 13u, 22u, 45u, 90u, 360u})
      for (uint32_t offset : {0u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << twin.name << " width=" << width << " offset=" << offset);
        const uint32_t rows = 3, pitch = width + 8 + offset;
        std::vector<std::vector<int16_t>> planes(4, std::vector<int16_t>(pitch * rows + 16));
        for (auto& p : planes)
          for (auto& v : p) v = static_cast<int16_t>(rng());
        uint32_t f[4];
        for (auto& x : f) x = rng();
        for (int step = 1; step <= 9; ++step) {
          SCOPED_TRACE(step);
          auto ref = planes, out = planes;
          const auto run = [&](const TemporalOps& ops, std::vector<std::vector<int16_t>>& p) {
            int16_t* a = p[0].data() + offset;
            int16_t* b = p[1].data() + offset;
            int16_t* c = p[2].data() + offset;
            int16_t* d = p[3].data() + offset;
            switch (step) {
              case 1: ops.step1(a, width, rows, pitch, f[0]); break;
              case 2: ops.step2(a, b, width, rows, pitch, f[0], f[1]); break;
              case 3: ops.step3(a, b, c, d, width, rows, pitch, f[0], f[1], f[2], f[3]); break;
              case 4: ops.step4(a, b, c, d, width, rows, pitch, f[0]); break;
              case 5: ops.step5(a, b, width, rows, pitch, f[0]); break;
              case 6: ops.step6(a, b, width, rows, pitch); break;
              case 7: ops.step7(a, b, c, d, width, rows, pitch); break;
              case 8: ops.step8(a, b, c, width, rows, pitch); break;
              case 9: ops.step9(a, b, c, width, rows, pitch); break;
            }
          };
          run(kTemporalOpsScalar, ref);
          run(*twin.fn, out);
          EXPECT_TRUE(ref == out);
        }
      }
  }
}

}  // namespace
}  // namespace kvkernels
