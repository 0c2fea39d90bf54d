// atlunkarray.cpp - the sink slots: growth, removal without compaction, bounded reads.
#include "platform/com/atlunkarray.h"

#include <climits>
#include <new>

// Manages sink slots whose storage depends on the count: one value sits inside the object, more
// live in a heap array. Both share a union, so the count decides which member is valid and whether
// there is an array to delete.
CComDynamicUnkArray::~CComDynamicUnkArray() { clear(); }

void CComDynamicUnkArray::clear() {
  if (count > 1) delete[] slots;
  count = 0;
  slots = nullptr;
}

DWORD CComDynamicUnkArray::Add(IUnknown* value) {
  if (value == nullptr) return 0;
  if (count == 0) {
    single = value;
    count = 1;
    return 1;
  }
  IUnknown** data = slotData();
  for (int i = 0; i < count; ++i) {
    if (data[i] == nullptr) {
      data[i] = value;
      return GetCookie(i);
    }
  }
  if (count > INT_MAX / 2) return 0;
  // Capacity runs 1, 4, 8, 16.
  const int grown = count == 1 ? 4 : count * 2;
  IUnknown** const storage = new (std::nothrow) IUnknown*[grown]();
  if (storage == nullptr) return 0;
  // Copy before assigning `slots`: at count 1, `data` points at `single`, which shares its memory.
  for (int i = 0; i < count; ++i) storage[i] = data[i];
  const int added = count;
  storage[added] = value;
  if (count > 1) delete[] slots;
  slots = storage;
  count = grown;
  return GetCookie(added);
}

BOOL CComDynamicUnkArray::Remove(DWORD cookie) {
  if (GetUnknown(cookie) == nullptr) return FALSE;
  if (count == 1) {
    clear();
    return TRUE;
  }
  slots[cookie - 1] = nullptr;
  return TRUE;
}

IUnknown* CComDynamicUnkArray::GetAt(int index) const {
  if (index < 0 || index >= count) return nullptr;
  return slotData()[index];
}
