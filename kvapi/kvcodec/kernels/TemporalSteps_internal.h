// TemporalSteps_internal.h - the nine temporal steps written once over a lane type, so that the
// reference and every SIMD twin run the same sequence of 16-bit operations.
//
// A lane type L provides: V (a group of L::kLanes samples), Load, Store, Add, Sub (wrapping),
// HalfSum(a, b) = (a + b) >> 1 with the sum wrapped first, Trunc(v, m) = hi(v, m) + 1 where
// negative, and Round(v, m) = (hi(2v, m) + 1) >> 1, m being the factor's 16-bit multiplier.
// Rows are processed in whole lane groups while they fit and in groups of 4 samples (ScalarLanes)
// for the rest, so every twin touches exactly the reference's samples.
//
// Thread safety: pure functions over the memory they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {

struct TemporalOps {
  void (*step1)(int16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
  void (*step2)(int16_t*, int16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  void (*step3)(int16_t*, int16_t*, int16_t*, int16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                uint32_t);
  void (*step4)(int16_t*, int16_t*, int16_t*, int16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
  void (*step5)(int16_t*, int16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
  void (*step6)(int16_t*, int16_t*, uint32_t, uint32_t, uint32_t);
  void (*step7)(int16_t*, int16_t*, int16_t*, int16_t*, uint32_t, uint32_t, uint32_t);
  void (*step8)(int16_t*, int16_t*, int16_t*, uint32_t, uint32_t, uint32_t);
  void (*step9)(int16_t*, int16_t*, int16_t*, uint32_t, uint32_t, uint32_t);
};

extern const TemporalOps kTemporalOpsScalar;
extern const TemporalOps kTemporalOpsSse2;

// One sample per lane.
struct ScalarLanes {
  using V = int16_t;
  static constexpr size_t kLanes = 1;
  static V Load(const int16_t* p) { return *p; }
  static void Store(int16_t* p, V v) { *p = v; }
  static V Add(V a, V b) { return Wrap16(int32_t{a} + b); }
  static V Sub(V a, V b) { return Wrap16(int32_t{a} - b); }
  static V HalfSum(V a, V b) { return static_cast<int16_t>(Add(a, b) >> 1); }
  static V Trunc(V v, int16_t m) { return SignCorrected(MulHigh(v, m)); }
  static V Round(V v, int16_t m) { return HalvedRounded(MulHigh(Add(v, v), m)); }
};

namespace temporal {

// Calls body.template Run<L>(i) for lane groups from sample i of each row; every row covers
// 4 * max(1, ceil(width / 4)) samples.
template <class L, class Body>
void ForEachGroup(uint32_t width, uint32_t rows, uint32_t pitch, Body body) {
  const size_t n = width == 0 ? 4 : (size_t{width} + 3) / 4 * 4;
  for (size_t y = 0; y < rows; ++y) {
    const size_t row = y * pitch;
    size_t x = 0;
    for (; x + L::kLanes <= n; x += L::kLanes) body.template Run<L>(row + x);
    for (; x < n; ++x) body.template Run<ScalarLanes>(row + x);
  }
}

struct Step1 {
  int16_t* p1;
  int16_t m;
  template <class L>
  void Run(size_t i) const {
    L::Store(p1 + i, L::Trunc(L::Load(p1 + i), m));
  }
};
struct Step2 {
  int16_t *p1, *p2;
  int16_t m1, m2;
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i);
    L::Store(p1 + i, L::Trunc(L::Add(a, b), m1));
    L::Store(p2 + i, L::Trunc(L::Sub(a, b), m2));
  }
};
struct Step3 {
  int16_t *p1, *p2, *p3, *p4;
  int16_t m1, m2, m3, m4;
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i), c = L::Load(p3 + i), d = L::Load(p4 + i);
    const auto l1 = L::HalfSum(a, b), h1 = L::Sub(a, b), l2 = L::HalfSum(c, d), h2 = L::Sub(c, d);
    L::Store(p1 + i, L::Trunc(L::Add(l1, l2), m1));
    L::Store(p2 + i, L::Trunc(L::Sub(l1, l2), m2));
    L::Store(p3 + i, L::Trunc(h1, m3));
    L::Store(p4 + i, L::Trunc(h2, m4));
  }
};
// Steps 4 and 7: P1 <- s + P3, P2 <- s - P3, P3 <- d + P4, P4 <- d - P4, scaled (4) or not (7).
template <bool kScaled>
struct Step4 {
  int16_t *p1, *p2, *p3, *p4;
  int16_t m;
  template <class L>
  auto Out(typename L::V v) const {
    if constexpr (kScaled)
      return L::Round(v, m);
    else
      return v;
  }
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i), c = L::Load(p3 + i), d = L::Load(p4 + i);
    const auto s = L::Add(a, b), e = L::Sub(a, b);
    L::Store(p1 + i, Out<L>(L::Add(s, c)));
    L::Store(p2 + i, Out<L>(L::Sub(s, c)));
    L::Store(p3 + i, Out<L>(L::Add(e, d)));
    L::Store(p4 + i, Out<L>(L::Sub(e, d)));
  }
};
// Steps 5 and 6: P1 <- s, P2 <- d, scaled (5) or not (6).
template <bool kScaled>
struct Step5 {
  int16_t *p1, *p2;
  int16_t m;
  template <class L>
  auto Out(typename L::V v) const {
    if constexpr (kScaled)
      return L::Round(v, m);
    else
      return v;
  }
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i);
    L::Store(p1 + i, Out<L>(L::Add(a, b)));
    L::Store(p2 + i, Out<L>(L::Sub(a, b)));
  }
};
struct Step8 {
  int16_t *p1, *p2, *p3;
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i), c = L::Load(p3 + i);
    const auto s = L::Add(a, b);
    L::Store(p1 + i, L::Add(s, c));
    L::Store(p2 + i, L::Sub(s, c));
    L::Store(p3 + i, L::Sub(a, b));
  }
};
struct Step9 {
  int16_t *p1, *p2, *p3;
  template <class L>
  void Run(size_t i) const {
    const auto a = L::Load(p1 + i), b = L::Load(p2 + i), c = L::Load(p3 + i);
    const auto d = L::Sub(a, b);
    L::Store(p1 + i, L::Add(a, b));
    L::Store(p2 + i, L::Add(d, c));
    L::Store(p3 + i, L::Sub(d, c));
  }
};

