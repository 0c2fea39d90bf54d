// Video sources of the monitor manager: copies, display names, URLs, board detection and the
// registry form of registered sources.
#include "surveillance/KVService/KVMonitorManager/KVSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/KVMonitorManager/KVSourceBoards.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// Checks sources built straight from a description first, then sources loaded from numbered
// registry keys. The first group covers how a name and URL follow from the kind of source and what
// copying, assigning and setId() keep or clear. The second group runs on a fixture that writes
// keys under the sources root and driver keys for board detection, loads by number and compares
// the result. Numbers from the first group come back there: protocol 4 is the ipm of the URL, and
// format 8448 is NTSC_M.
SharedCam::CameraDesc networkDesc(const char* host, int32_t port, int32_t proto) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost(host);
  desc.setPort(port);
  desc.setProto(proto);
  return desc;
}

SharedCam::CameraDesc fileDesc(const char* fileName) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kFile);
  desc.setFileName(fileName);
  return desc;
}

TEST(KVSource, FileBaseNames) {
  // A name needs a separator with a dot somewhere after it: "clip.asf" has no separator, and in
  // "C:\rec.d\cam" the dot comes too early. A backslash takes precedence over a slash, even one
  // further right, so "a\b/c.asf" gives "b/c".
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\rec\\cam 1.asf", "cam 1"},    {"/var/rec/gate.avi", "gate"},      {"clip.asf", "unknown_file"},
      {"C:\\rec\\noext", "unknown_file"}, {"C:\\rec.d\\cam", "unknown_file"}, {"a\\b/c.asf", "b/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.base, sourceFileBaseName(c.path)) << c.path;
    EXPECT_EQ(c.base, std::string(KVSource(fileDesc(c.path)).getName())) << c.path;
  }
}

TEST(KVSource, DisplayNamesAndUrlsByKind) {
  KVSource network(networkDesc("cam7", 8000, 4));
  EXPECT_STREQ("cam7_8000", network.getName());
  EXPECT_EQ("ipm://cam7:8000", network.toUrl());

  SharedCam::CameraDesc soft;
  soft.setType(SharedCam::kSoft);
  soft.setStreamInfo(SharedCam::buildVideoStreamInfo(8448, 0x3156564B, 0));
  KVSource generated(soft);
  EXPECT_STREQ("720x486@5994", generated.getName());
  EXPECT_EQ("soft://720x486@5994", generated.toUrl());

  SharedCam::CameraDesc board;
  board.setType(SharedCam::kLocal);
  board.setBoard(3);
  EXPECT_EQ("local://3", KVSource(board).toUrl());

  // Without a description the name is empty, but the URL is still a text.
  KVSource none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_STREQ("", none.getName());
  EXPECT_EQ("???", none.toUrl());
}

TEST(KVSource, CopiesAndAssign) {
  KVSource source(networkDesc("cam7", 8000, 1));
  // setId() drops the description, so this source carries only its id into the copy below.
  source.setId(5);
  KVSource withDesc(networkDesc("cam9", 9000, 1));
  KVSource registered;
  registered = withDesc;
  EXPECT_TRUE(registered.equals(withDesc));
  EXPECT_STREQ("cam9_9000", registered.getName());

  KVSource copy(source);
  EXPECT_EQ(5, copy.getId());
  EXPECT_EQ(-1, copy.getBackupId());

  KVSource other;
  other.assign(withDesc);
  EXPECT_EQ(-1, other.getId());
  EXPECT_TRUE(other.equals(withDesc));
}

TEST(KVSource, SetIdClearsTheDescriptionAndRates) {
  // Starts with a description, so that the empty name and isEmpty() below are the work of setId().
  KVSource source(networkDesc("cam7", 8000, 1));
  source.setId(5);
  EXPECT_EQ(5, source.getId());
  EXPECT_TRUE(source.isEmpty());
  EXPECT_STREQ("", source.getName());
  // A numerator of -1 over 1 stands for no rate given; loading falls back to the same pair.
  EXPECT_EQ(-1, source.getFpsNumerator());
  EXPECT_EQ(1, source.getFpsDenominator());
}

constexpr const char* kRoot = "SOFTWARE\\Korvane\\MonitorManager";
// Board detection looks at these three driver keys. The first two hold their claim in
// "AllocConfig", the third in "Count".
constexpr const char* kHalyardKey = "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KVHALYARD\\0000\\Control";
constexpr const char* kKorvaneKey = "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KORVANE\\0000\\Control";
constexpr const char* kDor2Key = "SYSTEM\\CurrentControlSet\\Services\\KV2\\Enum";

