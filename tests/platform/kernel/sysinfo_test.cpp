// Tests of the native process query (record layout, size protocol, this process's record) and
// of the memory status.
#include "platform/kernel/sysinfo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/kernel/thread.h"
#include "tests/support/KernelTest.h"

namespace {

// The link to the next record is the first field of a record in the native layout.
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, NextEntryOffset) == 0);

// One record copied out of the answer, so it stays valid after the buffer is gone. The text is
// kept in name as UTF-16, and the name within figures is left empty.
struct Record {
  ULONG offset;  // of the record in the answer
  std::u16string name;
  // Tells a null name pointer from a name that is merely empty, which the copied string alone
  // can't show.
  bool hasBuffer;
  kvkernel::ProcessFigures figures;
};

// The answer of one successful query, record by record.
std::vector<Record> queryRecords() {
  // The first call passes no buffer and serves only to learn the size.
  ULONG needed = 0;
  EXPECT_EQ(STATUS_INFO_LENGTH_MISMATCH, NtQuerySystemInformation(SystemProcessInformation, nullptr, 0, &needed));
  // Elements of 8 bytes give the records their alignment. The division rounds down, and the 64
  // extra elements cover that as well: 1001 bytes needed give 125 + 64 = 189 elements, or 1512
  // bytes.
  std::vector<uint64_t> buffer(needed / 8 + 64);  // room for a few processes more
  ULONG used = 0;
  EXPECT_EQ(STATUS_SUCCESS, NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size() * 8), &used));
  std::vector<Record> records;
  const auto* base = reinterpret_cast<const BYTE*>(buffer.data());
  for (ULONG offset = 0;;) {
    const auto& r = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(base + offset);
    // ImageName.Length counts bytes, so it is halved to get UTF-16 units. A null buffer is
    // replaced by an empty literal, since a string can't be built from a null pointer.
    records.push_back(
        {offset,
         std::u16string(r.ImageName.Buffer ? r.ImageName.Buffer : u"", r.ImageName.Length / 2),
         r.ImageName.Buffer != nullptr,
         {r.UniqueProcessId, "", r.HandleCount, r.WorkingSetSize, r.PeakWorkingSetSize, r.NumberOfThreads}});
    if (r.NextEntryOffset == 0) break;
    offset += r.NextEntryOffset;
    // Each further record must start within the bytes that the query reported as used.
    EXPECT_LT(offset, used);
  }
  return records;
}

class SysInfoTest : public KernelTest {
 protected:
  void TearDown() override {
    kvtest::resetSystemSimulation();
    KernelTest::TearDown();
  }
};

// The argument is the event handle itself, widened to a pointer, and not the address of a handle.
unsigned parkedThread(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(reinterpret_cast<uintptr_t>(event)), INFINITE);
  return 0;
}

// Linux keeps one entry per thread in this directory, which gives a count that is independent of
// the query under test.
size_t threadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<size_t>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

TEST_F(SysInfoTest, SmallBufferGetsTheSizeNeeded) {
  // Sixteen bytes, too few for even one record.
  uint64_t small[2];
  ULONG needed = 0;
  EXPECT_EQ(STATUS_INFO_LENGTH_MISMATCH,
            NtQuerySystemInformation(SystemProcessInformation, small, sizeof small, &needed));
  EXPECT_GT(needed, sizeof small);
  std::vector<uint64_t> buffer(needed / 8 + 64);
  // The returned size is optional, and a null pointer is accepted for it.
  EXPECT_EQ(STATUS_SUCCESS, NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size() * 8), nullptr));
}

