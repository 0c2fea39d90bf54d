// HostText.h - texts from the host (UTF-16 BSTRs) as the UTF-8 the control passes on.
//
// The conversion is JUTF8Codec's: each UTF-16 unit on its own; a null text is the empty one.
//
// Thread safety: pure function.
#pragma once

#include <string>

#include "platform/kernel/base/types.h"

std::string hostTextUtf8(const WCHAR* text);
