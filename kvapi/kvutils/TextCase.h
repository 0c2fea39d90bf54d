// TextCase.h - upper- and lower-case copies of 8-bit and 16-bit strings.
//
// Each character is converted on its own with the user locale's mapping
// (platform/kernel/charcase.h); the argument is left unchanged.
#pragma once

#include <string>

std::string toUpperString(std::string text);
std::u16string toUpperWString(std::u16string text);
std::string toLowerString(std::string text);
std::u16string toLowerWString(std::u16string text);
