// KVMMRoot.h - the monitor manager's registry root: the key path under HKEY_LOCAL_MACHINE below
// which its cycles ("Cycles"), events ("Events") and defaults lie.
//
// Thread safety: set once at start-up (initPresets, KVMMPresets.h) before any reader runs.
#pragma once

#include <string>

// Keeps the first 255 characters of `root` (null is empty).
void setMonitorManagerRoot(const char* root);
std::string monitorManagerRoot();
