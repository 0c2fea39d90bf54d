// ScanIntegers.h - reads the numbers of a time text the way sscanf reads "%d" fields.
//
// Time texts come from RPC peers and users; this reader follows sscanf's rules for a format made
// of "%d" conversions and literal characters, without sscanf's undefined behaviour on numbers
// that do not fit an int.
#pragma once

#include <initializer_list>
#include <string_view>

// Matches `text` against `pattern` and stores the numbers of its "%d" conversions through `out`,
// in order. As with sscanf: "%d" skips white space, then reads an optional sign and at least one
// decimal digit; a blank in the pattern matches any run of white space, also none; any other
// pattern character must match the next text character exactly. Scanning stops at the first
// mismatch, at the end of the text, or at a number outside the int range (which is not stored).
// Text after the pattern is ignored. Returns the count of numbers stored.
// REQUIRES: `out` holds at least as many non-null pointers as `pattern` has conversions.
int scanIntegers(std::string_view text, std::string_view pattern, std::initializer_list<int*> out);
