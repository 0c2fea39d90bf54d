// MP3Input.h - reads the MPEG audio frames of an MP3 file one by one, as stream 1.
//
// Frames are found by parsing each header (JMP3) in a 2048-byte read buffer; reading stops at
// the data size of the FileInfo when it is known, so the trailer is never read as data. A
// header that does not parse, a frame size of 0 or one above the stream's largest frame, or a
// frame cut short by the end of the data ends the data (logged at level 11 for bad sizes), and
// then the reader loops or reports the end. Every frame is a key frame.
//
// Thread safety: one thread at a time; the shared FileInfo's index grows under its lock.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/MP3/MP3Format.h"

class JFileSocket;
class MP3FileInfo;

class MP3Input : public FileInput {
 public:
  // Builds its own MP3FileInfo over `file`: with `kind` not 0, the file's first four bytes
  // (already read) and the trailer; with 0 (by type), the first header only. Raises "not an mp3
  // file" and the socket's errors.
  MP3Input(JFileSocket* file, uint32_t kind);
  // Shares `info` (its reader count already raised).
  MP3Input(JFileSocket* file, MP3FileInfo* info);

  // 0 a frame header was read, 1 after going back to the first frame, -1 the end (without
  // loop, or a second end in one call), -2 the first frame is unreadable after going back.
  int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) override;
  uint32_t read(void* buffer, uint32_t size) override;
  void skip(uint32_t size) override;
  // Position frame `frame` or the frame at `time` through the stream's index. Raise the
  // index's JTextError ("seek past end", "time index not available", "seek before start");
  // return the frame's size, 0 when it cannot be read or `stream` is not 1.
  uint32_t seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) override;
  uint32_t seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKeyFrame) override;

  // The file position of the frame whose header was read last.
  uint64_t framePosition() const { return lastFramePosition; }

 private:
  uint32_t buffered() const { return fill - readPosition; }
  uint64_t filePosition() const { return bufferEnd - buffered(); }
  // Keeps the unread bytes and reads more after them, up to the data size.
  void refill();
  // Moves up to `size` bytes of the data on, copying them to `out` unless it is null; returns
  // the count (less only at the end of the data).
  uint32_t take(uint8_t* out, uint32_t size);
  // Empties the buffer and moves the file to `position`.
  void moveTo(uint64_t position);
  // The frame size of a valid header at the read position, 0 when there is none.
  uint32_t parseFrame(int32_t* samples, int32_t* rate);
  uint32_t positionAndRead(uint64_t position, uint32_t frame, uint64_t* time, uint32_t* flags);

  uint8_t buffer[kMp3ReadBufferSize];
  uint32_t readPosition = 0;
  uint32_t fill = 0;
  bool endOfData = false;
  uint64_t bufferEnd = 0;  // file position of the byte after the buffered ones
  uint64_t lastFramePosition = 0;
};
