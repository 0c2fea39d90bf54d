// ArchiveUnit.h - the recording of one source at one frame rate and of one file type, kept as
// one folder of slice files with the unit's "alarm.log" and "protection.log".
//
// The unit maps time spans to slices under the ordering of TimeSpan (a before b when a ends
// before b starts), so looking up a span finds a slice that overlaps it and the point span
// [t, t] finds the slice that contains t. The stored spans never overlap. The unit owns its
// slices; the expiry operations hand out copies. The current file is the file being written:
// the unit holds one reference on its file information until a new slice is added.
//
// Slice file names carry the span and size: "YYYYMMDD-hhmmssuuuuuu-YYYYMMDD-hhmmssuuuuuu-
// <12-digit size><extension>" in UTC (computeFileName, parseFileName). A file whose name does
// not parse or whose time index cannot be trusted is repaired and renamed after its content
// (recoverFile); loading deletes a file that cannot be repaired.
//
// Thread safety: the operations marked "locked" hold the unit's re-entrant mutex for their whole
// run, so the storage side's threads may share a unit; load locks inside each addSlice. The logs
// have no lock of their own: the unit reads them under its lock in the expiry operations. With
// a slice index, take the index's lock before a unit's, never the other way round.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/AlarmLog.h"
#include "kvapi/kvarchiveutils/FileFactory.h"
#include "kvapi/kvarchiveutils/ProtectedLog.h"
#include "kvapi/kvarchiveutils/Slice.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/core/JMutex.h"

class ArchiveProgress;
class FileInfo;
class StreamRecord;

class ArchiveUnit : public FileFactory {
 public:
  using SliceMap = std::map<TimeSpan, Slice*>;

  ArchiveUnit(const std::string& sourceName, uint32_t frameRate, uint32_t word, const JTime& protectionPeriod,
              const JTime& secondaryPeriod, uint64_t maxSpace, int32_t fileType);
  // clear.
  virtual ~ArchiveUnit();
  ArchiveUnit(const ArchiveUnit&) = delete;
  ArchiveUnit& operator=(const ArchiveUnit&) = delete;

  // Adds the slice files of `folder` (repairing or deleting files whose names do not parse),
  // then loads the two logs. Number of slices added, -1 when the folder cannot be listed.
  // `progress` may be null.
  int32_t load(const std::string& folder, ArchiveProgress* progress);
  // Locked. Takes ownership of `slice` (null: nothing) and ends the current file's role. A slice
  // that only shares its first (last) instant with a stored one is stored one microsecond
  // shorter at that end; one that overlaps otherwise replaces the stored one.
  void addSlice(Slice* slice, ArchiveProgress* progress);
  // Locked. 0, or -1 when no slice contains `t` (overlaps `span`).
  int32_t removeSliceAt(const JTime& t);
  int32_t removeSlice(const TimeSpan& span);
  // Locked. Deletes every slice, releases the current file, folder "".
  void clear();
  // Locked. The slice overlapping [t, t + 1]; the slice containing t, else the first after t.
  Slice* getSlice(const JTime& t);
  Slice* getSliceAtOrAfter(const JTime& t);
  // Not locked. From the first slice ending at or after the span's start, every slice that
  // starts before the span's end.
  void getSlicesStartingBefore(const TimeSpan& span, std::vector<Slice*>& out);
  // Locked. From the same place, the slices wholly inside the span, up to the first that ends
  // after it.
  void getSlicesWithin(const TimeSpan& span, std::vector<Slice*>& out);
  // Locked. The recorded stretches inside `range`, gaps up to 2 x the largest frame duration - 1
  // closed; the first may start before the range and the last end after it.
  void getTimeSpans(const TimeSpan& range, SpanList& out);
  void getAllTimeSpans(SpanList& out);
  // Locked. Copies of the slices that end before now - retention and overlap no protection (nor,
  // with `alarmsProtect`, any alarm). A retention of 0 or the largest value leaves `out` as is.
  void getExpiredSlicesByDate(const JTime& now, const JTime& retention, std::vector<Slice>& out, bool alarmsProtect);
  // Locked. Appends copies of the oldest unprotected slices until the total size fits the
  // maximum space (0: no limit).
  void getExpiredSlicesbySpace(std::vector<Slice>& out);
  int32_t getSliceCount();
  uint64_t getTotalSize();
  // Locked. Leave `out` unchanged when nothing gives a time.
  void getStartTime(JTime& out);
  void getEndTime(JTime& out);
  // Locked. Takes over the caller's reference on `info` (may be null), releasing the previous.
  void setCurrentFile(FileInfo* info);
  void addListedSpan(const TimeSpan& span);
  void removeListedSpan(const TimeSpan& span);
  std::vector<TimeSpan> getListedSpans();
  // Stores the period and saves the protection log with it.
  void setProtectionPeriod(const JTime& period);
  void setSecondaryPeriod(const JTime& period) { secondaryPeriod = period; }
  ProtectedLog& getProtectedLog() { return protectedLog; }
  AlarmLog& getAlarmLog() { return alarmLog; }
  int32_t getFileType() const { return fileType; }
  std::string getDirectory() const { return folder; }
  const std::string& getSourceName() const { return sourceName; }
  uint32_t getFrameRate() const { return frameRate; }

