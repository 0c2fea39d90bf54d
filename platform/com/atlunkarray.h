// atlunkarray.h - CComDynamicUnkArray: the slots of the sinks advised on a connection point.
//
// Slot rules:
// - An empty slot holds 0. Add fills the first empty slot; when there is none the array grows:
//   from no slot to one, from one to four (the old value in the first slot), and from a full
//   array to twice its count, the new slots empty. A count of 1 is held in place, without
//   storage of its own.
// - Remove empties the slot; slots are never compacted, and a count of 1 drops to 0.
// - GetAt(i) gives 0 for a negative i, for i at or beyond the count and for an empty slot.
// - A slot keeps its place while it is filled, so a cookie names it: the cookie of slot i is
//   i + 1 (cookies are 32 bits and could not carry a pointer on x86-64). 0 is never a cookie.
// The array holds values, not references: its owner adds and releases references.
//
// Thread safety: none; the owner locks around every call.
#pragma once

#include "platform/com/base/unknown.h"

class CComDynamicUnkArray {
 public:
  CComDynamicUnkArray() = default;
  ~CComDynamicUnkArray();
  CComDynamicUnkArray(const CComDynamicUnkArray&) = delete;
  CComDynamicUnkArray& operator=(const CComDynamicUnkArray&) = delete;

  // Stores `value` (not null) and returns its cookie, or 0 when the storage cannot grow.
  DWORD Add(IUnknown* value);
  // Empties the slot of `cookie`; FALSE when it names no filled slot.
  BOOL Remove(DWORD cookie);
  // The value in slot `index`, or null.
  IUnknown* GetAt(int index) const;
  // The value the cookie names, or null.
  IUnknown* GetUnknown(DWORD cookie) const { return GetAt(static_cast<int>(cookie) - 1); }
  // The cookie of slot `index` (0 for an index outside the slots).
  DWORD GetCookie(int index) const { return index >= 0 && index < count ? static_cast<DWORD>(index) + 1 : 0; }
  // The number of slots, filled or empty.
  int GetSize() const { return count; }
  // Drops every slot and the storage; the count becomes 0.
  void clear();

 private:
  IUnknown** slotData() { return count == 1 ? &single : slots; }
  IUnknown* const* slotData() const { return count == 1 ? &single : slots; }

  int count = 0;
  union {
    IUnknown* single;  // count 1
    IUnknown** slots;  // count 0 (null) or above 1
  };
};
