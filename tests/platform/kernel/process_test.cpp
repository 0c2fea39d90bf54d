// Tests of child processes: pipes to and from a child, the command-line split, exit codes, the
// environment block and the start failures.
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/process_internal.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "tests/support/KernelTest.h"

namespace {

// The structures keep their 32-bit sizes: PROCESS_INFORMATION is two handles and two ids of 4
// bytes each, 16 in all.
static_assert(sizeof(STARTUPINFOA) == 68);
static_assert(sizeof(PROCESS_INFORMATION) == 16);

// Bounds each wait for a child to end, so a stuck child fails the test instead of hanging it.
constexpr DWORD kChildTimeoutMs = 10000;

// The path through which a test reads or writes a pipe end without the file calls.
std::string pathOf(HANDLE pipeEnd) {
  // The path names a descriptor of this process, so it is usable only while the handle is open.
  const auto object = kvkernel::objectOf<kvkernel::DescriptorObject>(pipeEnd, kvkernel::ObjectKind::Pipe);
  return "/proc/self/fd/" + std::to_string(object->descriptor());
}

// Reading stops at end of file, which comes once every write end is closed. A caller must
// therefore close its own write end first.
std::string readToEnd(HANDLE pipeEnd) {
  std::ifstream in(pathOf(pipeEnd));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns both ends. An end closed early has to be set to 0, as closeEnd does, or the destructor
// would close it twice.
struct Pipe {
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    for (HANDLE h : {read, write})
      if (h != 0) CloseHandle(h);
  }
  HANDLE read = 0, write = 0;
};

void closeEnd(HANDLE& end) {
  EXPECT_TRUE(CloseHandle(end));
  end = 0;
}

// Closes the handles that start() stores here; they stay 0 when the start fails.
struct Child {
  ~Child() {
    for (HANDLE h : {process, thread})
      if (h != 0) CloseHandle(h);
  }
  HANDLE process = 0, thread = 0;
};

// Starts `commandLine` with the given standard handles (0 = this process's), environment block
// (null = this process's).
bool start(const std::string& commandLine, Child& child, HANDLE in = 0, HANDLE out = 0,
           const char* environment = nullptr) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // With this flag the child takes all three handles from the structure, so the ones not given are
  // filled in from this process.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in != 0 ? in : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out != 0 ? out : GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // CreateProcessA takes a writable command line, hence the copy.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | DETACHED_PROCESS,
                      const_cast<char*>(environment), nullptr, &startup, &info))
    return false;
  // Stored before the id is checked, so they are closed even if this function returns false.
  child.process = info.hProcess;
  child.thread = info.hThread;
  return info.dwProcessId != 0;
}

// What `commandLine` writes to its standard output, once it has ended.
std::string outputOf(const std::string& commandLine, const char* environment = nullptr) {
  Pipe out;
  Child child;
  if (!start(commandLine, child, 0, out.write, environment)) {
    ADD_FAILURE() << "start failed: " << GetLastError();
    return {};
  }
  // While this process holds a write end, the read below would never see the end of the output.
  closeEnd(out.write);
  const std::string text = readToEnd(out.read);
  // The wait follows the read, because a child blocked on a full pipe could not end.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.process, kChildTimeoutMs));
  return text;
}

// The standard handles are opened once, before the fixture counts handles.
class ProcessTest : public KernelTest {
 protected:
  void SetUp() override {
    // Opened on demand they would count as handles the test left behind.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) GetStdHandle(which);
    KernelTest::SetUp();
  }
};

TEST_F(ProcessTest, CatCopiesThePipeAndRunsUntilItsInputCloses) {
  Pipe in, out;
  Child child;
  ASSERT_TRUE(start("/bin/cat", child, in.read, out.write));
  // The child has its own copies of these ends. Keeping them here would hide the end of its output
  // from the last read.
  closeEnd(in.read);
  closeEnd(out.write);

  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
  // cat is waiting for input because in.write is still open, so neither the exit code nor a wait
  // of 0 ms may report an end.
  EXPECT_EQ(STILL_ACTIVE, code);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(child.process, 0));

  const std::string text = "first line\nsecond line\n";
  // The temporary stream flushes and closes at the end of the statement, but in.write keeps the
  // pipe open until closeEnd.
  std::ofstream(pathOf(in.write)) << text;
  closeEnd(in.write);
  EXPECT_EQ(text, readToEnd(out.read));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.process, kChildTimeoutMs));
  // The child's thread handle is signalled too once the process has ended.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.thread, 0));
  EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
  EXPECT_EQ(0u, code);
}

TEST_F(ProcessTest, ExitCodeOnceTheChildHasEnded) {
  const struct {
    const char* commandLine;
    // A child killed by a signal reports 128 plus its number, so signal 9 gives 137. In that
    // command "$$" is the shell's own process id.
    DWORD code;
  } cases[] = {{"/bin/true", 0}, {"/bin/sh -c \"exit 3\"", 3}, {"/bin/sh -c \"kill -9 $$\"", 128 + 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Child child;
    ASSERT_TRUE(start(c.commandLine, child));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.process, kChildTimeoutMs));
    // Preset to a value no row expects, so a call that writes nothing is noticed.
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
    EXPECT_EQ(c.code, code);
  }
}

TEST_F(ProcessTest, CommandLineSplitsAtBlanksOutsideQuotes) {
  // The directory name has blanks, so the program is found only if its quoted path stays in one
  // piece. The process id keeps parallel runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("kv process " + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink("/usr/bin/printf", dir / "print tool");
  const std::string program = "\"" + (dir / "print tool").string() + "\"";
  // printf repeats its format for each argument, so a "|" marks where each one ends. The empty
  // quotes give a bare "|", which shows that an empty argument is kept, and "quoted"joined stays
  // one argument.
  const struct {
    std::string commandLine;
    const char* output;
  } cases[] = {
      {program + " %s| -x \"a b\" c", "-x|a b|c|"},
      {"/usr/bin/printf %s|   \"\"  tab\there \"quoted\"joined", "|tab|here|quotedjoined|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(c.output, outputOf(c.commandLine));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(ProcessTest, ChildGetsTheEnvironmentBlockInItsOrder) {
  // Entries are separated by zeros, and the literal's own zero completes the closing pair. ZETA
  // before ALPHA shows that the block is not sorted.
  EXPECT_EQ("ZETA=1\nALPHA=two words\n", outputOf("/usr/bin/env", "ZETA=1\0ALPHA=two words\0"));

  LPCH block = GetEnvironmentStringsA();
  ASSERT_NE(nullptr, block);
  // Without a block the child inherits this process's environment, so env must print the same
  // entries in the same order.
  std::string expected;
  for (const char* entry = block; *entry != '\0'; entry += std::char_traits<char>::length(entry) + 1)
    expected += std::string(entry) + "\n";
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
  EXPECT_EQ(expected, outputOf("/usr/bin/env"));
}

TEST_F(ProcessTest, StartFailuresLeaveNothingOpen) {
  // An open event handle, but not one that can serve as standard input or be asked for an exit
  // code.
  OwnedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const struct {
    const char* commandLine;
    HANDLE in;
    DWORD error;
  } cases[] = {
      {"/nonexistent/program", 0, ERROR_FILE_NOT_FOUND},
      {"no-such-program-on-the-path", 0, ERROR_FILE_NOT_FOUND},
      {"", 0, ERROR_INVALID_PARAMETER},
      {"/bin/true", event, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Child child;
    // Cleared so that the error of the previous row cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(start(c.commandLine, child, c.in));
    EXPECT_EQ(c.error, GetLastError());
  }
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeProcess(event, &code));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

}  // namespace
