// Tests of JLineIO: line ends, lines across reads, buffer growth and what it costs in memory,
// binary reads, attach.
#include "kvapi/kvutils/jsocket/JLineIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "platform/kernel/memory_test_hooks.h"
#include "tests/support/SocketTest.h"

namespace {

// One socket read's worth of bytes, or a read time-out.
struct Piece {
  // Ignored when timeout is set.
  std::string bytes;
  bool timeout = false;
};

// A socket whose reads hand out scripted pieces (a piece longer than the read asks for is
// handed out over several reads) and then the end of the stream; writes are recorded.
class ScriptedSocket : public JSocket {
 public:
  // JLineIO deletes its socket, so deletions are counted in a variable of the test, which must
  // outlive the socket.
  explicit ScriptedSocket(std::vector<Piece> pieces, int* deletions = nullptr)
      : JSocket(nullptr, "scripted"), pieces(pieces.begin(), pieces.end()), deletions(deletions) {}
  ~ScriptedSocket() override {
    if (deletions) ++*deletions;
  }

  int32_t read(void* buffer, int32_t length) override {
    // Recorded before anything else, so reads that time out or meet the end of the stream count
    // too.
    asked.push_back(length);
    if (pieces.empty()) return 0;
    Piece& next = pieces.front();
    if (next.timeout) {
      // The piece is removed before the error is raised, so the next read goes on with the piece
      // after it.
      pieces.pop_front();
      throw new JTimeoutError(__FILE__, __LINE__);
    }
    const size_t count = std::min(next.bytes.size(), static_cast<size_t>(length));
    next.bytes.copy(static_cast<char*>(buffer), count);
    // What did not fit stays at the front for the next read. Two pieces are never joined in one
    // read, which lets a test decide exactly where the stream is split.
    next.bytes.erase(0, count);
    if (next.bytes.empty()) pieces.pop_front();
    return static_cast<int32_t>(count);
  }
  int32_t write(const void* buffer, int32_t length) override {
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
  }

  std::vector<int32_t> asked;  // the length of every read, in order
  std::string written;

