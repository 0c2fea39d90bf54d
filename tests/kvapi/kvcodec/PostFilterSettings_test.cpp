// Post filter settings: defaults without a key, the adjustments at creation, the conditions that
// keep the filter off, "Create", and the periodic re-reading.
#include "kvapi/kvcodec/PostFilterSettings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// Drives one PostFilterSettings object through the registry: a test writes values under the
// PostFilter key, calls create() or reload(), then checks the resulting fields and the log lines.
// create() decides whether the filter runs, and its flags, output scale and processor level can
// veto what the key says. After that, each reload() call stands for one picture and counts down to
// the next reading of the key. Registry values persist between Set() calls within a test, so a
// later step sees what earlier steps wrote unless it overwrites them.
constexpr const char* kKey = "SOFTWARE\\Korvane\\PostFilter";
constexpr uint32_t kSse2 = 0x4000;

class PostFilterSettingsTest : public RegistryTest {
 protected:
  static void Set(std::initializer_list<std::pair<const char*, int>> values) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS);
    // Negative settings are stored as their 32-bit pattern, -1 as 0xFFFFFFFF, and Has() casts them
    // back to signed.
    for (const auto& [name, value] : values) key.setDWORD(name, static_cast<uint32_t>(value));
  }
  static bool Has(const char* name, int* value) {
    JSystemRegistryKey key;
    uint32_t v = 0;
    // A missing key and a missing value both give false and leave *value as the caller set it.
    if (!key.open(HKEY_LOCAL_MACHINE, kKey, KEY_READ, true) || !key.getDWORD(name, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
  }
  size_t Count(const std::string& text) const { return (*capture)->linesContaining(text).size(); }

  // Declared before settings, so that it is built first and already captures during the
  // construction of settings.
  std::optional<ScopedLogCapture> capture{std::in_place};
  PostFilterSettings settings{"MMXDecoder_zest", nullptr};
};

TEST_F(PostFilterSettingsTest, WithoutTheKeyTheFilterStaysOffAndTheFailureIsLogged) {
  EXPECT_FALSE(settings.create(kSse2, 0, 2));
  EXPECT_EQ(0, settings.level);
  EXPECT_EQ(-1, settings.countdown);
  EXPECT_EQ(970, settings.sensitivity);
  const auto failures =
      (*capture)->linesContaining("RegOpenKeyEx, key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\PostFilter");
  ASSERT_FALSE(failures.empty());  // the failed open, thrown and caught
  for (const auto& line : failures) EXPECT_EQ(10, line.level);
}

TEST_F(PostFilterSettingsTest, TemporalDecodersNeverReadTheKey) {
  // "Create" would make create() write the missing defaults. The absence of "Detection
  // Sensitivity" afterwards therefore shows that flag 0x200 stopped it before it used the key.
  Set({{"Create", 1}, {"Post Filter Level", 2}});
  EXPECT_FALSE(settings.create(kSse2 | 0x200, 0, 2));
  EXPECT_EQ(1u, Count("Flag ZEST_NOWAVE set, temporal used, post filter can not be activated"));
  int value = 0;
  EXPECT_FALSE(Has("Detection Sensitivity", &value));
}

TEST_F(PostFilterSettingsTest, AdjustmentsAndConditionsAtCreation) {
  const struct {
    const char* what;
    int detection, filtering, outputScale, simdLevel;
    uint32_t flags;
    bool on;
    int detected, filtered;
  } cases[] = {{"detection 0 is 1", 0, 1, 0, 2, kSse2, true, 1, 1},
               {"detection 7 is 3", 7, 1, 0, 1, 0x100, true, 3, 1},
               {"filtering raised to the output scale", 3, 1, 2, 2, kSse2, true, 3, 2},
               {"detection below the output scale", 1, 1, 2, 2, kSse2, false, 1, 2},
               {"processor level 0", 1, 1, 0, 0, kSse2, false, 1, 1},
               {"neither SSE nor SSE2 flag", 1, 1, 0, 2, 0x800, false, 1, 1}};
  // The same settings object serves all cases, so a refused case must also bring the level back to
  // 0. In the fourth case filtering 1 is raised to output scale 2, which leaves detection 1 below
  // it, and the filter stays off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set({{"Post Filter Level", 2}, {"Detection Scale", c.detection}, {"Filtering Scale", c.filtering}});
    EXPECT_EQ(c.on, settings.create(c.flags, c.outputScale, c.simdLevel));
    EXPECT_EQ(c.detected, settings.detectionScale);
    EXPECT_EQ(c.filtered, settings.filteringScale);
    EXPECT_EQ(c.on ? 2 : 0, settings.level);
  }
  // Without "Reload" a negative level is refused at creation, although a later re-reading may
  // bring one in, as ReloadEveryPeriodSwitchesTheLevel shows.
  Set({{"Post Filter Level", -1}, {"Detection Scale", 1}});
  EXPECT_FALSE(settings.create(kSse2, 0, 2));
}

