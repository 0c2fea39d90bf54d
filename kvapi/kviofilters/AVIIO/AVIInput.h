// AVIInput.h - reads the data chunks of an AVI file in file order.
//
// Each "nndc"/"nndb" (video) or "nnwb" (audio) chunk of the movi list is one frame of stream
// nn + 1; other chunks and list heads are passed over. The chunk after one of odd size is
// looked for right after it (our writer's form) and, when no chunk id stands there, one byte
// later (a pad byte). Chunks of a stream the file does not describe are passed over too; a
// chunk larger than its stream's largest frame, or one that runs past the movi data, ends the
// data. Chunk heads and payloads are read through a read-ahead block (FileReadAhead.h). Frames
// are positioned by number through the FileInfo's index (seekToTime is the base's: AVI files
// have no time index).
//
// Thread safety: one thread at a time; the shared FileInfo's index grows under its lock.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kviofilters/FileInput.h"

class AVIFileInfo;
class StreamRecord;
class JFileSocket;

class AVIInput : public FileInput {
 public:
  // Builds its own AVIFileInfo over `file`: the full form when `kind` is FileInfo::kKindRiff
  // (the caller read "RIFF"), the header-only form when it is 0. Raises the parser's JTextError.
  AVIInput(JFileSocket* file, uint32_t kind);
  // Shares `info` (its reader count already raised) and moves to the movi start.
  AVIInput(JFileSocket* file, AVIFileInfo* info);

  // 0 a frame header was read, 1 after going back to the first chunk, -1 a read error, a
  // negative size or an oversized chunk, -2 the end of the data without loop.
  int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) override;
  // Positions frame `frame` of `stream`. Raises JTextError "seek past end" without an index and
  // the index's errors; returns the chunk size, 0 when the chunk there is not of `stream`.
  uint32_t seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) override;

 private:
  AVIFileInfo& info() const;
  // Frame `frame`'s time: the stream's first time plus `frame` frame durations.
  uint64_t frameTime(const StreamRecord& record, uint32_t frame, bool roundUp) const;

  // Moves past the chunk at `chunkPosition` (from the movi start) of `size` bytes.
  void passChunk(uint64_t chunkPosition, uint32_t size);
  // Reads the chunk head at the movi position; after an odd-sized chunk, one byte later when
  // no chunk id stands there, moving the position onto it. False when the file ends first
  // (the position then stays, or becomes the data size when a pad byte ends the data).
  bool readChunkHead(RiffChunkHeader& chunk);

  uint64_t moviPosition = 0;  // bytes after the movi start of the next chunk header
  bool padPossible = false;   // the chunk before moviPosition had an odd size: a pad byte may follow
};
