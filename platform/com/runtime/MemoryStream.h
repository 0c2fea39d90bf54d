// MemoryStream.h - creating the layer's memory stream (stream.h), for the built-in class table
// and for the run time's own use.
#pragma once

#include "platform/com/base/unknown.h"

namespace kvcom {

// A new, empty memory stream asked for `iid` (IUnknown, ISequentialStream or IStream).
HRESULT createMemoryStream(REFIID iid, void** object);

}  // namespace kvcom
