// SitedControl.cpp - the container's steps around one control.
#include "platform/com/SitedControl.h"

namespace {

// Takes one control through its life in a container: siting, initialising, in-place activation,
// later changes and an ordered release. site() gathers the interface pointers that the other
// methods work with, and a null pointer means that stage was not reached or is not supported. Each
// pointer holds a reference, which release() gives back, also before a new control is sited.
template <class I>
I* query(IUnknown* object, REFIID iid) {
  void* found = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &found)) ? static_cast<I*>(found) : nullptr;
}

template <class I>
void releaseInto(I*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

}  // namespace

SitedControl::~SitedControl() { release(); }

HRESULT SitedControl::site(IUnknown* control, IPropertyBag* bag, int width, int height, const char16_t* title) {
  release();
  control->AddRef();
  object = control;
  container = ContainerSite::create(width, height, title);
  if (container == nullptr) return E_OUTOFMEMORY;
  oleObject = query<IOleObject>(control, IID_IOleObject);
  // The control is initialised but never attached or activated; the site's window exists all the
  // same.
  if (oleObject == nullptr) return initialise(control, bag);

  IOleClientSite* const clientSite = static_cast<IOleClientSite*>(container);
  DWORD status = 0;
  // A control that cannot report its status is treated as having no flags, so it gets its site
  // after initialising.
  if (FAILED(oleObject->GetMiscStatus(DVASPECT_CONTENT, &status))) status = 0;
  const bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
  HRESULT hr = siteFirst ? oleObject->SetClientSite(clientSite) : S_OK;
  if (SUCCEEDED(hr)) hr = initialise(control, bag);
  if (SUCCEEDED(hr) && !siteFirst) hr = oleObject->SetClientSite(clientSite);
  // The pointers gathered so far are kept for release() to undo.
  if (FAILED(hr)) return hr;
  hr = oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, container->containerWindow(),
                         &container->position);
  if (FAILED(hr)) return hr;
  // Asked for only after activation succeeded, so a non-null pointer tells resize, window and
  // release that the control is in place.
  inPlaceObject = query<IOleInPlaceObject>(control, IID_IOleInPlaceObject);
  return S_OK;
}

HRESULT SitedControl::initialise(IUnknown* control, IPropertyBag* bag) {
  if (bag == nullptr) {
    if (auto* stream = query<IPersistStreamInit>(control, IID_IPersistStreamInit)) {
      const HRESULT hr = stream->InitNew();
      stream->Release();
      return hr;
    }
  }
  auto* properties = query<IPersistPropertyBag>(control, IID_IPersistPropertyBag);
  // Having no persistence is acceptable for a fresh control, but a supplied bag that cannot be
  // loaded is an error.
  if (properties == nullptr) return bag == nullptr ? S_OK : E_NOINTERFACE;
  const HRESULT hr = bag != nullptr ? properties->Load(bag, nullptr) : properties->InitNew();
  properties->Release();
  return hr;
}

HRESULT SitedControl::resize(int width, int height) {
  if (container == nullptr) return E_UNEXPECTED;
  container->resize(width, height);
  if (inPlaceObject == nullptr) return S_OK;
  // The same rectangle serves as place and clip, so nothing is cut off.
  return inPlaceObject->SetObjectRects(&container->position, &container->position);
}

HRESULT SitedControl::changeAmbient(std::string_view name, const VARIANT& value) {
  if (container == nullptr) return E_UNEXPECTED;
  DISPID dispid = DISPID_UNKNOWN;
  const HRESULT hr = container->setAmbient(name, value, dispid);
  if (FAILED(hr)) return hr;
  auto* control = query<IOleControl>(object, IID_IOleControl);
  // The site already holds the new value, so a control without IOleControl can still read it
  // through Invoke.
  if (control == nullptr) return S_OK;
  const HRESULT told = control->OnAmbientPropertyChange(dispid);
  control->Release();
  return told;
}

void SitedControl::release() {
  if (inPlaceObject != nullptr) inPlaceObject->InPlaceDeactivate();
  releaseInto(inPlaceObject);
  if (oleObject != nullptr) {
    oleObject->Close(OLECLOSE_NOSAVE);
    // Makes the control let go of the site before the container's own reference is released below.
    oleObject->SetClientSite(nullptr);
  }
  releaseInto(oleObject);
  releaseInto(object);
  if (container != nullptr) static_cast<IOleClientSite*>(container)->Release();
  container = nullptr;
}

HWND SitedControl::window() const {
  HWND own = 0;
  // A failed call or a zero window falls through to the site's window.
  if (inPlaceObject != nullptr && SUCCEEDED(inPlaceObject->GetWindow(&own)) && own != 0) return own;
  return container != nullptr ? container->containerWindow() : 0;
}
