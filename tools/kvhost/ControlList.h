// ControlList.h - the controls registered on this machine: every class beneath
// HKEY_CLASSES_ROOT\CLSID that has a "Control" key and an in-process server.
//
// Thread safety: any thread.
#pragma once

#include <string>
#include <vector>

struct RegisteredControl {
  std::string progId;  // the version-independent one when registered, else "ProgID", else empty
  std::string clsid;   // brace form
  std::string path;    // InprocServer32
};

// In the registry's key order.
std::vector<RegisteredControl> registeredControls();
