// BstrText.h - a BSTR owned by a test: made from a text (or null), freed at the end of the scope,
// and read back as text.
#pragma once

#include <string>

#include "platform/com/automation/bstr.h"

struct BstrText {
  explicit BstrText(const char16_t* text) : bstr(text ? SysAllocString(text) : nullptr) {}
  BstrText() = default;
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;
  ~BstrText() { SysFreeString(bstr); }

  operator BSTR() const { return bstr; }
  // The text; "(null)" for a null BSTR.
  std::u16string str() const { return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"(null)"; }

  BSTR bstr = nullptr;
};
