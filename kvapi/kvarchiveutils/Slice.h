// Slice.h - one archived file of an archive unit: its time span, path and size.
//
// A slice owns nothing but its members; its file information comes from the process-wide
// cache of FileInfo.
//
// Thread safety: a value owned by one thread; the cache calls may run on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvarchiveutils/TimeSpan.h"

class FileInfo;

class Slice {
 public:
  // Default span, path "???", size 0.
  Slice();
  Slice(const TimeSpan& span, const std::string& path, uint64_t size);
  Slice(const Slice& other);
  Slice& operator=(const Slice& other);
  virtual ~Slice();

  const TimeSpan& getSpan() const { return span; }
  const std::string& getPath() const { return path; }
  uint64_t getSize() const { return size; }

  // FileInfo::get of the path: the caller releases the answer. Raises as FileInfo::get.
  FileInfo* getFileInfo() const;
  // Gets the file information and releases it at once; errors are logged and dropped.
  void probeFileInfo() const;

 private:
  TimeSpan span;
  std::string path;
  uint64_t size;
};
