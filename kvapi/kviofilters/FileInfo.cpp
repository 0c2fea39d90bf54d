// FileInfo.cpp - the common file description, its index appends and the process-wide cache.
#include "kvapi/kviofilters/FileInfo.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "kvapi/kviofilters/FileInfo_test_hooks.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

constexpr const char* kSource = "kvapi/kviofilters/FileInfo";
constexpr uint32_t kFirstIndexRoom = 1024;

JCache* fileInfoCache = nullptr;
// The function-local static is built on first use, and C++ makes that construction thread-safe, so
// the mutex exists however early a caller arrives.
JMutex& cacheLock() {
  static JMutex mutex;
  return mutex;
}

// Index growth goes through this pointer so that tests can substitute it. A replacement must
// return blocks that std::free accepts, because a failed growth frees the old block that way.
IndexReallocFunction indexRealloc = std::realloc;

// The caller must already hold cacheLock, since the pointer is read here without locking and the
// returned reference stays usable only until destroyCache. `line` goes into the error to identify
// the caller.
JCache& requireCache(int line) {
  if (!fileInfoCache) throw new JTextError("FileInfo cache not initialized", kSource, line);
  return *fileInfoCache;
}

}  // namespace

void setIndexReallocForTest(IndexReallocFunction function) { indexRealloc = function ? function : std::realloc; }

FileInfo::FileInfo(const char* fileName, bool indexing)
    : JCacheRecord(fileName ? fileName : ""), indexing(indexing), name(fileName ? fileName : "") {}

FileInfo::~FileInfo() { delete[] streams; }

// A cached record leaves its lifetime to the cache's use count. An uncached one has a single
// owner, so release either deletes it at once or leaves the deletion to releaseReader.
void FileInfo::release() {
  if (cache()) {
    JCacheRecord::release();
    return;
  }
  {
    JAutoLock guard(lock);
    if (readerCount > 0) {
      deleteWhenIdle = true;
      return;
    }
  }
  // This stands outside the guard's scope because the guard unlocks `lock`, a member that the
  // deletion destroys.
  delete this;
}

FileInput* FileInfo::openInput() { return nullptr; }

const StreamBitmapHeader* FileInfo::videoSize(uint32_t* width, uint32_t* height) {
  const StreamVideoPart* video = videoFormat();
  if (!video) return nullptr;
  *width = static_cast<uint32_t>(video->bmi.biWidth);
  *height = static_cast<uint32_t>(video->bmi.biHeight);
  return &video->bmi;
}

void FileInfo::repair(bool, RepairListener*, JTime) { throw new JTextError("unimplemented", kSource, 373); }

// Stream number 0, which audioStream and videoStream hold when there is no such stream, falls out
// of range here. The format and frame count getters therefore need no separate test for it.
StreamRecord* FileInfo::stream(int n) const {
  if (n < 1 || n > streamCount) return nullptr;
  return &streams[n - 1];
}

const StreamVideoPart* FileInfo::videoFormat() const {
  const StreamRecord* record = stream(videoStream);
  return record && record->descriptor ? &record->descriptor->video : nullptr;
}

const StreamAudioPart* FileInfo::audioFormat() const {
  const StreamRecord* record = stream(audioStream);
  return record && record->descriptor ? &record->descriptor->audio : nullptr;
}

uint32_t FileInfo::videoFrameCount() const {
  const StreamRecord* record = stream(videoStream);
  return record ? record->frameCount : 0;
}

uint32_t FileInfo::audioFrameCount() const {
  const StreamRecord* record = stream(audioStream);
  return record ? record->frameCount : 0;
}

const char* FileInfo::extension(bool lowerCase) const {
  if (kind == kKindRiff) return lowerCase ? "avi" : "AVI";
  if (kind == kKindAsf || kind == kKindPublishedAsf) return lowerCase ? "asf" : "ASF";
  return nullptr;
}

namespace {

// Appends one entry of `entrySize` bytes to the record's index block, growing it one entry
// before it is full; a failed allocation drops the index, the frame count still grows.
void appendEntry(StreamRecord& record, const void* entry, size_t entrySize) {
  const uint32_t count = record.frameCount;
  size_t room = 0;
  if (count == 0) {
    // With no frames yet, realloc of a null index acts as a plain allocation.
    room = kFirstIndexRoom;
  } else if (count >= kFirstIndexRoom - 1 && ((uint64_t{count} + 1) & uint64_t{count}) == 0) {
    // Growth happens when count + 1 is a power of two from 1024 up. At count 1023 the block of
    // 1024 entries still has its last slot free, and it grows to 2048; the next growth is at count
    // 2047, to 4096.
    room = 2 * (size_t{count} + 1);
  }
  // Once an index has been dropped, a count above 0 with a null block skips this step, so no later
  // growth can start a block whose earlier entries would be unset.
  if (room != 0 && (record.index || count == 0)) {
    void* grown = indexRealloc(record.index, room * entrySize);
    // A failed realloc leaves the old block allocated, so it is freed here before the pointer is
    // overwritten with null.
    if (!grown) std::free(record.index);
    record.index = grown;
  }
  if (record.index) std::memcpy(static_cast<uint8_t*>(record.index) + size_t{count} * entrySize, entry, entrySize);
  record.frameCount = count + 1;
}

}  // namespace

