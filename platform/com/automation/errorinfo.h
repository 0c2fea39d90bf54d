// errorinfo.h - error information: the rich description of the last failure on a thread.
//
// An object that fails a call may describe the failure in an error object (CreateErrorInfo, then
// SetErrorInfo) before it returns; its caller takes the description with GetErrorInfo.
// Each thread has one slot, which holds one reference.
//
// Thread safety: the slot functions act on the calling thread's slot only.
#pragma once

#include "platform/com/base/unknown.h"

inline constexpr IID IID_IErrorInfo = kvcom::guidOf("{1CF2B120-547D-101B-8E65-08002B2BD119}");
inline constexpr IID IID_ICreateErrorInfo = kvcom::guidOf("{22F03340-547D-101B-8E65-08002B2BD119}");
inline constexpr IID IID_ISupportErrorInfo = kvcom::guidOf("{DF0B3D60-548F-101B-8E65-08002B2BD119}");

// Each getter hands out a new BSTR (null when never set), which the caller frees.
struct IErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) = 0;
};

// The setters copy their texts.
struct ICreateErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) = 0;
};

// Tells a caller whether failures of interface `iid` describe themselves (S_OK) or not (S_FALSE).
struct ISupportErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

// A new, empty error object, which also answers IErrorInfo. E_POINTER for null.
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Puts `info` (may be null) in the calling thread's slot, adding a reference, and releases what
// the slot held. E_INVALIDARG when `reserved` is not 0.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Takes the slot's object out: *info gets its reference and the slot is emptied. S_FALSE with
// *info null when the slot is empty. E_INVALIDARG when `reserved` is not 0, E_POINTER for null.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