TEST_F(SysInfoTest, ThisProcessIsFoundByNameWithItsThreads) {
  // Manual reset, so that a single SetEvent lets both parked threads go.
  OwnedHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  void* releaseArg = reinterpret_cast<void*>(static_cast<uintptr_t>(HANDLE(release)));
  OwnedHandle first(static_cast<HANDLE>(_beginthreadex(nullptr, 0, parkedThread, releaseArg, 0, nullptr)));
  OwnedHandle second(static_cast<HANDLE>(_beginthreadex(nullptr, 0, parkedThread, releaseArg, 0, nullptr)));

  // Other threads of the test program may end meanwhile: compare with a count that did not move.
  bool compared = false;
  for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
    const size_t before = threadsOfThisProcess();
    const std::vector<Record> records = queryRecords();
    // Equal counts on both sides of the query make the count usable for comparison. If they
    // differ, the attempt is dropped, and after 20 such attempts the test fails below.
    if (threadsOfThisProcess() != before) continue;
    compared = true;
    // The answer opens with process id 0, whose name pointer is null.
    EXPECT_EQ(0u, records.front().figures.pid);
    EXPECT_FALSE(records.front().hasBuffer);
    int found = 0;
    for (const Record& record : records) {
      EXPECT_EQ(0u, record.offset % 8);
      if (record.figures.pid != GetCurrentProcessId()) continue;
      ++found;
      EXPECT_EQ(u"platform_kernel_test", record.name);
      EXPECT_EQ(before, record.figures.threadCount);
      // The two parked threads and the one running this test make at least 3.
      EXPECT_GE(record.figures.threadCount, 3u);
      EXPECT_GT(record.figures.handleCount, 2u);
      EXPECT_GT(record.figures.workingSet, 0u);
      EXPECT_GE(record.figures.peakWorkingSet, record.figures.workingSet);
    }
    EXPECT_EQ(1, found);
  }
  EXPECT_TRUE(compared);
  // The checks above are all EXPECT, so this line is reached even after a failure and the parked
  // threads can always end.
  SetEvent(release);
  for (const HANDLE thread : {HANDLE(first), HANDLE(second)})
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
}

TEST_F(SysInfoTest, InjectedProcessesBecomeTheRecords) {
  // The ids are out of order (0, 42, 7) to show that the records keep the order of the source. The
  // UTF-8 bytes C3 A9 must come back as the single UTF-16 unit 00E9.
  const std::vector<kvkernel::ProcessFigures> processes = {
      {0, "", 0, 0, 0, 1}, {42, "svc\xC3\xA9.exe", 3, 4096, 8192, 2}, {7, "", 5, 6, 7, 8}};
  // The lambda refers to the local vector, so it may be called only while this test body runs.
  kvtest::setProcessSource([&] { return processes; });
  const std::vector<Record> records = queryRecords();
  ASSERT_EQ(processes.size(), records.size());
  const char16_t* names[] = {u"", u"svc\u00E9.exe", u""};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i], records[i].name);
    // An empty name must arrive as a null pointer, not as a pointer to an empty string.
    EXPECT_EQ(!records[i].name.empty(), records[i].hasBuffer);
    EXPECT_EQ(processes[i].pid, records[i].figures.pid);
    EXPECT_EQ(processes[i].handleCount, records[i].figures.handleCount);
    EXPECT_EQ(processes[i].workingSet, records[i].figures.workingSet);
    EXPECT_EQ(processes[i].peakWorkingSet, records[i].figures.peakWorkingSet);
    EXPECT_EQ(processes[i].threadCount, records[i].figures.threadCount);
  }
}

TEST_F(SysInfoTest, QueryFailures) {
  uint64_t buffer[512];
  EXPECT_EQ(STATUS_INVALID_INFO_CLASS, NtQuerySystemInformation(4, buffer, sizeof buffer, nullptr));
  // The injected status must come back unchanged. The buffer and the information class are valid
  // here, so nothing else accounts for it.
  kvtest::failProcessQuery(static_cast<NTSTATUS>(0xC0000022u));
  EXPECT_EQ(static_cast<NTSTATUS>(0xC0000022u),
            NtQuerySystemInformation(SystemProcessInformation, buffer, sizeof buffer, nullptr));
}

TEST_F(SysInfoTest, MemoryStatusGivesTheCommitFigures) {
  MEMORYSTATUSEX status{};
  // The caller states the size of the structure, and the call checks it before filling anything
  // in.
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_GT(status.ullTotalPageFile, 0u);
  EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);

  // The first figure is the total, the second the available part.
  kvtest::forceMemoryStatus(5000, 1200);
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(5000u, status.ullTotalPageFile);
  EXPECT_EQ(1200u, status.ullAvailPageFile);

  status.dwLength = 8;
  EXPECT_FALSE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // The right size is restored, so that the next failure can come only from the injected error.
  status.dwLength = sizeof status;
  kvtest::failMemoryStatus(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

}  // namespace
