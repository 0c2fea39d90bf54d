/*
 * Checks how KVErrorFromSystemCode turns system error numbers into the program's own. A table
 * lists the codes that have a translation, a second test gives codes that must end as
 * KVERR_UNKNOWNERROR, and a third covers one code that is returned unchanged and written to the
 * debug output.
 */
#include "common/KVErrorFromSystemCode.h"

#include <gtest/gtest.h>

#include <string>

#include "common/KVErrorCodes.h"
#include "common/KVErrorText.h"
#include "platform/kernel/test_hooks.h"

namespace {

// Added to a socket error number to mark it as one: 0x40000000 + 10060 is passed as 0x4000274C.
constexpr DWORD kSocket = 0x40000000u;

// Different codes may share a result, as 2 and 123 do, so the translation cannot be reversed.
const struct {
  DWORD code;
  LONG expected;
} kTranslated[] = {
    {2, KVERR_FILENOTFOUND},
    {3, KVERR_PATHNOTFOUND},
    {4, KVERR_TOOMANYOPENFILES},
    {5, KVERR_ACCESSDENIED},
    {8, KVERR_OUTOFMEMORY},
    {15, KVERR_INVALIDDRIVE},
    {32, KVERR_SHARINGVIOLATION},
    {33, KVERR_LOCKVIOLATION},
    {67, KVERR_BADNETWORKNAME},
    {123, KVERR_FILENOTFOUND},
    {kSocket + 10035, KVERR_TIMEDOUT},
    {kSocket + 10042, KVERR_NOPROTOOPT},
    {kSocket + 10043, KVERR_PROTONOTSUPPORT},
    {kSocket + 10046, KVERR_PFNOTSUPPORT},
    {kSocket + 10048, 224},
    {kSocket + 10049, KVERR_ADDRNOTAVAIL},
    {kSocket + 10050, KVERR_NETDOWN},
    {kSocket + 10051, KVERR_NETUNREACH},
    {kSocket + 10052, KVERR_NETRESET},
    {kSocket + 10054, KVERR_CONNRESET},
    {kSocket + 10057, KVERR_NOTCONN},
    {kSocket + 10058, KVERR_SHUTDOWN},
    {kSocket + 10060, KVERR_TIMEDOUT},
    {kSocket + 10061, KVERR_CONNREFUSED},
    {kSocket + 10064, KVERR_HOSTDOWN},
    {kSocket + 10065, KVERR_HOSTUNREACH},
    {kSocket + 10093, KVERR_WINSOCKNOTLOADED},
    {kSocket + 11001, KVERR_HOSTNOTFOUND},
    {0xC0000006u, KVERR_NOSOUNDCAPABILITITES},
};

}  // namespace

// Each result must also be known to kvErrorText, so a new translation needs a text as well.
TEST(KVErrorFromSystemCode, TranslatesFileSocketAndSoundCodes) {
  for (const auto& c : kTranslated) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    const LONG error = KVErrorFromSystemCode(c.code);
    EXPECT_EQ(c.expected, error);
    EXPECT_NE(std::string("unknown error"), kvErrorText(error)) << "a translated number must have a text";
  }
}

// A socket number without the socket mark is a Win32 code, and a Win32 number with the mark is a
// socket code: neither may borrow the other's translation.
TEST(KVErrorFromSystemCode, OtherCodesAreUnknown) {
  // Some of these lie right beside translated codes: 0xC0000005 is one below 0xC0000006, and
  // 0x80000006 differs from it in a single high bit. The whole value has to match.
  for (DWORD code : {0u, 1u, 6u, 14u, 87u, 10060u, 10061u, 11001u, kSocket, kSocket + 2, kSocket + 10053,
                     kSocket + 10102, 0x80000006u, 0xC0000005u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    EXPECT_EQ(KVERR_UNKNOWNERROR, KVErrorFromSystemCode(code));
  }
}

TEST(KVErrorFromSystemCode, SoundDeviceInUseComesBackRawAndIsReported) {
  kvtest::setDebugOutputEcho(false);
  // Emptied first, so that the text found below can only come from this call.
  kvtest::clearDebugOutput();
  EXPECT_EQ(static_cast<LONG>(0xC0000004u), KVErrorFromSystemCode(0xC0000004u));
  EXPECT_NE(std::string::npos, kvtest::debugOutput().find("0xC0000004")) << kvtest::debugOutput();
  // The setting outlasts the test, so it is switched back on for those that follow.
  kvtest::setDebugOutputEcho(true);
}
