// olecolor.h - turning an OLE_COLOR into the 0x00BBGGRR colour that drawing takes.
//
// Thread safety: any thread.
#pragma once

#include "platform/com/base/comerror.h"
#include "platform/com/base/comtypes.h"
#include "platform/com/ocidl.h"

using COLORREF = DWORD;  // 0x00BBGGRR
using HPALETTE = uint32_t;

// 0x00BBGGRR passes unchanged; 0x02BBGGRR (palette-relative) gives its low 24 bits; 0x800000nn
// gives system colour nn (0 to 30; window and highlight text white, button face light grey,
// the others black). The palette is not read. Returns S_OK, or E_INVALIDARG for any other value
// (then *result is unchanged). `result` may be null.
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);
