// js_read.h - the readers' side of the chunk buffer: locking the next chunk after a position.
//
// Every read takes a position (js_buffer.h) and a reader index and returns the slot now locked
// for the reader, or a keep value when there is nothing to take: -1 when nothing was ever
// published; otherwise the position when it is a slot index (the reader keeps that slot), else -1.
// A read makes at most three attempts. Each finds its chunk through the sequence table (the
// publication after the start, or the newest) and scans the slots only when that chunk is gone or
// its tag does not match; an attempt whose lock it loses (the writer took the slot, or the slot
// no longer holds the chosen chunk) starts the next, and after three the keep value is returned.
// Other readers locking and releasing the same chunk never make an attempt fail.
//
// The js_read forms only lock: the slot held before stays locked. The js_next forms also release
// the slot held before (when the position was a slot index and another slot was locked).
//
// Thread safety: any number of reader threads, each with its own reader index, concurrently with
// the writer (js_buffer.h). No lock, allocation or system call.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

// The oldest chunk after the position that is not newer than the highest sequence.
int32_t js_read(js_buffer* b, int32_t position, int32_t reader);
// The newest chunk after the position.
int32_t js_readnewest(js_buffer* b, int32_t position, int32_t reader);
// The oldest chunk after the position whose tag is `tag`. When there is none, a reader that
// holds nothing gets the oldest chunk of any tag.
int32_t js_readtag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag);
// The newest chunk after the position whose tag is `tag`, with the same fall-back.
int32_t js_readnewesttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag);
// The oldest (newest) chunk after the position whose tag AND `mask` equals `value`; no fall-back.
int32_t js_readmask(js_buffer* b, int32_t position, int32_t reader, uint32_t mask, uint32_t value);
int32_t js_readnewestmask(js_buffer* b, int32_t position, int32_t reader, uint32_t mask, uint32_t value);

int32_t js_next(js_buffer* b, int32_t position, int32_t reader);
int32_t js_nextnewest(js_buffer* b, int32_t position, int32_t reader);
int32_t js_nexttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag);
int32_t js_nextnewesttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag);
