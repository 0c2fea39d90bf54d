// CProxy__IKVStorageManagerCtrlEvents.h - the event dispinterface _IKVStorageManagerCtrlEvents of KVStorageManagerCtrl
// and its event proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/vault/VaultIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVStorageManagerCtrlEvents = {
    DIID__IKVStorageManagerCtrlEvents, u"_IKVStorageManagerCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVStorageManagerCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVStorageManagerCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
