// HostedControl.h - one control the host created: its IDispatch, the type information of its
// default interface and of its default event interface, and the host's sink advised on that
// event interface.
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

#include "platform/com/connpoint.h"
#include "tools/kvhost/HostEventSink.h"
#include "tools/kvhost/HostOutput.h"

class HostedControl {
 public:
  // Creates the control of `progId` and advises the host's sink on its events. On failure
  // returns the HRESULT and sets `error` to what failed.
  static HRESULT create(const std::string& name, const std::string& progId, HostOutput& output,
                        std::unique_ptr<HostedControl>& control, std::string& error);
  // Unadvises the sink and releases every reference.
  ~HostedControl();
  HostedControl(const HostedControl&) = delete;
  HostedControl& operator=(const HostedControl&) = delete;

  IDispatch* dispatch() const { return object; }
  // Null when the control is hosted without events.
  HostEventSink* events() const { return sink; }
  const CLSID& classId() const { return clsid; }

  // Prints the members of the default interface, then the events, one line each.
  void listMembers(HostOutput& output) const;

 private:
  HostedControl(IDispatch* object, const CLSID& clsid);
  void findTypes();
  void adviseSink(const std::string& name, HostOutput& output);

  IDispatch* const object;
  const CLSID clsid;
  ITypeInfo* interfaceInfo = nullptr;
  ITypeInfo* eventInfo = nullptr;
  IID eventIid = IID_NULL;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  HostEventSink* sink = nullptr;
};
