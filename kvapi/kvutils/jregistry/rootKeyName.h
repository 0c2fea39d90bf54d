// rootKeyName.h - the names of the predefined registry root keys, as error texts print them.
#pragma once

#include "platform/registry/registry.h"

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or
// "HKEY_CURRENT_CONFIG"; "UNKNOWN HKEY" for every other handle, opened keys included.
const char* rootKeyName(HKEY key);
