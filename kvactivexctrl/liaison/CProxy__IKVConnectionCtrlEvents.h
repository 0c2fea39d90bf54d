// CProxy__IKVConnectionCtrlEvents.h - the event dispinterface _IKVConnectionCtrlEvents of KVConnectionCtrl and its
// event proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/liaison/LiaisonIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVConnectionCtrlEvents = {DIID__IKVConnectionCtrlEvents,
                                                                    u"_IKVConnectionCtrlEvents",
                                                                    u"_IKVConnectionCtrlEvents Interface",
                                                                    kvcom::InterfaceKind::Dispatch,
                                                                    {}};

template <class T>
class CProxy__IKVConnectionCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVConnectionCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
