// debugout.h - the debugger output channel.
//
// Bytes go to a process-wide sink that tests can read (test_hooks.h) and, unless KV_DEBUG_OUTPUT
// is "0" at the first call, to stderr as well. The wide form is converted to UTF-8 (a lone
// surrogate becomes U+FFFD). Nothing is added or removed. A null text writes nothing.
//
// Thread safety: any thread; each call is delivered whole.
#pragma once

#include "platform/kernel/base/types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
