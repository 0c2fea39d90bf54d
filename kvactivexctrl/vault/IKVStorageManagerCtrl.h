// IKVStorageManagerCtrl.h - the dual interface of KVStorageManagerCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/vault/VaultIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVStorageManagerCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVStorageManagerCtrl = {
    IID_IKVStorageManagerCtrl, u"IKVStorageManagerCtrl", nullptr, kvcom::InterfaceKind::Dual, {}};
