// Tests of the simulated board devices: opening by name, request dispatch and its failures,
// buffer handling per method, memory shared with the process and the detection keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/boards/detection_keys.h"
#include "platform/boards/device_memory_internal.h"
#include "platform/boards/deviceio.h"
#include "platform/boards/simulated_device_internal.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/test_hooks.h"
#include "platform/registry/test_hooks.h"

namespace {

// The codes differ in function number and transfer method. With METHOD_BUFFERED the handler works
// on copies, while METHOD_NEITHER hands it the caller's own pointers.
constexpr DWORD kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x10, METHOD_BUFFERED, 3);
constexpr DWORD kStamp = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x11, METHOD_BUFFERED, 3);
constexpr DWORD kDirect = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x54, METHOD_NEITHER, 3);
constexpr DWORD kRefused = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x12, METHOD_BUFFERED, 3);
constexpr DWORD kMapped = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x13, METHOD_BUFFERED, 3);

// A device with one request of each shape: echo (8 in, 8 out), stamp (writes 4 bytes at offset
// 16 of a shared in/out buffer), direct (sees the caller's pointers), refused, and a request that
// answers the 32-bit address of memory the device writes into.
class TestDevice : public kvboards::SimulatedDevice {
 public:
  // The two numbers after each code are the smallest input and output sizes accepted. A shorter
  // buffer is refused with ERROR_INSUFFICIENT_BUFFER, so the handlers index up to those sizes
  // without checking them again.
  TestDevice() {
    addControl(kEcho, 8, 8, [](kvboards::DeviceRequest& r) {
      // Writing backwards in this way needs input and output to be separate memory. In one shared
      // buffer 1..8 would come out as 8 7 6 5 5 6 7 8, because the first half is overwritten
      // before it is read.
      for (int i = 0; i < 8; ++i) r.output[i] = static_cast<uint8_t>(r.input[7 - i]);
      r.returned = 8;
      return ERROR_SUCCESS;
    });
    addControl(kStamp, 20, 20, [](kvboards::DeviceRequest& r) {
      const uint32_t stamp = 0xA5A5A5A5u;
      std::memcpy(r.output + 16, &stamp, 4);
      // Reports the whole output as returned although only bytes 16 to 19 were written, so the
      // remaining bytes that reach the caller are whatever the output buffer held beforehand.
      r.returned = r.outputSize;
      return ERROR_SUCCESS;
    });
    addControl(kDirect, 4, 0, [this](kvboards::DeviceRequest& r) {
      // Keeps the pointer for comparison only; the caller's buffer may be gone once the request
      // has returned.
      seenInput = r.input;
      return ERROR_SUCCESS;
    });
    addControl(kRefused, 0, 0, [](kvboards::DeviceRequest&) { return ERROR_BUSY; });
    addControl(kMapped, 0, 4, [this](kvboards::DeviceRequest& r) {
      // Allocated on the first request and reused by later ones, so the address handed out stays
      // the same for the life of the device.
      if (memory == nullptr) memory = static_cast<uint32_t*>(kvboards::allocDeviceMemory(4096));
      if (memory == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
      memory[0] = 0xC0FFEEu;
      // The reply has room for four bytes, so the pointer is turned into a 32-bit device address
      // that the caller maps back with processAddress.
      const uint32_t word = kvboards::deviceAddress(memory);
      std::memcpy(r.output, &word, 4);
      r.returned = 4;
      return ERROR_SUCCESS;
    });
  }
  // The size must match the one given to allocDeviceMemory. The pointer is still null here if no
  // kMapped request ran.
  ~TestDevice() override { kvboards::freeDeviceMemory(memory, 4096); }
  // The argument is the number of handles still open after this close, so closing two in turn
  // records 1 and then 0.
  void handleClosed(int openHandles) override { closes.push_back(openHandles); }

  const uint8_t* seenInput = nullptr;
  uint32_t* memory = nullptr;
  std::vector<int> closes;
};

class SimulatedDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so the tests of one run do not share a registry
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("boards-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
    // The fixture keeps its own shared reference, so a test can still inspect the device after it
    // was removed by name.
    device = std::make_shared<TestDevice>();
    kvboards::installDevice(u"KVTEST_1", device);
    // Counted after the installation, so the check in TearDown sees just the handles that the test
    // body left open.
    handlesBefore = kvtest::openHandleCount();
  }
  void TearDown() override {
    kvboards::removeDevice(u"KVTEST_1");
    EXPECT_EQ(handlesBefore, kvtest::openHandleCount()) << "every handle closed";
    kvtest::resetRegistry(dir.string());
    std::filesystem::remove_all(dir);
  }
  // The sharing mode is 0, yet a second open of the same device succeeds: the first test holds two
  // handles at once.
  static HANDLE open(const char16_t* path) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  }

  std::filesystem::path dir;
  std::shared_ptr<TestDevice> device;
  size_t handlesBefore = 0;
};

