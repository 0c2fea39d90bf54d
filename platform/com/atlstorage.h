// atlstorage.h - a storage in memory: named memory streams, for IPersistStorage.
//
// CreateStream makes a new, empty stream (STG_E_FILEALREADYEXISTS for an existing name unless
// STGM_CREATE replaces it); OpenStream hands out the stream of that name with its seek pointer
// at the start (STG_E_FILENOTFOUND when there is none). The object is one of the layer's own
// (counted by kvtest::liveComObjectCount).
//
// Thread safety: one thread at a time per storage.
#pragma once

#include "platform/com/runtime/objidl.h"

namespace kvcom {

// A new, empty storage. E_POINTER for a null `storage`.
HRESULT createMemoryStorage(IStorage** storage);

}  // namespace kvcom
