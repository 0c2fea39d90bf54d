// Tests of the leak tracer: the settings that switch it on, the leak file's name and records, the
// recorded call stacks, concurrent records, and a library whose whole heap goes through a tracer
// of its own (leaktrace_fixture/).
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/leaktrace/LeakTracer_test_hooks.h"
#include "platform/files/specialdirs.h"
#include "platform/kernel/backtrace.h"
#include "platform/kernel/module.h"
#include "platform/kernel/text/crtformat.h"
#include "platform/kernel/thread.h"
#include "tests/kvapi/kvutils/leaktrace/leaktrace_fixture/LeakTraceFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/registry_fixture.h"

namespace {

namespace fs = std::filesystem;

// Two hex digits per byte of a pointer, 16 on a 64-bit build. The fixed width is what allows a
// stack to be written without separators.
constexpr int kDigits = 2 * sizeof(void*);
// The upper limit for one record in the leak file, its LF included.
constexpr size_t kRecordSize = 2048;

// Must give the same text as the tracer, upper case and padded with zeros, since blocks and file
// names are compared as strings.
std::string hex(uintptr_t value) {
  char text[kDigits + 1];
  kvSnprintf(text, sizeof text, "%0*" PRIXPTR, kDigits, value);
  return text;
}
std::string hex(const void* pointer) { return hex(reinterpret_cast<uintptr_t>(pointer)); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The load address of the module that holds `address`, 0 when none does.
uintptr_t moduleBase(const void* address) {
  // The lookup needs no path here, so it gets a null buffer of size 0 and just the base is taken.
  uintptr_t base = 0;
  return kvModuleOfAddress(address, nullptr, 0, &base) ? base : 0;
}

struct Record {
  char kind;  // 'A' or 'F'
  std::string block;
  size_t size;
  std::string stack;
  // Lets the depth test hold a record against its byte limit without going back to the file. On a
  // 64-bit build a release has 18 characters and so a length of 19.
  size_t length;  // with its LF
};

// The records of a leak file; a line of neither form fails the test.
std::vector<Record> parseRecords(const std::string& text) {
  // An allocation is the letter, the block, the decimal size and the stack, parted by single
  // spaces. The stack is whole groups of kDigits and may be empty, but the space before it must be
  // there. Because the entire line has to match, two records written into each other fail here.
  static const std::regex allocation("A ([0-9A-F]{" + std::to_string(kDigits) + "}) ([0-9]+) ((?:[0-9A-F]{" +
                                     std::to_string(kDigits) + "})*)");
  static const std::regex release("F ([0-9A-F]{" + std::to_string(kDigits) + "})");
  std::vector<Record> records;
  size_t start = 0;
  // A piece after the last LF never enters the loop; start then stays short of the text's end and
  // the check below reports it.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    if (std::regex_match(line, match, allocation))
      records.push_back({'A', match[1], std::stoul(match[2]), match[3], line.size() + 1});
    else if (std::regex_match(line, match, release))
      records.push_back({'F', match[1], 0, "", line.size() + 1});
    else
      ADD_FAILURE() << "malformed record: " << line;
  }
  EXPECT_EQ(text.size(), start) << "the last record lacks its LF";
  return records;
}

// The groups of a recorded stack, as addresses.
std::vector<uintptr_t> stackAddresses(const std::string& stack) {
  std::vector<uintptr_t> addresses;
  // Groups are cut by width alone: with 16 digits a stack of 48 characters gives three addresses.
  for (size_t at = 0; at + kDigits <= stack.size(); at += kDigits)
    addresses.push_back(std::stoull(stack.substr(at, kDigits), nullptr, 16));
  return addresses;
}

struct Pairing {
  std::vector<Record> unpairedAllocations;
  int unpairedReleases = 0;
};

// Pairs each release with the latest unpaired allocation of its block.
Pairing pair(const std::vector<Record>& records) {
  // A heap hands out an address again after its release, so one block can have several allocations
  // in a file. They are kept in order per block, and a release takes the last one.
  std::map<std::string, std::vector<Record>> open;
  Pairing result;
  for (const Record& record : records) {
    // Creates an empty list for a block not seen before, so a release without an allocation is
    // counted rather than lost. The record of a null release would count as unpaired too.
    std::vector<Record>& ofBlock = open[record.block];
    if (record.kind == 'A') {
      ofBlock.push_back(record);
    } else if (ofBlock.empty()) {
      ++result.unpairedReleases;
    } else {
      ofBlock.pop_back();
    }
  }
  for (const auto& [block, left] : open)
    result.unpairedAllocations.insert(result.unpairedAllocations.end(), left.begin(), left.end());
  return result;
}

// Records an allocation of `size` bytes `depth` calls deep, so that its stack is at least that deep.
[[gnu::noinline]] void recordAtDepth(int depth, size_t size) {
  // Volatile, so the addition after the call can't be dropped. Together with noinline it keeps one
  // real stack frame for each level.
  static volatile int calls;
  if (depth == 0) {
    // Writes a record without allocating anything, which is why sizes far beyond the memory of the
    // machine can be used.
    leakRecordAllocation(nullptr, size);
    return;
  }
  recordAtDepth(depth - 1, size);
  calls = calls + 1;  // work after the call: it cannot become a jump
}

// Makes `folder` the current folder for the life of a scope.
class CurrentFolder {
 public:
  // The destructor goes back to the folder found here. Copying is deleted, since a second object
  // would switch back twice. The current folder belongs to the whole process, so the scope should
  // be short.
  explicit CurrentFolder(const fs::path& folder) {
    EXPECT_GT(GetCurrentDirectoryW(std::size(previous), previous), 0u);
    EXPECT_TRUE(SetCurrentDirectoryW(folder.u16string().c_str()));
  }
  ~CurrentFolder() { EXPECT_TRUE(SetCurrentDirectoryW(previous)); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  WCHAR previous[4096] = {};
};

// Gives each test a tracer without state and an empty leaks folder. The tracer reads its settings
// from the registry once, at its first use or in leakTraceInit, so a test must call configure or
// traceInto before its first traced heap call.
class LeakTracerTest : public RegistryTest {
 protected:
  void SetUp() override {
    // Comes first because dir, used below, is set up by the base fixture.
    RegistryTest::SetUp();
    kvtest::resetLeakTracer();
    leaks = dir / "leaks";
    fs::create_directory(leaks);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the tracer is reset while the folder and registry of the base
    // fixture still exist.
    kvtest::resetLeakTracer();
    RegistryTest::TearDown();
  }

