// Ctrl2Text.cpp - UTF-8 answers as automation strings.
#include "kvactivexctrl/kvmonitorcontroller/Ctrl2Text.h"

#include <cstdlib>

#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "platform/com/automation/bstr.h"

// Decodes into a temporary heap buffer, freed here once copied into a BSTR that the caller must
// release with SysFreeString.
BSTR newBstrFromUtf8(const char* text) {
  WCHAR* wide = nullptr;
  JUTF8Codec::decodeAlloc(text, &wide);
  BSTR result = SysAllocString(wide ? wide : u"");
  std::free(wide);
  return result;
}
