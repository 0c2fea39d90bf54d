// CProxy__IKVStorageManagerCtrlEvents.h - the event dispinterface _IKVStorageManagerCtrlEvents of KVStorageManagerCtrl
// and its event proxy, whose connection point is fired from any thread, through the global interface table.
//
// Both events are fired on the controller's link-event queue thread, which enters an apartment
// first.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/vault/VaultIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

inline constexpr kvcom::ParamEntry kVaultLinkDownParams[] = {{u"TextError", VT_BSTR}};

inline constexpr kvcom::MemberEntry k_IKVStorageManagerCtrlEventsMembers[] = {
    {1, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {2, u"LinkDown", kvcom::MemberKind::Method, kVaultLinkDownParams, VT_VOID, nullptr, nullptr},
};
inline constexpr kvcom::InterfaceEntry k_IKVStorageManagerCtrlEvents = {
    DIID__IKVStorageManagerCtrlEvents, u"_IKVStorageManagerCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch,
    k_IKVStorageManagerCtrlEventsMembers};

template <class T>
class CProxy__IKVStorageManagerCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVStorageManagerCtrlEvents> {
 public:
  void Fire_LinkUp() { fireEvent(*this, 1, {}); }
  void Fire_LinkDown(BSTR TextError) { fireEvent(*this, 2, {TextError}); }
};
