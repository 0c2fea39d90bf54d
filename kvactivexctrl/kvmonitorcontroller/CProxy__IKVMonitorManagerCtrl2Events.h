// CProxy__IKVMonitorManagerCtrl2Events.h - the event dispinterface _IKVMonitorManagerCtrl2Events of
// KVMonitorManagerCtrl2 and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVMonitorManagerCtrl2Events = {
    DIID__IKVMonitorManagerCtrl2Events, u"_IKVMonitorManagerCtrl2Events", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVMonitorManagerCtrl2Events : public IConnectionPointImplMT<T, &DIID__IKVMonitorManagerCtrl2Events> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
