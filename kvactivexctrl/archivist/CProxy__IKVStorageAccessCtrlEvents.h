// CProxy__IKVStorageAccessCtrlEvents.h - the event dispinterface _IKVStorageAccessCtrlEvents of KVStorageAccessCtrl and
// its event proxy, whose connection point is fired from any thread, through the global interface table.
//
// LinkUp (1) has no argument; LinkDown (2) carries the text of the error that ended the link.
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "kvactivexctrl/archivist/ArchivistIdentifiers.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace archivist_tables {

inline constexpr kvcom::ParamEntry kLinkDownParams[] = {{u"TextError", VT_BSTR}};
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"LinkUp", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {2, u"LinkDown", kvcom::MemberKind::Method, kLinkDownParams, VT_VOID, nullptr, nullptr},
};

}  // namespace archivist_tables

inline constexpr kvcom::InterfaceEntry k_IKVStorageAccessCtrlEvents = {
    DIID__IKVStorageAccessCtrlEvents, u"_IKVStorageAccessCtrlEvents", nullptr, kvcom::InterfaceKind::Dispatch,
    archivist_tables::kEventMembers};

template <class T>
class CProxy__IKVStorageAccessCtrlEvents : public IConnectionPointImplMT<T, &DIID__IKVStorageAccessCtrlEvents> {
 public:
  void Fire_LinkUp() { fireEvent(*this, 1, {}); }
  void Fire_LinkDown(BSTR TextError) { fireEvent(*this, 2, {TextError}); }
};
