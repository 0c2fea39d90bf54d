// Flat colour fields at scale 1: the 8-bit chroma planes of the MMX synthesis family and of the
// portable lifting, each against a model of its own steps. The family's direct convolution floors
// the same way at every position and keeps a flat field flat; the lifting steps floor differently
// at even and odd positions, so a flat field comes out with a pattern that repeats every 2^levels
// samples, which the colour matrix shows as pixels a few codes off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "tests/support/registry_fixture.h"

namespace {

using Plane = std::vector<std::vector<int32_t>>;  // [row][column]

int Mirror(int p, int n) { return p < 0 ? -p : p > n - 1 ? 2 * (n - 1) - p : p; }
int32_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int Eight(int32_t v) { return std::clamp(Wrap16(v + 8) >> 4, -128, 127); }

// One line of n outputs from its low half (positions 2k) and high half (positions 2k + 1).
using LineFn = std::function<std::vector<int32_t>(const std::vector<int32_t>&, const std::vector<int32_t>&, int)>;

// The family's filters: m(s, c) is the high half of (s << 2 within 16 bits) x c; every sum wraps.
std::vector<int32_t> FamilyLine(const std::vector<int32_t>& low, const std::vector<int32_t>& high, int n) {
  auto L = [&](int k) { return low[Mirror(2 * k, n) / 2]; };
  auto H = [&](int k) { return high[(Mirror(2 * k + 1, n) - 1) / 2]; };
  auto m = [](int32_t s, int32_t c) { return (Wrap16(s * 4) * c) >> 16; };
  std::vector<int32_t> out(n);
  for (int i = 0; i < n; ++i) {
    const int k = i / 2;
    out[i] = i % 2 == 0
                 ? Wrap16(m(L(k), 18270) - m(Wrap16(H(k - 1) + H(k)), 8745) + m(Wrap16(L(k - 1) + L(k + 1)), -943) -
                          m(Wrap16(H(k - 2) + H(k + 1)), -553))
                 : Wrap16(m(H(k), 19757) + m(Wrap16(L(k) + L(k + 1)), 9687) + m(Wrap16(H(k - 1) + H(k + 1)), -2563) +
                          m(Wrap16(L(k - 1) + L(k + 2)), -1495) + m(Wrap16(H(k - 2) + H(k + 2)), 877));
  }
  return out;
}

// A level with zero details: the columns of LL (and of the zero high-width band), then each row.
Plane FamilyLevel(const Plane& ll, int w, int h) {
  const int wl = (w + 1) / 2, wh = w / 2, hl = (h + 1) / 2, hh = h / 2;
  Plane low(h, std::vector<int32_t>(wl)), out(h);
  for (int c = 0; c < wl; ++c) {
    std::vector<int32_t> column(hl);
    for (int r = 0; r < hl; ++r) column[r] = ll[r][c];
    const std::vector<int32_t> v = FamilyLine(column, std::vector<int32_t>(hh, 0), h);
    for (int r = 0; r < h; ++r) low[r][c] = v[r];
  }
  const std::vector<int32_t> zero = FamilyLine(std::vector<int32_t>(hl, 0), std::vector<int32_t>(hh, 0), h);
  for (int r = 0; r < h; ++r) out[r] = FamilyLine(low[r], std::vector<int32_t>(wh, zero[r]), w);
  return out;
}

// The portable lifting: one step sets every sample of `parity` to f(sample, sum of its neighbours).
void Lift(std::vector<int32_t>& x, int parity, const std::function<int32_t(int32_t, int32_t)>& f) {
  const int n = static_cast<int>(x.size());
  const std::vector<int32_t> before = x;
  for (int p = parity; p < n; p += 2) x[p] = f(before[p], before[Mirror(p - 1, n)] + before[Mirror(p + 1, n)]);
}

// A level with zero details (so the odd rows start at zero): the even rows' steps, then the columns'.
Plane LiftingLevel(const Plane& ll, int w, int h) {
  const int hl = (h + 1) / 2;
  Plane out(h, std::vector<int32_t>(w, 0));
  for (int r = 0; r < hl; ++r) {
    std::vector<int32_t>& row = out[2 * r];
    for (int k = 0; k < (w + 1) / 2; ++k) row[2 * k] = (ll[r][k] * 24794) >> 14;
    Lift(row, 1, [](int32_t x, int32_t s) { return x - ((s * 28931) >> 15); });
    Lift(row, 0, [](int32_t x, int32_t s) { return x + ((s * 3472) >> 16); });
    Lift(row, 1, [](int32_t x, int32_t s) { return x - ((s * -25987) >> 14); });
  }
  for (int c = 0; c < w; ++c) {
    std::vector<int32_t> column(h);
    for (int r = 0; r < h; ++r) column[r] = out[r][c];
    Lift(column, 0, [](int32_t x, int32_t s) { return x - ((s * 29066) >> 16); });
    Lift(column, 1, [](int32_t x, int32_t s) { return x + ((s * -28931) >> 15); });
    Lift(column, 0, [](int32_t x, int32_t s) { return x - ((s * -3472) >> 16); });
    Lift(column, 1, [](int32_t x, int32_t s) { return x + ((s * 25987) >> 14); });
    for (int r = 0; r < h; ++r) out[r][c] = Wrap16(column[r]);
  }
  return out;
}

using LevelFn = Plane (*)(const Plane&, int, int);

class FlatChromaTest : public RegistryTest {};

// Levels 5 to 2 of a chroma component whose LL band is `value` and whose details are zero, as the
// decoder rebuilds them at scale 1, in the model `level`: the 8-bit plane.
Plane ModelChroma(const MMXDecoder_zest& d, int component, int32_t value, LevelFn level) {
  const SubbandDescriptor& ll = d.subbands[component == 1 ? 27 : 29];
  Plane plane(ll.height, std::vector<int32_t>(ll.width, value));
  for (int k = 4; k >= 2; --k) {
    const MMXDecoder_zest::CoefficientPlane& next = d.workPlanes(component).lowBand[k];
    plane = level(plane, next.width, next.height);
  }
  plane = level(plane, (d.outputWidth() + 1) / 2, d.outputHeight());
  for (auto& row : plane)
    for (int32_t& v : row) v = Eight(v);
  return plane;
}

Plane DecodedChroma(const MMXDecoder_zest& d, int component, const Plane& shape) {
  const MMXDecoder_zest::CoefficientPlane& p = d.workPlanes(component).columnLow[2];
  const int8_t* base = reinterpret_cast<const int8_t*>(p.start) + 4 * p.pitch + 8;
  Plane plane = shape;
  for (size_t r = 0; r < plane.size(); ++r)
    for (size_t c = 0; c < plane[r].size(); ++c) plane[r][c] = base[r * 2 * p.pitch + c];
  return plane;
}

bool IsFlat(const Plane& p) {
  for (const auto& row : p)
    for (int32_t v : row)
      if (v != p[0][0]) return false;
  return true;
}

TEST_F(FlatChromaTest, EachFormFollowsItsStepsAndOnlyTheLiftingMakesAPattern) {
  const struct {
    const char* name;
    uint32_t flags;
    LevelFn level;
  } forms[] = {{"plain", 0x801, FamilyLevel}, {"non-temporal", 0x901, FamilyLevel}, {"portable", 0x1, LiftingLevel}};
  for (const auto& form : forms) {
    int patterned = 0;
    for (int32_t cb = -1900; cb <= 1900; cb += 97) {
      const int32_t cr = -cb / 2 + 13;
      SCOPED_TRACE(testing::Message() << form.name << " Cb " << cb << " Cr " << cr);
      MMXDecoder_zest d(720, 576, 1, FRAMEBUF_BGR, nullptr, 0, nullptr, 1, nullptr, "");
      std::vector<uint8_t> frame(static_cast<size_t>(d.outputWidth() + 32) * 4 * d.outputHeight());
      d.setOutput(frame.data(), d.outputWidth() + 32, FRAMEBUF_BGR);
      const std::string command = "MMXDecoder_zest.flags=" + std::to_string(form.flags);
      ASSERT_EQ(0, d.control(command.c_str(), nullptr, 0));
      for (int n = 0; n < kFrameBlockCount; ++n) {
        const SubbandDescriptor& s = d.subbands[n];
        const int16_t value = static_cast<int16_t>(n == 31 ? 300 : n == 27 ? cb : n == 29 ? cr : 0);
        if (s.coefficients == nullptr) continue;
        for (int32_t y = 0; y < s.height; ++y)
          for (int32_t x = 0; x < s.width; ++x) s.coefficients[static_cast<int64_t>(y) * s.pitch + x] = value;
      }
      d.reconstruct();
      for (int component : {1, 2}) {
        const Plane model = ModelChroma(d, component, component == 1 ? cb : cr, form.level);
        ASSERT_EQ(model, DecodedChroma(d, component, model)) << "component " << component;
        if (form.level == FamilyLevel) {
          EXPECT_TRUE(IsFlat(model));
        } else if (!IsFlat(model)) {
          ++patterned;
        }
      }
    }
    if (form.level == LiftingLevel) {
      EXPECT_GT(patterned, 0);
    }
  }
}

}  // namespace
