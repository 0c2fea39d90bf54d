// typelib.cpp - type library registration keys and loading.
#include "platform/com/typeinfo/typelib.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/typeinfo/TypeLibTables.h"
#include "platform/kernel/module.h"

namespace {

// Maps a type library's identity onto registry keys beneath HKEY_CLASSES_ROOT and finds the
// library again from that identity. Registration reads the library's attributes and text, then
// writes the values in turn; loading asks the known tables first and falls back to a registered
// path, which LoadTypeLib opens. Writing, deleting and lookup share the same key helpers, so a
// change to the key text must still match keys already written. Numbers are unpadded lower-case
// hexadecimal: locale 1033 becomes "409".
std::u16string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return kvcom::fromUtf8(text);
}

std::u16string libraryKey(REFGUID libid) { return u"TypeLib\\" + kvcom::guidText(libid); }

std::u16string versionKey(REFGUID libid, WORD major, WORD minor) {
  return libraryKey(libid) + u"\\" + hex(major) + u"." + hex(minor);
}

// "C:\lib\a.dll" gives "C:\lib"; a path without a separator gives empty text.
std::u16string directoryOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash));
}

struct LibraryFacts {
  TLIBATTR attr;
  std::u16string description;
};

HRESULT factsOf(ITypeLib* lib, LibraryFacts& facts) {
  TLIBATTR* attr = nullptr;
  HRESULT hr = lib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  // Copied by value, because the library's own block is handed back on the next line.
  facts.attr = *attr;
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr;
  BSTR help = nullptr;
  hr = lib->GetDocumentation(-1, &name, &help, nullptr, nullptr);
  // The help string wins, then the name, then empty text. The text is copied here, before both
  // strings are freed.
  if (SUCCEEDED(hr)) facts.description = help != nullptr ? help : name != nullptr ? name : u"";
  SysFreeString(name);
  SysFreeString(help);
  return hr;
}

}  // namespace

HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  if (lib == nullptr || fullPath == nullptr) return E_INVALIDARG;
  LibraryFacts facts;
  const HRESULT hr = factsOf(lib, facts);
  if (FAILED(hr)) return hr;
  const std::u16string version = versionKey(facts.attr.guid, facts.attr.wMajorVerNum, facts.attr.wMinorVerNum);
  // For version 1.10 and locale 0x409 the keys end in "1.a", "1.a\FLAGS", "1.a\409\win32" and
  // "1.a\HELPDIR".
  const std::pair<std::u16string, std::u16string> values[] = {
      {version, facts.description},
      {version + u"\\FLAGS", u"0"},
      {version + u"\\" + hex(facts.attr.lcid) + u"\\win32", fullPath},
      {version + u"\\HELPDIR", helpDir != nullptr ? std::u16string(helpDir) : directoryOf(fullPath)}};
  for (const auto& [key, text] : values)
    if (kvcom::writeRegistryText(HKEY_CLASSES_ROOT, key, text) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  return S_OK;
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID, SYSKIND) {
  if (kvcom::deleteRegistryTree(HKEY_CLASSES_ROOT, versionKey(libid, major, minor)) != ERROR_SUCCESS)
    return TYPE_E_REGISTRYACCESS;
  if (!kvcom::hasSubKeys(HKEY_CLASSES_ROOT, libraryKey(libid)))
    RegDeleteKeyW(HKEY_CLASSES_ROOT, libraryKey(libid).c_str());
  return S_OK;
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
  if (lib == nullptr) return E_INVALIDARG;
  *lib = nullptr;
  const HRESULT hr = kvcom::openKnownTypeLib(libid, major, minor, lib);
  // Only "not registered" goes on to the registry; success and every other failure are returned as
  // they are.
  if (hr != TYPE_E_LIBNOTREGISTERED) return hr;
  const std::u16string version = versionKey(libid, major, minor);
  std::optional<std::u16string> path =
      kvcom::readRegistryText(HKEY_CLASSES_ROOT, version + u"\\" + hex(lcid) + u"\\win32");
  // The exact locale has been tried by now; locale 0 is the single fallback, with no step through
  // related locales.
  if (!path) path = kvcom::readRegistryText(HKEY_CLASSES_ROOT, version + u"\\0\\win32");
  return path ? LoadTypeLib(path->c_str(), lib) : TYPE_E_LIBNOTREGISTERED;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
  if (file == nullptr || lib == nullptr) return E_INVALIDARG;
  *lib = nullptr;
  const HMODULE module = LoadLibraryA(kvcom::toUtf8(file).c_str());
  if (module == 0) return TYPE_E_CANTLOADLIBRARY;
  return kvcom::openModuleTypeLib(module, lib);
}
