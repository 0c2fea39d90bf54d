// ServerOptions.h - the command line of the bundled video server.
//
//   kvvideoserver [--port N] [--multicast GROUP:PORT] [--standard pal|ntsc]
//                 [--rate FIELDS_PER_S] [--file FILE.asf|.avi] [--audio FILE.mp3]
//
// Rejects unknown options, options without their value, a port outside 0..65535, a group that
// is not a dotted IPv4 multicast address (224.0.0.0 to 239.255.255.255), a standard other than
// pal or ntsc and a rate outside 1..1000.
//
// Thread safety: functions of their arguments only.
#pragma once

#include <cstdint>
#include <string>

namespace kvvideoserver {

struct ServerOptions {
  uint16_t port = 0;  // 0: an ephemeral port
  std::string group = "239.255.42.9";
  uint16_t groupPort = 0;  // 0: an ephemeral port
  bool ntsc = false;
  double rate = 0;  // fields (or frames) per second; 0: the standard's or the recording's
  std::string file;
  std::string audio;
};

// Reads argv[1 .. argc - 1] into `options`. On a rejected line returns false with the reason in
// `error`.
bool parseServerOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error);

inline constexpr const char* kServerUsage =
    "usage: kvvideoserver [--port N] [--multicast GROUP:PORT] [--standard pal|ntsc] [--rate FIELDS_PER_S] "
    "[--file FILE.asf|.avi] [--audio FILE.mp3]";

}  // namespace kvvideoserver
