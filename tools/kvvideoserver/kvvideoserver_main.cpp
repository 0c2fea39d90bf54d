// kvvideoserver_main.cpp - the bundled video server: serves until SIGINT or SIGTERM; --help
// describes it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "tools/kvvideoserver/ServerOptions.h"
#include "tools/kvvideoserver/StopSignal.h"
#include "tools/kvvideoserver/VideoServer.h"

namespace {

// Parses the arguments, sets up signals, log and sockets, then runs the server until a stop is
// requested. Bad arguments end the run before any of that setup, with exit status 2. A JError*
// thrown during setup of the sockets or while serving is printed and gives status 1, and a normal
// stop gives 0.
constexpr int kUsageExit = 2;
constexpr int kFailureExit = 1;

constexpr const char* kHelp =
    "\n"
    "Serves video on 127.0.0.1 to the display control's network sources until SIGINT or SIGTERM,\n"
    "and prints \"listening HOST PORT\" (then \"audio HOST PORT\" with an audio file) once it serves.\n"
    "\n"
    "  --port N                  the video provider's port (default: an ephemeral one; the\n"
    "                            audio provider takes the next)\n"
    "  --multicast GROUP:PORT    the multicast group and port of the media (default 239.255.42.9\n"
    "                            on an ephemeral port)\n"
    "  --standard pal|ntsc       the test picture: 720 x 576 at 50 fields/s (pal, default) or\n"
    "                            720 x 480 at 59.94 fields/s (ntsc)\n"
    "  --rate FIELDS_PER_S       the pace, 1 to 1000, in place of the standard's or the recording's\n"
    "  --file FILE.asf|.avi      the video frames of a recording in place of the test picture\n"
    "  --audio FILE.mp3          also serves the file's MP3 frames\n";

// The server lives on this stack frame, so it serves while the loop polls the stop flag every 50
// ms and is destroyed on return.
int serve(const kvvideoserver::ServerOptions& options) {
  kvvideoserver::VideoServer server(options);
  std::fputs(server.startLines().c_str(), stdout);
  // Output to a pipe is buffered in full, so without the flush a parent process would not see the
  // ports while the server runs.
  std::fflush(stdout);
  while (!kvvideoserver::stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help counts only as the sole argument; in other combinations the parser decides.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kvvideoserver::kServerUsage, kHelp);
    return 0;
  }
  kvvideoserver::ServerOptions options;
  std::string error;
  if (!kvvideoserver::parseServerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kvvideoserver: %s\n%s\n", error.c_str(), kvvideoserver::kServerUsage);
    return kUsageExit;
  }
  kvvideoserver::installStopSignals();
  JLog::create(JLog::kSkipRegistry);
  // Stays at failure unless serve() returns, so the catch block need not set it.
  int result = kFailureExit;
  try {
    initWinsock();
    // The VideoServer is already destroyed when serve() returns, which puts its teardown before
    // cleanupWinsock().
    result = serve(options);
    cleanupWinsock();
  } catch (JError* error) {
    // The error is thrown as a pointer and this handler owns it, so it is deleted once its text
    // has been copied out and printed.
    char text[1024];
    error->describe(text, sizeof text);
    std::fprintf(stderr, "kvvideoserver: %s\n", text);
    delete error;
  }
  JLog::destroy();
  return result;
}
