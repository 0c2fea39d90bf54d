// CProxy__IKVEventCtrlEvents.h - the event dispinterface _IKVEventCtrlEvents of KVEventCtrl and its event
// proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/herald/HeraldIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVEventCtrlEvents = {
    DIID__IKVEventCtrlEvents, u"_IKVEventCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVEventCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVEventCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