void FileInfo::addPositionEntry(int n, uint32_t frame, uint64_t position) {
  JAutoLock guard(lock);
  if (!indexing && !indexWhileReading) return;
  StreamRecord* record = stream(n);
  // Requiring frame == frameCount keeps slot and frame number equal. With 5 frames counted,
  // rereading frame 3 or jumping to frame 7 stores nothing, while frame 5 goes into slot 5 and
  // makes the count 6. The index kind must match too, because it fixes the entry size.
  if (!record || frame != record->frameCount || record->indexKind != StreamRecord::kIndexPosition) return;
  appendEntry(*record, &position, sizeof position);
}

void FileInfo::addTimedEntry(int n, uint32_t frame, uint64_t position, uint64_t time) {
  JAutoLock guard(lock);
  if (!indexing && !indexWhileReading) return;
  StreamRecord* record = stream(n);
  if (!record || frame != record->frameCount || record->indexKind != StreamRecord::kIndexTimed) return;
  const TimedIndexEntry entry{position, time};
  appendEntry(*record, &entry, sizeof entry);
}

// Appends still go on afterwards if indexWhileReading is set, since either flag is enough for
// them.
void FileInfo::stopIndexing() {
  JAutoLock guard(lock);
  indexing = false;
}

void FileInfo::addReader() {
  {
    JAutoLock guard(lock);
    ++readerCount;
  }
  addRef();
}

void FileInfo::releaseReader(FileInput*) {
  bool deleteNow = false;
  {
    JAutoLock guard(lock);
    --readerCount;
    // Both conditions matter: without deleteWhenIdle the owner still holds the record, and with
    // readers left they still use it. The decision is taken under the lock, but the deletion waits
    // until the lock is released.
    if (!cache()) deleteNow = readerCount <= 0 && deleteWhenIdle;
  }
  if (cache()) {
    JCacheRecord::release();
  } else if (deleteNow) {
    delete this;
  }
}

int32_t FileInfo::readers() {
  JAutoLock guard(lock);
  return readerCount;
}

// Nonzero flag bytes print as 1 whatever their value, while scrambling prints as a signed number.
// Default attributes with separator ";" give "allowRecording=1;original=1;crc=0;scrambling=-1".
void FileInfo::attributesText(const FileAttributes* attributes, std::string& out, const std::string& separator) {
  out += "allowRecording=";
  out += attributes->allowRecording ? "1" : "0";
  out += separator;
  out += "original=";
  out += attributes->original ? "1" : "0";
  out += separator;
  out += "crc=";
  out += attributes->crc ? "1" : "0";
  out += separator;
  out += "scrambling=";
  out += std::to_string(attributes->scrambling);
}

void FileInfo::setStreamCount(int count) {
  delete[] streams;
  // The table is emptied before the allocation, so if new raises, the destructor finds a null
  // pointer and a count of 0 instead of the freed table.
  streams = nullptr;
  streamCount = 0;
  if (count <= 0) return;
  streams = new StreamRecord[count];
  streamCount = count;
}

void FileInfo::initCache(uint32_t capacity) {
  JAutoLock guard(cacheLock());
  if (fileInfoCache) throw new JTextError("File info cache already initialized", kSource, 49);
  fileInfoCache = new JCache(capacity);
}

void FileInfo::destroyCache() {
  JAutoLock guard(cacheLock());
  delete fileInfoCache;
  // Clearing the pointer lets initCache run again and makes get and uncache raise their error
  // instead of using the deleted cache.
  fileInfoCache = nullptr;
}

FileInfo* FileInfo::get(const char* path) {
  // The lock is held across lookup, build and insert, so two threads asking for the same uncached
  // path cannot both build a record. Other cache calls wait while the file is parsed.
  JAutoLock guard(cacheLock());
  JCache& cache = requireCache(60);
  if (JCacheRecord* found = cache.lookup(path ? path : "")) return static_cast<FileInfo*>(found);
  // The socket serves the parsing alone; unique_ptr deletes it on return and also when build
  // raises.
  std::unique_ptr<JFileSocket> file(new JFileSocket(path, 0, true));
  FileInfo* info = build(file.get(), path);
  if (info) cache.insert(info);
  return info;
}

void FileInfo::uncache(FileInfo* info, bool releaseIt) {
  {
    JAutoLock guard(cacheLock());
    requireCache(84).remove(info);
  }
  if (releaseIt) info->release();
}
