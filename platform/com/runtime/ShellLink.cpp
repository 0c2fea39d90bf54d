// ShellLink.cpp - the shell link object over the symbolic-link shortcuts of ShellLink_posix.cpp.
#include "platform/com/runtime/ShellLink.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/com/base/LayerObject.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/base/comerror.h"
#include "platform/com/runtime/shlobj.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvcom {

namespace {

// Reads a symbolic link as a shortcut and reports its target through two COM interfaces on one
// reference-counted object. Load comes first: it fills `target` and sets `loaded`, and GetPath and
// Resolve answer from these two fields. GetPath only copies the stored text, while Resolve looks
// at the file system on each call. Saving is not implemented.
class ShellLink final : public IShellLinkW, public IPersistFile {
 public:
  // IUnknown is answered through the IShellLinkW base whichever interface is asked, so comparing
  // IUnknown pointers identifies the object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellLinkW) {
      *object = static_cast<IShellLinkW*>(this);
    } else if (iid == IID_IPersistFile || iid == IID_IPersist) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    refs.addRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because `refs` no longer exists after the delete.
    const ULONG left = refs.release();
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkW
  HRESULT STDMETHODCALLTYPE GetPath(char16_t* file, int size, WIN32_FIND_DATAW*, DWORD) override {
    if (file == nullptr || size <= 0) return E_INVALIDARG;
    const std::u16string text = fromUtf8(target);
    // One unit is kept for the terminator: with size 5, "/home/a" is cut to "/hom", and with size
    // 1 the result is empty. The return value does not tell that text was cut.
    const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.data(), count, file);
    file[count] = 0;
    return loaded ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override {
    return loaded && shortcutTargetExists(target) ? S_OK : E_FAIL;
  }

  // IPersistFile
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD) override {
    if (fileName == nullptr) return E_POINTER;
    // Both fields are reset before reading, so a failed Load leaves an empty object and not the
    // previous shortcut's target.
    loaded = false;
    target.clear();
    if (!readShortcutTarget(toUtf8(fileName), &target)) {
      const DWORD error = GetLastError();
      // A missing file or folder keeps its own code, so callers can tell it from other failures,
      // which all become E_FAIL.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    loaded = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

 private:
  // Private, so that outside code cannot delete the object or put it on the stack; it ends through
  // Release.
  ~ShellLink() = default;

  RefCount refs;
  std::string target;
  bool loaded = false;
};

}  // namespace

HRESULT createShellLink(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  auto* link = new (std::nothrow) ShellLink();
  if (link == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = link->QueryInterface(iid, object);
  // Drops the creation reference: on success the caller's remains, and when the interface is
  // refused this destroys the object.
  link->Release();
  return hr;
}

}  // namespace kvcom
