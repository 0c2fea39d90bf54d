// JRPCServer.cpp - the handler table, dispatch, the connection list and the connection thread.
#include "kvapi/kvutils/jrpc/JRPCServer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/RPCLineIO.h"
#include "kvapi/kvutils/jrpc/RPCLineWriter.h"
#include "kvapi/kvutils/jrpc/RPCLog.h"
#include "kvapi/kvutils/jrpc/RPCRequestReader.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jthread/JThread.h"

namespace {

// Accepts client sockets, gives each a connection thread and turns request lines into handler
// calls. A connection loops over readLine and serve; serve answers pings itself and passes other
// lines to dispatchInto, which finds the row, parses the parameters and calls the handler. The
// server and its connections share the connection list under the lock: addConnection enters a
// connection, and the connection's own thread takes it out as its last step. The handler table
// must be set before the first connection is added, since it is read without a lock.
constexpr uint32_t kConnectionResetCode = kSocketErrorMark | 10054;  // WSAECONNRESET
constexpr int kPeerAddressLength = 64;
constexpr uint32_t kShutdownPollMs = 10;

// The peer address of `socket`, at most 63 characters; "???" when it cannot be had.
std::string peerAddressOf(const JSocket& socket) {
  try {
    const std::unique_ptr<JSockAddr> peer(socket.getPeerAddress());
    char text[kPeerAddressLength] = "";
    peer->print(text, sizeof text);
    return text;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return "???";
  }
}

}  // namespace

// Serves one client on a thread of its own, which deletes the connection (and with it the
// socket) when it ends.
class JRPCServer::Connection : public JLineIO, public JThread, public JTraceableObject {
 public:
  Connection(JRPCServer& server, JSocket* socket, uint32_t* traceMask, const std::string& traceName)
      : JLineIO(socket), JThread(traceName), JTraceableObject(traceMask, traceName.c_str()), server(server) {
    // The thread starts here and deletes the object when it ends, so nobody else may delete a
    // connection.
    startAutoDelete(0, true, 0);
  }

 private:
  void run() override;
  // Answers one request line; false when the connection is to end.
  bool serve(const char* line);

  JRPCServer& server;
  // Kept from request to request, so that answering allocates no answer object or line.
  JParams answer;
  std::string answerLine;
};

void JRPCServer::Connection::run() {
  for (;;) {
    const char* line = nullptr;
    try {
      line = readLine();
    } catch (JError* error) {
      const auto* sysError = dynamic_cast<const JSysError*>(error);
      // A reset by the client is an ordinary way to leave and is logged at trace level only; other
      // read errors are logged as errors. Both end the loop.
      if (sysError && sysError->code == kConnectionResetCode) {
        KV_RPC_LOG(kRPCLevelTraceRPC, "Client disconnected");
      } else {
        const ErrorText text(*error);
        KV_RPC_LOG(kLevelError, "Error while reading client request: %s\n", text.text);
      }
      delete error;
      break;
    }
    if (!line || !serve(line)) break;
  }
  // The hook comes first because the server may be destroyed once the list is empty: shutdown
  // waits for nothing else. Nothing after removeConnection may use the server.
  server.connectionClosed(*getSocket());
  server.removeConnection(this);
}

