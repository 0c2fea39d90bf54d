// TextCase.h - upper- and lower-case copies of 8-bit and 16-bit strings, and comparison of
// texts without regard to ASCII letter case.
//
// Each character is converted on its own with the user locale's mapping
// (platform/kernel/text/charcase.h); the argument is left unchanged. The comparison folds only the
// letters A to Z.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>

bool equalsIgnoringCase(std::string_view a, std::string_view b);

std::string toUpperString(std::string text);
std::u16string toUpperWString(std::u16string text);
std::string toLowerString(std::string text);
std::u16string toLowerWString(std::u16string text);
