// node_records.h - what the system tells of a file, in the terms of the Win32 records:
// FILETIME, attribute bits, sizes split into 32-bit halves.
#pragma once

#include <cstdint>

#include "platform/files/native_files.h"
#include "platform/kernel/base/types.h"

namespace kvfiles {

// 100-ns units since 1601-01-01 UTC; times before 1601 give 0.
FILETIME fileTimeOf(native::UnixTime time);
// FILE_ATTRIBUTE_DIRECTORY for a directory, FILE_ATTRIBUTE_READONLY when the owner may not
// write, FILE_ATTRIBUTE_NORMAL when neither applies.
DWORD attributesOf(const native::NodeInfo& info);
inline DWORD highPart(uint64_t value) { return static_cast<DWORD>(value >> 32); }
inline DWORD lowPart(uint64_t value) { return static_cast<DWORD>(value); }

}  // namespace kvfiles
