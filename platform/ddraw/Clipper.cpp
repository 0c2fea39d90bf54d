// Clipper.cpp - the clipper: the window a surface presents into.
#include "platform/ddraw/DrawState.h"
#include "platform/user/window.h"

namespace kvddraw {

// Keeps the window that Blt clips a primary surface to, along with a reference count. The
// constructor and destructor change the shared clipper count without locking, so whoever creates
// or deletes a clipper must hold the driver mutex.
Clipper::Clipper() { ++drawState().clippers; }
Clipper::~Clipper() { --drawState().clippers; }

HRESULT Clipper::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IDirectDrawClipper) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IDirectDrawClipper*>(this);
  return S_OK;
}

ULONG Clipper::AddRef() { return ++references; }

ULONG Clipper::Release() {
  const ULONG left = --references;
  if (left == 0) {
    std::lock_guard hold(drawState().mutex);
    delete this;
  }
  return left;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND hwnd) {
  // Zero is accepted and detaches the window. A live handle may still die later, which is why
  // clipWindowOf tests it again at each use.
  if (flags != 0 || (hwnd != 0 && !IsWindow(hwnd))) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  clipWindow = hwnd;
  return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* hwnd) {
  if (hwnd == nullptr) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  *hwnd = clipWindow;
  return DD_OK;
}

}  // namespace kvddraw
