// ASFInput.h - the reader of ASF files: the frame records of the data object one by one, loops,
// seeks through the stored or built indexes, and indexing while reading.
//
// Frame records come in two forms. The system's data object holds 32-byte records {(stream - 1)
// << 24 | payload length, flags, time stamp with the key-frame bit 63, 16 ignored bytes}; the
// ASF 2.0 data object holds 12-byte records {record length, stream number, tag word, ignored}
// whose times follow from the frame number and the stream's frame duration. In files laid out
// for direct I/O every record starts on a block boundary. The direct-I/O mode reads whole blocks
// from the socket; the other mode reads through a read-ahead block (FileReadAhead.h). A file
// whose data size is 0 (not closed properly) is read up to its end, and the first end sets the
// data size. A record that runs past the data size is not delivered: it ends the data.
//
// readHeader rejects (returns -1 after the log line of checkFrameSize) a record whose stream the
// file does not have or whose payload is larger than the stream's largest frame, and a 12-byte
// record shorter than its own head. Errors (JTextError, source kvapi/kviofilters/ASFIO/ASFInput):
// those of ASFFileInfo, "File not aligned for direct i/o", "File alignment not compatible with
// direct i/o", "seek past end" (a stream without index), the index errors of StreamRecord, and
// "Fix does not work with fast i/o".
//
// Thread safety: one thread at a time per reader; readers sharing one ASFFileInfo may run on
// several threads, as they take its lock around the end-of-data handling and the index appends.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileInput.h"

class ASFFileInfo;
class RepairListener;

class ASFInput : public FileInput {
 public:
  // Reads the header of `file` into a FileInfo of its own; `kind` is the first four bytes when
  // the caller read them, 0 when the socket is at offset 0. With `scanIndexes` also the stored
  // indexes (or marks the file to be indexed while read). The socket ends at the first record.
  ASFInput(JFileSocket* file, uint32_t kind, bool scanIndexes = true);
  // Shares `info` (its reader count was raised by the caller); the socket moves to the first record.
  ASFInput(JFileSocket* file, ASFFileInfo* info);
  // The same, reading whole blocks when `directIO`: refuses a file not laid out for direct I/O
  // or laid out in blocks smaller than 512 bytes.
  ASFInput(JFileSocket* file, ASFFileInfo* info, bool directIO);
  ~ASFInput() override;

  int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) override;
  uint32_t read(void* buffer, uint32_t size) override;
  void skip(uint32_t size) override;
  uint32_t seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) override;
  uint32_t seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKeyFrame) override;
  bool isKeyFrame() override { return keyFrame; }

  // Reads the file through from its first record to rebuild index and data size, then updates
  // the header record (repair). Nothing unless the FileInfo is indexing while reading.
  void fix(bool writeBack, RepairListener* listener);
  // Every time becomes start time + frame number x frame duration (repair with a start time).
  void setComputedTimes(bool on) { computedTimes = on; }
  bool isDirectIO() const { return blockBuffer != nullptr; }
  // Offset of the next record from the first one.
  uint64_t getPosition() const { return position; }

 private:
  ASFFileInfo* info() const;
  // Moves the next read to `filePosition`: the read-ahead's position, or the socket's in
  // direct-I/O mode.
  void moveTo(uint64_t filePosition);
  void rewind();
  // Reads the head of the record at the socket: a whole block in direct-I/O mode. False when
  // the file ends first.
  bool readRecordHead(uint8_t* head);
  // The stream whose stream properties carry `number`, 0 when none.
  int streamOfNumber(uint16_t number) const;
  // start time + frame x frame duration of `stream`, rounded up or down.
  uint64_t computedTime(int stream, uint64_t frame, bool roundUp) const;
  // Distance from `offset` to the next block boundary of an aligned file, else 0.
  uint32_t alignmentAfter(uint64_t offset) const;
  uint32_t positionAt(uint64_t recordPosition, uint32_t frame, int stream, uint64_t* time, uint32_t* flags);
  // The time of frame `frame` from the stream's timed index, or `fallback`.
  uint64_t indexedTime(int stream, uint32_t frame, uint64_t fallback) const;

  uint64_t position = 0;
  uint32_t tag = 0;
  uint8_t* blockBuffer = nullptr;
  uint32_t pendingSkip = 0;
  bool keyFrame = false;
  bool computedTimes = false;
};
