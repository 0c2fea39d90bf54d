// CProxy__IKVEventCtrlEvents.h - the event dispinterface _IKVEventCtrlEvents of KVEventCtrl and its event
// proxy, whose connection point is fired from any thread, through the global interface table.
//
// Event and EventEx are fired on the controller's event thread, LinkUp and LinkDown on its link
// notification thread; each thread enters an apartment before it fires.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/herald/HeraldIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

inline constexpr kvcom::ParamEntry kHeraldEventParams[] = {{u"bstrEvent", VT_BSTR}};
inline constexpr kvcom::ParamEntry kHeraldLinkDownParams[] = {{u"TextError", VT_BSTR}};
inline constexpr kvcom::ParamEntry kHeraldEventExParams[] = {{u"bstrEvent", VT_BSTR}, {u"bstrData", VT_BSTR}};

inline constexpr kvcom::MemberEntry k_IKVEventCtrlEventsMembers[] = {
    {1, u"Event", kvcom::MemberKind::Method, kHeraldEventParams, VT_VOID, nullptr, nullptr},
    {2, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {3, u"LinkDown", kvcom::MemberKind::Method, kHeraldLinkDownParams, VT_VOID, nullptr, nullptr},
    {4, u"EventEx", kvcom::MemberKind::Method, kHeraldEventExParams, VT_VOID, nullptr, nullptr},
};
inline constexpr kvcom::InterfaceEntry k_IKVEventCtrlEvents = {DIID__IKVEventCtrlEvents, u"_IKVEventCtrlEvents",
                                                               nullptr, kvcom::InterfaceKind::Dispatch,
                                                               k_IKVEventCtrlEventsMembers};

template <class T>
class CProxy__IKVEventCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVEventCtrlEvents> {
 public:
  void Fire_Event(BSTR bstrEvent) { fireEvent(*this, 1, {bstrEvent}); }
  void Fire_LinkUp() { fireEvent(*this, 2, {}); }
  void Fire_LinkDown(BSTR TextError) { fireEvent(*this, 3, {TextError}); }
  void Fire_EventEx(BSTR bstrEvent, BSTR bstrData) { fireEvent(*this, 4, {bstrEvent, bstrData}); }
};
