// KVErrorText.h - the English text of an error number (KVErrorCodes.h), as the display control's
// GetErrorText member returns it.
//
// Every number of the three enumerations has a text, and so have 223 and 224. Any other number,
// negative ones included, gives "unknown error"; so do 0 and 2.
//
// Thread safety: any thread; the texts are constants.
#pragma once

#include "platform/kernel/base/types.h"

// The 8-bit (ASCII) text for `errorCode`; never null, never empty.
const char* kvErrorText(LONG errorCode);
