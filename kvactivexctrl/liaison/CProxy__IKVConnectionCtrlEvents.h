// CProxy__IKVConnectionCtrlEvents.h - the event dispinterface _IKVConnectionCtrlEvents of KVConnectionCtrl and its
// event proxy, whose connection point is fired from any thread, through the global interface table.
//
// Connect (1) carries the blocking flag (1 or 0); Disconnect (2) has no argument.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/liaison/LiaisonIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace liaison_tables {

inline constexpr kvcom::ParamEntry kConnectParams[] = {{u"bBlocking", VT_I4}};
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"Connect", kvcom::MemberKind::Method, kConnectParams, VT_VOID, nullptr, nullptr},
    {2, u"Disconnect", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
};

}  // namespace liaison_tables

inline constexpr kvcom::InterfaceEntry k_IKVConnectionCtrlEvents = {
    DIID__IKVConnectionCtrlEvents, u"_IKVConnectionCtrlEvents", u"_IKVConnectionCtrlEvents Interface",
    kvcom::InterfaceKind::Dispatch, liaison_tables::kEventMembers};

template <class T>
class CProxy__IKVConnectionCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVConnectionCtrlEvents> {
 public:
  void Fire_Connect(LONG bBlocking) { fireEvent(*this, 1, {bBlocking}); }
  void Fire_Disconnect() { fireEvent(*this, 2, {}); }
};
