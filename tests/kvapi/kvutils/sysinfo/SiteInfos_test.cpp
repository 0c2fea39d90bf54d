// Tests of the site description records: their keys on the wire, round trips through RPC
// parameters, what reading keeps when keys are missing, and the code name tables.
#include "kvapi/kvutils/sysinfo/SiteInfos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/sysinfo/PortInfos.h"
#include "kvapi/kvutils/sysinfo/SiteCodeNames.h"
#include "kvapi/kvutils/sysinfo/SystemHealthStats.h"
#include "tests/support/LogCapture.h"

namespace {

JParams written(const JRPCObject& object) {
  JParams params;
  JRPCSerialisation s(&params);
  object.serialise(s);
  return params;
}

// Reads into the object as it stands instead of a fresh one, so a test can fill it beforehand and
// see which members survive missing keys.
void readBack(JParams& params, JRPCObject& object) {
  JRPCDeserialisation d(&params, false);
  object.deserialise(d, false);
}

// A missing key is recorded as a failure with its name, but the test goes on and the caller gets
// whatever the lookup left in value, which starts at -12345.
int32_t intOf(const JParams& params, const char* name) {
  int32_t value = -12345;
  EXPECT_TRUE(params.getInt32(name, value, false)) << name;
  return value;
}

std::string textOf(const JParams& params, const char* name) {
  std::string value;
  EXPECT_TRUE(params.getStdString(name, value, false)) << name;
  return value;
}

// The slot number is derived from the type, so a record can be recognised after a round trip: type
// 4 gives slot 14. The serial is copied with strcpy and must fit the fixed array with its
// terminating zero.
SystemInfos::Module module(int32_t type, int32_t subType, const char* serial) {
  SystemInfos::Module m;
  m.type = type;
  m.subType = subType;
  std::strcpy(m.serialNumber, serial);
  m.slotNumber = type + 10;
  return m;
}

class SiteInfosTest : public testing::Test {
 protected:
  void SetUp() override { JLog::destroy(); }
  void TearDown() override { JLog::destroy(); }
};

TEST_F(SiteInfosTest, SystemInfosRoundTripsWithItsModuleList) {
  SystemInfos infos;
  std::strcpy(infos.modelName, "Arbor");
  infos.cpuFan = true;
  infos.coreVoltageReference = 1.75;
  std::strcpy(infos.baseMACAddr, "00:11:22:33:44:55");
  // Set to 2 although three modules follow, to show that this member and the list size travel
  // separately: "NumberOfModules" is written as 2 and the vector size as 3.
  infos.numberOfModules = 2;
  infos.modules.push_back(module(1, 1001, "A1"));
  infos.modules.push_back(module(5, 3, "B2"));
  infos.modules.push_back(module(4, 101, "C3"));

  JParams params = written(infos);
  EXPECT_EQ(2, intOf(params, "NumberOfModules"));
  EXPECT_EQ(3, intOf(params, "jrpc_vector_Modules__size"));
  // The key of a list element joins the list name, the record name, a zero-based index and the
  // field name. Changing any of these parts changes the wire format.
  EXPECT_EQ(1, intOf(params, "jrpc_vector_Modules__SystemInfos00Module_vec0__Type"));
  // The text keys are derived from the numeric codes when writing: type 1 gives "Video" and
  // subtype 1001 gives "Stellane". The second module has type 5, which has no name, and is written
  // as "Unknown".
  EXPECT_EQ("Video", textOf(params, "jrpc_vector_Modules__SystemInfos00Module_vec0__TypeString"));
  EXPECT_EQ("Stellane", textOf(params, "jrpc_vector_Modules__SystemInfos00Module_vec0__SubTypeString"));
  EXPECT_EQ("Unknown", textOf(params, "jrpc_vector_Modules__SystemInfos00Module_vec1__TypeString"));

  SystemInfos back;
  readBack(params, back);
  EXPECT_STREQ("Arbor", back.modelName);
  EXPECT_TRUE(back.cpuFan);
  EXPECT_EQ(1.75, back.coreVoltageReference);
  EXPECT_STREQ("00:11:22:33:44:55", back.baseMACAddr);
  EXPECT_EQ(2, back.numberOfModules);
  // An ASSERT, because the lines below index the list and must not run if it came back shorter.
  ASSERT_EQ(3u, back.modules.size());
  EXPECT_STREQ("B2", back.modules[1].serialNumber);
  EXPECT_EQ(101, back.modules[2].subType);
  EXPECT_EQ(14, back.modules[2].slotNumber);
}

TEST_F(SiteInfosTest, MissingKeysKeepWhatTheRecordHeld) {
  // The capture is opened before the read, so that the error logged for the absent list falls
  // inside it.
  ScopedLogCapture capture;
  SystemInfos target;
  target.cpuFan = true;
  target.modules.push_back(module(2, 2, "kept"));
  JParams noModules;
  noModules.setInt64("NumberOfFans", 3);
  readBack(noModules, target);
  EXPECT_EQ(3, target.numberOfFans);
  EXPECT_TRUE(target.cpuFan);
  // Without any module key the list keeps its records; the error is logged once.
  ASSERT_EQ(1u, target.modules.size());
  EXPECT_STREQ("kept", target.modules[0].serialNumber);
  int caught = 0;
  // Counts the lines at level 10 and requires each to carry the deserialisation message, so an
  // unrelated error at that level fails the test as well.
  for (const auto& line : capture->lines())
    if (line.level == 10) {
      ++caught;
      EXPECT_NE(std::string::npos, line.line.find("cannot deserialise")) << line.line;
    }
  EXPECT_EQ(1, caught);

  // A list of size 0 is emptied.
  JParams params = written(SystemInfos());
  // A default record still writes the list's size key, with 0. That key is what separates an empty
  // list, which clears the target, from an absent one, which leaves "kept" in place.
  readBack(params, target);
  EXPECT_TRUE(target.modules.empty());
}

TEST_F(SiteInfosTest, ListElementsMissingAKeyKeepThePreviousElementsValue) {
  JParams params;
  params.setInt64("jrpc_vector_Modules__size", 2);
  params.setInt64("jrpc_vector_Modules__SystemInfos00Module_vec0__Type", 1);
  params.setString("jrpc_vector_Modules__SystemInfos00Module_vec0__SerialNumber", "first");
  // The second element has a type but no serial number. It comes back with type 2 of its own and
  // the serial "first" from element 0, so elements do not start again from default values.
  params.setInt64("jrpc_vector_Modules__SystemInfos00Module_vec1__Type", 2);
  SystemInfos back;
  readBack(params, back);
  ASSERT_EQ(2u, back.modules.size());
  EXPECT_STREQ("first", back.modules[1].serialNumber);
  EXPECT_EQ(2, back.modules[1].type);
}

TEST_F(SiteInfosTest, AdapterStatisticsCarryBothCounterNames) {
  NetworkAdapterStats stats;
  stats.ethernetAdapterDuplex = 2;
  // One member serves two counter names: the 7 is written under both the ATM and the Ethernet key,
  // and the 9 below likewise. Readers of either name depend on both keys being there.
  stats.rxCellsOrFrameErrors = 7;
  stats.txCellsOrCollisions = 9;
  // Too large for 32 bits, whose unsigned maximum is 4294967295, so the round trip fails if the
  // speed is narrowed anywhere on the way.
  stats.linkSpeed = 10000000000;
  JParams params = written(stats);
  EXPECT_EQ("Full", textOf(params, "EthernetAdapterDuplexString"));
  EXPECT_EQ(7, intOf(params, "ATMAdapterRXCellsOk"));
  EXPECT_EQ(7, intOf(params, "EthernetAdapterRXFrameErrors"));
  EXPECT_EQ(9, intOf(params, "ATMAdapterTXCellsOk"));
  EXPECT_EQ(9, intOf(params, "EthernetAdapterTXCollisions"));
  NetworkAdapterStats back;
  readBack(params, back);
  EXPECT_EQ(10000000000, back.linkSpeed);
  EXPECT_EQ(9, back.txCellsOrCollisions);
}

TEST_F(SiteInfosTest, HealthRecordWritesTenFanSpeeds) {
  SystemHealthStats health;
  for (int i = 0; i < SystemHealthStats::kFanCount; ++i) health.fanSpeed[i] = 1000 + i;
  health.voltageM12 = -11.9;
  JParams params = written(health);
  int fans = 0;
  // The loop runs two indexes past the ten expected speeds, so a surplus FanSpeed_10 or
  // FanSpeed_11 would raise the count. A lookup that finds nothing is normal here and is therefore
  // not an expectation.
  for (int i = 0; i < 12; ++i) {
    int32_t value = 0;
    if (params.getInt32("FanSpeed_" + std::to_string(i), value, false)) {
      ++fans;
      EXPECT_EQ(1000 + i, value);
    }
  }
  EXPECT_EQ(10, fans);
  SystemHealthStats back;
  readBack(params, back);
  EXPECT_EQ(1009, back.fanSpeed[9]);
  // Compared exactly, without a tolerance: the stored form has to keep the full double, even for a
  // value such as -11.9 that binary cannot represent exactly.
  EXPECT_EQ(-11.9, back.voltageM12);
}

TEST_F(SiteInfosTest, BundleRoundTripsItsFourParts) {
  SiteInfos site;
  std::strcpy(site.systemInfos.hostName, "unit-7");
  NetworkAdapterInfos adapter;
  adapter.networkAdapterType = 6;
  std::strcpy(adapter.ipAddress, "10.0.0.7");
  site.networkAdapterInfos.push_back(adapter);
  LogicalDiskInfos volume;
  volume.logicalDiskType = 5;
  // Like the link speed, this needs more than 32 bits and guards the width of the disk sizes
  // inside a nested list.
  volume.freeSpace = 5000000000;
  site.logicalDiskInfos.push_back(volume);
  PhysicalDiskInfos disk;
  disk.physicalDiskStatus = 10;
  site.physicalDiskInfos.push_back(disk);

  JParams params = written(site);
  // The single nested record and the lists use different key shapes: the record has a plain
  // prefix, while list elements have the "jrpc_vector_" prefix and a "_vec0" index.
  EXPECT_EQ("unit-7", textOf(params, "SystemInfos_SystemInfos__HostName"));
  EXPECT_EQ("ATM",
            textOf(params, "jrpc_vector_NetworkAdapterInfos__NetworkAdapterInfos_vec0__NetworkAdapterTypeString"));
  EXPECT_EQ("CD-ROM", textOf(params, "jrpc_vector_LogicalDiskInfos__LogicalDiskInfos_vec0__LogicalDiskTypeString"));
  SiteInfos back;
  readBack(params, back);
  EXPECT_STREQ("unit-7", back.systemInfos.hostName);
  ASSERT_EQ(1u, back.networkAdapterInfos.size());
  EXPECT_STREQ("10.0.0.7", back.networkAdapterInfos[0].ipAddress);
  ASSERT_EQ(1u, back.logicalDiskInfos.size());
  EXPECT_EQ(5000000000, back.logicalDiskInfos[0].freeSpace);
  ASSERT_EQ(1u, back.physicalDiskInfos.size());
  EXPECT_EQ(10, back.physicalDiskInfos[0].physicalDiskStatus);
}

TEST_F(SiteInfosTest, PortAndSmartRecordsRoundTrip) {
  VideoPortInfos video;
  video.termination75Ohm = true;
  video.videoFormat = 4614;
  JParams videoParams = written(video);
  bool termination = false;
  // The wire key begins with a digit, which a C++ identifier cannot do, so it differs from the
  // member name termination75Ohm.
  EXPECT_TRUE(videoParams.getBool("75OhmTermination", termination, false));
  VideoPortInfos videoBack;
  readBack(videoParams, videoBack);
  EXPECT_TRUE(videoBack.termination75Ohm);
  EXPECT_EQ(4614, videoBack.videoFormat);

  AudioPortInfos audio;
  audio.sampleRate = 22050;
  JParams audioParams = written(audio);
  AudioPortInfos audioBack;
  readBack(audioParams, audioBack);
  EXPECT_EQ(22050, audioBack.sampleRate);

  SmartPair pair;
  EXPECT_EQ("Unknown", pair.smartPairName);
  // Three hundred characters show that this name is carried at full length and not cut to a fixed
  // buffer. The default checked just before is "Unknown", not an empty string.
  pair.smartPairName = std::string(300, 'n');
  JParams pairParams = written(pair);
  SmartPair pairBack;
  readBack(pairParams, pairBack);
  EXPECT_EQ(300u, pairBack.smartPairName.size());
}

TEST(SiteCodeNames, NameEveryCodeOfTheirTables) {
  // The name functions share one signature, so a single table can drive them all. Rows with codes
  // such as 5, 4 and -1 pin the "Unknown" fallback for values that a table does not hold.
  const struct {
    char* (*table)(int32_t);
    int32_t code;
    const char* name;
  } cases[] = {{moduleTypeName, 3, "Audio/Video"},
               {moduleTypeName, 5, "Unknown"},
               {boardTypeName, 1001, "Stellane"},
               {boardTypeName, 101, "Hard Drive"},
               {boardTypeName, 5, "Unknown"},
               {logicalDiskTypeName, 6, "Ramdisk"},
               {physicalDiskStatusName, 10, "Lost communication"},
               {networkAdapterTypeName, 9, "IEEE 1394"},
               {duplexName, 0, "None"},
               {duplexName, 4, "Unknown"},
               {audioPortStatusName, 2, "Output"},
               {audioCodecName, 2, "MP3"},
               {audioInputName, 3, "SPDIF"},
               {videoPortStatusName, 1, "Inactive"},
               {smartStatusName, 2, "Predict failure"},
               {smartAttributeTypeName, 1, "Advisory"},
               {smartAttributeTypeName, -1, "Unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each call hands over a new array, released here at the end of the iteration.
    std::unique_ptr<char[]> name(c.table(c.code));
    EXPECT_STREQ(c.name, name.get());
  }
}

}  // namespace
