// RPCControlLinkSink.cpp - the link-down text and the apartment of the link-event thread.
#include "common/RPCControlLinkSink.h"

#include "kvapi/kvutils/base/JError.h"
#include "platform/com/runtime/apartment.h"
#include "platform/kernel/text/codepage.h"

namespace {

// Holds the link sink's helpers that do not depend on the control's type: one builds the text of a
// link failure, which the caller must free, the other prepares the thread that fires events.
constexpr int kDescriptionChars = 1024;

}  // namespace

BSTR linkDownText(const JError* error) {
  char description[kDescriptionChars] = {};
  describeError(error, description, kDescriptionChars);
  // Guarantees an end even if the description fills the buffer, because the conversion below reads
  // up to the terminator.
  description[kDescriptionChars - 1] = '\0';
  WCHAR wide[kDescriptionChars] = {};
  // Length -1 makes the conversion include the terminator; if it fails, the result is an empty
  // string.
  if (MultiByteToWideChar(CP_ACP, 0, description, -1, wide, kDescriptionChars) <= 0) wide[0] = 0;
  return SysAllocString(wide);
}

void enterLinkEventApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