  // Locked. A reader on the file at `t`: mode 1 also the next file after it, mode 2 the
  // previous one; the current file when `t` lies beyond the slices in the mode's direction.
  FileInput* openFile(const JTime& t, JTime& start, JTime& end, int32_t mode) override;
  // Locked. The file information of the first slice that recovers, with `release` set (the
  // caller releases it); without slices the current file with `release` cleared; else null.
  FileInfo* getReferenceFileInfo(bool& release);
  // The largest frame duration of the reference file's streams in microseconds; 0 without one.
  uint64_t getMaxFrameDuration();
  // Bytes of the largest frame a replay must expect: the registry's non-zero
  // "MaxFrameSizeSVCFileReplay" under HKLM\SOFTWARE\Korvane, else estimated from at most four
  // files. Raises JTextError "Bad archive unit type" for file type 0.
  int32_t estimateMaxFrameSize(const JTime& t);

  static void updateMaxBufferSize(int32_t fileType, FileInfo* info, StreamRecord* stream, int32_t& size);
  static bool computeMaxFrameSizeFromIndex(FileInfo* info, StreamRecord* stream, int32_t& size);

  // The slice file name of a file with `extension` (starting with "."), `start`, `end` and
  // `size`; logs a warning for a size of 10^12 bytes or more and returns the longer name.
  static std::string computeFileName(const std::string& extension, const JTime& start, const JTime& end, uint64_t size);
  // True with the span and size of a slice file name. Rejects names shorter than 60 characters,
  // without "-" at 8, 21, 30, 43 and "." at 56, with a date or time that parseDateTime refuses,
  // or whose size field is not a number.
  static bool parseFileName(const std::string& name, JTime& start, JTime& end, uint64_t& size);
  // "YYYYMMDD" and "hhmmssuuuuuu" in UTC. Rejects other lengths, a year up to 1901, month
  // outside 1-12, day outside 1-31, hour above 23, minute or second above 59.
  static bool parseDateTime(const std::string& date, const std::string& time, JTime& out);
  // True when the file's time index is incomplete or a stream lacks a usable start and end.
  static bool needsRepair(FileInfo* info);
  // Repairs the file at `path` when needed (or when `startHint` is not 0) and renames it after
  // its content; the file information under the new name (the caller releases it), or null.
  // Every output may be null.
  static FileInfo* recoverFile(const std::string& path, JTime* start, JTime* end, uint64_t* size,
                               ArchiveProgress* progress, const JTime& startHint);

 private:
  // REQUIRES: the lock is held.
  void releaseCurrentFile();
  // Adds the slice or logs why it could not be added; true when added.
  bool addLoadedSlice(const TimeSpan& span, const std::string& path, uint64_t size);
  void recoverOrDelete(const std::string& path, ArchiveProgress* progress, int32_t& count);

  AlarmLog alarmLog;
  ProtectedLog protectedLog;
  std::string sourceName;
  uint32_t frameRate;
  JTime protectionPeriod;
  JTime secondaryPeriod;
  uint64_t maxSpace;
  int32_t fileType;
  JMutex lock;
  FileInfo* currentFile = nullptr;
  uint32_t word;
  std::string folder;
  SliceMap slices;
  std::vector<TimeSpan> listedSpans;
};
