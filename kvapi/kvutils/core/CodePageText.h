// CodePageText.h - 8-bit strings to and from UTF-16 in the thread's code page.
#pragma once

#include <string>

// The 16-bit form of `text`; every byte gives one unit.
std::u16string widenString(const std::string& text);
// The 8-bit form of `text`, one byte reserved per unit. `replacement` (0: the system's default,
// "?") stands for each character that the code page lacks.
std::string narrowString(const std::u16string& text, char replacement);