TEST_F(SimulatedDeviceTest, OpensByNameInAnyCaseAndTellsTheDeviceOfEachClose) {
  const HANDLE a = open(u"\\\\.\\KVTEST_1");
  const HANDLE b = open(u"\\\\.\\kvtest_1");
  ASSERT_NE(INVALID_HANDLE_VALUE, a);
  ASSERT_NE(INVALID_HANDLE_VALUE, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(2, device->openHandles());
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ((std::vector<int>{1, 0}), device->closes);

  EXPECT_EQ(INVALID_HANDLE_VALUE, open(u"\\\\.\\KVTEST_2"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  // TearDown removes the same name again, so removing a name that is no longer installed has to be
  // harmless.
  kvboards::removeDevice(u"KVTEST_1");
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(u"\\\\.\\KVTEST_1"));
}

TEST_F(SimulatedDeviceTest, RequestFailuresNameTheirCause) {
  const HANDLE h = open(u"\\\\.\\KVTEST_1");
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  uint8_t in[8] = {}, out[8] = {};
  // Starts at a nonzero value so that the first case proves a failed request writes 0 here.
  DWORD returned = 77;
  // Each row breaks one condition: a function number nobody added, 7 of 8 input bytes, 4 of 8
  // output bytes, or a handle of another kind. The kRefused row passes the size checks with 0 and
  // 0, so its error comes from the handler itself.
  struct Case {
    const char* what;
    HANDLE handle;
    DWORD code;
    DWORD inSize, outSize;
    DWORD error;
  } cases[] = {
      {"unknown code", h, CTL_CODE(FILE_DEVICE_UNKNOWN, 0x7F, METHOD_BUFFERED, 3), 8, 8, ERROR_INVALID_FUNCTION},
      {"short input", h, kEcho, 7, 8, ERROR_INSUFFICIENT_BUFFER},
      {"short output", h, kEcho, 8, 4, ERROR_INSUFFICIENT_BUFFER},
      {"refused by the device", h, kRefused, 0, 0, ERROR_BUSY},
      {"not a device handle", GetCurrentProcess(), kEcho, 8, 8, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so that an error left by the previous one cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(c.handle, c.code, in, c.inSize, out, c.outSize, &returned, nullptr));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(0u, returned);
  }
  // The contents do not matter: a non-null overlapped pointer is enough for the request to be
  // refused, even on an open handle with valid buffers.
  alignas(8) uint8_t overlapped[32] = {};
  EXPECT_FALSE(DeviceIoControl(h, kEcho, in, 8, out, 8, &returned, reinterpret_cast<LPOVERLAPPED>(overlapped)));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // A null input that claims 8 bytes is an invalid parameter, not a short buffer.
  EXPECT_FALSE(DeviceIoControl(h, kEcho, nullptr, 8, out, 8, &returned, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  CloseHandle(h);
  EXPECT_FALSE(DeviceIoControl(h, kEcho, in, 8, out, 8, &returned, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(SimulatedDeviceTest, BufferedRequestsCopyAndKeepUntouchedFieldsOfASharedBuffer) {
  const HANDLE h = open(u"\\\\.\\KVTEST_1");
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[12];
  // The fill marks the bytes beyond the 8 returned; the last four must still be 0xEE, so no more
  // than the returned count is copied back.
  std::memset(out, 0xEE, sizeof out);
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 8, out, 12, &returned, nullptr));
  EXPECT_EQ(8u, returned);
  EXPECT_EQ((std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}),
            std::vector<uint8_t>(out, out + 12));

  uint8_t shared[24];
  for (int i = 0; i < 24; ++i) shared[i] = static_cast<uint8_t>(i);
  // The same memory serves as input and output. The stamp replaces bytes 16 to 19, and the others
  // must keep their own index as value, which fails if the handler's output starts out zeroed.
  ASSERT_TRUE(DeviceIoControl(h, kStamp, shared, 24, shared, 24, &returned, nullptr));
  EXPECT_EQ(24u, returned);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(i >= 16 && i < 20 ? 0xA5 : i, shared[i]) << "byte " << i;
  CloseHandle(h);
}

TEST_F(SimulatedDeviceTest, DirectRequestsSeeTheCallersMemory) {
  const HANDLE h = open(u"\\\\.\\KVTEST_1");
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  uint8_t picture[64] = {};
  // The request has no output and passes no place for the returned count, which a successful call
  // must accept.
  ASSERT_TRUE(DeviceIoControl(h, kDirect, picture, sizeof picture, nullptr, 0, nullptr, nullptr));
  // Compares addresses, not contents: a copy of the picture would hold the same bytes and still
  // fail.
  EXPECT_EQ(picture, device->seenInput);
  CloseHandle(h);
}

TEST_F(SimulatedDeviceTest, DeviceMemoryIsSharedThroughA32BitAddress) {
  const HANDLE h = open(u"\\\\.\\KVTEST_1");
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  uint32_t word = 0;
  ASSERT_TRUE(DeviceIoControl(h, kMapped, nullptr, 0, &word, 4, nullptr, nullptr));
  auto* memory = static_cast<uint32_t*>(kvboards::processAddress(word));
  ASSERT_EQ(device->memory, memory);
  EXPECT_EQ(0xC0FFEEu, memory[0]);
  // The block is 4096 bytes, or 1024 words, so index 1023 is its last word.
  EXPECT_EQ(0u, memory[1023]) << "zero-filled";
  // Written through the caller's pointer and read through the device's, which proves sharing in
  // the direction opposite to the check of word 0.
  memory[1] = 42;
  EXPECT_EQ(42u, device->memory[1]);
  CloseHandle(h);
}

TEST_F(SimulatedDeviceTest, DetectionKeysHoldTheCountWhereTheRegistryLooks) {
  // Kinds 1 to 3 keep their count under a driver key, kind 4 under a service key and another value
  // name.
  const struct {
    int kind;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {{1, kvboards::boardDriverKey(1), u"AllocConfig"},
               {2, kvboards::boardDriverKey(2), u"AllocConfig"},
               {3, kvboards::boardDriverKey(3), u"AllocConfig"},
               {4, kvboards::boardServiceKey(4), u"Count"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(c.kind, 2));
    HKEY key = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, KEY_READ, &key));
    uint8_t data[16] = {};
    // Holds the buffer's capacity on the way in and the stored size on the way out, so 16 becomes
    // 4.
    DWORD size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, c.value, nullptr, nullptr, data, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(2, data[0]);
    RegCloseKey(key);
    kvboards::removeBoardDetection(c.kind);
    // Removal must take away the key itself, not just its value, so opening it fails and there is
    // no handle to close.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, KEY_READ, &key));
  }
  // Kind 5 is outside the known range, and kind 1 has no service count because its count lives
  // under the driver key.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, kvboards::setBoardDetection(5, 1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, kvboards::setBoardServiceCount(1, 1));
}

}  // namespace
