// DebuggerText.cpp - the two forms of debugOutput.
#include "kvapi/kvutils/core/DebuggerText.h"

#include "platform/kernel/debugout.h"

void debugOutput(const std::string& text) { OutputDebugStringA(text.c_str()); }

void debugOutput(const std::u16string& text) { OutputDebugStringW(text.c_str()); }
