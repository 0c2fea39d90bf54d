// SourceAddressText.h - caseless comparisons of address texts (ASCII letters only, as the
// schemes, standards and URLs of source addresses are compared).
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>

// Whether `a` and `b` are equal without regard to the case of ASCII letters; null equals only null.
bool equalsNoCase(const char* a, const char* b);
// Whether `text` begins with `prefix` without regard to case.
bool startsWithNoCase(const char* text, const char* prefix);
// Whether the first `n` characters of `a` and `b` are equal without regard to case (both texts
// may end before `n`: then they must end at the same place).
bool equalsNoCaseN(const char* a, const char* b, size_t n);
