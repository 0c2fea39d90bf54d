// Slice.cpp - the slice record and its cached file information.
#include "kvapi/kvarchiveutils/Slice.h"

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

// Describes an archived file by span, path and size, and looks up its file information by path on
// request rather than storing it.
Slice::Slice() : path("???"), size(0) {}

Slice::Slice(const TimeSpan& span, const std::string& path, uint64_t size) : span(span), path(path), size(size) {}

Slice::Slice(const Slice& other) = default;

Slice& Slice::operator=(const Slice& other) {
  span = other.span;
  path = other.path;
  size = other.size;
  return *this;
}

Slice::~Slice() = default;

FileInfo* Slice::getFileInfo() const { return FileInfo::get(path.c_str()); }

void Slice::probeFileInfo() const {
  try {
    // The lookup may answer null, in which case there is nothing to release.
    if (FileInfo* info = getFileInfo()) info->release();
  } catch (JError* error) {
    logCatch(error, "kvapi/kvarchiveutils/Slice", __LINE__);
  }
}
