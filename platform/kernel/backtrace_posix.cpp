// backtrace_posix.cpp - backtrace and dladdr1.
#include "platform/kernel/backtrace.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include "platform/kernel/module_internal.h"

namespace {

constexpr ULONG kMaxFrames = 256;
// Frames walked besides those asked for: this function's and any in front of it.
constexpr ULONG kWalkFrames = 4;

void copyCut(const char* text, LPSTR path, DWORD size) {
  if (size == 0) return;
  const size_t length = std::min<size_t>(std::strlen(text), size - 1);
  std::memcpy(path, text, length);
  path[length] = '\0';
}

}  // namespace

// Not inlined, so that it has a frame and a return address of its own.
[[gnu::noinline]] USHORT RtlCaptureStackBackTrace(ULONG framesToSkip, ULONG framesToCapture, LPVOID* backTrace,
                                                  ULONG* backTraceHash) {
  void* frames[kMaxFrames];
  const uint64_t asked = uint64_t{framesToSkip} + framesToCapture + kWalkFrames;
  const int walked = backtrace(frames, static_cast<int>(std::min<uint64_t>(asked, kMaxFrames)));
  // The walk starts in this function or deeper (a sanitizer puts its own frame in front): the
  // caller's frame is the one that returns where this call does.
  void* const caller = __builtin_return_address(0);
  int first = 0;
  while (first < walked && frames[first] != caller) ++first;
  const uint64_t start = first + uint64_t{framesToSkip};
  const ULONG stored = start < static_cast<uint64_t>(walked)
                           ? static_cast<ULONG>(std::min<uint64_t>(walked - start, framesToCapture))
                           : 0;
  std::copy_n(frames + start, stored, backTrace);
  if (backTraceHash != nullptr) *backTraceHash = 0;
  return static_cast<USHORT>(stored);
}

BOOL kvModuleOfAddress(LPCVOID address, LPSTR path, DWORD size, uintptr_t* base) {
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || module == nullptr)
    return FALSE;
  *base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  if (path == nullptr) return TRUE;
  if (module->l_name[0] == '\0')  // the host executable
    copyCut(kvkernel::executablePath().c_str(), path, size);
  else
    copyCut(module->l_name, path, size);
  return TRUE;
}
