// guiddef.h - the 16-byte GUID record that names service classes and interfaces.
#pragma once

#include "platform/kernel/base/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using LPGUID = GUID*;

static_assert(sizeof(GUID) == 16);