inline int16_t Multiplier(uint32_t f, int k) { return FactorMultiplier(f, k); }

// The table of the nine steps over lane type L.
template <class L>
constexpr TemporalOps MakeTemporalOps() {
  return {[](int16_t* p1, uint32_t w, uint32_t r, uint32_t pitch, uint32_t f) {
            ForEachGroup<L>(w, r, pitch, Step1{p1, Multiplier(f, 2)});
          },
          [](int16_t* p1, int16_t* p2, uint32_t w, uint32_t r, uint32_t pitch, uint32_t f1, uint32_t f2) {
            ForEachGroup<L>(w, r, pitch, Step2{p1, p2, Multiplier(f1, 1), Multiplier(f2, 1)});
          },
          [](int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t w, uint32_t r, uint32_t pitch, uint32_t f1,
             uint32_t f2, uint32_t f3, uint32_t f4) {
            ForEachGroup<L>(
                w, r, pitch,
                Step3{p1, p2, p3, p4, Multiplier(f1, 1), Multiplier(f2, 1), Multiplier(f3, 1), Multiplier(f4, 1)});
          },
          [](int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t w, uint32_t r, uint32_t pitch, uint32_t f) {
            ForEachGroup<L>(w, r, pitch, Step4<true>{p1, p2, p3, p4, Multiplier(f, 2)});
          },
          [](int16_t* p1, int16_t* p2, uint32_t w, uint32_t r, uint32_t pitch, uint32_t f) {
            ForEachGroup<L>(w, r, pitch, Step5<true>{p1, p2, Multiplier(f, 2)});
          },
          [](int16_t* p1, int16_t* p2, uint32_t w, uint32_t r, uint32_t pitch) {
            ForEachGroup<L>(w, r, pitch, Step5<false>{p1, p2, 0});
          },
          [](int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t w, uint32_t r, uint32_t pitch) {
            ForEachGroup<L>(w, r, pitch, Step4<false>{p1, p2, p3, p4, 0});
          },
          [](int16_t* p1, int16_t* p2, int16_t* p3, uint32_t w, uint32_t r, uint32_t pitch) {
            ForEachGroup<L>(w, r, pitch, Step8{p1, p2, p3});
          },
          [](int16_t* p1, int16_t* p2, int16_t* p3, uint32_t w, uint32_t r, uint32_t pitch) {
            ForEachGroup<L>(w, r, pitch, Step9{p1, p2, p3});
          }};
}

}  // namespace temporal
}  // namespace kvkernels
