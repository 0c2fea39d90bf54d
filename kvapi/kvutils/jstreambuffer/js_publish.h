// js_publish.h - the writer's side of the chunk buffer: taking a chunk for writing, publishing it.
//
// The `limit` argument bounds the sequences that may be taken: 1 means "above everything
// published" (the highest sequence + 1 once something was published); a stream passes what its
// last publication returned, so the limit is always the highest sequence + 1. A slot taken for
// writing is locked with bit 31 and keeps its old sequence until js_publish.
//
// Thread safety: one writer thread per buffer (two writers could give the same sequence twice);
// readers, attaching and detaching run concurrently (js_buffer.h). None of these takes a lock,
// allocates or makes a system call. The writer keeps its publication order in the buffer record
// (js_publication_order), so the oldest chunk is found without a scan.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

// Wait mode: the slot with the smallest sequence below the limit among published slots (whatever
// their lock) and unpublished unheld ones, locked for writing; -1 when there is none or a reader
// holds it.
int32_t js_getwritebuf(js_buffer* b, int32_t limit);
// Normal mode: the unheld slot with the smallest sequence below the limit, locked for writing.
// Spins until it wins one; the buffer's sizing keeps one free while each reader holds one.
int32_t js_getoldest(js_buffer* b, int32_t limit);
// As js_getoldest, but -1 when no slot is unheld.
int32_t js_trygetoldest(js_buffer* b, int32_t limit);
// Gives `slot` the next sequence and releases it to the readers; returns that sequence + 1.
// Time and tag stay as the caller left them. REQUIRES: `slot` is held for writing.
int32_t js_publish(js_buffer* b, int32_t slot);
// Publishes `slot` when it is 0 or more, then takes the oldest unheld slot for writing in at most
// 9 attempts; -1 when all fail.
int32_t js_publishget(js_buffer* b, int32_t slot);
// Publishes `slot` when it is 0 or more, then makes one attempt as js_getwritebuf.
int32_t js_publishtry(js_buffer* b, int32_t slot);
