// MonitorController.cpp - the version-1 protocol client: command forms, the one-write one-read
// exchange, reply interpretation and source-list entry parsing.
#include "kvactivexctrl/kvmonitorcontroller/MonitorController.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "platform/win32.h"
#include "platform/winsock/ws2def.h"
#include "platform/winsock/ws2ipdef.h"

namespace {

// Speaks a text protocol in which each command ends with '$' and gets one reply. A request formats
// its command into a local buffer, exchange sends it and reads the reply into that same buffer,
// and small helpers pick out a number, a text or a success mark. Requests on a closed client do
// nothing or return -1, while socket failures and commands that do not fit are thrown as JError
// pointers. The card count is fetched on connecting and kept until close.
constexpr const char* kFile = "kvactivexctrl\\kvmonitorcontroller\\MonitorController.cpp";

// Buffer and largest reply of each family of requests.
constexpr size_t kSourceBuffer = 1024;
// A reply size may not exceed the buffer of the same family, because exchange reads the reply over
// the command.
constexpr int kSourceReply = 256;
constexpr size_t kScriptsBuffer = 1024;
constexpr int kScriptsReply = 1024;
constexpr size_t kConfigBuffer = 512;
constexpr int kConfigReply = 512;
constexpr size_t kShortBuffer = 256;
constexpr int kShortReply = 256;
// Applied to the source-list reply before it is searched, so of a full 256-byte reply the last
// byte is dropped.
constexpr size_t kSourceListCut = 255;

// Indexed by protocol code minus 1, so the order is part of the protocol: code 4 gives "ipm".
constexpr const char* kProtocolNames[] = {"udp", "svc", "pvc", "ipm", "svu"};

// The wire name of protocol 1 to 5; any other code is refused before anything is sent.
const char* wireName(int protocol) {
  if (protocol < 1 || protocol > 5) throw new JTextError("invalid params", kFile, __LINE__);
  return kProtocolNames[protocol - 1];
}

// Formats a command into `buffer`; a command that does not fit (terminator included) is refused.
template <size_t N>
int formatCommand(std::array<char, N>& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
template <size_t N>
int formatCommand(std::array<char, N>& buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer.data(), N, format, args);
  va_end(args);
  // vsnprintf returns the length without the terminator, so a 256-byte buffer takes 255 characters
  // and refuses 256. Sending a cut command would lose its closing '$'.
  if (length < 0 || static_cast<size_t>(length) >= N) throw new JTextError("invalid params", kFile, __LINE__);
  return length;
}

// The socket's read and write time-outs, set to one request's time-out and put back afterwards.
class RequestTimeouts {
 public:
  // A time-out of -1 means the socket keeps its present settings, and then nothing is read,
  // changed or restored.
  RequestTimeouts(JTCPSocket& socket, int timeoutMs) : socket(socket), changed(timeoutMs != -1) {
    if (!changed) return;
    readTimeout = socket.getReadTimeout();
    writeTimeout = socket.getWriteTimeout();
    socket.setReadTimeout(timeoutMs);
    socket.setWriteTimeout(timeoutMs);
  }
  // Runs on every way out of exchange, so the old time-outs come back even when the write or read
  // throws.
  ~RequestTimeouts() {
    if (!changed) return;
    socket.setReadTimeout(readTimeout);
    socket.setWriteTimeout(writeTimeout);
  }
  RequestTimeouts(const RequestTimeouts&) = delete;
  RequestTimeouts& operator=(const RequestTimeouts&) = delete;

