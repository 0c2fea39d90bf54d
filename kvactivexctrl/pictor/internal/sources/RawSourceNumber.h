// RawSourceNumber.h - the number of a "jstream://" address text.
//
// Thread safety: pure function.
#pragma once

#include <cstdint>

// The leading decimal number of `text` as "%d" reads it (optional sign after blanks); 0 when
// there is none.
int32_t rawSourceNumber(const char* text);
