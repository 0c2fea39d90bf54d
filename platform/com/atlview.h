// atlview.h - IViewObjectExImpl: a control's view: drawing, its advise sink, extent, view
// status and hit tests.
//
// Drawing goes to T::OnDraw(ATL_DRAWINFO&), which a control that paints provides (the base
// draws nothing). The view status is T::viewStatus (CComControlBase: opaque with a solid
// background). Colour sets and freezing answer E_NOTIMPL.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include "platform/com/atlctl.h"

inline constexpr DWORD HITRESULT_OUTSIDE = 0;
inline constexpr DWORD HITRESULT_HIT = 3;
inline constexpr DWORD DVEXTENT_CONTENT = 0;

// What IViewObject::Draw hands to a control's OnDraw.
struct ATL_DRAWINFO {
  UINT cbSize;
  DWORD dwDrawAspect;
  LONG lindex;
  HDC hdcDraw;
  const RECTL* prcBounds;
  const RECTL* prcWBounds;
};

template <class T>
class IViewObjectExImpl : public IViewObjectEx {
 public:
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void*, DVTARGETDEVICE*, HDC, HDC target, const RECTL* bounds,
                                 const RECTL* windowBounds, ContinueFunction, ULONG_PTR) override {
    if (bounds == nullptr) return E_INVALIDARG;
    ATL_DRAWINFO info = {sizeof(ATL_DRAWINFO), aspect, index, target, bounds, windowBounds};
    return self()->OnDraw(info);
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  // One sink at a time; null removes it.
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink* sink) override {
    if (sink != nullptr) sink->AddRef();
    if (self()->viewAdviseSink != nullptr) self()->viewAdviseSink->Release();
    self()->viewAdviseSink = sink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
    if (aspects != nullptr) *aspects = DVASPECT_CONTENT;
    if (flags != nullptr) *flags = 0;
    if (sink != nullptr) {
      *sink = self()->viewAdviseSink;
      if (*sink != nullptr) (*sink)->AddRef();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) override {
    return self()->IOleObject_GetExtent(aspect, size);
  }
  HRESULT STDMETHODCALLTYPE GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) override {
    if (status == nullptr) return E_POINTER;
    *status = T::viewStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG, DWORD* hit) override {
    if (bounds == nullptr || hit == nullptr) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    const bool inside = location.x >= bounds->left && location.x < bounds->right && location.y >= bounds->top &&
                        location.y < bounds->bottom;
    *hit = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG,
                                         DWORD* hit) override {
    if (bounds == nullptr || location == nullptr || hit == nullptr) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    const bool overlap = location->left < bounds->right && location->right > bounds->left &&
                         location->top < bounds->bottom && location->bottom > bounds->top;
    *hit = overlap ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  // The natural extent for DVEXTENT_CONTENT; E_NOTIMPL for other modes.
  HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD aspect, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO* info,
                                             SIZEL* size) override {
    if (info == nullptr || size == nullptr) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (info->dwExtentMode != DVEXTENT_CONTENT) return E_NOTIMPL;
    *size = self()->sizeNatural;
    return S_OK;
  }

  // The base draws nothing.
  HRESULT OnDraw(ATL_DRAWINFO&) { return S_OK; }

 private:
  T* self() { return static_cast<T*>(this); }
};