bool JRPCServer::Connection::serve(const char* line) {
  try {
    // Pings are handled before dispatch, so they need no row in the handler table.
    if (answerPing(*this, line)) return true;
  } catch (JError* error) {
    const ErrorText text(*error);
    KV_RPC_LOG(kLevelError, "Error while answering RPC PING request: %s\n", text.text);
    delete error;
    return false;
  }
  // The line lives in the read buffer, which the answer's write does not touch.
  KV_RPC_LOG(kRPCLevelTraceRPC, "Processing request: '%s'.", line);
  bool answered = false;
  answer.clear();
  try {
    answered = server.dispatchInto(line, *getSocket(), answer);
  } catch (JError* error) {
    // The answer text is built before the error is deleted, as it is made from the error's
    // description.
    std::string failed = failedAnswer(*error);
    delete error;
    // An error text may hold line ends; sent as they are, they would split the answer and the
    // client would read the rest as the answer of its next request.
    std::replace_if(
        failed.begin(), failed.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    KV_RPC_LOG(kRPCLevelTraceRPC, "RPC Request '%s' failed: '%s'.", line, failed.c_str());
    try {
      writeLine(failed.c_str());
    } catch (JError* writeError) {
      const ErrorText text(*writeError);
      KV_RPC_LOG(kLevelError, "Failed returning FAILED answer '%s' for request '%s': %s", failed.c_str(), line,
                 text.text);
      delete writeError;
    }
    // The connection goes on even when the FAILED line could not be written; the next readLine
    // then decides whether it ends.
    return true;
  }
  if (!answered) {
    KV_RPC_LOG(kRPCLevelTraceRPC, "No answer required for request '%s'.", line);
    return true;
  }
  answerLine.clear();
  appendOkAnswer(answerLine, answer);
  // The line now holds the text, so the values are released before the write, which may take long
  // with a slow client.
  answer.clear();
  KV_RPC_LOG(kRPCLevelTraceRPC, "Answering '%s' for request '%s'.", answerLine.c_str(), line);
  try {
    writeLine(answerLine.c_str());
  } catch (JError* error) {
    const ErrorText text(*error);
    KV_RPC_LOG(kLevelError, "Failed returning OK answer '%s' for request '%s': %s", answerLine.c_str(), line,
               text.text);
    delete error;
    return false;
  }
  return true;
}

JRPCServer::JRPCServer(uint32_t* traceMask, const char* traceName) : JTraceableObject(traceMask, traceName) {}

JRPCServer::~JRPCServer() { shutdown(); }

void JRPCServer::connectionClosed(JSocket&) {}

void JRPCServer::onConnectionHook(JSocket&) {}

// Only the rows are copied, not the names they point to, so the name strings must outlive the
// server. Without a closing row that has no name, the count would run past the table.
void JRPCServer::setMethods(const HandlerRow* table) {
  size_t count = 0;
  while (table[count].name) ++count;
  methods.assign(table, table + count);
  std::sort(methods.begin(), methods.end(),
            [](const HandlerRow& a, const HandlerRow& b) { return std::strcmp(a.name, b.name) < 0; });
}

const JRPCServer::HandlerRow* JRPCServer::find(std::string_view name) const {
  // std::string_view compares bytes as unsigned values, as strcmp does.
  const auto before = [](const HandlerRow& r, std::string_view n) { return std::string_view(r.name) < n; };
  // lower_bound gives the first row not less than the name, which may be another function: "getA"
  // lands on "getStat". Hence the comparison before the row is returned.
  const auto row = std::lower_bound(methods.begin(), methods.end(), name, before);
  return row != methods.end() && std::string_view(row->name) == name ? &*row : nullptr;
}

JParams* JRPCServer::dispatch(const char* line, JSocket& client) {
  auto answer = std::make_unique<JParams>();
  // The unique_ptr frees the answer when the handler is one-way or anything throws.
  return dispatchInto(line, client, *answer) ? answer.release() : nullptr;
}

bool JRPCServer::dispatchInto(const char* line, JSocket& client, JParams& answer) {
  const RPCRequestLine request = splitRequestLine(line);
  // The function is looked up before the parameters are parsed, so an unknown name is reported
  // even if its parameters are malformed too.
  const HandlerRow* row = find(request.function);
  if (!row)
    throw new JRPCProtocolError(kRPCUnknownFunction, request.function, protocolErrorMessage(kRPCUnknownFunction),
                                __FILE__, __LINE__);
  JParams parameters;
  parameters.parse(request.parameters);
  const bool answered = row->kind == kAnswered || row->kind == kAnsweredWithSocket;
  row->call(*this, parameters, answered ? &answer : nullptr, client);
  return answered;
}

void JRPCServer::addConnection(JSocket* socket) {
  JAutoLock hold(lock);
  std::unique_ptr<JSocket> accepted(socket);
  const std::string address = peerAddressOf(*accepted);
  KV_RPC_LOG(kRPCLevelTraceRPC, "New client connection (%d) from %s.", static_cast<int>(connections.size()),
             address.c_str());
  // Room is made before the connection exists, so that push_back cannot fail for lack of memory
  // and leave a running thread unlisted.
  connections.reserve(connections.size() + 1);
  // The reference is taken now because release empties the pointer. It stays valid for the hook:
  // the connection cannot get past removeConnection, and so cannot delete the socket, while the
  // lock is held.
  JSocket& client = *accepted;
  connections.push_back(
      new Connection(*this, accepted.release(), getTraceMask(), getName() + "::Connection(" + address + ")"));
  onConnectionHook(client);
}

void JRPCServer::removeConnection(Connection* connection) {
  JAutoLock hold(lock);
  connections.erase(std::remove(connections.begin(), connections.end(), connection), connections.end());
  // Memory is given back only with 16 or more unused places: at a capacity of 20 the vector
  // shrinks once 4 connections are left.
  if (connections.capacity() >= connections.size() + 16) connections.shrink_to_fit();
}

void JRPCServer::closeConnections() {
  JAutoLock hold(lock);
  // The entries stay listed, as each thread removes its own once its read fails. Until the lock is
  // released none can finish, so the pointers stay valid during the loop.
  for (Connection* connection : connections) {
    JSocket* socket = connection->getSocket();
    if (!socket) continue;
    KV_RPC_LOG(kRPCLevelTraceRPC, "Closing TCP server socket for connection from %s", peerAddressOf(*socket).c_str());
    try {
      socket->close();
    } catch (JError* error) {
      const ErrorText text(*error);
      KV_RPC_LOG(kLevelError, "Could not close TCP server socket: %s", text.text);
      delete error;
    }
  }
}

size_t JRPCServer::connectionCount() {
  JAutoLock hold(lock);
  return connections.size();
}

// Must not be called from a handler: the calling connection would stay listed and the wait would
// never end. The lock is free between polls, which lets the ending threads remove themselves.
void JRPCServer::shutdown() {
  if (shutDown) return;
  closeConnections();
  KV_RPC_LOG(kRPCLevelTraceRPC, "Waiting for running transaction to finish.");
  while (connectionCount() > 0) Sleep(kShutdownPollMs);
  KV_RPC_LOG(kRPCLevelTraceRPC, "RPC Server shut down successfully.");
  shutDown = true;
}