TEST_F(PostFilterSettingsTest, ActivationIsLoggedWithItsSettings) {
  Set({{"Post Filter Level", 3}, {"Detection Sensitivity", 950}, {"Filter Chroma", 0}});
  EXPECT_TRUE(settings.create(kSse2, 0, 2));
  EXPECT_EQ(1u, Count("Post Filter Activated with Level 3 Sensitivity 950 Reload -1 Chroma 0"));
  EXPECT_EQ(0, settings.keptValue());
  EXPECT_FALSE(settings.chroma);
}

TEST_F(PostFilterSettingsTest, CreateWritesTheMissingDefaults) {
  Set({{"Create", 1}});
  EXPECT_FALSE(settings.create(kSse2, 0, 2));
  // "Reload" is written as 0, whereas a key without that value is reported as Reload -1 in the
  // activation line.
  const std::pair<const char*, int> expected[] = {{"Post Filter Level", 0}, {"Detection Sensitivity", 970},
                                                  {"Detection Scale", 1},   {"Filtering Scale", 1},
                                                  {"Filter Chroma", 1},     {"Reload", 0}};
  for (const auto& [name, value] : expected) {
    // No default equals -99, so a value that was not written fails the comparison as well.
    int stored = -99;
    EXPECT_TRUE(Has(name, &stored)) << name;
    EXPECT_EQ(value, stored) << name;
  }
}

TEST_F(PostFilterSettingsTest, ReloadEveryPeriodSwitchesTheLevel) {
  Set({{"Post Filter Level", 0}, {"Reload", 50}});
  ASSERT_TRUE(settings.create(kSse2, 0, 2));  // built silently, so that a reload can switch it on
  EXPECT_EQ(0u, Count("Post Filter Activated"));
  // The countdown starts at 50 and drops by one per call. It reaches 0 on call 50 without a
  // reading, so the period between readings is 51 pictures, not 50.
  for (int picture = 1; picture <= 50; ++picture) settings.reload();
  EXPECT_EQ(0, settings.countdown);
  Set({{"Post Filter Level", 2}});
  settings.reload();  // picture 51 re-reads
  EXPECT_EQ(2, settings.level);
  EXPECT_EQ(50, settings.countdown);
  EXPECT_EQ(1u, Count("Post Filter Changed: Level 2 Sensitivity 970 Reload 50 Chroma 1"));
  Set({{"Post Filter Level", -4}});
  for (int picture = 52; picture <= 101; ++picture) settings.reload();
  EXPECT_EQ(2, settings.level);
  settings.reload();  // 51 pictures after the last re-reading
  EXPECT_EQ(-4, settings.level);
  EXPECT_EQ(32767, settings.keptValue());  // a negative level smooths like level 2
  EXPECT_TRUE(settings.smoothsLowPass());
}

TEST_F(PostFilterSettingsTest, AMissingKeyAtReloadIsTriedAgainNextPicture) {
  Set({{"Post Filter Level", 1}, {"Reload", 1}});
  ASSERT_TRUE(settings.create(kSse2, 0, 2));
  EXPECT_FALSE(settings.smoothsLowPass());
  settings.reload();
  JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kKey);
  // The countdown is already 0, so both calls try the key and fail. It stays at 0 and the old
  // level is kept, which makes the next picture try again.
  settings.reload();
  settings.reload();
  EXPECT_EQ(0, settings.countdown);
  EXPECT_EQ(1, settings.level);
  Set({{"Post Filter Level", 1}});  // back without "Reload": no more re-readings
  settings.reload();
  EXPECT_EQ(-1, settings.countdown);
}

}  // namespace
