// environment.cpp - environment blocks and %NAME% expansion.
#include "platform/kernel/environment.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/environment_internal.h"
#include "platform/kernel/text/widetext.h"

namespace kvkernel {
namespace {

// `source` with every %NAME% of a set variable replaced by its value.
std::u16string expand(std::u16string_view source) {
  std::u16string out;
  size_t pos = 0;
  for (size_t open; (open = source.find(u'%', pos)) != std::u16string_view::npos;) {
    const size_t close = source.find(u'%', open + 1);
    // A lone '%' ends the scan, and the append after the loop copies it with the rest of the text.
    if (close == std::u16string_view::npos) break;
    out.append(source, pos, open - pos);
    const std::string name = utf8FromUtf16(source.substr(open + 1, close - open - 1));
    // "%%" encloses an empty name and is kept as two characters.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr)
      out += utf16FromUtf8(value);
    else
      out.append(source, open, close - open + 1);
    // Resumes after the closing '%', so inserted values are not expanded again and that '%' cannot
    // open another reference: with only B set, "%A%B%" stays unchanged.
    pos = close + 1;
  }
  out.append(source, pos);
  return out;
}

}  // namespace
}  // namespace kvkernel

LPCH GetEnvironmentStringsA() {
  const std::vector<std::string> entries = kvkernel::nativeEnvironment();
  // Starts with the final 0 byte: "A=1" and "B=2" need 1 + 4 + 4 = 9 bytes.
  size_t size = 1;
  for (const std::string& entry : entries) size += entry.size() + 1;
  if (entries.empty()) size = 2;
  // The trailing () zero-fills the block, which supplies every terminator that the copy loop below
  // merely steps over.
  auto* block = new (std::nothrow) CHAR[size]();
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  CHAR* at = block;
  for (const std::string& entry : entries) at = std::copy(entry.begin(), entry.end(), at) + 1;
  return block;
}

BOOL FreeEnvironmentStringsA(LPCH block) {
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Matches the new[] in GetEnvironmentStringsA, so only blocks from there may be passed.
  delete[] block;
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string expanded = kvkernel::expand(source);
  const auto needed = static_cast<DWORD>(expanded.size() + 1);
  // The copy includes the terminator. A null destination or short buffer is left alone, and the
  // returned size tells the caller what to allocate.
  if (destination != nullptr && needed <= size) std::copy(expanded.c_str(), expanded.c_str() + needed, destination);
  return needed;
}
