// ASFFileInfo.h - the FileInfo of an ASF file: its header record, where its frame records start
// and how they are laid out, read from the file's header and index objects.
//
// The reading constructors read the header object and the data object's head and accept each
// stream as video (wavelet codec), audio (PCM codec GUID) or other (no descriptor). The form with
// the index scan then reads the index objects after the data: timed indexes (one per stream, in
// stream order), video and audio position indexes; padding is skipped and other objects skipped
// with a warning. Without any index the file is marked to be indexed while it is read. A file
// that was not closed (data size 0) counts its data up to the end of the file.
//
// Errors (JTextError, source kvapi/kviofilters/ASFIO/ASFInput): "not an ASF file" (no header
// head, or an object size below 24), "ASF header too long" (above 1 048 576 bytes), "out of
// memory", "ASF header error #n" (the codec's rejection code n, ASFHeader.h: #1 another header
// GUID, #2 a header cut short by the end of the file), "bad header object" (file properties whose
// must-be-zero value is not 0), "bad data object" (no data object head of either data GUID after
// the header), and the socket's JSysError. An index object running past the end of the file is
// not taken.
//
// Thread safety: as FileInfo; the header record and layout fields are written only while the
// FileInfo is built or repaired (under `lock`).
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFHeader.h"
#include "kvapi/kviofilters/FileInfo.h"

class JFileSocket;

class ASFFileInfo : public FileInfo {
 public:
  // Largest header object accepted when reading.
  static constexpr uint64_t kLargestHeader = 1048576;

  // Reads the header of `file`. `kind` is the first four bytes when the caller read them (the
  // socket is just after them), 0 when the socket is at offset 0. No index is looked for.
  ASFFileInfo(JFileSocket* file, uint32_t kind, const char* name);
  // The same, then the index objects; with `mapIndexes` the index blocks are views of the file.
  ASFFileInfo(JFileSocket* file, uint32_t kind, const char* name, bool mapIndexes);
  // A FileInfo for writing: new header record, creation time now, 32-byte records, index
  // collection on; `directIOBlock` is the block size of a direct-I/O output, 0 for none.
  ASFFileInfo(const char* name, uint32_t directIOBlock);
  ~ASFFileInfo() override;

  // A reader of the file (opened again, shared, for reading) sharing this FileInfo.
  FileInput* openInput() override;
  // Reads the file through, rebuilding its index and sizes; with `writeBack` writes header, data
  // size and timed indexes back into the file. A `startTime` other than JTime::kMax restarts the
  // times: every frame gets start time + frame number x frame duration. Raises "Fix does not work
  // with fast i/o" for direct-I/O files, and the socket's errors.
  void repair(bool writeBack, RepairListener* listener, JTime startTime) override;

  // Frees (or unmaps) the index block of stream record `record` (0-based) and clears it.
  void dropIndex(int record);

  ASFHeader* header = nullptr;       // owned
  uint64_t headerSize = 0;           // bytes of the header object
  uint64_t dataStart = 0;            // file offset of the first frame record
  JTime startTime;                   // creation time in microseconds
  std::vector<uint8_t> mappedIndex;  // per stream record: its index is a view of the file
  bool directIO = false;             // records aligned to blocks
  uint32_t blockSize = 0;
  bool longRecords = false;  // 32-byte records (system data GUID); else 12-byte records

 private:
  // Frees the index blocks (unmaps mapped ones) and the header record.
  void freeBlocks();
  void readHeader(JFileSocket* file, uint32_t kind);
  void acceptStreams();
  void scanIndexes(JFileSocket* file, bool mapIndexes);
  // Reads `count` entries of `entrySize` bytes at the socket's position into record `record`.
  void takeIndex(JFileSocket* file, int record, uint32_t kind, uint64_t count, size_t entrySize, bool map);
  void indexTimes(int record);
};
