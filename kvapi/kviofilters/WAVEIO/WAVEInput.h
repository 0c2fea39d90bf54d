// WAVEInput.h - reads a WAVE file as a sequence of 25 ms PCM frames of stream 1.
//
// Every frame has the FileInfo's frame size; a short last frame is completed with silence (0x80
// for 8-bit samples, else 0), and read still reports the bytes that came from the file. A file
// whose "data" size is 0 is growing: each readHeader past the known end adds one frame while
// the file delivers data. Frames are positioned by number only (seekToTime is the base's).
//
// Thread safety: one thread at a time; the shared FileInfo is updated under its lock.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileInput.h"

class JFileSocket;
class WAVEFileInfo;

class WAVEInput : public FileInput {
 public:
  // Builds its own WAVEFileInfo over `file`: `kind` FileInfo::kKindWave when the caller read
  // "RIFF", the size and "WAVE"; 0 when nothing was read. Raises "invalid wave format".
  WAVEInput(JFileSocket* file, uint32_t kind);
  // Shares `info` (its reader count already raised) and moves to the data start.
  WAVEInput(JFileSocket* file, WAVEFileInfo* info);

  // The next frame of stream 1: 0, or 1 when the reader went back to the first frame; -1 at the
  // end without loop (the counter stays on the last frame).
  int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) override;
  // Up to `size` bytes of the data, the rest of `size` filled with silence; returns the bytes
  // that came from the file.
  uint32_t read(void* buffer, uint32_t size) override;
  void skip(uint32_t size) override;
  // Positions frame `frame`; raises JTextError "seek past end" when it is not below the frame
  // count. Returns the frame size, 0 when the frame cannot be read.
  uint32_t seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) override;

 private:
  WAVEFileInfo& info() const;

  uint32_t dataPosition = 0;  // bytes of the data delivered since the data start
};
