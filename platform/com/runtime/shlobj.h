// shlobj.h - the shell link object: a shortcut file loaded through IPersistFile, resolved to its
// target and read back as a path.
//
// A shortcut here is a symbolic link: its target is the link's target (relative targets are
// taken from the link's folder). Paths have no short (8.3) form, so SLGP_SHORTPATH gives the
// target path as it is. The interfaces carry the members the system uses.
//
// Thread safety: one object per thread.
#pragma once

#include "platform/com/base/guid.h"
#include "platform/com/runtime/objidl.h"
#include "platform/user/usertypes.h"

struct WIN32_FIND_DATAW;

inline constexpr CLSID CLSID_ShellLink = kvcom::guidOf("{00021401-0000-0000-C000-000000000046}");
inline constexpr IID IID_IShellLinkW = kvcom::guidOf("{000214F9-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistFile = kvcom::guidOf("{0000010B-0000-0000-C000-000000000046}");

inline constexpr DWORD SLGP_SHORTPATH = 0x1;
inline constexpr DWORD SLGP_UNCPRIORITY = 0x2;
inline constexpr DWORD SLGP_RAWPATH = 0x4;
inline constexpr DWORD SLR_NO_UI = 0x1;

struct IPersistFile : IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  // Reads the shortcut `fileName`: E_FAIL when it is not a shortcut (a missing file gives
  // HRESULT_FROM_WIN32 of the file-not-found error).
  virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) = 0;
};

struct IShellLinkW : IUnknown {
  // Copies the target path (at most size - 1 characters and a terminator). S_FALSE with an
  // empty text when no shortcut was loaded; `findData` is not filled.
  virtual HRESULT STDMETHODCALLTYPE GetPath(char16_t* file, int size, WIN32_FIND_DATAW* findData, DWORD flags) = 0;
  // S_OK when the target exists; E_FAIL when it does not or nothing was loaded. No window is
  // shown: `window` is the owner any question would have.
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND window, DWORD flags) = 0;
};
