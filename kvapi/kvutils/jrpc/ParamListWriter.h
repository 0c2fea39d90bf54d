// ParamListWriter.h - writes RPC values as the line protocol's parameter text.
//
// One value is its name, "=" and the value: a binary block as "[" and two upper-case hex digits
// per byte "]", a boolean as true or false, an integer as "%I64d", a double as "%g" (six
// significant digits), a text between double quotes with CR, LF and TAB as \r, \n and \t, other
// bytes below 0x20 as \xNN, the double quote as \" and the backslash as \\. Every other byte,
// 0x80 and above included, is written unchanged. A value of type 0 writes nothing, not even its
// name. Names are not checked: a name outside the reader's name characters is written as it
// stands, and the text then does not read back.
//
// The length functions give an upper bound of what the writers produce, to size buffers; no
// writer appends a terminator.
//
// Thread safety: reentrant; the values must not change while they are written.
#pragma once

#include <cstddef>

class JVariant;

// Writes `value` alone (its next link is ignored) and returns the characters written.
size_t writeParam(const JVariant& value, char* out);
// Upper bound of writeParam: name length + 1, plus 3 + 2 per byte for a block, 5 (true) or 6
// (false), 21 for an integer, 33 for a double, 3 + 4 per byte below 0x20 or quote or backslash +
// 1 per other byte for a text; 0 for type 0.
size_t paramLength(const JVariant& value);

// Writes `first` and every JVariant that follows it, ", " after each that has a next one.
size_t writeParamChain(const JVariant& first, char* out);
// Upper bound of writeParamChain: paramLength of each plus 2 per separator.
size_t paramChainLength(const JVariant& first);
