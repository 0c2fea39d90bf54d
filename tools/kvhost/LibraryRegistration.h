// LibraryRegistration.h - registering and unregistering a control library: loading it and
// calling its DllRegisterServer or DllUnregisterServer; finding the libraries installed with the
// host.
//
// The library stays loaded for the life of the host, as every library the host loads does: the
// host frees none of them before it exits.
//
// Thread safety: the host thread, inside an apartment.
#pragma once

#include <string>
#include <vector>

#include "platform/com/base/comerror.h"

enum class RegistrationStep { Register, Unregister };

// Returns the library's answer; CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL when it
// lacks the function. `error` says what failed.
HRESULT runRegistration(const std::string& libraryPath, RegistrationStep step, std::string& error);

// The shared libraries ("*.so") beside the program at `programPath` and in the installation's
// library folder relative to it (KV_LIBRARIES_FROM_PROGRAMS, set by the build, e.g.
// "../lib/korvane"), folder by folder, each folder's sorted by name. Paths are normalised
// ("bin/../lib" becomes "lib"); a folder that does not exist gives nothing.
std::vector<std::string> librariesNear(const std::string& programPath);
// Whether the library at `libraryPath` loads and exports DllRegisterServer.
bool isControlLibrary(const std::string& libraryPath);
