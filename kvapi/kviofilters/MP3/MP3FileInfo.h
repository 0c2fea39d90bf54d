// MP3FileInfo.h - the description of an MP3 file: one stream of MPEG audio frames, its
// parameters and its time index, read from the trailer the system's writer leaves.
//
// The stream (stream 1, the audio stream) has a timed index (kind 2) whose positions are file
// positions with bit 63 set. The descriptor comes from the first frame header. When the file
// has no valid trailer the index is built while reading, and times are derived from the file's
// creation time and byte rate. The trailer's index is read into memory rather than mapped: its
// position in the file is not 8-byte aligned, and a view would fault if the file shrank.
//
// Construction rejects a first frame that is not an MPEG audio Layer III header with JTextError
// "not an mp3 file". A trailer whose tags, counts or end record do not fit the file is ignored
// (the file is then read as plain MP3); a parameter block that does not parse is logged and
// ignored.
//
// Thread safety: as FileInfo.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileInfo.h"

class JFileSocket;

class MP3FileInfo : public FileInfo {
 public:
  // The data size of a file whose trailer was not read: unknown.
  static constexpr uint64_t kUnknownDataSize = ~uint64_t{0};

  // Reads the first frame header (the four bytes are `kind` when it is not 0, else they are read
  // from `file`) and, with `readTrailer`, the trailer. Raises "not an mp3 file" and the socket's
  // errors.
  MP3FileInfo(JFileSocket* file, uint32_t kind, const char* name, bool readTrailer = true);
  // The writer's form: kind 0x0000E0FF, index collection on, stream 1 with an empty timed index
  // and no descriptor.
  explicit MP3FileInfo(const char* name);

  // Reopens the file and returns an MP3Input sharing this FileInfo.
  FileInput* openInput() override;
  // Rebuilds the index of a recording that was interrupted by reading every frame (from
  // `startTime` when it is not null), cuts the last frame off, and with `writeBack` writes the
  // index trailer after the data and cuts the file there. Raises the sockets' errors.
  void repair(bool writeBack, RepairListener* listener, JTime startTime) override;

  uint32_t samplesPerFrame = 0;  // of the first frame
  uint16_t frameSize = 0;        // bytes of the first frame, without padding

 private:
  void readFirstHeader(JFileSocket* file, uint32_t kindValue);
  void readTrailer(JFileSocket* file);
  // Reads the index trailer ending at `end`; returns where the index begins, or `end` when
  // there is no valid one.
  uint64_t readIndex(JFileSocket* file, uint64_t end);
  // Reads the parameter block ending at `end`; returns where it begins, or `end`.
  uint64_t readParameters(JFileSocket* file, uint64_t end);
};
