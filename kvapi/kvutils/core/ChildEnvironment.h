// ChildEnvironment.h - a child's environment block: the parent's entries with extra ones merged
// in.
//
// Thread safety: reentrant.
#pragma once

#include <string>

// The block of `parentBlock` ("NAME=value" texts, each ending in a 0 byte, then one more 0 byte)
// with the null-terminated `extra` entries (null: none) inserted: the extras sorted byte-wise,
// each placed before the first parent entry that compares greater; extras greater than every
// parent entry follow them. Parent entries are never replaced, so a name given in both occurs
// twice. The result ends with its two 0 bytes.
std::string mergeEnvironment(const char* parentBlock, const char* const* extra);
