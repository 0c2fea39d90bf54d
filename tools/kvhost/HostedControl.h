// HostedControl.h - one control the host created: its IDispatch, the type information of its
// default interface and of its default event interface, the host's sink advised on that event
// interface, and the container site it is hosted in (SitedControl.h) with a window of its own,
// titled with the control's name and programmatic identifier, whose close requests the host
// takes (HostWindow.h).
//
// The event interface is the class's implemented interface flagged default and source and not
// restricted (IProvideClassInfo); a control without class information, or without such an
// interface or a connection point for it, is hosted without events.
//
// Thread safety: created, used and destroyed on the host thread; its sink receives events on
// any thread (HostEventSink.h).
#pragma once

#include <memory>
#include <string>

#include <vector>

#include "platform/com/SitedControl.h"
#include "platform/com/runtime/connpoint.h"
#include "tools/kvhost/HostEventSink.h"
#include "tools/kvhost/HostOutput.h"
#include "tools/kvhost/HostWindow.h"

class HostedControl {
 public:
  // Creates the control of `progId`, advises the host's sink on its events and sites it in a
  // window of the default size, loading it from `bag` when not null. On failure returns the
  // HRESULT and sets `error` to what failed; a control that does not site is released.
  static HRESULT create(const std::string& name, const std::string& progId, IPropertyBag* bag, HostOutput& output,
                        std::unique_ptr<HostedControl>& control, std::string& error);
  // Releases the control from its site, unadvises the sink and releases every reference.
  ~HostedControl();
  HostedControl(const HostedControl&) = delete;
  HostedControl& operator=(const HostedControl&) = delete;

  IDispatch* dispatch() const { return object; }
  // Null when the control is hosted without events.
  HostEventSink* events() const { return sink; }
  const CLSID& classId() const { return clsid; }
  const std::string& progId() const { return programId; }
  SitedControl& container() { return sited; }
  // The site's window.
  const HostWindow& hostWindow() const { return *window; }
  // The declared parameter types of the method `member` (TypeListing.h).
  std::vector<VARTYPE> parameterTypes(const std::string& member) const;

  // Prints the members of the default interface, then the events, one line each.
  void listMembers(HostOutput& output) const;

 private:
  HostedControl(IDispatch* object, const CLSID& clsid, std::string progId);
  void findTypes();
  void adviseSink(const std::string& name, HostOutput& output);

  IDispatch* const object;
  const CLSID clsid;
  const std::string programId;
  SitedControl sited;
  std::unique_ptr<HostWindow> window;
  ITypeInfo* interfaceInfo = nullptr;
  ITypeInfo* eventInfo = nullptr;
  IID eventIid = IID_NULL;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  HostEventSink* sink = nullptr;
};