  // Writes SOFTWARE\Korvane\Debug with the values given; without any, the key is left out.
  static void configure(std::optional<DWORD> memoryLeaks, std::optional<std::u16string> path) {
    // The old key goes first, so a value from an earlier call in the same test can't linger when
    // this call leaves it out.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Debug");
    if (!memoryLeaks && !path) return;
    const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Debug");
    if (memoryLeaks) {
      const DWORD value = *memoryLeaks;
      // The registry takes a DWORD as its four raw bytes, copied here from the local variable.
      setValue(key, u"MemoryLeaks", REG_DWORD,
               std::vector<BYTE>(reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value + 1)));
    }
    if (path) setValue(key, u"Path", REG_SZ, textBytes(*path));
    RegCloseKey(key);
  }
  void traceInto(const fs::path& folder) const { configure(1, folder.u16string()); }

  std::vector<fs::path> leakFiles(const fs::path& folder) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }
  // The only leak file of `leaks`; fails when there is not exactly one.
  fs::path leakFile() const {
    // EXPECT, because ASSERT can't leave a function that returns a value. With no file the path is
    // empty, and callers carry on with a failure already noted.
    const std::vector<fs::path> files = leakFiles(leaks);
    EXPECT_EQ(1u, files.size());
    return files.empty() ? fs::path() : files.front();
  }
  std::vector<Record> records() const { return parseRecords(readFile(leakFile())); }

  fs::path leaks;
};

