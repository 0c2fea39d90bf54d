// JProcessPipe_test.cpp - children whose streams are read and written as file sockets, their
// exit codes, command lines and environment blocks.
#include "kvapi/kvutils/jthread/JProcessPipe.h"

#include <string>

#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/core/ChildEnvironment.h"
#include "kvapi/kvutils/jthread/ChildCommandLine.h"
#include "platform/kernel/sync.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"
#include "tests/support/LogCapture.h"

namespace {

class JProcessPipeTest : public FileSystemTest {
 protected:
  void SetUp() override {
    // The standard handles are made on first use and live for the process: not a test's leak.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) GetStdHandle(which);
    // Runs after the loop above, so the standard handles already exist when the base fixture does
    // its own set-up.
    FileSystemTest::SetUp();
  }
};

constexpr DWORD kBoundMs = 10000;

// Collects chunks of up to 256 bytes until read() returns 0, which is taken as the end of the
// stream. There is no time limit, so a caller must first make sure that the child will close its
// end.
std::string readToEnd(JFileSocket& stream) {
  std::string text;
  char buffer[256];
  while (const int32_t count = stream.read(buffer, sizeof buffer)) text.append(buffer, count);
  return text;
}

// Waits before asking, because a child that still runs reports 259 (STILL_ACTIVE) instead of its
// own code. The check is an EXPECT since gtest's ASSERT macros need a function that returns void.
uint32_t exitCodeAfterEnd(JProcessPipe& child) {
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.getProcessHandle(), kBoundMs));
  return child.getExitCode();
}

TEST_F(JProcessPipeTest, CatEchoesItsInput) {
  JProcessPipe child(true, true, true);
  // Like argv, the list begins with the program's name and ends with a null pointer; the file to
  // run is given separately to start().
  const char* arguments[] = {"cat", nullptr};
  child.start("/bin/cat", arguments, nullptr);
  ASSERT_NE(nullptr, child.getInput());
  EXPECT_EQ(259u, child.getExitCode());  // cat waits for its input

  const std::string text = "line one\nline two\n";
  EXPECT_EQ(static_cast<int32_t>(text.size()), child.getInput()->write(text.data(), static_cast<int32_t>(text.size())));
  // Must come before the reads: cat ends when its input ends, and readToEnd would otherwise wait
  // for an output that stays open.
  child.deleteInput();  // end of cat's input
  EXPECT_EQ(text, readToEnd(*child.getOutput()));
  EXPECT_EQ("", readToEnd(*child.getError()));
  EXPECT_EQ(0u, exitCodeAfterEnd(child));
}

TEST_F(JProcessPipeTest, ExitCodeArgumentsAndExtraEnvironment) {
  JProcessPipe child(false, true, true);
  // The word after the script becomes $0 and "a b" becomes $1. The quoted bar is printed, not
  // taken as a shell pipeline, so the output is "from parent|a b".
  const char* arguments[] = {"sh", "-c", "echo $KV_EXTRA'|'$1; echo oops >&2; exit 3", "sh", "a b", nullptr};
  const char* extra[] = {"KV_EXTRA=from parent", nullptr};
  child.start("/bin/sh", arguments, extra);
  EXPECT_EQ(nullptr, child.getInput());
  // Output is read to its end before errors are touched. That works because the few bytes of
  // "oops" fit in the pipe and cannot block the child.
  EXPECT_EQ("from parent|a b\n", readToEnd(*child.getOutput()));
  EXPECT_EQ("oops\n", readToEnd(*child.getError()));
  EXPECT_EQ(3u, exitCodeAfterEnd(child));
}

TEST_F(JProcessPipeTest, WithoutPipesTheChildSharesTheParentsStreams) {
  JProcessPipe child(false, false, false);
  const char* arguments[] = {"true", nullptr};
  child.start("/bin/true", arguments, nullptr);
  EXPECT_EQ(nullptr, child.getOutput());
  EXPECT_EQ(nullptr, child.getInput());
  EXPECT_EQ(nullptr, child.getError());
  EXPECT_EQ(0u, exitCodeAfterEnd(child));
}

