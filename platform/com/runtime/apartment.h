// apartment.h - entering and leaving the COM run time on a thread.
//
// Each thread keeps its own count of CoInitialize(Ex) calls not yet undone and the kind of
// apartment it entered: single-threaded (COINIT_APARTMENTTHREADED; CoInitialize) or the
// multithreaded one (COINIT_MULTITHREADED). Activation (activation.h) needs an entered thread.
// A single-threaded apartment is its thread with its message queue (platform/user): calls that
// other apartments make on its objects (marshal.h) run only while that thread retrieves messages.
// A thread leaves its apartment with its last CoUninitialize, or when it ends; the apartment's
// objects then become unreachable from other apartments.
//
// Thread safety: each call acts on the calling thread.
#pragma once

#include "platform/com/base/comerror.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// S_OK the first time on a thread, S_FALSE again (counted either way). RPC_E_CHANGED_MODE (not
// counted) when the thread is in the other kind of apartment; E_INVALIDARG for a non-null
// `reserved` or unknown flags.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
// CoInitializeEx(reserved, COINIT_APARTMENTTHREADED).
HRESULT CoInitialize(void* reserved);
// Undoes one successful CoInitialize(Ex); the last one leaves the apartment. Extra calls do
// nothing.
void CoUninitialize();
