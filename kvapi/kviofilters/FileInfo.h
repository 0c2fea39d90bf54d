// FileInfo.h - everything known about one media file apart from its frame data, and the
// process-wide cache of these descriptions keyed by file name.
//
// A FileInfo holds the file's streams (StreamRecord, stream n at streams[n - 1]), attributes,
// parameters, data size and kind, and counts the readers built over it. It is owned by the reader
// that built it, by the cache once inserted (FileInfo::get), or by a writer (or whoever takes it
// with FileOutput::detachFileInfo). Each file kind derives its own FileInfo, sets its streams
// with setStreamCount and fills the records, and provides openInput; openInput of a kind calls
// addReader before it builds the reader, which shares this FileInfo and calls releaseReader
// when destroyed.
//
// Index entries are appended only in frame order and only while `indexing` or
// `indexWhileReading` is set; a failed allocation drops the stream's index but its frame count
// keeps growing. The appends grow blocks that they allocated themselves: a kind that sets an index
// block and a frame count of its own clears both flags (or starts from a frame count of 0).
//
// Thread safety: several readers on several threads may share one FileInfo. `lock` (recursive)
// guards the reader count, the flags, the frame counts and the index growth; the index appends
// take it themselves, and readers hold it around their own end-of-file and index updates. The
// cache functions may run on any thread; releaseReader leaves `lock` before it calls into the
// cache.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kviofilters/FileAttributes.h"
#include "kvapi/kviofilters/StreamRecord.h"
#include "kvapi/kvutils/core/JCache.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jtime/JTime.h"

class FileInput;
class JFileSocket;
class RepairListener;

class FileInfo : public JCacheRecord {
 public:
  // Kind values: the file's magic as a little-endian 32-bit value.
  static constexpr uint32_t kKindRiff = 0x46464952;          // "RIFF": AVI files
  static constexpr uint32_t kKindWave = 0x45564157;          // "WAVE": WAVE files
  static constexpr uint32_t kKindAsf = 0xD6E229D1;           // ASF 2.0 header object
  static constexpr uint32_t kKindPublishedAsf = 0x75B22630;  // published ASF header object

  // An empty description of `fileName` (null: the empty name): no streams, default attributes.
  FileInfo(const char* fileName, bool indexing);
  // Frees the stream table (indexes and descriptors with it).
  ~FileInfo() override;

  // In a cache: gives the use back to it. Otherwise deletes this FileInfo, or, while readers
  // still use it, marks it so that the last reader's releaseReader deletes it.
  void release() override;
  // A new reader over the file that shares this FileInfo; each file kind provides it. The base
  // has no file to open and returns null.
  virtual FileInput* openInput();
  // The picture size of the video stream's descriptor: stores width and height and returns its
  // bitmap header; null (outputs untouched) without a video stream descriptor.
  virtual const StreamBitmapHeader* videoSize(uint32_t* width, uint32_t* height);
  // Repairs a file that was not closed properly. The base raises JTextError "unimplemented".
  virtual void repair(bool writeBack, RepairListener* listener, JTime startTime);

  // Stream n (1-based), null when n is out of range.
  StreamRecord* stream(int n) const;
  // The video or audio part of the video or audio stream's descriptor (from offset 16), null
  // without such a stream or descriptor.
  const StreamVideoPart* videoFormat() const;
  const StreamAudioPart* audioFormat() const;
  uint32_t videoFrameCount() const;
  uint32_t audioFrameCount() const;
  const char* fileName() const { return name.c_str(); }
  // "avi"/"AVI" for kind RIFF, "asf"/"ASF" for both ASF kinds, null otherwise.
  const char* extension(bool lowerCase) const;

  // Append the entry of frame `frame` to the position or timed index of `stream`; see the
  // header comment for when nothing is stored.
  void addPositionEntry(int stream, uint32_t frame, uint64_t position);
  void addTimedEntry(int stream, uint32_t frame, uint64_t position, uint64_t time);
  // Clears `indexing` under the lock.
  void stopIndexing();

  // For openInput: raises the reader count and the use count (JCacheRecord::addRef).
  void addReader();
  // Called by the destructor of a reader that shared this FileInfo: lowers the reader count and
  // gives a use back to the cache, or deletes this FileInfo when it is in no cache, this was its
  // last reader and release was called meanwhile.
  void releaseReader(FileInput* reader);
  int32_t readers();

  // Appends allowRecording=, original=, crc= and scrambling= with their values to `out`,
  // joined by `separator`.
  static void attributesText(const FileAttributes* attributes, std::string& out, const std::string& separator);

  // The cache. initCache raises JTextError "File info cache already initialized" when it exists;
  // get and uncache raise "FileInfo cache not initialized" when it does not.
  static void initCache(uint32_t capacity);
  static void destroyCache();
  // The cached FileInfo of `path` with one more use, built from the file when not cached; null
  // for a file of no known kind (nothing cached). Raises the JSysError of opening the file and
  // the errors of the kind's parser. The caller gives the use back with release.
  static FileInfo* get(const char* path);
  // Takes `info` out of the cache (deleted by its last release); with `releaseIt`, gives the
  // caller's use back.
  static void uncache(FileInfo* info, bool releaseIt);
  // The FileInfo of the kind that the file's first bytes name, read from `file` (which it does
  // not keep), or null for no known kind.
  static FileInfo* build(JFileSocket* file, const char* path);

  // Allocates `count` empty stream records, replacing any table before.
  void setStreamCount(int count);

  FileAttributes attributes;
  bool indexing;  // index entries are collected
  int32_t streamCount = 0;
  StreamRecord* streams = nullptr;
  int32_t audioStream = 0;  // 1-based, 0 none
  int32_t videoStream = 0;
  uint64_t dataSize = 0;           // bytes of frame data, 0 unknown
  bool indexWhileReading = false;  // reading fills the index
  uint32_t kind = 0;
  JParams params;  // values stored in the file
  JMutex lock;

 private:
  std::string name;
  int32_t readerCount = 0;
  bool deleteWhenIdle = false;
};
