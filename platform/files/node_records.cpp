// node_records.cpp - Linux file facts as Win32 record fields.
#include "platform/files/node_records.h"

#include "platform/files/fileapi.h"

namespace kvfiles {
namespace {

// Shifts Unix times to the 1601 epoch in 100-ns units and turns a node's type and owner write
// permission into attribute bits.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

}  // namespace

FILETIME fileTimeOf(native::UnixTime time) {
  const int64_t seconds = time.seconds + kSecondsFrom1601To1970;
  // One second and 500 ns after the 1970 epoch gives 11644473601 * 10000000 + 5 =
  // 116444736010000005. Nanoseconds below 100 are dropped.
  const uint64_t units =
      seconds < 0 ? 0 : static_cast<uint64_t>(seconds * kFileTimeUnitsPerSecond + time.nanoseconds / 100);
  return {lowPart(units), highPart(units)};
}

DWORD attributesOf(const native::NodeInfo& info) {
  DWORD attributes = 0;
  if (info.type == native::NodeType::Directory) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!info.ownerWritable) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it stands in for an empty set.
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace kvfiles
