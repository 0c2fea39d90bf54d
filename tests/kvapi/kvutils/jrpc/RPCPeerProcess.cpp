// RPCPeerProcess.cpp - starting the peer program and its control connection.
#include "tests/kvapi/kvutils/jrpc/RPCPeerProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "tests/support/ChildProcess.h"

namespace {

// Starts the RPC test server as a child process and steers it over a control connection that the
// child opens back to this one. The constructor listens first, passes its port on the command line
// and waits for a "port <n>" line that tells where the service listens. Later, end sends a command
// over that connection and waits for the exit code. A null control means that there is no peer to
// command, because the start failed or end has already run.
constexpr int kBoundMs = 10000;

// Takes over the error: its text is copied out before the error is deleted.
std::string describeAndDelete(JError* error) {
  char text[1024] = "";
  error->describe(text, sizeof text);
  delete error;
  return text;
}

}  // namespace

RPCPeerProcess::RPCPeerProcess(uint16_t port, int openFiles) {
  JInetAddr local;
  // Port 0 lets the system choose a free port, which getLocalPort reads back for the command line.
  local.setDotted("127.0.0.1", 0);
  JTCPSocket listener(nullptr, "peer control");
  try {
    listener.JSocket::bind(local);
    // Listening before the child exists means its connection cannot come too early.
    listener.listen(1);
    child = std::make_unique<ChildProcess>(std::string(KV_RPC_TEST_SERVER) + " --port " + std::to_string(port) +
                                           " --report-to " + std::to_string(listener.getLocalPort()) +
                                           (openFiles > 0 ? " --open-files " + std::to_string(openFiles) : ""));
    if (!child->started()) return;
    // Bounds the wait for a child that exits or hangs before it connects.
    listener.setAcceptTimeout(kBoundMs);
    auto connection = std::make_unique<JLineIO>(listener.accept(nullptr));
    connection->getSocket()->setReadTimeout(kBoundMs);
    const char* line = connection->readLine();
    if (!line || std::strncmp(line, "port ", 5) != 0) {
      ADD_FAILURE() << "the peer reported " << (line ? line : "nothing");
      return;
    }
    // Skips the five characters of "port ", so "port 40123" gives 40123.
    servicePort = static_cast<uint16_t>(std::atoi(line + 5));
    connection->getSocket()->setReadTimeout(-1);
    // Set last, so that a start that failed midway leaves control null.
    control = std::move(connection);
  } catch (JError* error) {
    ADD_FAILURE() << "the peer did not start: " << describeAndDelete(error);
  }
}

RPCPeerProcess::~RPCPeerProcess() {
  control.reset();  // the end of the control connection shuts the peer down
}

// Gives no code if the start failed or on a second call, as the first one drops the connection.
std::optional<DWORD> RPCPeerProcess::end(const char* command) {
  if (!control) return std::nullopt;
  try {
    control->writeLine(command);
  } catch (JError* error) {
    ADD_FAILURE() << "the peer's control connection failed: " << describeAndDelete(error);
  }
  // Waits with the control connection still open, so that the peer ends through the command and
  // not through the close. This happens even after a failed write.
  const std::optional<DWORD> code = child->waitForExit(kBoundMs);
  control.reset();
  return code;
}

void RPCPeerProcess::kill() { end("kill"); }

std::optional<DWORD> RPCPeerProcess::quit() { return end("quit"); }
