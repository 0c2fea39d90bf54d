// CProxy__IKVMonitorManagerCtrlEvents.h - the event dispinterface _IKVMonitorManagerCtrlEvents of KVMonitorManagerCtrl
// and its event proxy, whose connection point is fired on the control's own thread.
#pragma once

#include "common/EventFiring.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/TypeTable.h"
#include "platform/com/atlconnpoint.h"

inline constexpr kvcom::InterfaceEntry k_IKVMonitorManagerCtrlEvents = {
    DIID__IKVMonitorManagerCtrlEvents, u"_IKVMonitorManagerCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVMonitorManagerCtrlEvents : public IConnectionPointImpl<T, &DIID__IKVMonitorManagerCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
