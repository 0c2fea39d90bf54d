// CProxy__IKVVideoEquipmentManagerCtrlEvents.h - the event dispinterface _IKVVideoEquipmentManagerCtrlEvents of
// KVVideoEquipmentManagerCtrl and its event proxy, whose connection point is fired from any thread, through the global
// interface table.
//
// LinkDown (1) carries the text of the error that ended the link; LinkUp (2) has no argument.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace quartermaster_tables {

inline constexpr kvcom::ParamEntry kLinkDownParams[] = {{u"TextError", VT_BSTR}};
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"LinkDown", kvcom::MemberKind::Method, kLinkDownParams, VT_VOID, nullptr, nullptr},
    {2, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
};

}  // namespace quartermaster_tables

inline constexpr kvcom::InterfaceEntry k_IKVVideoEquipmentManagerCtrlEvents = {
    DIID__IKVVideoEquipmentManagerCtrlEvents, u"_IKVVideoEquipmentManagerCtrlEvents", nullptr,
    kvcom::InterfaceKind::Dispatch, quartermaster_tables::kEventMembers};

template <class T>
class CProxy__IKVVideoEquipmentManagerCtrlEvents
    : public IConnectionPointImplMT<T, &DIID__IKVVideoEquipmentManagerCtrlEvents> {
 public:
  void Fire_LinkDown(BSTR TextError) { fireEvent(*this, 1, {TextError}); }
  void Fire_LinkUp() { fireEvent(*this, 2, {}); }
};
