// CProxy__IKVMonitorManagerCtrl2Events.h - the event dispinterface _IKVMonitorManagerCtrl2Events of
// KVMonitorManagerCtrl2 and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
//
// The four events carry no arguments: LinkDown (1), LinkUp (2), Connect (3), TimedOut (4).
//
// Thread safety: each Fire_ operation may run on any thread that entered an apartment
// (IConnectionPointImplMT.h).
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

inline constexpr kvcom::MemberEntry k_IKVMonitorManagerCtrl2EventsMembers[] = {
    {1, u"LinkDown", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {2, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {3, u"Connect", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {4, u"TimedOut", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
};
inline constexpr kvcom::InterfaceEntry k_IKVMonitorManagerCtrl2Events = {
    DIID__IKVMonitorManagerCtrl2Events, u"_IKVMonitorManagerCtrl2Events", nullptr, kvcom::InterfaceKind::Dispatch,
    k_IKVMonitorManagerCtrl2EventsMembers};

template <class T>
class CProxy__IKVMonitorManagerCtrl2Events : public IConnectionPointImplMT<T, &DIID__IKVMonitorManagerCtrl2Events> {
 public:
  void Fire_LinkDown() { fireEvent(*this, 1, {}); }
  void Fire_LinkUp() { fireEvent(*this, 2, {}); }
  void Fire_Connect() { fireEvent(*this, 3, {}); }
  void Fire_TimedOut() { fireEvent(*this, 4, {}); }
};
