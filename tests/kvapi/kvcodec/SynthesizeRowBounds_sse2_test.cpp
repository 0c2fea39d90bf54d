// The SSE2 grey and YUY2 forms write exactly their rows into exactly sized frames, with the
// values of the portable forms (luma within one, chroma bytes equal).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "kvapi/kvcodec/SynthesizeLevel.h"
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels_sse2.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kSlack = 128;  // guard bytes before and after the frame

// A band with room for the two spare samples after each row; random samples.
struct Band {
  Band(int32_t width, int32_t height, std::mt19937& rng, int spread)
      : pitch((width + 2 + 7) / 8 * 8 + 8), samples(static_cast<size_t>(pitch) * (height + 1)) {
    for (int16_t& s : samples) s = static_cast<int16_t>(static_cast<int>(rng() % (2 * spread + 1)) - spread);
  }
  int16_t* at() { return samples.data(); }
  int32_t pitch;
  std::vector<int16_t> samples;
};

// The bands of a w x h output, as one level (ll..hh of w) or two (ll..hh of ceil(w/2), then x),
// and the two 8-bit chroma planes the YUY2 forms read.
struct Input {
  Input(int32_t w, int32_t h, bool twoLevels, uint32_t seed) : rng(seed) {
    const int32_t n = twoLevels ? (w + 1) / 2 : w;
    bands = {Band((n + 1) / 2, (h + 1) / 2, rng, 1500), Band((n + 1) / 2, h / 2, rng, 80),
             Band(n / 2, (h + 1) / 2, rng, 80), Band(n / 2, h / 2, rng, 80)};
    if (twoLevels) bands.emplace_back(w - n, h, rng, 80);
    chromaPitch = w / 2 + 32;
    for (auto* plane : {&cb, &cr}) {
      plane->resize(2 * static_cast<size_t>(chromaPitch) * h);
      for (int8_t& c : *plane) c = static_cast<int8_t>(rng());
    }
  }
  std::mt19937 rng;
  std::vector<Band> bands;
  int32_t chromaPitch = 0;
  std::vector<int8_t> cb, cr;
};

// A frame of h rows of `rowBytes` meaningful bytes at `pitchBytes`, 64-byte aligned, ending with
// its last row; guard bytes everywhere else.
struct Frame {
  Frame(int32_t h, size_t rowBytes, size_t pitchBytes)
      : h(h),
        rowBytes(rowBytes),
        pitchBytes(pitchBytes),
        storage(2 * kSlack + 64 + (h - 1) * pitchBytes + rowBytes, kGuard) {
    const auto base = reinterpret_cast<uintptr_t>(storage.data()) + kSlack;
    frame = storage.data() + kSlack + (64 - base % 64) % 64;
  }
  bool guardsIntact() const {
    for (size_t i = 0; i < storage.size(); ++i) {
      const ptrdiff_t offset = storage.data() + i - frame;
      const bool inside = offset >= 0 && offset / static_cast<ptrdiff_t>(pitchBytes) < h &&
                          static_cast<size_t>(offset) % pitchBytes < rowBytes;
      if (!inside && storage[i] != kGuard) return false;
    }
    return true;
  }
  const uint8_t* row(int32_t r) const { return frame + r * pitchBytes; }
  int32_t h;
  size_t rowBytes, pitchBytes;
  std::vector<uint8_t> storage;
  uint8_t* frame = nullptr;
};

#define KV_BANDS1(in)                                                                                   \
  (in).bands[0].at(), (in).bands[0].pitch, (in).bands[1].at(), (in).bands[1].pitch, (in).bands[2].at(), \
      (in).bands[2].pitch, (in).bands[3].at(), (in).bands[3].pitch
#define KV_BANDS2(in) KV_BANDS1(in), (in).bands[4].at(), (in).bands[4].pitch
#define KV_CHROMA(in) (in).cb.data(), (in).chromaPitch, (in).cr.data(), (in).chromaPitch

// One output form: writes a w x h output of `in` into `frame`, `pitch` in the form's units.
using Form = std::function<void(Input&, uint8_t* frame, int32_t pitch, int32_t w, int32_t h)>;

struct Case {
  const char* name;
  bool twoLevels, yuy2;
  Form sse2, portable;
};

const Case kCases[] = {
    {"level grey", false, false,
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeLevelToGrey8Sse2(KV_BANDS1(in), f, p, w, h);
     },
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) { synthesizeLevelToGrey8(KV_BANDS1(in), f, p, w, h); }},
    {"level YUY2", false, true,
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeLevelToYUY2Sse2(KV_BANDS1(in), KV_CHROMA(in), f, p, w, h);
     },
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeLevelToYUY2(KV_BANDS1(in), KV_CHROMA(in), f, p, w, h);
     }},
    {"two levels grey", true, false,
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeTwoLevelsToGrey8Sse2(KV_BANDS2(in), f, p, w, h);
     },
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeTwoLevelsToGrey8(KV_BANDS2(in), f, p, w, h);
     }},
    {"two levels YUY2", true, true,
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeTwoLevelsToYUY2Sse2(KV_BANDS2(in), w, h, KV_CHROMA(in), f, p);
     },
     [](Input& in, uint8_t* f, int32_t p, int32_t w, int32_t h) {
       synthesizeTwoLevelsToYUY2(KV_BANDS2(in), w, h, KV_CHROMA(in), f, p);
     }},
};

TEST(SynthesizeSse2RowBounds, ExactlySizedFramesKeepTheirGuardsAndTheValues) {
  if (!__builtin_cpu_supports("sse2")) GTEST_SKIP() << "no SSE2";
  const int32_t h = 9;
  for (const Case& c : kCases)
    for (int32_t w : {720, 360, 45}) {
      SCOPED_TRACE(testing::Message() << c.name << " width " << w);
      const int32_t length = 2 * ((w + 1) / 2);  // whole pixel pairs
      const int bpp = c.yuy2 ? 2 : 1;
      // YUY2 rows start 16-byte aligned (a pitch of whole 8-pixel groups); grey rows are packed.
      const int32_t pitch = c.yuy2 ? (length + 7) / 8 * 8 : length;
      Frame sse2(h, static_cast<size_t>(length) * bpp, static_cast<size_t>(pitch) * bpp);
      Frame portable(h, sse2.rowBytes, sse2.pitchBytes);
      Input a(w, h, c.twoLevels, static_cast<uint32_t>(w)), b(w, h, c.twoLevels, static_cast<uint32_t>(w));
      c.sse2(a, sse2.frame, pitch, w, h);
      c.portable(b, portable.frame, pitch, w, h);
      EXPECT_TRUE(sse2.guardsIntact());
      int mismatches = 0;
      for (int32_t y = 0; y < h; ++y)
        for (size_t i = 0; i < static_cast<size_t>(w) * bpp; ++i) {
          const int want = portable.row(y)[i], got = sse2.row(y)[i];
          const bool chroma = c.yuy2 && i % 2 == 1;
          mismatches += chroma ? got != want : std::abs(got - want) > 1;
        }
      EXPECT_EQ(0, mismatches);
    }
}

}  // namespace
