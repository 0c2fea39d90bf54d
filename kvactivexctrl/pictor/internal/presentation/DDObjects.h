// DDObjects.h - holders of the display driver's objects: the draw object, clippers and surfaces,
// each owning one interface reference, and a scope lock over a surface's pixels.
//
// Every failed driver call is thrown as a JDDException (by value) with the call's name and
// result, except Unlock and the clipper's SetHWnd, which return their result. Holders are made
// with new and deleted through their virtual destructors.
//
// Thread safety: none; a holder belongs to one thread at a time.
#pragma once

#include "kvactivexctrl/pictor/internal/presentation/DDRecords.h"
#include "kvactivexctrl/pictor/internal/presentation/JDDException.h"

// One interface reference, released by the destructor.
template <class Interface>
class JDDObject {
 public:
  JDDObject() = default;
  JDDObject(const JDDObject&) = delete;
  JDDObject& operator=(const JDDObject&) = delete;
  virtual ~JDDObject() {
    if (m_object != nullptr) m_object->Release();
  }
  Interface* object() const { return m_object; }
  // For calls that hand back a new interface.
  Interface** address() { return &m_object; }

 protected:
  Interface* m_object = nullptr;
};

// The draw object of the default display driver and its driver capabilities.
class JDraw2 : public JDDObject<IDirectDraw2> {
 public:
  JDraw2();
  ~JDraw2() override = default;
  void setCooperativeLevel(HWND window, DWORD flags);
  void setDisplayMode(DWORD width, DWORD height, DWORD refreshRate, DWORD bitsPerPixel, DWORD flags);
  void waitForVerticalBlank(DWORD flags, HANDLE event);
  void getDisplayMode(DDSURFACEDESC* desc);
  void enumDisplayModes(void* context, LPDDENUMMODESCALLBACK callback);
  void enumDisplayModesWithDesc(DDSURFACEDESC* filter, void* context, LPDDENUMMODESCALLBACK callback);
  const DDCAPS& caps() const { return m_caps; }

 private:
  DDCAPS m_caps;
};

class JClipper : public JDDObject<IDirectDrawClipper> {
 public:
  explicit JClipper(JDraw2& draw);
  ~JClipper() override = default;
  HRESULT setWindow(HWND window);
  HWND getWindow();
};

class JSurface2;
// Reports one attached surface (a temporary holder), its description and the caller's context;
// non-zero goes on to the surfaces attached to it.
using JAttachedCallback = HRESULT (*)(JSurface2* surface, DDSURFACEDESC* desc, void* context);

class JSurface2 : public JDDObject<IDirectDrawSurface2> {
 public:
  JSurface2() = default;
  ~JSurface2() override = default;
  // Repeats at once while the surface is still drawing.
  void lock(DDSURFACEDESC* desc, RECT* rect, DWORD flags);
  HRESULT unlock(RECT* rect);
  void getDesc(DDSURFACEDESC* desc);
  void getAttachedBackBuffer(JSurface2& holder);
  // Visits every surface reachable through the attachments once (a flip chain is circular).
  void enumAttached(JAttachedCallback callback, void* context);
  void setClipper(JClipper& clipper);
  void blt(JSurface2& source, RECT* destRect, RECT* sourceRect, DWORD flags);
  void bltFx(JSurface2* source, DDBLTFX* fx, RECT* destRect, RECT* sourceRect, DWORD flags);
  void flip(DWORD flags);
  // Restores the surface, then fills `rect` (null: all of it) with `colour`.
  void fill(DWORD colour, RECT* rect);
};

class JPrimarySurface2 : public JSurface2 {
 public:
  // With backBuffers above 0 the primary is a flip chain of that many back buffers.
  JPrimarySurface2(JDraw2& draw, DWORD backBuffers);
  ~JPrimarySurface2() override = default;
};

class JOffScreenSurface2 : public JSurface2 {
 public:
  JOffScreenSurface2(JDraw2& draw, DDSURFACEDESC* desc);
  ~JOffScreenSurface2() override = default;
};

// Locks a whole surface for the guard's life.
class SurfaceLock {
 public:
  explicit SurfaceLock(JSurface2& surface);
  ~SurfaceLock();
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  uint8_t* base() const { return m_base; }
  LONG pitch() const { return m_pitch; }
  uint16_t* pixel16(int row, int column) const {
    return reinterpret_cast<uint16_t*>(m_base + static_cast<ptrdiff_t>(row) * m_pitch + column * 2);
  }
  uint32_t* pixel32(int row, int column) const {
    return reinterpret_cast<uint32_t*>(m_base + static_cast<ptrdiff_t>(row) * m_pitch + column * 4);
  }

 private:
  JSurface2& m_surface;
  uint8_t* m_base;
  LONG m_pitch;
};
