// olecolor.cpp - OLE_COLOR translation with a fixed system colour scheme.
#include "platform/com/olecolor.h"

namespace {

// Translates a colour by its top byte, which selects a plain value, a masked one or a lookup in
// systemColour. The output is written only after the switch, so a rejected value never reaches it.
constexpr DWORD kSystemColourCount = 31;

COLORREF systemColour(DWORD index) {
  switch (index) {
    case 5:   // COLOR_WINDOW
    case 14:  // COLOR_HIGHLIGHTTEXT
      return 0xFFFFFF;
    case 15:  // COLOR_BTNFACE
      return 0xC0C0C0;
    default: return 0;
  }
}

}  // namespace

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE, COLORREF* result) {
  COLORREF translated = 0;
  switch (color >> 24) {
    case 0x00: translated = color; break;
    case 0x02: translated = color & 0xFFFFFF; break;
    case 0x80:
      // All 24 low bits are compared, so both 0x8000001F and 0x80010005 are rejected.
      if ((color & 0xFFFFFF) >= kSystemColourCount) return E_INVALIDARG;
      translated = systemColour(color & 0xFFFFFF);
      break;
    default: return E_INVALIDARG;
  }
  if (result != nullptr) *result = translated;
  return S_OK;
}
