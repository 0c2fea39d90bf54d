// LeakTracer.cpp - the set-up, the records and the heap beneath them.
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/leaktrace/LeakTracer_test_hooks.h"
#include "platform/kernel/backtrace.h"
#include "platform/kernel/module.h"
#include "platform/kernel/text/crtformat.h"
#include "platform/kernel/thread.h"
#include "platform/registry/registry.h"

// In a library linked with kv_trace_allocations the linker's --wrap makes these the C heap's
// functions, while the library's plain names lead to the tracer; elsewhere they stay null and the
// plain names are the C heap.
extern "C" {
[[gnu::weak]] void* __real_malloc(size_t size);
[[gnu::weak]] void* __real_calloc(size_t count, size_t size);
[[gnu::weak]] void* __real_realloc(void* block, size_t size);
[[gnu::weak]] void __real_free(void* block);
}

namespace {

constexpr int kAddressDigits = 2 * sizeof(void*);
constexpr int kRecordSize = 2048;
constexpr DWORD kFolderUnits = 260;  // Path with its terminator
constexpr size_t kNameSize = 1024;

std::atomic<bool> initialised{false};
std::atomic<std::FILE*> leakFile{nullptr};

void* heapMalloc(size_t size) { return __real_malloc ? __real_malloc(size) : std::malloc(size); }
void* heapCalloc(size_t count, size_t size) {
  return __real_calloc ? __real_calloc(count, size) : std::calloc(count, size);
}
void* heapRealloc(void* block, size_t size) {
  return __real_realloc ? __real_realloc(block, size) : std::realloc(block, size);
}
void heapFree(void* block) { __real_free ? __real_free(block) : std::free(block); }

uintptr_t addressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The leak file goes through the C library, whose stream lock is its own. The layer's file
// functions take its handle table lock, which the library's code holds while it allocates and
// frees (opening and closing handles): a record written through them would deadlock there.
std::FILE* createLeakFile(const char* name) {
  std::FILE* const file = std::fopen(name, "wb");
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

void writeRecord(std::FILE* file, const char* record, size_t length) { std::fwrite(record, 1, length, file); }

// Whether tracing is on, with Path in UTF-8 in `folder` (empty when missing). A Path that cannot
// be read, one too long included, leaves tracing off.
bool readSettings(char* folder, size_t size) {
  folder[0] = '\0';
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Debug", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD enabled = 0;
  DWORD length = sizeof enabled;
  bool on = RegQueryValueExW(key, u"MemoryLeaks", nullptr, nullptr, reinterpret_cast<BYTE*>(&enabled), &length) ==
                ERROR_SUCCESS &&
            enabled != 0;
  if (on) {
    WCHAR path[kFolderUnits + 1] = {};  // the value need not hold its terminator
    length = kFolderUnits * sizeof path[0];
    const LONG read = RegQueryValueExW(key, u"Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &length);
    if (read == ERROR_SUCCESS) JUTF8Codec::encode(path, folder, static_cast<int>(size));
    on = read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(key);
  return on;
}

// Records are formatted here, without the heap: in a traced library a heap call made while a
// record is written would come back to the tracer.
char* putAddress(char* out, const void* pointer) {
  uintptr_t value = addressOf(pointer);
  for (int digit = kAddressDigits - 1; digit >= 0; --digit, value >>= 4) out[digit] = "0123456789ABCDEF"[value & 0xF];
  return out + kAddressDigits;
}

// Not inlined, so that the stack it records starts in the heap function that calls it.
[[gnu::noinline]] void writeAllocation(std::FILE* file, const void* block, size_t size) {
  char record[kRecordSize];
  record[0] = 'A';
  record[1] = ' ';
  char* end = putAddress(record + 2, block);
  *end++ = ' ';
  end = std::to_chars(end, record + kRecordSize, size).ptr;
  *end++ = ' ';
  end += captureCallStack(end, static_cast<int>(record + kRecordSize - end) - 1, 1);  // the LF's place kept
  *end++ = '\n';
  writeRecord(file, record, static_cast<size_t>(end - record));
}

void writeRelease(std::FILE* file, const void* block) {
  char record[kAddressDigits + 3] = "F ";
  putAddress(record + 2, block)[0] = '\n';
  writeRecord(file, record, sizeof record);
}

// The leak file after the set-up, or null with tracing off.
std::FILE* traceFile() {
  if (!initialised.load(std::memory_order_relaxed)) leakTraceInit();
  return leakFile.load(std::memory_order_acquire);
}

}  // namespace

void leakTraceInit() {
  if (initialised.exchange(true)) return;
  char folder[3 * kFolderUnits + 1];
  if (!readSettings(folder, sizeof folder)) return;
  char module[kNameSize] = "";
  uintptr_t base = 0;
  if (!kvModuleOfAddress(reinterpret_cast<const void*>(&leakTraceInit), module, sizeof module, &base))
    GetModuleFileNameA(0, module, sizeof module);
  const char* const slash = std::strrchr(module, '/');
  const JLocalSplitTime now(JTime::now());
  char name[kNameSize];
  kvSnprintf(name, sizeof name, "%s%sleak_%s_%0*" PRIXPTR "_%u_%02d_%02d_%04d_%02d_%02d_%02d.txt", folder,
             folder[0] != '\0' ? "/" : "", slash != nullptr ? slash + 1 : module, kAddressDigits, base,
             GetCurrentProcessId(), now.month(), now.day(), now.year(), now.hour(), now.minute(), now.second());
  leakFile.store(createLeakFile(name), std::memory_order_release);
}

void* leakMalloc(size_t size) {
  std::FILE* const file = traceFile();
  void* const block = heapMalloc(size);
  if (file != nullptr) writeAllocation(file, block, size);
  return block;
}

void* leakCalloc(size_t count, size_t size) {
  std::FILE* const file = traceFile();
  void* const block = heapCalloc(count, size);
  if (file != nullptr) writeAllocation(file, block, count * size);
  return block;
}

void* leakRealloc(void* block, size_t size) {
  std::FILE* const file = traceFile();
  void* const moved = heapRealloc(block, size);
  // Null for a size other than 0 is a failure: the old block stays as it was.
  if (file != nullptr && (moved != nullptr || size == 0)) {
    writeRelease(file, block);
    writeAllocation(file, moved, size);
  }
  return moved;
}

void leakFree(void* block) {
  leakRecordRelease(block);
  heapFree(block);
}

void leakRecordAllocation(const void* block, size_t size) {
  if (std::FILE* const file = traceFile()) writeAllocation(file, block, size);
}

void leakRecordRelease(const void* block) {
  if (std::FILE* const file = traceFile()) writeRelease(file, block);
}

// Not inlined: its own frame is the one it skips.
[[gnu::noinline]] int captureCallStack(char* buffer, int room, int framesToSkip) {
  LPVOID frames[kRecordSize / kAddressDigits];
  const int wanted = std::min<int>(room / kAddressDigits, std::size(frames));
  if (wanted <= 0) return 0;
  const USHORT count = RtlCaptureStackBackTrace(1 + static_cast<ULONG>(std::max(framesToSkip, 0)),
                                                static_cast<ULONG>(wanted), frames, nullptr);
  int written = 0;
  for (USHORT i = 0; i < count; ++i) {
    uintptr_t base = 0;
    if (!kvModuleOfAddress(frames[i], nullptr, 0, &base)) break;
    putAddress(buffer + written, frames[i]);
    written += kAddressDigits;
  }
  return written;
}

void kvtest::resetLeakTracer() {
  if (std::FILE* const file = leakFile.exchange(nullptr)) std::fclose(file);
  initialised.store(false);
}
