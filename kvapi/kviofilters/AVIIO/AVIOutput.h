// AVIOutput.h - writes a video stream (stream 1) and an audio stream (stream 2) as an AVI file.
//
// Every data chunk ("00db" video, "01wb" audio) starts on a 512-byte boundary: a "JUNK" chunk
// fills each gap, right after the data (no pad byte after an odd size). The "idx1" entries wait
// in a temporary file while recording; the destructor writes "idx1" after the movi data and then
// the final header over the first one, by rewinding, so that any socket kind works. Each video
// frame's bytes 8 to 11 receive its size / 4 before it is stored.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kviofilters/FileOutput.h"

class AVIFileInfo;
class JSocket;

class AVIOutput : public FileOutput {
 public:
  // Owns `file`; the FileInfo is kept under `name`. Raises JSysError "tmpfile" (with the C
  // library's error number) when the temporary index file cannot be made; `file` is then
  // deleted.
  AVIOutput(JSocket* file, const char* name);
  // Writes "idx1" and the final header, then deletes the socket. Errors are logged ("Exception
  // CATCH").
  ~AVIOutput() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  // Video becomes stream 1, audio stream 2. Raises JTextError "Only one video stream per AVI
  // file is supported", "Only one audio stream per AVI file is supported" or "AVI files can only
  // contain audio or video".
  int addStream(StreamInfo* descriptor) override;
  // Writes the header (frame counts and movi size 0).
  void begin(const FileAttributes* attributes) override;
  // Appends the chunk, its "JUNK" padding and its "idx1" entry.
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                   bool keyFrame, uint64_t timestamp, uint32_t flags) override;

 private:
  AVIFileInfo& info() const;
  // The header for the counts so far; `finished` adds "idx1" to the RIFF size.
  void writeHeader(bool finished);
  void writeIndex();

  std::FILE* indexFile;
  uint32_t moviDataSize = 0;
  uint32_t indexEntries = 0;  // entries in the temporary file
  bool headerWritten = false;
  uint8_t zeros[kAviBlock] = {};
};
