// TextField.h - copying texts into the fixed 256-byte text members of the parameter objects, and
// comparing them as the protocol does.
//
// Thread safety: reentrant.
#pragma once

#include <cstddef>

// Copies `text` (null is empty) to `field`, appended after the field's current text when
// `append` is set, cut to `capacity` - 1 bytes at the start of a UTF-8 character so that the
// field never ends inside one; always terminated. REQUIRES: capacity > 0.
void copyTextField(char* field, size_t capacity, const char* text, bool append = false);

// True when the texts are equal with the ASCII letters A to Z taken as a to z (null is empty);
// other bytes compare exactly.
bool sameTextIgnoringCase(const char* a, const char* b);
