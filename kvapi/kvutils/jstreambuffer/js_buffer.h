// js_buffer.h - the lock-free chunk buffer behind every stream: one writer, up to 31 readers.
//
// The writer fills chunks of a fixed size and publishes them with increasing sequence numbers
// (js_publish.h); each reader locks the chunk it uses (js_read.h) and holds at most one while it
// uses it. In normal mode the writer never waits: it takes the oldest chunk that no reader holds,
// so a reader that falls behind loses the overwritten chunks and continues with the oldest chunk
// still newer than its position. This header holds the records, the life cycle (creation, chunks,
// readers) and the word operations. Chunk memory comes from the allocator and releaser given at
// creation and is taken only when chunks are added, never per frame.
//
// Slot states (sequence / lock / memory):
//   reserved   -2 / bit 31 / none     every slot at or beyond the slot count; a slot being filled
//   free       -1 / 0      / present  made by js_create, or given back unpublished by the writer
//   new        -3 / 0      / present  made by js_newbuf
//   writing    unchanged / bit 31 / present   taken by a writer function
//   published  >= 0 / reader bits or 0 / present
//   deleted    -1 / bit 31 / none (word 1 = 0)   made by js_delete_oldest, reused by js_newbuf
//
// Reader position, one signed value used by every read: negative = relative to the newest
// publication (the read starts after sequence highest + position, at least -1; -1 returns the
// newest chunk first); 0 to 199 = the slot that the reader holds; 200 or more = absolute, the
// read continues after sequence position - 200. A successful read returns the slot now locked
// for the reader, which becomes its position.
//
// Thread safety: one writer thread calls the writer functions; any number of threads read,
// attach and detach readers at the same time (at most 31 readers). The publish and read paths
// take no lock, allocate nothing and make no system call. A read finds the chunk after its
// position, or the newest one, through the sequence table and checks the slot's sequence; it
// scans the slots only when that chunk is gone (the reader was overtaken) or its tag does not
// match. The writer finds the oldest chunk through its publication order and scans the slots
// only when an unpublished one may have appeared. Lock words, reader bits, the slot count and
// js_newbuf's claim of a slot change only by atomic read-modify-write with full ordering; every
// other shared word is an atomic load or store.
// Memory ordering: a slot's lock word hands the chunk over. The writer fills the chunk, stores
// its sequence, time and tag, then clears bit 31 with a full-barrier read-modify-write; a reader
// adds its bit with an atomic add that reads that value or a later one of its release sequence
// (a value with bit 31 set makes it take the bit back), so everything the writer wrote is
// visible to it. A reader clears its bit with a full-barrier read-modify-write, so the writer's
// compare-and-swap that takes the slot again comes after all the reader's reads of the chunk.
// js_delete_oldest stores the sequence before it releases word 1 = 0, and js_newbuf claims a
// deleted slot only after an acquire load of word 1, so each deleted slot is claimed once and
// only after its deletion has finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "kvapi/kvutils/jstreambuffer/js_block.h"

inline constexpr int32_t JS_MAXBUF = 200;     // slots per buffer
inline constexpr int32_t JS_MAXREADERS = 31;  // reader indices 0 to 30, one lock bit each
// Lock bit 31: held by the writer, or out of use.
inline constexpr uint32_t kJsWriterBit = 0x80000000u;
// Sequences of the unpublished states.
inline constexpr int32_t kJsFree = -1;
inline constexpr int32_t kJsReserved = -2;
inline constexpr int32_t kJsNew = -3;

using js_allocfn = js_block (*)(void* context);
using js_releasefn = void (*)(js_block block, void* context);
struct js_allocator {
  js_allocfn function;
  void* context;
};
struct js_releaser {
  js_releasefn function;
  void* context;
};

struct js_slot {
  // Publication time in ms of JTime::preciseNow (low 32 bits), written by the stream before it
  // publishes; js_create sets 0 and no other js_ function writes it.
  std::atomic<uint32_t> time;
  std::atomic<int32_t> sequence;  // >= 0 publication number; -1 free; -2 reserved; -3 new
  std::atomic<uint32_t> lock;     // bit 31 writer; bit r reader r
  std::atomic<uint32_t> tag;      // the publisher's word for filtered reads; js_publish leaves it
  js_block block;                 // word 1 is accessed atomically (js_newbuf scans it)
};

// Publications the sequence table remembers: sequence s and its slot are at s % kJsSequenceRing.
inline constexpr int32_t kJsSequenceRing = 256;

// One entry of the sequence table: a publication's sequence (high word) and slot (low word).
inline constexpr uint64_t js_publication(int32_t sequence, int32_t slot) {
  return uint64_t{static_cast<uint32_t>(sequence)} << 32 | static_cast<uint32_t>(slot);
}
inline constexpr int32_t js_publication_sequence(uint64_t entry) { return static_cast<int32_t>(entry >> 32); }
inline constexpr int32_t js_publication_slot(uint64_t entry) { return static_cast<int32_t>(entry & 0xFFFFFFFFu); }

