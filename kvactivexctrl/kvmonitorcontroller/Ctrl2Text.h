// Ctrl2Text.h - the answer texts of the version-2 monitor manager control, from the controller's
// UTF-8 to new automation strings.
//
// Thread safety: any thread.
#pragma once

#include "platform/com/automation/variant.h"

// A new BSTR holding `text` as UTF-16; an empty one for a null text.
BSTR newBstrFromUtf8(const char* text);
