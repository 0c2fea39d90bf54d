// CProxy__IKVAudioOutputCtrlEvents.h - the event dispinterface _IKVAudioOutputCtrlEvents of KVAudioOutputCtrl and its
// event proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/sonar/SonarIdentifiers.h"
#include "platform/com/TypeTable.h"

inline constexpr kvcom::InterfaceEntry k_IKVAudioOutputCtrlEvents = {DIID__IKVAudioOutputCtrlEvents,
                                                                     u"_IKVAudioOutputCtrlEvents",
                                                                     u"_IKVAudioOutputCtrlEvents Interface",
                                                                     kvcom::InterfaceKind::Dispatch,
                                                                     {}};

template <class T>
class CProxy__IKVAudioOutputCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVAudioOutputCtrlEvents> {
 public:
  // The Fire_ operations come with the events, declared with the subsystem that fires them.
};
