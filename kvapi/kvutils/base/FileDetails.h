// FileDetails.h - the file details the file sockets, the directory iterator and the name lookup
// hand out: kind, 64-bit size and the three times.
//
// Kinds: 1 ordinary file, 2 directory, 3 system file (the system attribute wins over the
// directory attribute).
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/base/types.h"

inline constexpr int kFileKindFile = 1;
inline constexpr int kFileKindDirectory = 2;
inline constexpr int kFileKindSystem = 3;

// The 64-bit file time divided by 10: microseconds since 1601.
JTime fileTimeToJTime(const FILETIME& time);

// What the system reports of one file, as its records hold it.
struct FileRecord {
  DWORD attributes;
  DWORD sizeHigh;
  DWORD sizeLow;
  FILETIME created;
  FILETIME written;
  FILETIME accessed;
};

struct WIN32_FIND_DATAW;
// The record of a find entry.
FileRecord findRecord(const WIN32_FIND_DATAW& data);

// Fills every output that is not null from `record`.
void fillFileDetails(const FileRecord& record, int* kind, uint64_t* size, JTime* created, JTime* written,
                     JTime* accessed);
