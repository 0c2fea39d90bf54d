// Tests of TransportConfig: defaults, the part operations, the QoS class and the parameter form.
#include "surveillance/KVService/SecurityProvider/Common/TransportConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"

namespace {

using Value = std::variant<bool, int64_t, std::string>;

// Checks a transport configuration mostly through its parameter form, where each setting appears
// under a key with a type code. Tests list the keys they expect with typed values, and a shared
// helper exports the configuration and compares value and type for each. Keys that are not listed
// go unchecked, so the defaults test also counts the names. The QoS tests work on the ATM part
// directly and turn a raised error into text to compare.
struct Entry {
  const char* key;
  Value value;
};

// The alternative held by each entry selects both the getter and the expected type code: 2 for
// bool, 3 for integer, 5 for string. A failed ASSERT leaves this helper but not the test that
// called it.
void expectParams(const TransportConfig& config, std::initializer_list<Entry> entries) {
  JParams params;
  config.toParams(params);
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.key);
    if (const bool* flag = std::get_if<bool>(&entry.value)) {
      // Starts as the opposite of the expected flag, so a getter that reports success without
      // writing the value is caught.
      bool value = !*flag;
      ASSERT_TRUE(params.getBool(entry.key, value, false));
      EXPECT_EQ(*flag, value);
      EXPECT_EQ(2u, params.getTypes()[entry.key]);
    } else if (const int64_t* number = std::get_if<int64_t>(&entry.value)) {
      int64_t value = 0;
      ASSERT_TRUE(params.getInt64(entry.key, value, false));
      EXPECT_EQ(*number, value);
      EXPECT_EQ(3u, params.getTypes()[entry.key]);
    } else {
      std::string value;
      ASSERT_TRUE(params.getStdString(entry.key, value, false));
      EXPECT_EQ(std::get<std::string>(entry.value), value);
      EXPECT_EQ(5u, params.getTypes()[entry.key]);
    }
  }
}

// Returns the error's text, or an empty string when the class is accepted. Errors are thrown as
// pointers, so the handler owns the object and deletes it once the text has been copied out.
std::string qosError(AtmConfig& atm, int32_t value) {
  try {
    atm.setQosClass(value);
  } catch (JError* error) {
    char text[256];
    error->describe(text, sizeof text);
    delete error;
    return text;
  }
  return "";
}

TEST(TransportConfig, AFreshConfigurationReportsEveryDefault) {
  TransportConfig config;
  EXPECT_EQ(-1, config.getPort());
  // int64_t{...} and std::string(...) fix the alternative that the variant holds, and with it the
  // type code that the helper expects.
  expectParams(config, {{"UdpEnable", false},
                        {"IpmEnable", false},
                        {"AtmEnable", false},
                        {"UdpInterface", int64_t{0}},
                        {"UdpPrecedence", int64_t{0}},
                        {"UdpSourcePort", int64_t{0}},
                        {"UdpMtu", int64_t{1468}},
                        {"IpmGroupAddress", std::string("234.1.2.3")},
                        {"IpmPort", int64_t{6666}},
                        {"IpmInterface", int64_t{0}},
                        {"IpmPrecedence", int64_t{0}},
                        {"IpmMtu", int64_t{1468}},
                        {"IpmTtl", int64_t{1}},
                        {"AtmInterface", int64_t{0}},
                        {"AtmMulticastEnabled", false},
                        {"AtmMtu", int64_t{8192}},
                        {"AtmPcrScrRatio", int64_t{400}},
                        {"AtmBandwidthMargin", int64_t{100}},
                        {"AtmQosClass", std::string("UBR")}});
  JParams params;
  config.toParams(params);
  // The list above has 19 entries, so an equal count means that no other name is exported. The
  // port, -1 here, is readable through getPort alone.
  EXPECT_EQ(19u, params.getNames().size()) << "the RPC port is not reported";
}

