// WAVEOutput.h - writes one PCM stream as a standard WAVE file.
//
// The file is "RIFF" size "WAVE", a "fmt " chunk of 16 bytes (18 + cbSize when cbSize is not 0)
// with the stream's wave format, and "data" with the samples as they arrive. Both sizes are 0
// while recording (a reader then treats the file as growing) and are written when the writer is
// destroyed, by rewinding and writing the header again, so that any socket kind works.
//
// Thread safety: one thread at a time; the data size and frame count are updated under the
// FileInfo's lock for readers of a detached FileInfo.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileOutput.h"

class JSocket;
class WAVEFileInfo;

class WAVEOutput : public FileOutput {
 public:
  // Owns `file`; the FileInfo is kept under `name`.
  WAVEOutput(JSocket* file, const char* name);
  // Writes the final sizes, then deletes the socket. Errors are logged ("Exception CATCH").
  ~WAVEOutput() override;

  // Accepts one PCM audio descriptor (stream 1). Raises JTextError "WAVE files can only be used
  // with PCM encoded audio" or "WAVE files can only contain one stream".
  int addStream(StreamInfo* descriptor) override;
  // Writes the header. Raises JTextError "no audio" without a stream.
  void begin(const FileAttributes* attributes) override;
  // Appends the samples; time stamps and flags are not stored (a WAVE file has no index).
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                   bool keyFrame, uint64_t timestamp, uint32_t flags) override;

 private:
  WAVEFileInfo& info() const;
  // "RIFF" .. "data" with the given sizes.
  void writeHeader(uint32_t riffSize, uint32_t dataSize);

  bool headerWritten = false;
};
