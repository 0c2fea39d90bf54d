// LibraryRegistration.h - registering and unregistering a control library: loading it and
// calling its DllRegisterServer or DllUnregisterServer.
//
// The library stays loaded for the life of the host, as every library the host loads does: the
// host frees none of them before it exits.
//
// Thread safety: the host thread, inside an apartment.
#pragma once

#include <string>

#include "platform/com/comerror.h"

enum class RegistrationStep { Register, Unregister };

// Returns the library's answer; CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL when it
// lacks the function. `error` says what failed.
HRESULT runRegistration(const std::string& libraryPath, RegistrationStep step, std::string& error);
