// CProxy__IKVVideoEquipmentManagerCtrlEvents.h - the event dispinterface _IKVVideoEquipmentManagerCtrlEvents of
// KVVideoEquipmentManagerCtrl and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVVideoEquipmentManagerCtrlEvents = {DIID__IKVVideoEquipmentManagerCtrlEvents,
                                                                               u"_IKVVideoEquipmentManagerCtrlEvents",
                                                                               nullptr,
                                                                               kvcom::InterfaceKind::Dispatch,
                                                                               {}};

template <class T>
class CProxy__IKVVideoEquipmentManagerCtrlEvents
    : public IConnectionPointImplMT<T, &DIID__IKVVideoEquipmentManagerCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
