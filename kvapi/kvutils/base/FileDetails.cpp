// FileDetails.cpp - file kinds, sizes and times from the system's records.
#include "kvapi/kvutils/base/FileDetails.h"

#include "platform/files/findfile.h"

// Turns a system find entry into the values callers ask for. findRecord copies the raw fields into
// a FileRecord, and fillFileDetails derives the kind, the size and, through fileTimeToJTime, the
// times from it.
JTime fileTimeToJTime(const FILETIME& time) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return JTime(((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime) / 10);
}

FileRecord findRecord(const WIN32_FIND_DATAW& data) {
  return {data.dwFileAttributes, data.nFileSizeHigh,   data.nFileSizeLow,
          data.ftCreationTime,   data.ftLastWriteTime, data.ftLastAccessTime};
}

void fillFileDetails(const FileRecord& record, int* kind, uint64_t* size, JTime* created, JTime* written,
                     JTime* accessed) {
  if (kind != nullptr) {
    if (record.attributes & FILE_ATTRIBUTE_SYSTEM)
      *kind = kFileKindSystem;
    else if (record.attributes & FILE_ATTRIBUTE_DIRECTORY)
      *kind = kFileKindDirectory;
    else
      *kind = kFileKindFile;
  }
  // A high part of 1 with a low part of 0 is 4294967296 bytes.
  if (size != nullptr) *size = (uint64_t{record.sizeHigh} << 32) | record.sizeLow;
  if (created != nullptr) *created = fileTimeToJTime(record.created);
  if (written != nullptr) *written = fileTimeToJTime(record.written);
  if (accessed != nullptr) *accessed = fileTimeToJTime(record.accessed);
}