 private:
  std::deque<Piece> pieces;
  int* deletions;
};

// The lines readLine returns until the end of the stream, each with the number of socket reads
// made so far.
std::vector<std::pair<std::string, size_t>> readAllLines(JLineIO& io, const ScriptedSocket& socket) {
  std::vector<std::pair<std::string, size_t>> lines;
  // The bound ends the loop even if readLine() never returned null.
  for (int i = 0; i < 100; ++i) {
    const char* line = io.readLine();
    if (!line) break;
    // The line is copied into a string before the next readLine() call.
    lines.emplace_back(line, socket.asked.size());
  }
  return lines;
}

// The read counts show that readLine() touches the socket only when the buffer holds no complete
// line: with "OK 1\r\nOK 2\r\n" in one piece, the second line is returned while the count is still
// 1.
TEST(JLineIO, CutsLinesAtLfWithAnOptionalCrBeforeIt) {
  const struct {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::pair<std::string, size_t>> lines;  // line, socket reads made when it is returned
  } cases[] = {
      {"CR LF", {{"PING\r\n"}}, {{"PING", 1}}},
      {"LF alone", {{"PING\n"}}, {{"PING", 1}}},
      {"a CR inside the line stays", {{"A\rB\r\n"}}, {{"A\rB", 1}}},
      {"two lines in one read", {{"OK 1\r\nOK 2\r\n"}}, {{"OK 1", 1}, {"OK 2", 1}}},
      {"CR LF split across reads", {{"PING\r"}, {"\nPONG\r\n"}}, {{"PING", 2}, {"PONG", 2}}},
      {"a line split across reads", {{"PI"}, {"N"}, {"G\n"}}, {{"PING", 3}}},
      {"empty lines", {{"\r\n\n"}}, {{"", 1}, {"", 1}}},
      {"a lone CR at the end is no line end", {{"A\r"}, {"B\n"}}, {{"A\rB", 2}}},
      {"the peer closes in the middle of a line", {{"OK 1\nHAL"}}, {{"OK 1", 1}}},
      {"nothing before the end", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw pointer is kept for looking at the socket; the JLineIO owns it, so it is valid only
    // as long as io lives.
    auto* socket = new ScriptedSocket(c.pieces);
    JLineIO io(socket);
    EXPECT_EQ(c.lines, readAllLines(io, *socket));
  }
}

TEST(JLineIO, ALongLineGrowsTheBufferByDoubling) {
  const std::string longLine(1000, 'x');
  auto* socket = new ScriptedSocket({{longLine + "\r\n"}, {"next\r\n"}});
  JLineIO io(socket);
  EXPECT_EQ(longLine, io.readLine());
  // The buffer starts at 256 bytes and is filled, doubles to 512 with 256 free, then to 1024 with
  // 512 free. The third read gets the remaining 490 of the 1002 bytes.
  EXPECT_EQ((std::vector<int32_t>{256, 256, 512}), socket->asked);
  EXPECT_STREQ("next", io.readLine());
  // The buffer was empty again, so this read asks for all of its 1024 bytes.
  EXPECT_EQ(1024, socket->asked.back()) << "the buffer keeps its size";
}

// A socket whose reads hand out a line of `length` 'x' and CR LF, made as they are read.
class LongLineSocket : public JSocket {
 public:
  // The bytes are produced on demand because a prepared string of this length would itself count
  // in the memory that the test measures.
  explicit LongLineSocket(size_t length) : JSocket(nullptr, "long line"), left(length) {}

  int32_t read(void* buffer, int32_t length) override {
    auto* out = static_cast<char*>(buffer);
    const size_t count = std::min(left, static_cast<size_t>(length));
    std::memset(out, 'x', count);
    left -= count;
    // A read filled entirely with 'x' returns without a line end; CR LF goes into the first read
    // that has room left. Once it was sent, further reads return 0 as the end of the stream.
    if (count == static_cast<size_t>(length) || lineEndSent) return static_cast<int32_t>(count);
    lineEndSent = true;
    const size_t end = std::min<size_t>(2, static_cast<size_t>(length) - count);
    std::memcpy(out + count, "\r\n", end);
    return static_cast<int32_t>(count + end);
  }

 private:
  size_t left;
  bool lineEndSent = false;
};

TEST(JLineIO, ALongLineCostsAboutItsOwnLengthInMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator copies and keeps grown blocks";
#endif
  // 64 MB is a power of two, so doubling from 256 fills the buffer exactly with the last 'x'. One
  // more doubling to 128 MB is needed just for CR LF.
  constexpr size_t kLength = size_t{64} << 20;
  const uint64_t before = kvtest::residentBytes();
  ASSERT_NE(0u, before);
  JLineIO io(new LongLineSocket(kLength));
  const char* line = io.readLine();
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(kLength, std::strlen(line));
  // The bound is 80 MB. It holds only if the unused half of the 128 MB buffer is never touched and
  // no second copy of the line stays resident.
  EXPECT_LT(kvtest::residentBytes() - before, kLength * 5 / 4) << "storage not yet read was touched";
}

TEST(JLineIO, BytesReceivedBeforeATimeOutStayForTheNextCall) {
  auto* socket = new ScriptedSocket({{"OK 1\r\nHAL"}, {"", true}, {"F\r\nEND"}});
  JLineIO io(socket);
  EXPECT_STREQ("OK 1", io.readLine());
  // The second call finds "HAL" in the buffer and then meets the time-out. The bytes must survive
  // the error, so that "F" completes the line on the next call.
  expectTimeout(raisedBy([&] { io.readLine(); }));
  EXPECT_STREQ("HALF", io.readLine());
  EXPECT_EQ(nullptr, io.readLine()) << "the stream ends inside a line";
  char rest[8] = {};
  // The read asks for 8 bytes and returns 3, since the stream ends before the count is reached.
  EXPECT_EQ(3, io.read(rest, sizeof rest)) << "the bytes of the cut line are still there";
  EXPECT_STREQ("END", rest);
}

TEST(JLineIO, BinaryReadsTakeTheBufferedBytesFirst) {
  auto* socket = new ScriptedSocket({{"LEN 10\r\n0123"}, {"4567"}, {"89AB"}});
  JLineIO io(socket);
  EXPECT_STREQ("LEN 10", io.readLine());
  char data[16] = {};
  EXPECT_EQ(2, io.read(data, 2));
  EXPECT_EQ("01", std::string(data, 2));
  // "23" is still buffered, and the two pieces of four bytes complete the count: 2 + 4 + 4 = 10. A
  // single socket read would have stopped short.
  EXPECT_EQ(10, io.read(data, 10)) << "two buffered bytes, then socket reads until the count";
  EXPECT_EQ("23456789AB", std::string(data, 10));
  EXPECT_EQ(0, io.read(data, 4)) << "end of the stream";
}

TEST(JLineIO, WriteLineAppendsCrLfInOneWrite) {
  auto* socket = new ScriptedSocket({});
  JLineIO io(socket);
  // An empty text still sends CR LF, and the two longest texts exceed the 256 bytes that the read
  // buffer starts with. The returned count includes the line end.
  for (const size_t length : {0, 4, 300, 2000}) {
    SCOPED_TRACE(length);
    socket->written.clear();
    const std::string text(length, 'a');
    EXPECT_EQ(static_cast<int32_t>(length + 2), io.writeLine(text.c_str()));
    EXPECT_EQ(text + "\r\n", socket->written);
  }
}

TEST(JLineIO, AttachDeletesTheOldSocketAndDropsItsBytes) {
  // Declared before io, so it still exists when io is destroyed.
  int deletions = 0;
  auto* first = new ScriptedSocket({{"HAL"}, {"", true}}, &deletions);
  JLineIO io(first);
  // The time-out leaves "HAL" in the buffer. If attach() kept it, the next line would be "HALNEW".
  expectTimeout(raisedBy([&] { io.readLine(); }));
  io.attach(new ScriptedSocket({{"NEW\r\n"}}, &deletions));
  EXPECT_EQ(1, deletions);
  EXPECT_STREQ("NEW", io.readLine());
  // Attaching null deletes the current socket as well and leaves the JLineIO without one.
  io.attach(nullptr);
  EXPECT_EQ(2, deletions);
  EXPECT_EQ(nullptr, io.getSocket());
}

class JLineIOOverTcp : public SocketTest {};

TEST_F(JLineIOOverTcp, LinesTravelBothWays) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  // release() hands each socket over to its JLineIO, which deletes it; the pair must not own it
  // any longer.
  JLineIO client(pair.client.release());
  JLineIO server(pair.server.release());
  // Twelve characters plus CR LF make 14.
  EXPECT_EQ(14, client.writeLine("getInfo(1,2)"));
  EXPECT_STREQ("getInfo(1,2)", server.readLine());
  // Both replies are sent before either is read. TCP may deliver them together or in parts, so
  // only the line ends separate them.
  server.writeLine("OK 3");
  server.writeLine("PONG");
  EXPECT_STREQ("OK 3", client.readLine());
  EXPECT_STREQ("PONG", client.readLine());
}

}  // namespace