TEST(TransportConfig, SettingAPartEnablesItAndClearingRestoresItsDefaults) {
  TransportConfig config;
  config.setPort(4100);
  UdpConfig udp;
  // A negative interface number must come out as -3 and not as a large unsigned value.
  udp.setInterfaceNumber(-3);
  udp.setPrecedence(0xB8);
  udp.setSourcePort(5004);
  udp.setMtu(1000);
  config.setUdp(udp);
  IpmConfig ipm;
  ipm.setGroupAddress("239.0.0.9");
  ipm.setPort(7000);
  ipm.setTtl(4);
  config.setIpm(ipm);
  AtmConfig atm;
  atm.setMulticastEnabled(true);
  atm.setQosClass(AtmConfig::kQosVbr);
  atm.setMtu(4096);
  config.setAtm(atm);
  expectParams(config, {{"UdpEnable", true},
                        {"UdpInterface", int64_t{-3}},
                        {"UdpPrecedence", int64_t{0xB8}},
                        {"UdpSourcePort", int64_t{5004}},
                        {"UdpMtu", int64_t{1000}},
                        {"IpmEnable", true},
                        {"IpmGroupAddress", std::string("239.0.0.9")},
                        {"IpmPort", int64_t{7000}},
                        {"IpmTtl", int64_t{4}},
                        {"AtmEnable", true},
                        {"AtmMulticastEnabled", true},
                        {"AtmMtu", int64_t{4096}},
                        {"AtmQosClass", std::string("VBR")}});

  // Two of the three parts are cleared while UDP stays set, which shows that clearing one part
  // does not touch its neighbours.
  config.clearIpm();
  config.clearAtm();
  expectParams(config, {{"UdpEnable", true},
                        {"IpmEnable", false},
                        {"IpmGroupAddress", std::string("234.1.2.3")},
                        {"IpmPort", int64_t{6666}},
                        {"AtmEnable", false},
                        {"AtmMulticastEnabled", false},
                        {"AtmQosClass", std::string("UBR")}});
  config.clearUdp();
  expectParams(config, {{"UdpEnable", false}, {"UdpInterface", int64_t{0}}, {"UdpMtu", int64_t{1468}}});
  EXPECT_EQ(4100, config.getPort()) << "the parts leave the port alone";
  // UDP is enabled again so that reset has a part to clear; unlike the clear calls, reset also
  // returns the port to -1.
  config.setUdp(udp);
  config.reset();
  EXPECT_EQ(-1, config.getPort());
  EXPECT_FALSE(config.getUdpEnable());
  EXPECT_EQ(1468, config.getUdp().getMtu());
}

TEST(TransportConfig, QosClassesAndTheirNames) {
  const struct {
    int32_t value;
    const char* name;
  } valid[] = {{0, "CBR"}, {1, "UBR"}, {2, "VBR"}};
  AtmConfig atm;
  // The order matters to the next loop: the last class accepted is 2, and that is the value the
  // refused ones must leave in place.
  for (const auto& c : valid) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("", qosError(atm, c.value));
    EXPECT_EQ(c.value, atm.getQosClass());
    EXPECT_STREQ(c.name, AtmConfig::qosClassName(c.value));
    EXPECT_EQ(c.value, AtmConfig::qosClassFromName(c.name));
  }
  for (int32_t invalid : {3, -1, 1000}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ("invalid qos", qosError(atm, invalid));
    EXPECT_EQ(2, atm.getQosClass()) << "the class stays what it was";
    EXPECT_EQ(nullptr, AtmConfig::qosClassName(invalid));
  }
  // Names match exactly, so lower case, a leading or trailing space and an unlisted name each give
  // -1. That result cannot pass for a class, as setQosClass refuses -1.
  for (const char* text : {"vbr", "", " CBR", "UBR ", "ABR"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(-1, AtmConfig::qosClassFromName(text));
  }
  EXPECT_EQ(-1, AtmConfig::qosClassFromName(nullptr));
}

}  // namespace
