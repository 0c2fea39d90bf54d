// rpc_test_server.cpp - a test peer: the RPC test service in a process of its own.
//
//   rpc_test_server [--port N] [--report-to P] [--open-files F] [--trace]
//
// Serves RPCTestService (RPCTestService.h) on 127.0.0.1:N (N = 0, the default, takes an
// ephemeral port) and prints "port <n>" on its standard output; the end of the standard input,
// or a line "quit" on it, shuts the service down. With --report-to it writes that line to
// 127.0.0.1:P instead and takes that connection as its control: the line "kill" ends the
// process at once, without any clean-up, as a killed process ends (exit code 9); "quit" or the
// end of the connection shuts the service down. --open-files limits the process to F open
// descriptors once the control connection is made. --trace logs every RPC line to the debugger
// output.
//
// Exit code after a shutdown: 0 when the service left no thread and no socket behind, 3 when it
// did (the leaks are named on the standard error), 2 for bad arguments or a failed start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "platform/winsock/test_hooks.h"
#include "tests/peers/LeakProbe.h"
#include "tests/peers/RPCTestService.h"

namespace {

constexpr int kKilledExit = 9;
constexpr int kLeakExit = 3;
constexpr int kUsageExit = 2;
constexpr int kLeakBoundMs = 5000;

struct Options {
  uint16_t port = 0;
  int reportTo = -1;
  int openFiles = 0;  // no limit
  bool trace = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--port") == 0 && hasValue)
      options.port = static_cast<uint16_t>(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--report-to") == 0 && hasValue)
      options.reportTo = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--open-files") == 0 && hasValue)
      options.openFiles = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--trace") == 0)
      options.trace = true;
    else
      return false;
  }
  return true;
}

JInetAddr loopback(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

// Serves the control connection to 127.0.0.1:`reportTo` until "quit" or its end.
void serveControl(int reportTo, const std::string& portLine, int openFiles) {
  JLineIO control(new JTCPSocket(loopback(static_cast<uint16_t>(reportTo)), nullptr, "control"));
  if (openFiles > 0 && !kvtest::limitOpenDescriptors(static_cast<uint32_t>(openFiles)))
    std::fprintf(stderr, "could not limit the descriptors to %d\n", openFiles);
  control.writeLine(portLine.c_str());
  for (;;) {
    const char* line = control.readLine();
    if (!line || std::strcmp(line, "quit") == 0) return;
    if (std::strcmp(line, "kill") == 0) std::_Exit(kKilledExit);
  }
}

void serveStandardInput() {
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
  }
}

int serve(const Options& options) {
  const LeakProbe probe;
  uint32_t traceMask = options.trace ? 0xFFFFFFFFu : 0;
  {
    RPCTestService service(loopback(options.port), &traceMask);
    const std::string portLine = "port " + std::to_string(service.getPort());
    try {
      if (options.reportTo >= 0) {
        serveControl(options.reportTo, portLine, options.openFiles);
      } else {
        std::printf("%s\n", portLine.c_str());
        std::fflush(stdout);
        serveStandardInput();
      }
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  const std::string leaks = probe.leaks(kLeakBoundMs);
  if (leaks.empty()) return 0;
  std::fprintf(stderr, "left behind: %s\n", leaks.c_str());
  return kLeakExit;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: rpc_test_server [--port N] [--report-to P] [--open-files F] [--trace]\n");
    return kUsageExit;
  }
  JLog::create(JLog::kSkipRegistry | (options.trace ? JLog::kDefaultDebugOutput : 0));
  int result = kUsageExit;
  try {
    initWinsock();
    result = serve(options);
    cleanupWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  JLog::destroy();
  return result;
}