TEST_F(LeakTracerTest, WithTracingOffTheHeapWorksAndNoFileIsMade) {
  const std::string pid = "_" + std::to_string(GetCurrentProcessId()) + "_";
  // Looks for stray files as well: without a Path value the tracer writes to the current folder,
  // so an empty leaks folder alone would prove little. The process id in the name keeps files of
  // other runs out of the search.
  const auto inCurrentFolder = [&pid] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      if (entry.path().filename().string().starts_with("leak_") && entry.path().string().find(pid) != std::string::npos)
        found.push_back(entry.path());
    return found;
  };
  // Tracing needs MemoryLeaks to be present and not 0. The last row has it on, yet a Path beyond
  // the limit turns tracing off instead of being cut or replaced by the current folder.
  const struct {
    const char* what;
    std::optional<DWORD> memoryLeaks;
    std::optional<std::u16string> path;
  } cases[] = {
      {"no key", std::nullopt, std::nullopt},
      {"no MemoryLeaks", std::nullopt, leaks.u16string()},
      {"MemoryLeaks 0", 0, leaks.u16string()},
      {"Path longer than 259 characters", 1, (leaks / std::string(300, 'x')).u16string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, the state settled in the first row would hold for the rest and the later
    // settings would go untested.
    kvtest::resetLeakTracer();
    configure(c.memoryLeaks, c.path);
    char* const text = static_cast<char*>(leakMalloc(16));
    std::strcpy(text, "fifteen letters");
    const auto* const zeroed = static_cast<const unsigned char*>(leakCalloc(4, 10));
    ASSERT_NE(nullptr, zeroed);
    // All 4 * 10 bytes must be zero, so the wrapper has to pass on both the count and the size.
    EXPECT_EQ(40, std::count(zeroed, zeroed + 40, 0));
    char* const grown = static_cast<char*>(leakRealloc(text, 64));
    EXPECT_STREQ("fifteen letters", grown);
    leakFree(grown);
    leakFree(const_cast<unsigned char*>(zeroed));
    leakFree(nullptr);
    EXPECT_TRUE(leakFiles(leaks).empty());
    const std::vector<fs::path> stray = inCurrentFolder();
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(stray.empty()) << stray.front();
    for (const fs::path& file : stray) fs::remove(file);
  }
}

TEST_F(LeakTracerTest, WithoutPathTheFileIsInTheCurrentFolderNamedAfterModuleProcessAndTime) {
  configure(1, std::nullopt);
  // Taken before and after the set-up, so the time in the file name must lie between the two, both
  // ends included.
  const JLocalSplitTime before(JTime::now());
  {
    // The tracer has to resolve the current folder while this scope lasts; afterwards the old one
    // is back.
    const CurrentFolder inLeaks(leaks);
    leakTraceInit();
  }
  const JLocalSplitTime after(JTime::now());

  const std::string name = leakFile().filename().string();
  // Groups in order: module file name, load address, process id, month, day, year, hour, minute
  // and second. The greedy first group may hold underscores, because the fixed groups after it
  // settle where it ends.
  const std::regex form("leak_(.+)_([0-9A-F]{" + std::to_string(kDigits) +
                        "})_([0-9]+)_([0-9]{2})_([0-9]{2})_([0-9]{4})_([0-9]{2})_([0-9]{2})_([0-9]{2})\\.txt");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(name, match, form)) << name;
  char executable[4096];
  // A module of 0 means the executable of the process.
  ASSERT_GT(GetModuleFileNameA(0, executable, sizeof executable), 0u);
  EXPECT_EQ(fileNameOf(executable), match[1].str());
  // Any function of the test executable would do, since its address serves just to find the
  // module.
  const uintptr_t base = moduleBase(reinterpret_cast<const void*>(&fileNameOf));
  EXPECT_NE(0u, base);
  EXPECT_EQ(hex(base), match[2].str()) << "the tracer lives in the test executable";
  EXPECT_EQ(std::to_string(GetCurrentProcessId()), match[3].str());
  // Year first with fixed widths, so comparing two stamps as strings compares the times.
  const auto stamp = [](const JSplitTime& t) {
    char text[32];
    kvSnprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year(), t.month(), t.day(), t.hour(), t.minute(),
               t.second());
    return std::string(text);
  };
  // Puts the month-first parts of the name into the order used by stamp: group 6 is the year, 4
  // the month and 5 the day.
  const std::string named =
      match[6].str() + match[4].str() + match[5].str() + match[7].str() + match[8].str() + match[9].str();
  EXPECT_LE(stamp(before), named);
  EXPECT_GE(stamp(after), named);
  EXPECT_EQ(0u, fs::file_size(leakFile())) << "the set-up writes no record";
}

