// CProxy__IKVMonitorManagerCtrlEvents.h - the event dispinterface _IKVMonitorManagerCtrlEvents of KVMonitorManagerCtrl
// and its event proxy, whose connection point is fired on the control's own thread.
//
// Each Fire_ operation calls every advised sink synchronously, in slot order, on the calling
// thread; a sink's answer is ignored.
#pragma once

#include "common/EventFiring.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace ikvmonitormanagerctrl_events {

using kvcom::MemberKind;

inline constexpr kvcom::ParamEntry kTimedOutParams[] = {{u"bStatus", VT_I4}};
inline constexpr kvcom::ParamEntry kSourcesListParams[] = {
    {u"lCount", VT_I4}, {u"lIndex", VT_I4},     {u"bstrProto", VT_BSTR},  {u"nCard", VT_I2},
    {u"lTime", VT_I4},  {u"bstrName", VT_BSTR}, {u"bstrServer", VT_BSTR}, {u"lPort", VT_I4}};

inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Connect", MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {2, u"TimedOut", MemberKind::Method, kTimedOutParams, VT_VOID, nullptr, nullptr},
    {3, u"SourcesList", MemberKind::Method, kSourcesListParams, VT_VOID, nullptr, nullptr},
};

}  // namespace ikvmonitormanagerctrl_events

inline constexpr kvcom::InterfaceEntry k_IKVMonitorManagerCtrlEvents = {
    DIID__IKVMonitorManagerCtrlEvents, u"_IKVMonitorManagerCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch,
    ikvmonitormanagerctrl_events::kMembers};

template <class T>
class CProxy__IKVMonitorManagerCtrlEvents : public IConnectionPointImpl<T, &DIID__IKVMonitorManagerCtrlEvents> {
 public:
  void Fire_Connect() { fireEvent(*this, 1, {}); }
  // bStatus: 1 when a background connect failed, 2 when an established link was lost.
  void Fire_TimedOut(LONG bStatus) { fireEvent(*this, 2, {bStatus}); }
  void Fire_SourcesList(LONG lCount, LONG lIndex, BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName,
                        BSTR bstrServer, LONG lPort) {
    fireEvent(*this, 3, {lCount, lIndex, bstrProto, nCard, lTime, bstrName, bstrServer, lPort});
  }
};
