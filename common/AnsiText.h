// AnsiText.h - UTF-16 text in the system's ANSI code page, as the framework's records carry it.
//
// A character the code page lacks becomes "?". The empty text stays empty.
//
// Thread safety: any thread.
#pragma once

#include <string>

std::string ansiText(const std::u16string& text);
