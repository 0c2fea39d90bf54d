// olepicture.h - OLE picture objects: IPicture, IPictureDisp and the functions that load them.
//
// The layer's pictures are bitmaps (PICTYPE_BITMAP) loaded from the bytes of a BMP file of 8
// (palette), 24 or 32 bits per pixel, uncompressed, bottom-up or top-down. A picture owns its
// bitmap (a GDI handle, deleted with the picture) and reports its size in HIMETRIC at 96 pixels
// per inch; its attributes are 0 (neither scalable nor transparent). Through IPersistStream a
// picture saves itself as a 32-bit BMP file (GetSizeMax gives that file's size) and loads any
// BMP the loaders take. IPictureDisp offers no members by name.
//
// Thread safety: a picture belongs to the apartment that made it.
#pragma once

#include "platform/com/automation/dispatch.h"
#include "platform/com/ocidl.h"
#include "platform/com/runtime/objidl.h"
#include "platform/gdi/gditypes.h"

using OLE_HANDLE = UINT;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

inline constexpr IID IID_IPicture = kvcom::guidOf("{7BF80980-BF32-101A-8BBB-00AA00300CAB}");
inline constexpr IID IID_IPictureDisp = kvcom::guidOf("{7BF80981-BF32-101A-8BBB-00AA00300CAB}");

inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr DWORD PICTURE_SCALABLE = 0x1;
inline constexpr DWORD PICTURE_TRANSPARENT = 0x2;

struct IPicture : IUnknown {
  // The bitmap handle; it stays the picture's.
  virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) = 0;
};

struct IPictureDisp : IDispatch {};

// A picture read from `size` bytes of `stream` at its seek pointer (size 0 or below: to its
// end), asked for `iid` (IPicture, IPictureDisp, IPersistStream, IUnknown). `runMode` is not
// read. E_POINTER for null arguments, E_FAIL when the bytes are not a BMP the layer takes, the
// stream's error, E_NOINTERFACE.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID iid, void** picture);
// The same from a file: `url` is a path or a "file://" URL (UTF-16). A file that cannot be read
// gives HRESULT_FROM_WIN32 of the file error.
HRESULT OleLoadPicturePath(LPOLESTR url, IUnknown* caller, DWORD reserved, OLE_COLOR reserved2, REFIID iid,
                           void** picture);