TEST_F(LeakTracerTest, PathOf259CharactersNamesTheFolder) {
  // Fills up to the longest Path accepted, the one subtracted being the separator. If leaks had 40
  // characters, the name would get 218: 40 + 1 + 218 = 259.
  const fs::path folder = leaks / std::string(259 - leaks.string().size() - 1, 'p');
  ASSERT_EQ(259u, folder.string().size());
  fs::create_directory(folder);
  traceInto(folder);
  leakTraceInit();
  EXPECT_EQ(1u, leakFiles(folder).size());
}

TEST_F(LeakTracerTest, EachHeapCallWritesItsRecords) {
  traceInto(leaks);
  void* const block = leakMalloc(16);
  void* const zeroed = leakCalloc(4, 10);
  void* const small = leakMalloc(8);
  // A reallocation is recorded as a release of the old block followed by an allocation of the new
  // one, in that order, even if the block stays where it is. Otherwise a reader pairing records
  // would take the release for that of the new block.
  void* const grown = leakRealloc(small, 64);
  // Releasing null is recorded too, with a block of zeros, unlike with tracing off, where it
  // leaves no trace.
  leakFree(nullptr);
  leakFree(block);
  leakFree(zeroed);
  leakFree(grown);

  const struct {
    char kind;
    const void* block;
    size_t size;
  } expected[] = {{'A', block, 16},  {'A', zeroed, 40}, {'A', small, 8},  {'F', small, 0}, {'A', grown, 64},
                  {'F', nullptr, 0}, {'F', block, 0},   {'F', zeroed, 0}, {'F', grown, 0}};
  const std::vector<Record> written = records();
  ASSERT_EQ(std::size(expected), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].kind, written[i].kind);
    EXPECT_EQ(hex(expected[i].block), written[i].block);
    EXPECT_EQ(expected[i].size, written[i].size);
    // Allocations must carry a stack and releases must not.
    EXPECT_EQ(expected[i].kind == 'A', !written[i].stack.empty());
  }
  // Checks the raw text once, apart from the parser used for the rest of the test.
  EXPECT_TRUE(readFile(leakFile()).starts_with("A " + hex(block) + " 16 "));
}

TEST_F(LeakTracerTest, FailedReallocationWritesNothingAndKeepsTheBlock) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on an allocation this large";
#else
  traceInto(leaks);
  char* const block = static_cast<char*>(leakMalloc(16));
  std::strcpy(block, "kept");
  // Too large for any heap, so the call fails and the old block stays valid. The release record
  // therefore can't be written before the outcome is known; it would mark a live block as freed.
  EXPECT_EQ(nullptr, leakRealloc(block, SIZE_MAX / 2));
  EXPECT_STREQ("kept", block);
  EXPECT_EQ(1u, records().size()) << "only the allocation";
  leakFree(block);
#endif
}

TEST_F(LeakTracerTest, AllocationStackStartsInTheHeapFunctionThenItsCallers) {
  traceInto(leaks);
  char own[kRecordSize];
  // Skipping 0 frames makes this function the first group, followed by its callers.
  const int ownLength = captureCallStack(own, sizeof own, 0);
  leakFree(leakMalloc(1));
  ASSERT_GT(ownLength, kDigits);

  const std::string stack = records().at(0).stack;
  // own: this function, then its callers; the record: leakMalloc, this function, its callers.
  EXPECT_EQ(static_cast<size_t>(ownLength + kDigits), stack.size());
  // The group for this function differs between the two, as the calls stand on different lines, so
  // it is left out of both. With 10 groups in own, the record has 11: the comparison starts at the
  // second group of own and at the third of the record.
  EXPECT_EQ(std::string(own + kDigits, ownLength - kDigits), stack.substr(2 * kDigits));
  // An address outside any loaded module would be a wrong frame.
  for (const uintptr_t address : stackAddresses(stack)) EXPECT_NE(0u, moduleBase(reinterpret_cast<void*>(address)));
}

