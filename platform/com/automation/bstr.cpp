// bstr.cpp - BSTR allocation: [u32 byte count][bytes][u16 zero].
#include "platform/com/automation/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocates, measures and frees length-prefixed strings. New strings are built by allocateBytes,
// which returns the address just past the count; blockOf steps back from there to read the count
// or free the block. A BSTR given to the length functions or to SysFreeString must therefore be
// null or come from these allocators.
constexpr size_t kPrefix = sizeof(uint32_t);
constexpr size_t kTerminator = sizeof(OLECHAR);

BYTE* blockOf(BSTR string) { return reinterpret_cast<BYTE*>(string) - kPrefix; }

BSTR allocateBytes(const void* bytes, UINT length) {
  // Leaves room for the prefix and terminator, so the block size cannot wrap even where size_t has
  // 32 bits.
  if (length > UINT32_MAX - kPrefix - kTerminator) return nullptr;
  BYTE* const block = static_cast<BYTE*>(std::malloc(kPrefix + length + kTerminator));
  if (block == nullptr) return nullptr;
  const uint32_t count = length;
  std::memcpy(block, &count, kPrefix);
  if (bytes != nullptr)
    std::memcpy(block + kPrefix, bytes, length);
  else
    std::memset(block + kPrefix, 0, length);
  // After an odd length the terminator starts at an odd address, so it is written as bytes, not as
  // an OLECHAR.
  std::memset(block + kPrefix + length, 0, kTerminator);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

UINT textLength(const OLECHAR* text) {
  UINT length = 0;
  while (text[length] != u'\0') ++length;
  return length;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  return text == nullptr ? nullptr : SysAllocStringLen(text, textLength(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Tested before the multiplication, which would wrap: 0x80000000 characters would become 0
  // bytes.
  if (length > UINT32_MAX / sizeof(OLECHAR)) return nullptr;
  return allocateBytes(text, length * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return allocateBytes(bytes, length); }

INT SysReAllocString(BSTR* string, const OLECHAR* text) {
  // A null text gives length 0, so *string becomes an allocated empty string, not null.
  return SysReAllocStringLen(string, text, text == nullptr ? 0 : textLength(text));
}

INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length) {
  if (string == nullptr) return FALSE;
  const BSTR fresh = SysAllocStringLen(text, length);
  if (fresh == nullptr) return FALSE;
  SysFreeString(*string);
  *string = fresh;
  return TRUE;
}

void SysFreeString(BSTR string) {
  if (string != nullptr) std::free(blockOf(string));
}

UINT SysStringByteLen(BSTR string) {
  if (string == nullptr) return 0;
  uint32_t count;
  std::memcpy(&count, blockOf(string), kPrefix);
  return count;
}

UINT SysStringLen(BSTR string) { return SysStringByteLen(string) / sizeof(OLECHAR); }
