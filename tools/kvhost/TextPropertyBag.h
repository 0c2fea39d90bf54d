// TextPropertyBag.h - the properties a control loads from a text file: one "Name = Value" a
// line, as IPropertyBag.
//
// Blanks around the name and the value are dropped; blank lines and lines starting with '#' are
// skipped. Every value is text; Read gives it converted to the type the caller asks for
// (VariantChangeType), or as VT_BSTR when the caller asks for none. Names compare in any case.
// Rejects (load fails, `error` says which line): a line without '=' and a line with no name.
//
// Thread safety: the host thread only.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "platform/com/ocidl.h"

class TextPropertyBag final : public IPropertyBag {
 public:
  // A bag with one reference holding the properties of `path`; null with `error` set when the
  // file does not read or a line is rejected.
  static TextPropertyBag* load(const std::string& path, std::string& error);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // E_INVALIDARG for a property the file does not hold, else the conversion's answer.
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  // Keeps the value as text; E_INVALIDARG for a value without a text form.
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

 private:
  TextPropertyBag() = default;
  ~TextPropertyBag() = default;

  std::atomic<ULONG> references{1};
  std::map<std::u16string, std::u16string> values;  // by the name in ASCII lower case
};
