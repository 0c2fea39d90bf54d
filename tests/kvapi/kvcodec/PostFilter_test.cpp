// Post filter: smoothing of static places only, one history per field parity, the levels' rules,
// the scales it works on, and chroma.
#include "kvapi/kvcodec/PostFilter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

constexpr uint32_t kSse2 = 0x4000;
constexpr uint32_t kFirst = 0x40000000u, kSecond = 0x41000000u, kThird = 0x42000000u;

// A decoder's bands: luma bands of scale s are (32 >> s) x (16 >> s), chroma half as wide; scale 0
// has only band 1. Each band has a 4-sample border all round.
struct DecoderBands {
  struct Storage {
    int32_t width, height, pitch;
    std::vector<int16_t> samples;
    int16_t& at(int x, int y) { return samples[static_cast<size_t>(y + 4) * pitch + x + 4]; }
  };
  Storage& get(int c, int s, int b) {
    auto it = bands.find({c, s, b});
    if (it == bands.end()) {
      const int32_t w = (32 >> s) / (c == 0 ? 1 : 2), h = 16 >> s;
      it = bands.emplace(std::tuple{c, s, b}, Storage{w, h, w + 8, std::vector<int16_t>((w + 8) * (h + 8), 0)}).first;
    }
    return it->second;
  }
  void Fill(int c, int s, int b, int16_t v) {
    Storage& st = get(c, s, b);
    for (int y = 0; y < st.height; ++y)
      for (int x = 0; x < st.width; ++x) st.at(x, y) = v;
  }
  PostFilter::BandSource Source() {
    return [this](int c, int s, int b) {
      if (s == 0 && b != 1) return PostFilter::BandStorage{};
      Storage& st = get(c, s, b);
      return PostFilter::BandStorage{&st.at(0, 0), st.pitch, st.width, st.height};
    };
  }
  std::map<std::tuple<int, int, int>, Storage> bands;
};

class PostFilterTest : public RegistryTest {
 protected:
  void Configure(std::initializer_list<std::pair<const char*, int>> values) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\PostFilter", KEY_ALL_ACCESS);
    for (const auto& [name, value] : values) key.setDWORD(name, static_cast<uint32_t>(value));
  }
  // One picture at scale 1: band 0 (detection) `low`, detail bands `detail`; returns a detail sample.
  int16_t Picture(int16_t low, int16_t detail, uint32_t type = kFirst) {
    decoder.Fill(0, 1, 0, low);
    for (int b = 1; b < 4; ++b) decoder.Fill(0, 1, b, detail);
    filter.apply(1, type);
    return decoder.get(0, 1, 2).at(3, 3);
  }
  ScopedLogCapture capture;
  DecoderBands decoder;
  PostFilter filter{"MMXDecoder_zest", nullptr};
};

TEST_F(PostFilterTest, StaticPlacesAverageWithTheHistoryOfTheirParity) {
  Configure({{"Post Filter Level", 2}, {"Filter Chroma", 0}});
  filter.create(kSse2, 0, 2, decoder.Source());
  EXPECT_EQ(100, Picture(100, 100));           // against zero history: everything changed
  EXPECT_EQ(105, Picture(100, 120));           // static: (3 x 100 + 120 + 2) >> 2
  EXPECT_EQ(-80, Picture(100, -80, kSecond));  // the second field's history is still zero: changed
  EXPECT_EQ(104, Picture(100, 100, kThird));   // shares the first field's history (105)
  EXPECT_EQ(9000, Picture(9000, 9000));        // a change in the detection band passes unfiltered
}

TEST_F(PostFilterTest, LevelOneLeavesTheLowPassBandAndItsHistory) {
  Configure({{"Post Filter Level", 1}, {"Filter Chroma", 0}});
  filter.create(kSse2, 0, 2, decoder.Source());
  EXPECT_EQ(100, Picture(100, 100));  // a change against the zero history
  EXPECT_EQ(120, Picture(100, 120));  // the low-pass history stays zero, so 100 is a change again
  EXPECT_EQ(100, decoder.get(0, 1, 0).at(2, 2));
  EXPECT_EQ(115, Picture(0, 100));  // static: (3 x 120 + 100 + 2) >> 2
}

TEST_F(PostFilterTest, LevelThreeKeepsZeros) {
  Configure({{"Post Filter Level", 3}, {"Filter Chroma", 0}});
  filter.create(kSse2, 0, 2, decoder.Source());
  Picture(0, 100);
  Picture(0, 100);
  EXPECT_EQ(0, Picture(0, 0));    // a zero is not averaged and resets its history
  EXPECT_EQ(20, Picture(0, 80));  // (3 x 0 + 80 + 2) >> 2
}

TEST_F(PostFilterTest, OnlyScalesFromFilteringToDetectionAreTouched) {
  Configure({{"Post Filter Level", 2}, {"Filter Chroma", 0}, {"Detection Scale", 2}, {"Filtering Scale", 2}});
  filter.create(kSse2, 0, 2, decoder.Source());
  for (int s : {2, 1}) decoder.Fill(0, s, 1, 40);
  decoder.Fill(0, 2, 0, 0);
  filter.apply(2, kFirst);
  filter.apply(1, kFirst);
  EXPECT_EQ(10, decoder.get(0, 2, 1).at(1, 1));  // static against zero history: (0 + 40 + 2) >> 2
  EXPECT_EQ(40, decoder.get(0, 1, 1).at(1, 1));  // below the filtering scale
}

TEST_F(PostFilterTest, ChromaUsesTheMaskAtTwiceItsColumn) {
  Configure({{"Post Filter Level", 2}});
  filter.create(kSse2, 0, 2, decoder.Source());
  decoder.Fill(0, 1, 0, 0);
  decoder.get(0, 1, 0).at(12, 4) = 2000;  // marks luma columns 10..14 of rows 2..6 changed
  for (int c : {1, 2}) decoder.Fill(c, 1, 1, 40);
  filter.apply(1, kFirst);
  for (int c : {1, 2})
    for (int x = 0; x < 8; ++x) {
      const bool changed = 2 * x >= 10 && 2 * x <= 14;
      EXPECT_EQ(changed ? 40 : 10, decoder.get(c, 1, 1).at(x, 4)) << "component " << c << " column " << x;
      EXPECT_EQ(10, decoder.get(c, 1, 1).at(x, 0));
    }
}

TEST_F(PostFilterTest, AnOffFilterTouchesNothing) {
  Configure({{"Post Filter Level", 2}});
  filter.create(kSse2 | 0x200, 0, 2, decoder.Source());
  EXPECT_EQ(120, Picture(0, 120));
  EXPECT_EQ(100, Picture(0, 100));
}

}  // namespace