 private:
  JTCPSocket& socket;
  const bool changed;
  int32_t readTimeout = -1;
  int32_t writeTimeout = -1;
};

// Sets the same mark that the control adds to socket codes before it passes them to
// mapSocketError.
uint32_t lastSocketError() { return static_cast<uint32_t>(WSAGetLastError()) | kSocketErrorMark; }

// Writes the command in `buffer` (`length` characters) and reads the reply into the same buffer,
// at most `readSize` bytes. Returns the reply.
template <size_t N>
std::string_view exchange(JTCPSocket& socket, std::array<char, N>& buffer, int length, int readSize, int timeoutMs) {
  RequestTimeouts timeouts(socket, timeoutMs);
  if (tryWrite(socket, buffer.data(), length) != length) {
    // Read into a local first, before creating the exception or restoring the time-outs can change
    // the thread's last error.
    const uint32_t code = lastSocketError();
    throw new JSysError(code, "writen", kFile, __LINE__);
  }
  const int received = tryRead(socket, buffer.data(), readSize);
  // Zero bytes counts as a failure too, since no request can go on without a reply.
  if (received <= 0) {
    const uint32_t code = lastSocketError();
    throw new JSysError(code, "readn", kFile, __LINE__);
  }
  // The view points into the caller's buffer and carries its own length, as the reply has no
  // terminating null. It must be used before that buffer goes out of scope or is written again.
  return std::string_view(buffer.data(), static_cast<size_t>(received));
}

// The decimal number after `prefix` ("id:" or "res:"), or false when the reply does not begin
// with the prefix followed by a number.
bool replyNumber(std::string_view reply, std::string_view prefix, int* value) {
  if (reply.substr(0, prefix.size()) != prefix) return false;
  // strtol needs a terminated text. At most 31 characters are copied into 32 zeroed bytes, so the
  // last one stays null. For "res:4$" the copy is "4$" and the conversion stops at '$' with 4.
  std::array<char, 32> digits{};
  const std::string_view rest = reply.substr(prefix.size(), digits.size() - 1);
  std::memcpy(digits.data(), rest.data(), rest.size());
  char* end = nullptr;
  const long number = std::strtol(digits.data(), &end, 10);
  if (end == digits.data()) return false;
  // Limits the value where long is wider than int, so a large number becomes INT_MAX instead of
  // wrapping.
  if (number > INT_MAX)
    *value = INT_MAX;
  else if (number < INT_MIN)
    *value = INT_MIN;
  else
    *value = static_cast<int>(number);
  return true;
}

int replyNumberOr(std::string_view reply, std::string_view prefix, int fallback) {
  int value = fallback;
  return replyNumber(reply, prefix, &value) ? value : fallback;
}

// The caller owns the copy and must free it with delete[]. The added null lets a view into a
// buffer outlive that buffer as a C string.
char* newText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The text before the first '$' (all of it when there is none).
std::string_view beforeTerminator(std::string_view reply) { return reply.substr(0, reply.find('$')); }

// The "%d" conversion of a source-list field: blanks, a sign, digits; 0 without digits.
int fieldNumber(std::string_view field) {
  std::array<char, 32> digits{};
  const std::string_view part = field.substr(0, digits.size() - 1);
  std::memcpy(digits.data(), part.data(), part.size());
  const long number = std::strtol(digits.data(), nullptr, 10);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

// Gives 1 for a terminated reply and -1 for one without '$'. A bare "file:$" also gives -1, as no
// name follows the prefix, while "file:abc$" gives 1.
int configReply(std::string_view reply) {
  const size_t end = reply.find('$');
  if (end == std::string_view::npos) return -1;
  return reply.substr(0, end) == "file:" ? -1 : 1;
}

}  // namespace

MonitorController::MonitorController() = default;

// The destructor does not run when a constructor throws, so this relies on connect to release the
// socket before it passes the error on.
MonitorController::MonitorController(const char* host, int port, int timeoutMs) { connect(host, port, timeoutMs); }

MonitorController::~MonitorController() { close(); }

void MonitorController::connect(const char* host, int port, int timeoutMs) {
  // An open link is dropped first, which also forgets the old server's card count.
  if (connected) close();
  try {
    socket = new JTCPSocket(nullptr, "MonitorController");
    socket->setConnectTimeout(timeoutMs);
    socket->setWriteTimeout(timeoutMs);
    socket->setReadTimeout(timeoutMs);
    const JInetAddr address(host, static_cast<uint16_t>(port));
    socket->connect(address);
    // Turns off the delay that TCP may add to small packets, which suits short commands that each
    // wait for a reply.
    const int on = 1;
    socket->setOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Must be set before the count is requested, because getCardsCount returns at once on a client
    // that is not connected.
    connected = true;
    // Part of connecting: if this exchange throws, the whole connection is closed and counts as
    // failed.
    getCardsCount(&cardsCount, timeoutMs);
  } catch (JError* error) {
    logCaughtError(*error, kFile, __LINE__);
    // Releases the half-made connection before the same error pointer goes on to the caller.
    close();
    throw;
  }
}

// Can be called repeatedly, since the pointer is null afterwards and deleting null does nothing.
// The count of -1 makes the next connection ask the server again.
void MonitorController::close() {
  connected = false;
  cardsCount = -1;
  delete socket;
  socket = nullptr;
}

int MonitorController::addSource(int protocol, int card, int time, const char* name, const char* server, int port,
                                 int timeoutMs) {
  if (!connected) return -1;
  if (protocol != 1 && protocol != 2 && protocol != 4) throw new JTextError("invalid params", kFile, __LINE__);
  std::array<char, kSourceBuffer> buffer;
  const int length =
      formatCommand(buffer, "%s:%d:+:%d:%s://%s:%d$", wireName(protocol), card, time, name, server, port);
  return replyNumberOr(exchange(*socket, buffer, length, kSourceReply, timeoutMs), "id:", -1);
}

int MonitorController::setSource(int protocol, int card, int time, const char* name, const char* server, int port,
                                 int timeoutMs) {
  if (!connected) return -1;
  std::array<char, kSourceBuffer> buffer;
  const int length =
      formatCommand(buffer, "%s:%d:*:%d:%s://%s:%d$", wireName(protocol), card, time, name, server, port);
  const int id = replyNumberOr(exchange(*socket, buffer, length, kSourceReply, timeoutMs), "id:", -1);
  // Every negative id is folded into -1, so callers have a single failure value to test.
  return id < 0 ? -1 : id;
}

// Sends the video and audio addresses in one command, parted by a comma. wireName throws for an
// unknown code of either while the arguments are being built, so nothing has been sent by then.
int MonitorController::setSourceEx(int card, int time, const char* name, int videoProtocol, const char* videoServer,
                                   int videoPort, int audioProtocol, const char* audioServer, int audioPort,
                                   int timeoutMs) {
  if (!connected) return -1;
  std::array<char, kSourceBuffer> buffer;
  const int length = formatCommand(buffer, "%s:%d:*:%d:%s://%s:%d,%s://%s:%d$", wireName(videoProtocol), card, time,
                                   name, videoServer, videoPort, wireName(audioProtocol), audioServer, audioPort);
  const int id = replyNumberOr(exchange(*socket, buffer, length, kSourceReply, timeoutMs), "id:", -1);
  return id < 0 ? -1 : id;
}

// Returns the server's number as it stands, so a -1 may come from the reply itself or from a reply
// without "res:".
int MonitorController::resetCard(int card, int timeoutMs) {
  if (!connected) return -1;
  std::array<char, kShortBuffer> buffer;
  const int length = formatCommand(buffer, "rst:%d$", card);
  return replyNumberOr(exchange(*socket, buffer, length, kShortReply, timeoutMs), "res:", -1);
}

// Answers from the kept count when that is positive. Otherwise *count changes only if the reply
// holds a number, so the caller must set it beforehand.
void MonitorController::getCardsCount(int32_t* count, int timeoutMs) {
  if (!connected) return;
  if (cardsCount > 0) {
    *count = cardsCount;
    return;
  }
  std::array<char, kShortBuffer> buffer;
  const int length = formatCommand(buffer, "get_crd_cnt$");
  int value = 0;
  // During connect, count points at the cardsCount member, and this assignment is what fills the
  // kept value.
  if (replyNumber(exchange(*socket, buffer, length, kShortReply, timeoutMs), "res:", &value)) *count = value;
  logDebugf("*piCount:%d\n", *count);
}

// On a closed client *list is not even cleared, so the caller must start it at null. After a reply
// it is either null or a text the caller frees with delete[].
void MonitorController::getSourcesList(char** list, int card, int timeoutMs) {
  if (!connected) return;
  *list = nullptr;
  std::array<char, kSourceBuffer> buffer;
  const int length = formatCommand(buffer, "get_src_lst:%d$", card);
  const std::string_view reply = exchange(*socket, buffer, length, kSourceReply, timeoutMs).substr(0, kSourceListCut);
  // A reply starting with "-1" or with the terminator itself means there is no list, which is
  // reported as null.
  if (reply.starts_with("-1") || reply.starts_with('$')) return;
  *list = newText(beforeTerminator(reply));
}

void MonitorController::listScripts(char** list, int timeoutMs) {
  if (!connected) return;
  *list = nullptr;
  std::array<char, kScriptsBuffer> buffer{};
  const int length = formatCommand(buffer, "list_scripts$");
  const std::string_view reply = exchange(*socket, buffer, length, kScriptsReply, timeoutMs);
  if (reply.starts_with('$')) return;
  *list = newText(beforeTerminator(reply));
}

int MonitorController::saveConfig(const char* name, int timeoutMs) {
  if (!connected) return -1;
  std::array<char, kConfigBuffer> buffer;
  const int length = formatCommand(buffer, "save:%s$", name);
  return configReply(exchange(*socket, buffer, length, kConfigReply, timeoutMs));
}

int MonitorController::loadConfig(const char* name, int timeoutMs) {
  if (!connected) return -1;
  std::array<char, kConfigBuffer> buffer;
  const int length = formatCommand(buffer, "load:%s$", name);
  return configReply(exchange(*socket, buffer, length, kConfigReply, timeoutMs));
}

// Any reply proves the link alive and its content is ignored; a missing one is thrown by exchange.
void MonitorController::ping(int timeoutMs) {
  if (!connected) return;
  std::array<char, kShortBuffer> buffer;
  const int length = formatCommand(buffer, "ping?$");
  exchange(*socket, buffer, length, kShortReply, timeoutMs);
}

// The text is the last field before '$'. The whole command must fit in 511 characters or it is
// refused before sending. The reply is awaited, but its content is not examined.
void MonitorController::setOsd(int card, int x, int y, int textY, int textCb, int textCr, int backY, int backCb,
                               int backCr, const char* text, int timeoutMs) {
  if (!connected) return;
  std::array<char, kConfigBuffer> buffer;
  const int length = formatCommand(buffer, "set_osd:%d:%d,%d:%d,%d,%d:%d,%d,%d:%s$", card, x, y, textY, textCb, textCr,
                                   backY, backCb, backCr, text);
  exchange(*socket, buffer, length, kConfigReply, timeoutMs);
}

// Completes the exchange and drops the reply, so the caller learns only whether the server
// answered.
void MonitorController::getOsd(int card, int timeoutMs) {
  if (!connected) return;
  std::array<char, kConfigBuffer> buffer;
  const int length = formatCommand(buffer, "get_osd:%d$", card);
  exchange(*socket, buffer, length, kConfigReply, timeoutMs);
}

// The same "rst" command as resetCard with a text added, limited to 255 characters in all. The
// number in the reply is read and dropped, so only a thrown error shows failure.
void MonitorController::resetCardAndSetOsd(int card, const char* text, int timeoutMs) {
  if (!connected) return;
  std::array<char, kShortBuffer> buffer;
  const int length = formatCommand(buffer, "rst:%d:%s$", card, text);
  replyNumberOr(exchange(*socket, buffer, length, kShortReply, timeoutMs), "res:", -1);
}

void MonitorController::parseSourceEntry(const char* entry, int* protocol, int* card, int* time, char** name,
                                         char** server, int* port) {
  const std::string_view text = entry != nullptr ? entry : "";
  size_t start = 0;
  for (int field = 0; field <= 6; ++field) {
    const size_t end = text.find(':', start);
    const std::string_view value = text.substr(start, end == std::string_view::npos ? end : end - start);
    switch (field) {
      case 0:
        // A name that matches none of the codes leaves *protocol at the caller's value.
        for (const int code : {1, 4, 2, 3, 5})
          if (value == wireName(code)) {
            *protocol = code;
            break;
          }
        break;
      case 1: *card = fieldNumber(value); break;
      case 3: *time = fieldNumber(value); break;
      case 4: *name = newText(value); break;
      // Drops the two characters left from "://" after the split. The size test keeps the start
      // within the field, since substr throws when it lies beyond the end.
      case 5: *server = newText(value.substr(value.size() < 2 ? value.size() : 2)); break;
      case 6: *port = fieldNumber(value); break;
      default: break;
    }
    // A short entry ends here, and the outputs of the fields it lacks keep the caller's values.
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}
