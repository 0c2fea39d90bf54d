// TextPropertyBag.cpp - reading "Name = Value" lines and answering the control's reads.
#include "tools/kvhost/TextPropertyBag.h"

#include <fstream>

#include "platform/com/automation/varconv.h"
#include "platform/com/base/Utf8.h"

namespace {

// Parses a file of named values into a map and serves it to a control through COM. Names pass
// through lowerCase in load, Read and Write, so all three reach the same entry. Values are held
// only as text: Write converts to a string on the way in and Read to the wanted type on the way
// out. The object starts with one reference, which belongs to the caller of load, and deletes
// itself when the last is released.
std::string trimmed(const std::string& text) {
  // '\r' counts as blank because getline leaves it at the end of a line that ends in CR LF.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::u16string lowerCase(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

}  // namespace

TextPropertyBag* TextPropertyBag::load(const std::string& path, std::string& error) {
  std::ifstream input(path);
  if (!input) {
    error = "cannot read " + path;
    return nullptr;
  }
  TextPropertyBag* const bag = new TextPropertyBag();
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    // Only the first '=' splits, so a value may contain more of them. A repeated name overwrites
    // the earlier value.
    const size_t equals = text.find('=');
    const std::string name = equals == std::string::npos ? std::string() : trimmed(text.substr(0, equals));
    if (name.empty()) {
      error = path + ":" + std::to_string(number) + ": not a \"Name = Value\" line";
      // This drops the only reference and so deletes the half-filled bag.
      bag->Release();
      return nullptr;
    }
    bag->values[lowerCase(kvcom::fromUtf8(name))] = kvcom::fromUtf8(trimmed(text.substr(equals + 1)));
  }
  return bag;
}

HRESULT TextPropertyBag::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IPropertyBag) return E_NOINTERFACE;
  *object = static_cast<IPropertyBag*>(this);
  AddRef();
  return S_OK;
}

ULONG TextPropertyBag::AddRef() { return ++references; }

ULONG TextPropertyBag::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT TextPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  const auto found = values.find(lowerCase(name));
  if (found == values.end()) return E_INVALIDARG;
  // The wanted type must be taken before VariantInit below resets value->vt.
  const VARTYPE wanted = value->vt == VT_EMPTY ? static_cast<VARTYPE>(VT_BSTR) : value->vt;
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(found->second.data(), static_cast<UINT>(found->second.size()));
  // Initialised, not cleared: the incoming content is not released, and only its type has been
  // used.
  VariantInit(value);
  const HRESULT hr = VariantChangeType(value, &text, 0, wanted);
  VariantClear(&text);
  return hr;
}

HRESULT TextPropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return E_INVALIDARG;
  values[lowerCase(name)] = std::u16string(text.bstrVal, SysStringLen(text.bstrVal));
  VariantClear(&text);
  return S_OK;
}
