// CProxy__IKVStorageAccessCtrlEvents.h - the event dispinterface _IKVStorageAccessCtrlEvents of KVStorageAccessCtrl and
// its event proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/archivist/ArchivistIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVStorageAccessCtrlEvents = {
    DIID__IKVStorageAccessCtrlEvents, u"_IKVStorageAccessCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVStorageAccessCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVStorageAccessCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
