// Preset sources: what exists before initialisation, the built variants, selection and
// recognition.
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

#include <gtest/gtest.h>

#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

namespace {

constexpr PresetFamily kAll[] = {PresetFamily::kNetwork, PresetFamily::kFile,           PresetFamily::kOpenChannel,
                                 PresetFamily::kIdle,    PresetFamily::kFormatMismatch, PresetFamily::kClosedChannel};

uint32_t framesOf(const KVMMSource& source) { return source.description().frameCount(); }
// True when the source's first frame is the family's stored picture for the rate.
bool startsWithPicture(const KVMMSource& source, PresetFamily family, bool is60Hz) {
  const PresetPicture picture = presetPicture(static_cast<size_t>(family), is60Hz);
  uint32_t length = 0;
  return source.description().frame(0, &length) == picture.data && length == picture.length;
}

// One test: the presets are process-wide and initPresets builds them once.
TEST(KVMMPresets, BeforeAndAfterInitialisation) {
  // Other suites of this binary build the presets too; the state before them is seen when this
  // test runs first in its process (as ctest runs it).
  if (monitorManagerRoot().empty()) {
    for (PresetFamily family : kAll) EXPECT_TRUE(selectPreset(family, 2, 8448).equals(emptySource()));
  }

  initPresets("SOFTWARE\\Korvane\\MonitorManager\\Service");
  EXPECT_EQ("SOFTWARE\\Korvane\\MonitorManager\\Service", monitorManagerRoot());

  int32_t second = -1;
  const KVMMSource& temporal60 = selectPreset(PresetFamily::kNetwork, 2, 8448, &second);
  EXPECT_EQ(10, second);
  EXPECT_EQ(4u, framesOf(temporal60));
  EXPECT_TRUE(startsWithPicture(temporal60, PresetFamily::kNetwork, true));
  EXPECT_STREQ("720x486@5994", temporal60.getName());
  EXPECT_EQ(2u, temporal60.description().temporalLevel());
  EXPECT_EQ(KVMMSource::kNoLimit, temporal60.getDisplayMs());

  const KVMMSource& still60 = selectPreset(PresetFamily::kNetwork, 0, 8448, &second);
  EXPECT_EQ(0, second);
  EXPECT_EQ(1u, framesOf(still60));
  EXPECT_FALSE(still60.equals(temporal60));

  const struct {
    int32_t format;
    const char* name;
    int32_t second;
  } formats[] = {{8712, "720x576@5000", 20}, {4353, "720x486@5994", 10}, {8713, "720x576@5000", 10},
                 {4356, "720x486@5994", 20}, {8714, "720x576@5000", 20}, {12345, "720x576@5000", 20}};
  for (const auto& f : formats) {
    EXPECT_STREQ(f.name, selectPreset(PresetFamily::kFile, 1, f.format, &second).getName()) << f.format;
    EXPECT_EQ(f.second, second) << f.format;
  }

  const KVMMSource& idle = selectPreset(PresetFamily::kIdle, 2, 4614);
  EXPECT_EQ(1u, framesOf(idle));
  EXPECT_TRUE(startsWithPicture(idle, PresetFamily::kIdle, false));
  uint32_t repeat = 0;
  selectPreset(PresetFamily::kClosedChannel, 2, 4614).description().frame(3, &repeat);
  EXPECT_EQ(524u, repeat);

  KVMMSource copy(selectPreset(PresetFamily::kOpenChannel, 0, 4614));
  EXPECT_TRUE(isPreset(PresetFamily::kOpenChannel, copy));
  for (PresetFamily family : kAll)
    EXPECT_EQ(family == PresetFamily::kOpenChannel, isPreset(family, copy)) << static_cast<int>(family);
  copy.setDisplayMs(5000);
  EXPECT_FALSE(isPreset(PresetFamily::kOpenChannel, copy));
  EXPECT_FALSE(isPreset(PresetFamily::kNetwork, emptySource()));
}

}  // namespace
