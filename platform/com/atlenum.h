// atlenum.h - the enumerators that connection points and their containers hand out.
//
// Each enumerator owns a snapshot of its items with one reference per item and hands out a
// new reference with every item it returns; Clone copies the snapshot and the position. The
// enumerators are the layer's own objects (counted by kvtest::liveComObjectCount).
//
// Thread safety: one thread at a time per enumerator.
#pragma once

#include <vector>

#include "platform/com/runtime/connpoint.h"

namespace kvcom {

// A new IEnumConnections over `records`, whose sink references it takes over (also on failure:
// E_OUTOFMEMORY releases them). E_POINTER for a null `enumerator`.
HRESULT createConnectionEnumerator(std::vector<CONNECTDATA> records, IEnumConnections** enumerator);
// A new IEnumConnectionPoints over `points`, whose references it takes over.
HRESULT createConnectionPointEnumerator(std::vector<IConnectionPoint*> points, IEnumConnectionPoints** enumerator);

}  // namespace kvcom
