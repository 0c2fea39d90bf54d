// DDObjects.cpp - the holders' driver calls and their failures.
#include "kvactivexctrl/pictor/internal/presentation/DDObjects.h"

#include <cstring>

#include "kvapi/kvutils/base/JLog.h"

namespace {

// Turns DirectDraw calls into holder methods that throw a JDDException naming the call when its
// result is bad. A JDraw2 has to exist first, because clippers and created surfaces are made from
// it. Surface creation asks for the second interface version and drops the first, and the
// JDDObject base releases whatever the holder ends up with.
constexpr int kTraceLevel = 3;

// Success codes other than DD_OK pass here, while throwUnlessOk turns them into errors too.
void throwIfFailed(HRESULT result, const char* call) {
  if (FAILED(result)) throw JDDException(call, result);
}

void throwUnlessOk(HRESULT result, const char* call) {
  if (result != DD_OK) throw JDDException(call, result);
}

// CreateSurface from `desc`, then the surface's second interface into *into.
void createSurface(JDraw2& draw, DDSURFACEDESC* desc, IDirectDrawSurface2** into) {
  IUnknown* first = nullptr;
  throwUnlessOk(draw.object()->CreateSurface(desc, &first, nullptr), "CreateSurface");
  const HRESULT result = first->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(into));
  // The second interface carries its own reference, so the first can go at once. The result is
  // tested only afterwards, because throwing earlier would leak the first interface.
  first->Release();
  throwIfFailed(result, "QueryInterface");
}

// State shared by all levels of one recursive walk; the surface reported first marks where a
// circular chain closes.
struct AttachedWalk {
  void* context;
  JAttachedCallback callback;
  IUnknown* first;
};

// Reports a surface, then enumerates the surfaces attached to it with the same walk. In a ring
// where P leads to A, A to B and B to P, a walk started at P reports A, B and P, then meets A
// again and cancels.
HRESULT visitAttached(IUnknown* surface, LPDDSURFACEDESC desc, void* walkContext) {
  auto* walk = static_cast<AttachedWalk*>(walkContext);
  // The enumeration passes a counted reference with the surface, and the holder releases it on
  // every return path. The callback therefore must not keep the holder after it returns.
  JSurface2 holder;
  *holder.address() = static_cast<IDirectDrawSurface2*>(surface);
  logf(kTraceLevel, "Attached Surface:%p\n", static_cast<void*>(surface));
  if (walk->first == surface) return DDENUMRET_CANCEL;
  if (walk->first == nullptr) walk->first = surface;
  if (walk->callback(&holder, desc, walk->context) == 0) return DDENUMRET_CANCEL;
  return holder.object()->EnumAttachedSurfaces(walk, visitAttached);
}

}  // namespace

JDraw2::JDraw2() : m_caps{} {
  IUnknown* first = nullptr;
  throwIfFailed(DirectDrawCreate(nullptr, &first, nullptr), "DirectDrawCreate");
  const HRESULT result = first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&m_object));
  first->Release();
  throwIfFailed(result, "QueryInterface");
  // GetCaps needs the size filled in beforehand. If it throws, the base part is already built, so
  // its destructor still releases m_object.
  m_caps.dwSize = sizeof m_caps;
  throwIfFailed(m_object->GetCaps(&m_caps, nullptr), "GetCaps");
}

void JDraw2::setCooperativeLevel(HWND window, DWORD flags) {
  throwIfFailed(m_object->SetCooperativeLevel(window, flags), "SetCooperativeLevel");
}

void JDraw2::setDisplayMode(DWORD width, DWORD height, DWORD refreshRate, DWORD bitsPerPixel, DWORD flags) {
  // The driver takes bit depth before refresh rate, the reverse of this method's order.
  throwIfFailed(m_object->SetDisplayMode(width, height, bitsPerPixel, refreshRate, flags), "SetDisplayMode");
}

void JDraw2::waitForVerticalBlank(DWORD flags, HANDLE event) {
  throwIfFailed(m_object->WaitForVerticalBlank(flags, event), "WaitForVerticalBlank");
}

void JDraw2::getDisplayMode(DDSURFACEDESC* desc) { throwIfFailed(m_object->GetDisplayMode(desc), "GetDisplayMode"); }

