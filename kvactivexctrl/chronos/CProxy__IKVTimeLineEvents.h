// CProxy__IKVTimeLineEvents.h - the event dispinterface _IKVTimeLineEvents of KVTimeLine and its event
// proxy, whose connection point is fired from any thread, through the global interface table.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/chronos/ChronosIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

inline constexpr kvcom::ParamEntry kLeftMarkerReachedParams[] = {{u"LeftMarker", VT_BSTR}};
inline constexpr kvcom::ParamEntry kRightMarkerReachedParams[] = {{u"RightMarker", VT_BSTR}};
inline constexpr kvcom::MemberEntry k_IKVTimeLineEventsMembers[] = {
    {1, u"LeftMarkerReached", kvcom::MemberKind::Method, kLeftMarkerReachedParams, VT_VOID, nullptr, nullptr},
    {2, u"RightMarkerReached", kvcom::MemberKind::Method, kRightMarkerReachedParams, VT_VOID, nullptr, nullptr},
};
inline constexpr kvcom::InterfaceEntry k_IKVTimeLineEvents = {DIID__IKVTimeLineEvents, u"_IKVTimeLineEvents", nullptr,
                                                              kvcom::InterfaceKind::Dispatch,
                                                              k_IKVTimeLineEventsMembers};

// REQUIRES: the firing thread has entered an apartment.
template <class T>
class CProxy__IKVTimeLineEvents : public IConnectionPointImplMT<T, &DIID__IKVTimeLineEvents> {
 public:
  void Fire_LeftMarkerReached(BSTR LeftMarker) { fireEvent(*this, 1, {LeftMarker}); }
  void Fire_RightMarkerReached(BSTR RightMarker) { fireEvent(*this, 2, {RightMarker}); }
};
