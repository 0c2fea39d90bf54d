// RawSourceNumber.cpp - the number of a "jstream://" address text.
#include "kvactivexctrl/pictor/internal/sources/RawSourceNumber.h"

#include <cstdio>

int32_t rawSourceNumber(const char* text) {
  int value = 0;
  if (text == nullptr || std::sscanf(text, "%d", &value) != 1) return 0;
  return value;
}
