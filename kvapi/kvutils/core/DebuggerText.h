// DebuggerText.h - sends a text to the debugger (OutputDebugStringA / OutputDebugStringW).
#pragma once

#include <string>

void debugOutput(const std::string& text);
void debugOutput(const std::u16string& text);