TEST_F(JProcessPipeTest, FailedStartIsLoggedAndClosesThePipes) {
  ScopedLogCapture capture;
  // The first path does not exist. The second holds a quote, which the command line refuses, yet
  // it is reported under CreateProcess as well.
  const struct {
    const char* program;
    DWORD code;
  } cases[] = {{"/nonexistent/tool", ERROR_FILE_NOT_FOUND}, {"/bin/\"sh", ERROR_INVALID_PARAMETER}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    JProcessPipe child(true, true, true);
    const char* arguments[] = {"tool", nullptr};
    const auto error = sysErrorOf([&] { child.start(c.program, arguments, nullptr); });
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("CreateProcess", error->function);
    EXPECT_EQ(c.code, error->code);
    EXPECT_EQ(nullptr, child.getOutput());
  }
  // Several lines can name the function, so the last one is checked, once both cases have run.
  const auto caught = capture->linesContaining("CreateProcess");
  ASSERT_FALSE(caught.empty());
  EXPECT_EQ(10, caught.back().level);
  // Asking a child that was not started for its exit code is an error, not a default value.
  const auto notStarted = sysErrorOf([] { JProcessPipe(false, false, false).getExitCode(); });
  ASSERT_NE(nullptr, notStarted);
  EXPECT_STREQ("GetExitCodeProcess", notStarted->function);
}

TEST(ChildCommandLine, QuotesBlanksOnlyAndRefusesQuotes) {
  const char* program = "C:\\Program Files\\tool.exe";
  // The program path takes the place of "name". Blanks, tabs and emptiness call for quotes: -x
  // stays bare, while the empty argument becomes "" so that it is not lost.
  const char* arguments[] = {"name", "-x", "a b", "", "tab\there", nullptr};
  EXPECT_EQ("\"C:\\Program Files\\tool.exe\" -x \"a b\" \"\" \"tab\there\"", buildCommandLine(program, arguments));
  const char* none[] = {nullptr};
  EXPECT_EQ("/bin/cat", buildCommandLine("/bin/cat", none));

  // Wrapped in quotes, this single argument would read as "x" "-rf", which is two arguments, so it
  // is refused.
  const char* injected[] = {"sh", "x\" \"-rf", nullptr};
  const auto error = sysErrorOf([&] { buildCommandLine("/bin/sh", injected); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, error->code);
}

// The bytes of an environment block literal, its zeros included.
template <size_t N>
std::string block(const char (&text)[N]) {
  // N counts the terminator the compiler adds, so it is dropped: "\0\0" has N = 3 and gives 2
  // bytes. Without the length, std::string would stop at the first zero.
  return std::string(text, N - 1);
}

TEST(ChildEnvironment, ExtrasGoInSortedPlaceAndNeverReplace) {
  const std::string parent = block("HOME=/h\0PATH=/bin\0USER=u\0\0");
  // PATH=/extra lands behind the parent's PATH=/bin and both stay; the extras themselves may come
  // in any order.
  const struct {
    std::vector<const char*> extra;
    std::string expected;
  } cases[] = {
      {{}, parent},
      {{"ZED=1", "PATH=/extra", "AAA=0"}, block("AAA=0\0HOME=/h\0PATH=/bin\0PATH=/extra\0USER=u\0ZED=1\0\0")},
  };
  for (const auto& c : cases) {
    std::vector<const char*> extra = c.extra;
    extra.push_back(nullptr);
    EXPECT_EQ(c.expected, mergeEnvironment(parent.c_str(), extra.data()));
  }
  // An empty environment still yields two zero bytes, and a null list of extras is accepted.
  EXPECT_EQ(block("\0\0"), mergeEnvironment("\0", nullptr));
  const char* only[] = {"A=1", nullptr};
  EXPECT_EQ(block("A=1\0\0"), mergeEnvironment("\0", only));
}

}  // namespace
