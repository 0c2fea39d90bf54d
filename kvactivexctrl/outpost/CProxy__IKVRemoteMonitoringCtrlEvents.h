// CProxy__IKVRemoteMonitoringCtrlEvents.h - the event dispinterface _IKVRemoteMonitoringCtrlEvents of
// KVRemoteMonitoringCtrl and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
//
// LinkDown (1) carries the text of the error that ended the link; LinkUp (2) has no argument.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/outpost/OutpostIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace outpost_tables {

inline constexpr kvcom::ParamEntry kLinkDownParams[] = {{u"TextError", VT_BSTR}};
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"LinkDown", kvcom::MemberKind::Method, kLinkDownParams, VT_VOID, nullptr, nullptr},
    {2, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
};

}  // namespace outpost_tables

inline constexpr kvcom::InterfaceEntry k_IKVRemoteMonitoringCtrlEvents = {
    DIID__IKVRemoteMonitoringCtrlEvents, u"_IKVRemoteMonitoringCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch,
    outpost_tables::kEventMembers};

template <class T>
class CProxy__IKVRemoteMonitoringCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVRemoteMonitoringCtrlEvents> {
 public:
  void Fire_LinkDown(BSTR TextError) { fireEvent(*this, 1, {TextError}); }
  void Fire_LinkUp() { fireEvent(*this, 2, {}); }
};