TEST_F(LeakTracerTest, CaptureSkipsFramesAndKeepsToItsRoom) {
  char all[kRecordSize];
  char skipped[kRecordSize];
  const int allLength = captureCallStack(all, sizeof all, 0);
  const int skippedLength = captureCallStack(skipped, sizeof skipped, 1);
  ASSERT_GT(allLength, kDigits);
  // The first group of the full capture is this function, which the other capture skips. What
  // follows are the callers, whose addresses are the same for both calls.
  EXPECT_EQ(std::string(all + kDigits, allLength - kDigits), std::string(skipped, skippedLength));

  for (const int room : {0, kDigits - 1, kDigits, 2 * kDigits + 5}) {
    SCOPED_TRACE(room);
    char buffer[4 * kDigits];
    std::memset(buffer, '#', sizeof buffer);
    const int written = captureCallStack(buffer, room, 0);
    // Only whole addresses are written. With 16 digits, rooms of 0, 15, 16 and 37 give 0, 0, 16
    // and 32 characters.
    EXPECT_EQ(room / kDigits * kDigits, written);
    // The fill right after the text must survive, so the function adds no terminator and the
    // returned length is the only mark of the end.
    EXPECT_EQ(std::string(sizeof buffer - written, '#'), std::string(buffer + written, sizeof buffer - written));
  }
}

TEST_F(LeakTracerTest, DeepStackIsCutToKeepTheRecordWithin2048Bytes) {
  traceInto(leaks);
  // With a 12-digit size the header leaves room for a whole number of addresses, and the LF too
  // must still fit.
  const size_t sizes[] = {1, 100000000000};
  // The 12-digit size makes a header of 2 + 16 + 1 + 12 + 1 = 32 characters on a 64-bit build.
  // That leaves 2016, exactly 126 addresses, which would use up all 2048 bytes and squeeze out the
  // LF, so one must go. A depth of 300 offers more than enough frames.
  for (const size_t size : sizes) recordAtDepth(300, size);
  const std::vector<Record> deep = records();
  ASSERT_EQ(std::size(sizes), deep.size());
  for (const Record& record : deep) {
    SCOPED_TRACE(record.size);
    EXPECT_LE(record.length, kRecordSize);
    // One more address would not have fitted. In the case above 125 addresses make 32 + 2000 + 1 =
    // 2033 bytes, and another 16 would pass the limit.
    EXPECT_GT(record.length + kDigits, kRecordSize) << "the stack fills the record";
  }
}

TEST_F(LeakTracerTest, ConcurrentCallsMakeOneFileOfWholePairedRecords) {
  traceInto(leaks);
  constexpr int kThreads = 8;
  const auto onThreads = [](int calls) {
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&start, calls] {
        // Holds the threads until all eight have arrived, so their first calls meet as closely as
        // possible.
        start.arrive_and_wait();
        for (int i = 0; i < calls; ++i) leakFree(leakMalloc(24));
      });
    for (std::thread& thread : threads) thread.join();
  };
  // First calls at once: one set-up, one file. Calls that start while it runs are not recorded.
  onThreads(1);
  ASSERT_EQ(1u, leakFiles(leaks).size());
  // The first round may have unpaired records, because a call during the set-up can go unrecorded
  // while its partner is written. Its bytes are cut off below, and just the second round is
  // checked.
  const size_t firstCalls = fs::file_size(leakFile());

  constexpr int kCalls = 200;
  onThreads(kCalls);
  const std::vector<Record> written = parseRecords(readFile(leakFile()).substr(firstCalls));
  // An allocation and a release for each call: 2 * 8 * 200 = 3200 records, with none lost between
  // threads.
  EXPECT_EQ(2u * kThreads * kCalls, written.size());
  const Pairing pairing = pair(written);
  EXPECT_TRUE(pairing.unpairedAllocations.empty());
  EXPECT_EQ(0, pairing.unpairedReleases);
}

