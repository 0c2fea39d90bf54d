// LeakTracer.h - the heap functions of one library, which record every allocation and release in
// a leak file while leak tracing is on.
//
// Tracing is on when the DWORD value MemoryLeaks of HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Debug is
// not 0. Its string value Path names the folder of the leak file, the current folder when Path is
// missing; a Path that cannot be read (one of more than 259 characters included) leaves tracing
// off. With tracing off the functions behave as malloc, calloc, realloc and free. The set-up reads
// those values once: on the first call of any function below, or when a library linked with
// kv_trace_allocations (cmake/KvTargets.cmake) is loaded. That library's own calls of malloc,
// calloc, realloc, free and of every operator new and delete come here, and it has a tracer and a
// leak file of its own: these functions are not exported from it.
//
// Leak file: "<Path>/leak_<module>_<load address>_<pid>_<MM>_<DD>_<YYYY>_<hh>_<mm>_<ss>.txt" (the
// name cut to 1023 characters), created anew by the set-up, where <module> is the file name of
// the executable or library that holds the tracer (the executable's, with load address 0, when no
// loaded module holds it) and the time is the local time of the set-up.
// One record per line, each ended by LF and written by one write:
//   "A <block> <size> <stack>"   an allocation: size in decimal, the return addresses after it
//                                without separators, the heap function's own first
//   "F <block>"                  a release
// Addresses are upper-case hexadecimal of pointer width (16 digits here), with leading zeros.
// The stack ends at the first return address outside every loaded module, or where the record
// would pass 2048 bytes. A reallocation writes the release of the old block, then the allocation
// of the new one; a failed reallocation writes nothing. If the leak file cannot be created, no
// record is written.
//
// The tracer never raises and never changes the result of a heap call.
//
// Thread safety: any thread. Records of different threads never mix within a line, but the two
// records of a reallocation may be separated by other threads' records. A call that starts while
// another thread runs the set-up is not recorded.
#pragma once

#include <cstddef>

#pragma GCC visibility push(hidden)

// malloc, calloc, realloc and free, with their records. leakCalloc records count * size bytes.
void* leakMalloc(size_t size);
void* leakCalloc(size_t count, size_t size);
void* leakRealloc(void* block, size_t size);
void leakFree(void* block);

// The records alone, for a block that another allocator made or releases: the library's
// operator new and delete keep the process's own, and record through these.
void leakRecordAllocation(const void* block, size_t size);
void leakRecordRelease(const void* block);

// The set-up: reads the settings and, with tracing on, creates the leak file. Only its first call
// does anything, whatever its outcome; the functions above call it.
void leakTraceInit();

// Appends to `buffer` the return addresses of the calling thread in the form of the allocation
// record, starting with the address in the caller at which this call returns, after dropping the
// first `framesToSkip`. Writes whole addresses only, never more than `room` characters, and no
// terminator. Returns the number of characters written.
int captureCallStack(char* buffer, int room, int framesToSkip);

#pragma GCC visibility pop