// Points the sources root at a fixed key after the base class has set up the registry. The helpers
// write sources and board claims the way the loader reads them, and the log capture lives as long
// as the test.
class KVSourceRegistryTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    KVSource::setSourcesRoot(kRoot);
  }

  // Opens the key if it is there and creates it otherwise, so a test can call it again to add or
  // delete single values.
  static JSystemRegistryKey sourceKey(int n) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, (std::string(kRoot) + "\\Sources\\" + std::to_string(n)).c_str(), KEY_ALL_ACCESS);
    return key;
  }
  static void claimBoards(const char* path, const char* value, uint32_t count) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
    // The count is the first 32-bit value, low byte first, so this helper can write at most 255.
    // The nines behind it must not influence the result.
    const uint8_t bytes[8] = {static_cast<uint8_t>(count), 0, 0, 0, 9, 9, 9, 9};
    key.setBinary(value, bytes, sizeof bytes);
  }
  static void networkSource(int n, const char* type, const char* protocol) {
    JSystemRegistryKey key = sourceKey(n);
    key.setString("Type", type);
    key.setString("Address", "cam7");
    key.setString("Protocol", protocol);
    key.setDWORD("Port", 8000);
  }
  // Expects a single parameter with value 0 and returns its code. Starting from 99 makes a value
  // that was not written fail the check.
  static uint32_t firstParamCode(const KVSource& source) {
    EXPECT_EQ(1u, source.description().paramCount());
    uint32_t value = 99;
    const uint32_t code = source.description().param(0, &value);
    EXPECT_EQ(0u, value);
    return code;
  }

  ScopedLogCapture capture{0xFFFFFFFFu, "%m %c"};
};

TEST_F(KVSourceRegistryTest, SourcesRootAndBoardDetection) {
  EXPECT_EQ("SOFTWARE\\Korvane\\MonitorManager\\Sources", KVSource::sourcesRoot());
  EXPECT_EQ(0, KVSourceBoards::detectBoardKind());
  EXPECT_STREQ("Unknown", KVSourceBoards::boardName());
  EXPECT_EQ(-1, KVSourceBoards::countBoards(5));

  claimBoards(kDor2Key, "Count", 1);
  EXPECT_EQ(4, KVSourceBoards::detectBoardKind());
  // The claim of kind 4 is still there, so finding 3 shows that this key takes precedence.
  claimBoards(kHalyardKey, "AllocConfig", 2);
  EXPECT_EQ(3, KVSourceBoards::detectBoardKind());
  EXPECT_STREQ("HALYARD", KVSourceBoards::boardName());
  // A claim of zero boards counts as 0, not as the -1 of an absent key, and does not displace the
  // board found before.
  claimBoards(kKorvaneKey, "AllocConfig", 0);
  EXPECT_EQ(0, KVSourceBoards::countBoards(1));
  EXPECT_EQ(3, KVSourceBoards::detectBoardKind());
}

TEST_F(KVSourceRegistryTest, NetworkSourceWithOptionalValues) {
  // Mixed case on purpose: type and protocol are matched without regard to case.
  networkSource(4, "Network", "UDP");
  {
    JSystemRegistryKey key = sourceKey(4);
    key.setDWORD("Backup", 9);
    key.setString("Format", "NTSC_M");
    key.setDWORD("TemporalLevel", 2);
    key.setDWORD("FpsNumerator", 25);
    key.setDWORD("FpsDenominator", 2);
  }
  KVSource source;
  ASSERT_TRUE(source.loadFromRegistry(4));
  EXPECT_EQ(4, source.getId());
  EXPECT_EQ(9, source.getBackupId());
  EXPECT_EQ(SharedCam::kNetwork, source.description().type());
  EXPECT_STREQ("cam7", source.description().host());
  EXPECT_EQ(1, source.description().proto());
  EXPECT_EQ(8000, source.description().port());
  // No timeout was written to the key; this is the value the loader gives a network source.
  EXPECT_EQ(10000, source.description().timeout());
  EXPECT_STREQ("cam7_8000", source.getName());
  EXPECT_EQ(8448, source.getVideoFormat());
  EXPECT_EQ(2, source.getTemporalLevel());
  EXPECT_EQ(25, source.getFpsNumerator());
  EXPECT_EQ(2, source.getFpsDenominator());

  // A copy keeps no backup; an assignment takes it.
  const KVSource copy(source);
  EXPECT_EQ(-1, copy.getBackupId());
  EXPECT_EQ(8448, copy.getVideoFormat());
  KVSource assigned;
  assigned = source;
  EXPECT_EQ(9, assigned.getBackupId());
  EXPECT_EQ(4, assigned.getId());

  // setId keeps what the registry gave for format and temporal level.
  source.setId(5);
  EXPECT_EQ(8448, source.getVideoFormat());
  EXPECT_EQ(2, source.getTemporalLevel());
  // The rate is not kept: the 25 over 2 read from the registry goes back to -1.
  EXPECT_EQ(-1, source.getFpsNumerator());
}

