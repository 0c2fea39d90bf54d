// MP3Output.h - writes one stream of MP3 audio frames as an MP3 file with the system's trailer.
//
// The frames are written back to back as they arrive; the destructor appends the parameter
// block (when the file or stream parameters are not empty), the time index of every frame and,
// when the stream has a "sourceName" or the file an "authoringApp" parameter, an ID3v1 tag
// (MP3Format.h). The file then plays in any MP3 player.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileOutput.h"

class JSocket;

class MP3Output : public FileOutput {
 public:
  // Owns `file`; the FileInfo is kept under `name`.
  MP3Output(JSocket* file, const char* name);
  // Writes the trailer and deletes the socket. Errors are logged ("Exception CATCH").
  ~MP3Output() override;

  // Accepts one MP3 audio descriptor (stream 1). Raises JTextError "MP3 files can only be used
  // with MP3 encoded audio" or "MP3 files can only contain one stream".
  int addStream(StreamInfo* descriptor) override;
  // Stream 1's parameters; null for any other stream.
  JParams* streamParams(int stream) override;
  // Appends the frame and its timed index entry {position, `timestamp`}.
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                   bool keyFrame, uint64_t timestamp, uint32_t flags) override;

 private:
  void writeTrailer();
};
