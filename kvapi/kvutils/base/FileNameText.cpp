// FileNameText.cpp - exact UTF-8 / UTF-16 conversion of paths and names.
#include "kvapi/kvutils/base/FileNameText.h"

#include "kvapi/kvutils/base/JError.h"
#include "platform/files/name_text.h"
#include "platform/kernel/base/winerror.h"

// Converts names between UTF-8 and UTF-16, raising an error instead of returning an altered name;
// `function` goes into that error, so it names the operation the caller was performing.
std::u16string widePath(const char* path, const char* function) {
  std::u16string wide;
  if (path != nullptr && !kvfiles::utf16FromUtf8(path, &wide))
    throw new JSysError(ERROR_INVALID_NAME, function, __FILE__, __LINE__);
  return wide;
}

std::string utf8Name(const WCHAR* name, const char* function) {
  std::string text;
  if (!kvfiles::utf8FromUtf16(name, &text)) throw new JSysError(ERROR_INVALID_NAME, function, __FILE__, __LINE__);
  return text;
}
