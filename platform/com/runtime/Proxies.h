// Proxies.h - handing out an Exported interface in the calling apartment: the object itself at
// home, a proxy elsewhere (marshal.h describes what a proxy offers).
//
// Thread safety: any thread in an apartment.
#pragma once

#include <memory>

#include "platform/com/runtime/ComApartment.h"

namespace kvcom {

// The interface `iid` of the object of `exported`, with a reference for the caller, in the
// calling thread's apartment. Errors as GetInterfaceFromGlobal (git.h).
HRESULT interfaceInCallerApartment(const std::shared_ptr<Exported>& exported, REFIID iid, void** object);

}  // namespace kvcom
