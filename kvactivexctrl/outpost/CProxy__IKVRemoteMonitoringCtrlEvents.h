// CProxy__IKVRemoteMonitoringCtrlEvents.h - the event dispinterface _IKVRemoteMonitoringCtrlEvents of
// KVRemoteMonitoringCtrl and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/outpost/OutpostIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVRemoteMonitoringCtrlEvents = {DIID__IKVRemoteMonitoringCtrlEvents,
                                                                          u"_IKVRemoteMonitoringCtrlEvents",
                                                                          nullptr,
                                                                          kvcom::InterfaceKind::Dispatch,
                                                                          {}};

template <class T>
class CProxy__IKVRemoteMonitoringCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVRemoteMonitoringCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