// The fixture library is loaded once and stays loaded: its tracer's set-up runs at load, and its
// leak file stays open until the process ends.
TEST_F(LeakTracerTest, LibraryRoutesItsWholeHeapThroughATracerOfItsOwn) {
  const ScopedEnv store("KV_REGISTRY_DIR", dir.string().c_str());  // the library's registry code
  traceInto(leaks);
  // Done before the library is loaded, so that calls straying from it into this tracer would leave
  // records in this file.
  leakTraceInit();  // the test executable's tracer, on too
  const HMODULE library = LoadLibraryA(KV_LEAKTRACE_FIXTURE);
  ASSERT_NE(0u, library);
  const auto run = reinterpret_cast<LeakTraceFixtureRun>(GetProcAddress(library, kLeakTraceFixtureEntry));
  ASSERT_NE(nullptr, run);
  char libraryPath[4096];
  ASSERT_GT(GetModuleFileNameA(library, libraryPath, sizeof libraryPath), 0u);

  // One file of the test executable's tracer, one of the library's.
  const std::vector<fs::path> files = leakFiles(leaks);
  // Two tracers in one process share the settings but not the file; the module name and load
  // address keep the names apart.
  ASSERT_EQ(2u, files.size());
  const auto ofLibrary = [&libraryPath](const fs::path& file) {
    return file.filename().string().starts_with("leak_" + fileNameOf(libraryPath) + "_");
  };
  ASSERT_EQ(1, std::count_if(files.begin(), files.end(), ofLibrary));
  const fs::path libraryFile = ofLibrary(files[0]) ? files[0] : files[1];
  const fs::path testFile = ofLibrary(files[0]) ? files[1] : files[0];
  // Measured before run is called, so that records made while loading can be cut off and do not
  // disturb the pairing.
  const size_t loadRecords = fs::file_size(libraryFile);  // those of the library's initialisers

  const std::unique_ptr<void, void (*)(void*)> leaked(run(), std::free);  // freed by the test's own heap
  const std::vector<Record> written = parseRecords(readFile(libraryFile).substr(loadRecords));

  const Pairing pairing = pair(written);
  EXPECT_EQ(0, pairing.unpairedReleases);
  // The fixture leaves exactly one block unreleased and returns it, which is the leak the trace
  // has to show.
  ASSERT_EQ(1u, pairing.unpairedAllocations.size());
  const Record& leak = pairing.unpairedAllocations.front();
  EXPECT_EQ(hex(leaked.get()), leak.block);
  EXPECT_EQ(kLeakedSize, leak.size);
  const uintptr_t libraryBase = moduleBase(reinterpret_cast<const void*>(run));
  const uintptr_t testBase = moduleBase(reinterpret_cast<const void*>(&fileNameOf));
  std::vector<uintptr_t> modules;
  for (const uintptr_t address : stackAddresses(leak.stack))
    modules.push_back(moduleBase(reinterpret_cast<void*>(address)));
  // The stack has to cross the module border: it holds frames of the library that allocated and of
  // the test that called it.
  EXPECT_NE(modules.end(), std::find(modules.begin(), modules.end(), libraryBase)) << leak.stack;
  EXPECT_NE(modules.end(), std::find(modules.begin(), modules.end(), testBase)) << "the caller: " << leak.stack;
  EXPECT_NE(std::string::npos, libraryFile.filename().string().find("_" + hex(libraryBase) + "_"));

  // Sizes serve as the marks of the allocation forms. The operator forms use consecutive sizes
  // from kFirstOperatorSize, so a missing one tells which form went past the tracer.
  std::vector<size_t> sizes{kMallocSize, kCallocCount * kCallocSize, kReallocSize};
  for (int i = 0; i < kOperatorForms; ++i) sizes.push_back(kFirstOperatorSize + i);
  for (const size_t size : sizes)
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [size](const Record& r) { return r.kind == 'A' && r.size == size; }))
        << "no allocation of " << size << " bytes";
  // This test makes no traced heap call of its own, so a single byte in the file would mean that a
  // call from the library was bound to the wrong tracer.
  EXPECT_EQ(0u, fs::file_size(testFile)) << "the library's calls reached the test executable's tracer";
}

}  // namespace