TEST_F(KVSourceRegistryTest, MissingOptionalValuesFallBackAndAreLogged) {
  networkSource(4, "network", "ipm");
  // A numerator without its denominator is not used, so the rate stays at -1 over 1 and not at 25
  // over 1.
  sourceKey(4).setDWORD("FpsNumerator", 25);
  KVSource source;
  ASSERT_TRUE(source.loadFromRegistry(4));
  EXPECT_EQ(4, source.description().proto());
  EXPECT_EQ(-1, source.getBackupId());
  EXPECT_EQ(4614, source.getVideoFormat());
  EXPECT_EQ(0, source.getTemporalLevel());
  EXPECT_EQ(-1, source.getFpsNumerator());
  EXPECT_EQ(1, source.getFpsDenominator());
  EXPECT_EQ(5u, capture->linesContaining("Exception CATCH").size());
}

TEST_F(KVSourceRegistryTest, FormatTexts) {
  const struct {
    // Upper and lower case are equal, and an empty text gives 4614, the same format as a missing
    // value.
    const char* text;
    int32_t format;
  } cases[] = {{"ntsc_m", 8448}, {"NTSC_M", 8448}, {"Secam", 4876}, {"pal", 4614}, {"", 4614}};
  for (const auto& c : cases) {
    networkSource(1, "network", "svc");
    sourceKey(1).setString("Format", c.text);
    KVSource source;
    ASSERT_TRUE(source.loadFromRegistry(1)) << c.text;
    EXPECT_EQ(c.format, source.getVideoFormat()) << c.text;
    EXPECT_EQ(2, source.description().proto());
  }
}

TEST_F(KVSourceRegistryTest, NamedFileSource) {
  JSystemRegistryKey key = sourceKey(2);
  key.setString("Type", "FILE");
  key.setString("FileName", "C:\\rec\\cam 1.asf");
  // A stored name goes before the one made from the file name. Once it is deleted, reload() falls
  // back to "cam 1".
  key.setString("Name", "Lobby");
  KVSource source;
  ASSERT_TRUE(source.loadFromRegistry(2));
  EXPECT_STREQ("C:\\rec\\cam 1.asf", source.description().fileName());
  EXPECT_STREQ("Lobby", source.getName());
  ASSERT_TRUE(source.reload());
  key.deleteValue("Name");
  ASSERT_TRUE(source.reload());
  EXPECT_STREQ("cam 1", source.getName());
}

TEST_F(KVSourceRegistryTest, BoardParameterFollowsTheBoardKindThenTheModel) {
  JSystemRegistryKey key = sourceKey(3);
  key.setString("Type", "local");
  key.setDWORD("Channel", 2);

  KVSource source;
  ASSERT_TRUE(source.loadFromRegistry(3));
  // The code follows the strongest hint there is. With no board it depends on the model: 0 without
  // one, 2 for "Cascade 12". A Halyard claim overrides the model and gives 0, and a Korvane claim
  // added to it gives 1.
  EXPECT_EQ(0u, firstParamCode(source));  // no board, model 0
  EXPECT_EQ(2, source.description().board());
  EXPECT_EQ(4614, source.description().videoFormat());
  // The name is made of the board's name and the channel, so it changes to "HALYARD_2" once that
  // board is claimed.
  EXPECT_STREQ("Unknown_2", source.getName());

  JSystemRegistryKey model;
  model.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\SystemImage", KEY_ALL_ACCESS);
  model.setString("Model", "Cascade 12");
  ASSERT_TRUE(source.loadFromRegistry(3));
  EXPECT_EQ(2u, firstParamCode(source));

  claimBoards(kHalyardKey, "AllocConfig", 1);
  ASSERT_TRUE(source.loadFromRegistry(3));
  EXPECT_EQ(0u, firstParamCode(source));
  EXPECT_STREQ("HALYARD_2", source.getName());

  claimBoards(kKorvaneKey, "AllocConfig", 1);
  ASSERT_TRUE(source.loadFromRegistry(3));
  EXPECT_EQ(1u, firstParamCode(source));
}

TEST_F(KVSourceRegistryTest, UnusableSourcesDoNotLoad) {
  // Each key lacks one thing: 1 has a type that cannot be loaded, 2 an unknown protocol, 3 no
  // port, 4 no channel, 5 no file name, 6 no type, and key 7 does not exist.
  networkSource(1, "soft", "udp");
  networkSource(2, "network", "tcp");
  networkSource(3, "network", "udp");
  sourceKey(3).deleteValue("Port");
  sourceKey(4).setString("Type", "local");
  sourceKey(5).setString("Type", "file");
  sourceKey(6).setDWORD("Channel", 1);
  for (int n : {1, 2, 3, 4, 5, 6, 7}) {
    // Starts with a usable description to show that a failed load empties the source and does not
    // leave the old camera in place.
    KVSource source(networkDesc("old", 1, 1));
    EXPECT_FALSE(source.loadFromRegistry(n)) << n;
    EXPECT_TRUE(source.isEmpty()) << n;
  }
  // A source that was not given an id has no key to read again.
  EXPECT_FALSE(KVSource().reload());
}

}  // namespace
