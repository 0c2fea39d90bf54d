// Tests of the DNS host name: the cut at the first '.', the buffer protocol and the failures.
#include "platform/kernel/computername.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace {

class ComputerNameTest : public testing::Test {
 protected:
  // Drops the forced node name and the forced failure, so the next test starts from the real
  // system.
  void TearDown() override { kvtest::resetSystemSimulation(); }
};

TEST_F(ComputerNameTest, HostNameIsTheNodeNameUpToItsFirstDot) {
  // The last node name holds the UTF-8 bytes C3 B4, which become one UTF-16 unit: the host has
  // size 4, not 5.
  const struct {
    const char* node;
    const char16_t* host;
  } cases[] = {{"camera-host", u"camera-host"}, {"cam.site.example.org", u"cam"}, {"h\xC3\xB4te.lan", u"h\u00F4te"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    kvtest::forceNodeName(c.node);
    WCHAR name[256];
    // On entry the size is the buffer's capacity; on success it becomes the length without the
    // closing zero.
    DWORD size = 256;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    EXPECT_EQ(std::u16string(c.host), name);
    EXPECT_EQ(std::u16string(c.host).size(), size);
  }
}

TEST_F(ComputerNameTest, RealNameHasNoDomain) {
  WCHAR name[256];
  DWORD size = 256;
  ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
  EXPECT_GT(size, 0u);
  EXPECT_EQ(std::u16string::npos, std::u16string(name).find(u'.'));
}

TEST_F(ComputerNameTest, Failures) {
  kvtest::forceNodeName("abcdef.lan");
  // "abcdef" takes 6 units plus the closing zero, so this buffer is one short. The failed call
  // reports 7, counting the zero, unlike a successful one.
  WCHAR name[6];
  DWORD size = 6;
  EXPECT_FALSE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
  EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
  EXPECT_EQ(7u, size);

  // Set again because the failed call left 7 here, more than the buffer holds.
  size = 6;
  EXPECT_FALSE(GetComputerNameExW(static_cast<COMPUTER_NAME_FORMAT>(0), name, &size));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

  kvtest::failComputerNameQuery(ERROR_NOT_ENOUGH_MEMORY);
  size = 6;
  EXPECT_FALSE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
}

}  // namespace
