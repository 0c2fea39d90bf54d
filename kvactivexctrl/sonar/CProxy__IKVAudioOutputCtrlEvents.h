// CProxy__IKVAudioOutputCtrlEvents.h - the event dispinterface _IKVAudioOutputCtrlEvents of KVAudioOutputCtrl and its
// event proxy, whose connection point is fired from any thread, through the global interface table.
//
// LinkUp (1) carries the equipment's name; LinkDown (2) the name and the text of the error that
// ended the link.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/sonar/SonarIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace sonar_tables {

inline constexpr kvcom::ParamEntry kLinkUpParams[] = {{u"Name", VT_BSTR}};
inline constexpr kvcom::ParamEntry kLinkDownParams[] = {{u"Name", VT_BSTR}, {u"TextError", VT_BSTR}};
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"LinkUp", kvcom::MemberKind::Method, kLinkUpParams, VT_VOID, nullptr, nullptr},
    {2, u"LinkDown", kvcom::MemberKind::Method, kLinkDownParams, VT_VOID, nullptr, nullptr},
};

}  // namespace sonar_tables

inline constexpr kvcom::InterfaceEntry k_IKVAudioOutputCtrlEvents = {
    DIID__IKVAudioOutputCtrlEvents, u"_IKVAudioOutputCtrlEvents", u"_IKVAudioOutputCtrlEvents Interface",
    kvcom::InterfaceKind::Dispatch, sonar_tables::kEventMembers};

template <class T>
class CProxy__IKVAudioOutputCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVAudioOutputCtrlEvents> {
 public:
  void Fire_LinkUp(BSTR Name) { fireEvent(*this, 1, {Name}); }
  void Fire_LinkDown(BSTR Name, BSTR TextError) { fireEvent(*this, 2, {Name, TextError}); }
};
