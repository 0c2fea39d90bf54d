// kvvideoserver_main.cpp - the bundled video server: serves until SIGINT or SIGTERM.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JLog.h"
#include "kvapi/kvutils/WinsockStartup.h"
#include "tools/kvvideoserver/ServerOptions.h"
#include "tools/kvvideoserver/StopSignal.h"
#include "tools/kvvideoserver/VideoServer.h"

namespace {

constexpr int kUsageExit = 2;
constexpr int kFailureExit = 1;

int serve(const kvvideoserver::ServerOptions& options) {
  kvvideoserver::VideoServer server(options);
  std::fputs(server.startLines().c_str(), stdout);
  std::fflush(stdout);
  while (!kvvideoserver::stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kvvideoserver::ServerOptions options;
  std::string error;
  if (!kvvideoserver::parseServerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kvvideoserver: %s\n%s\n", error.c_str(), kvvideoserver::kServerUsage);
    return kUsageExit;
  }
  kvvideoserver::installStopSignals();
  JLog::create(JLog::kSkipRegistry);
  int result = kFailureExit;
  try {
    initWinsock();
    result = serve(options);
    cleanupWinsock();
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    std::fprintf(stderr, "kvvideoserver: %s\n", text);
    delete error;
  }
  JLog::destroy();
  return result;
}
