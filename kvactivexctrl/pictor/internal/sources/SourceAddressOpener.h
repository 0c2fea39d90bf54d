// SourceAddressOpener.h - the new source entry that a source address names.
//
// Parses the address (SourceAddress.h) and makes its parts: the file part once the file is
// proved readable and not listed yet, board parts when the computer has a sound output and the
// board exists, in-process parts kept when they give a stream (only with a "," form), network
// parts refusing listed multicast duplicates. Failures become the control's error numbers: 3 bad
// address (bad ports included), 4 bad board parameters, 6 no sound output, 7 no board or no such
// board, 9 duplicate, 102 to 112 file errors, 2 anything else. Half-made parts are deleted.
//
// Thread safety: the control's thread only (the list and the board list lock are used).
#pragma once

#include "platform/win32.h"

class CAVSource;
class CAVSourceList;
class JPlayBack;
class KVBoardList;

// What the parts need of the control; any pointer may be null (then: no duplicates known, no
// sound output, no board).
struct SourceContext {
  const CAVSourceList* list;
  JPlayBack* playback;
  KVBoardList* boards;
};

// A new unlisted entry for the UTF-8 `address`, or null with *result set; an in-process pair
// whose two numbers name no stream gives null and leaves *result as it was.
CAVSource* openSourceAddress(const char* address, const SourceContext& context, LONG* result);
