// registrar.h - running registrar scripts: the registry keys of a class, written or removed as
// the REGISTRY resource of its module describes them.
//
// Registering, each key in script order: Delete deletes the key with everything beneath it and
// stops there; ForceRemove deletes it likewise, then writes it anew; every key is created (or
// opened), its values written and its own keys processed. Unregistering: ForceRemove deletes the
// key with everything beneath it; NoRemove keeps the key but processes its own keys; any other
// key has its own keys processed, then is deleted when no key is left beneath it; Delete keys and
// keys that do not exist are passed over. The script syntax is in RegistrarScript.h.
//
// Thread safety: any thread; two scripts run at once interleave their keys.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/runtime/RegistrarScript.h"

namespace kvcom {

// Parses `script` (nothing is written when it does not parse: DISP_E_EXCEPTION) and registers or
// unregisters its keys. E_ACCESSDENIED or E_FAIL when the registry refuses a key; a missing key
// is no failure when unregistering.
HRESULT runRegistrarScript(std::u16string_view script, std::span<const RegistrarReplacement> replacements,
                           BOOL registering);
// Runs the REGISTRY resource `id` of `module` (UTF-8 text) with %MODULE% replaced by the
// module's full path, and `replacements`. HRESULT_FROM_WIN32 of the resource error when there
// is no such resource or module.
HRESULT UpdateRegistryFromResource(HINSTANCE module, UINT id, BOOL registering,
                                   std::span<const RegistrarReplacement> replacements = {});

}  // namespace kvcom
