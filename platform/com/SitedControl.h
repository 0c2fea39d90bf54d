// SitedControl.h - one control hosted as a container hosts it: sited in a ContainerSite of its
// own, initialised, activated in place in the site's window, sized, told of ambient changes and
// released in a container's order.
//
// Siting: IOleObject::SetClientSite (before initialising when the class's MiscStatus has
// OLEMISC_SETCLIENTSITEFIRST, else after), then IPersistPropertyBag::Load of the given bag, or
// IPersistStreamInit::InitNew (IPersistPropertyBag::InitNew for a control without it), then
// IOleObject::DoVerb(OLEIVERB_INPLACEACTIVATE) with the site's window and place. A control
// without IOleObject is kept unsited; one without persistence is not initialised.
// Release: IOleInPlaceObject::InPlaceDeactivate, IOleObject::Close(OLECLOSE_NOSAVE),
// SetClientSite(null), then the references.
//
// Thread safety: the container's apartment thread only.
#pragma once

#include <string_view>

#include "platform/com/ContainerSite.h"

class SitedControl {
 public:
  SitedControl() = default;
  // Releases the control as release() does.
  ~SitedControl();
  SitedControl(const SitedControl&) = delete;
  SitedControl& operator=(const SitedControl&) = delete;

  // Sites `control` (a reference is kept) in a window of width x height titled `title`, loading
  // it from `bag` when not null. Returns the first failing step's HRESULT; the control stays held either way.
  // E_OUTOFMEMORY when the site's window cannot be made.
  HRESULT site(IUnknown* control, IPropertyBag* bag, int width, int height, const char16_t* title = u"container");
  // Sizes the site's window to width x height and gives the control its new place
  // (IOleInPlaceObject::SetObjectRects). S_OK for a control that is not in place.
  HRESULT resize(int width, int height);
  // Sets an ambient property (ContainerSite::setAmbient) and calls the control's
  // IOleControl::OnAmbientPropertyChange. E_UNEXPECTED before site().
  HRESULT changeAmbient(std::string_view name, const VARIANT& value);
  // Deactivates, closes, unsites and releases the control; nothing after the first call.
  void release();

  // Null before site().
  ContainerSite* site() const { return container; }
  // Whether the control has IOleObject (and so a client site).
  bool sited() const { return oleObject != nullptr; }
  // The control's own window (IOleInPlaceObject::GetWindow), else the site's window; 0 before
  // site().
  HWND window() const;

 private:
  HRESULT initialise(IUnknown* control, IPropertyBag* bag);

  IUnknown* object = nullptr;
  IOleObject* oleObject = nullptr;
  IOleInPlaceObject* inPlaceObject = nullptr;
  ContainerSite* container = nullptr;
};