void JDraw2::enumDisplayModes(void* context, LPDDENUMMODESCALLBACK callback) {
  throwIfFailed(m_object->EnumDisplayModes(0, nullptr, context, callback), "EnumDisplayModes");
}

void JDraw2::enumDisplayModesWithDesc(DDSURFACEDESC* filter, void* context, LPDDENUMMODESCALLBACK callback) {
  throwIfFailed(m_object->EnumDisplayModes(0, filter, context, callback), "EnumDisplayModesWithDesc");
}

JClipper::JClipper(JDraw2& draw) {
  throwUnlessOk(draw.object()->CreateClipper(0, &m_object, nullptr), "CreateClipper");
}

HRESULT JClipper::setWindow(HWND window) { return m_object->SetHWnd(0, window); }

HWND JClipper::getWindow() {
  HWND window = 0;
  m_object->GetHWnd(&window);
  return window;
}

void JSurface2::lock(DDSURFACEDESC* desc, RECT* rect, DWORD flags) {
  // Starting from the busy code makes the loop call Lock at least once; it then spins without a
  // pause until another result arrives.
  HRESULT result = DDERR_WASSTILLDRAWING;
  while (result == DDERR_WASSTILLDRAWING) result = m_object->Lock(rect, desc, flags, 0);
  throwUnlessOk(result, "Lock");
}

HRESULT JSurface2::unlock(RECT* rect) { return m_object->Unlock(rect); }

void JSurface2::getDesc(DDSURFACEDESC* desc) { throwUnlessOk(m_object->GetSurfaceDesc(desc), "GetSurfaceDesc"); }

// The holder must be empty, since writing through address() replaces an interface without
// releasing it.
void JSurface2::getAttachedBackBuffer(JSurface2& holder) {
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  throwUnlessOk(m_object->GetAttachedSurface(&caps, holder.address()), "GetAttachedSurface");
}

void JSurface2::enumAttached(JAttachedCallback callback, void* context) {
  logf(kTraceLevel, "Primary:%p\n", static_cast<void*>(m_object));
  AttachedWalk walk{context, callback, nullptr};
  throwUnlessOk(m_object->EnumAttachedSurfaces(&walk, visitAttached), "EnumAttachedSurfaces");
}

void JSurface2::setClipper(JClipper& clipper) { throwUnlessOk(m_object->SetClipper(clipper.object()), "SetClipper"); }

void JSurface2::blt(JSurface2& source, RECT* destRect, RECT* sourceRect, DWORD flags) {
  throwUnlessOk(m_object->Blt(destRect, source.object(), sourceRect, flags, nullptr), "Blt");
}

void JSurface2::bltFx(JSurface2* source, DDBLTFX* fx, RECT* destRect, RECT* sourceRect, DWORD flags) {
  throwUnlessOk(m_object->Blt(destRect, source ? source->object() : nullptr, sourceRect, flags, fx), "BltFx");
}

void JSurface2::flip(DWORD flags) { throwUnlessOk(m_object->Flip(nullptr, flags), "Flip"); }

void JSurface2::fill(DWORD colour, RECT* rect) {
  // Restore gives a lost surface its memory back. Its result is not looked at, so a surface that
  // stays lost shows up as a failed Blt.
  m_object->Restore();
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  throwIfFailed(m_object->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), "Blt");
}

JPrimarySurface2::JPrimarySurface2(JDraw2& draw, DWORD backBuffers) {
  JSurfaceDesc desc;
  desc.setCaps(DDSCAPS_PRIMARYSURFACE);
  if (backBuffers > 0) {
    desc.setBackBufferCount(backBuffers);
    // setCaps replaces the value instead of adding to it, so the primary flag is named again
    // beside the two flip-chain flags.
    desc.setCaps(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
  }
  createSurface(draw, &desc, &m_object);
}

JOffScreenSurface2::JOffScreenSurface2(JDraw2& draw, DDSURFACEDESC* desc) { createSurface(draw, desc, &m_object); }

SurfaceLock::SurfaceLock(JSurface2& surface) : m_surface(surface) {
  JSurfaceDesc desc;
  // If this throws, the constructor has not finished and the destructor does not run, so no unlock
  // is made without a lock.
  surface.lock(&desc, nullptr, 0);
  m_base = static_cast<uint8_t*>(desc.surface());
  m_pitch = desc.pitch();
}

SurfaceLock::~SurfaceLock() { m_surface.unlock(nullptr); }
