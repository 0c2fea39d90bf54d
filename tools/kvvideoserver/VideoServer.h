// VideoServer.h - the bundled video server as a whole: the video stream provider and, with an
// audio file, the audio one, made from the command line's options.
//
// Video: the test picture (TestPatternSource.h) of the standard, 720 x 576 at 50 fields/s for
// PAL or 720 x 480 at 59.94 for NTSC, each field a frame of 720 x 288 or 720 x 240, the
// descriptor naming the full picture as a camera's does (a recording of the stream then reads
// back at that size); or the video frames of a recording (RecordingSource.h). Audio: an MP3
// file's frames. The rate
// option replaces the standard's or the recording's pace. Both providers serve on the options'
// host; the audio provider takes the port after the video one when a port is given (else an
// ephemeral port) and the multicast port after the video group's.
//
// Failures: the sources' and the sockets' JError* pass to the caller.
//
// Thread safety: as MediaServer.
#pragma once

#include <memory>
#include <string>

#include "tools/kvvideoserver/MediaServer.h"
#include "tools/kvvideoserver/ServerOptions.h"

namespace kvvideoserver {

class VideoServer {
 public:
  explicit VideoServer(const ServerOptions& options, const std::string& host = "127.0.0.1");
  ~VideoServer();

  MediaServer& video() { return *videoServer; }
  // Null without an audio file.
  MediaServer* audio() { return audioServer.get(); }
  // The lines the program prints on start: "listening HOST PORT", then "audio HOST PORT".
  std::string startLines() const;

 private:
  std::string host;
  std::unique_ptr<MediaServer> videoServer;
  std::unique_ptr<MediaServer> audioServer;
};

}  // namespace kvvideoserver
