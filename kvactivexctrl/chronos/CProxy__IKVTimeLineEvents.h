// CProxy__IKVTimeLineEvents.h - the event dispinterface _IKVTimeLineEvents of KVTimeLine and its event
// proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/chronos/ChronosIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVTimeLineEvents = {
    DIID__IKVTimeLineEvents, u"_IKVTimeLineEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};

template <class T>
class CProxy__IKVTimeLineEvents : public IConnectionPointImplMT<T, &DIID__IKVTimeLineEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