// The writer's own list of the slots it published, in the order of their sequences (oldest
// first), so that it finds the oldest chunk without a scan. Only the writer thread touches it; a
// listed slot whose sequence is no longer the one it was published with (deleted, given back,
// renewed) leaves the list when the writer next meets it.
struct js_publication_order {
  int16_t older[JS_MAXBUF];
  int16_t newer[JS_MAXBUF];
  int32_t sequence[JS_MAXBUF];  // of the slot's listed publication
  bool listed[JS_MAXBUF];
  int16_t oldest = -1;
  int16_t newest = -1;
  // The unpublished mark at the writer's last full scan that found no unpublished candidate.
  uint32_t scannedMark = ~0u;
};

struct js_buffer {
  js_block header;                       // the block that holds this record, kept for its owner to give back
  std::atomic<int32_t> newestSlot;       // published last; -1 before the first publication
  std::atomic<int32_t> highestSequence;  // of the last publication; -1 before the first
  std::atomic<int32_t> slotCount;        // slots in use, 0 to 200; never shrinks
  std::atomic<uint32_t> readerBits;      // bit r set while reader r is attached
  int32_t ownChunks;                     // chunks the owner asked for (js_create, js_setqueue)
  js_allocator* allocator;
  js_releaser* releaser;
  js_slot slots[JS_MAXBUF];
  // The publication of sequence s at s % kJsSequenceRing, stored by js_publish once the slot is
  // released to the readers; sequence -1 before any. An entry whose sequence is below the one a
  // reader wants says that it is not published yet, one above that it went round. The slot
  // holds that publication only while its own sequence is s.
  std::atomic<uint64_t> publications[kJsSequenceRing];
  // Raised whenever an unheld unpublished slot may have appeared (js_newbuf, or the writer giving
  // a slot back unpublished); the writer scans every slot again when it has moved.
  std::atomic<uint32_t> unpublishedMark;
  js_publication_order order;
};

// Stores `value` in *word when it equals `expected`; returns the value *word held before. One
// atomic instruction with full ordering.
template <class T>
T js_cas(std::atomic<T>* word, T expected, T value) {
  static_assert(sizeof(T) == 4, "the buffer's words are 32 bits");
  word->compare_exchange_strong(expected, value, std::memory_order_seq_cst);
  return expected;
}

// 1 when *word was 0 and is now 1, else 0; a word that is not 0 is only read.
int32_t js_trylock(std::atomic<uint32_t>* word);
// Clears `bits` in the lock word of `slot` atomically. Clearing bit 31 of an unpublished slot
// (the writer gives it back) raises the unpublished mark.
void js_unlock(js_buffer* b, int32_t slot, uint32_t bits);

// Builds the record in `b` (the memory at word 1 of `header`) with queue + extra + 1 chunks from
// `allocate`; the allocator and releaser records are allocated here. Returns 0; -2 when the
// allocator gave a block without memory (the chunks made so far are given back through `release`
// and nothing is left allocated; the owner frees `header`); -1 when queue + extra + 1 is not
// 1 to 200.
int32_t js_create(js_buffer* b, js_block header, int32_t queue, js_allocfn allocate, void* allocateContext,
                  js_releasefn release, void* releaseContext, int32_t extra);
int32_t js_create1(js_buffer* b, js_block header, int32_t queue, js_allocfn allocate, void* allocateContext,
                   js_releasefn release, void* releaseContext);
// Gives back every chunk and frees the callback records; `header` stays the owner's.
// REQUIRES: no reader holds a chunk and the writer holds none.
void js_destroy(js_buffer* b);

// Adds or deletes chunks until the owner has `count`. Returns 0, or the first failing js_newbuf code.
int32_t js_setqueue(js_buffer* b, int32_t count);
// Adds one chunk, in a deleted slot if there is one. 0; -1 when all 200 slots are in use; -2
// when the allocator gave no memory (the slot stays reserved).
int32_t js_newbuf(js_buffer* b);
// Gives back the unheld chunk with the smallest sequence (unpublished chunks first). While every
// chunk is held it waits 10 ms at a time; after 10001 waits it writes "js_delete_oldest must
// kill" to the debugger output and ends the process with exit code 42.
void js_delete_oldest(js_buffer* b);

// Claims the lowest free reader index and adds `count` chunks for it. Returns the index 0 to 30;
// -4 when all 31 are taken; -1 or -2 from js_newbuf (the index is given back, chunks added before
// the failure stay).
int32_t js_addreader(js_buffer* b, int32_t count);
int32_t js_addreader1(js_buffer* b);
// Releases the slot that `position` holds (if it is a slot index), deletes `count` chunks and
// gives the reader index back.
void js_removereader(js_buffer* b, int32_t reader, int32_t position, int32_t count);
void js_removereader1(js_buffer* b, int32_t reader, int32_t position);

// Writes one line: "lo=%d " with the newest slot, then " [%c %d %x]" per slot in use ('R' when
// the lock is exactly 1, 'W' when it is exactly bit 31, else a blank; the sequence; bit 24 of the
// tag), then a line end.
void js_dump(js_buffer* b, FILE* out);
