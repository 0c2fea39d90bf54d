// module_internal.h - what the kernel's other files need to know of loaded modules.
#pragma once

#include <string>

#include "platform/kernel/base/types.h"

namespace kvkernel {

// True for the handle LoadLibraryA gives for the built-in "ntdll.dll".
bool isNtdllModule(HMODULE module);

// The dynamic loader, as module.cpp uses it. Each returns null (or an empty path) on failure and
// leaves the loader's reason unsaid: the callers report the Win32 code themselves.
void* openSharedLibrary(const char* name);
void closeSharedLibrary(void* library);
void* findSymbol(void* library, const char* name);
// As findSymbol, but only a symbol that `library` itself defines, not one of its dependencies.
void* findOwnSymbol(void* library, const char* name);
// The absolute path of a loaded library, and of the running executable.
std::string pathOfSharedLibrary(void* library);
std::string executablePath();

}  // namespace kvkernel
