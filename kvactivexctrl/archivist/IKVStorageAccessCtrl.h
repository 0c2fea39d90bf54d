// IKVStorageAccessCtrl.h - the dual interface of KVStorageAccessCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/archivist/ArchivistIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVStorageAccessCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVStorageAccessCtrl = {IID_IKVStorageAccessCtrl,
                                                                u"IKVStorageAccessCtrl",
                                                                u"IKVStorageAccessCtrl Interface",
                                                                kvcom::InterfaceKind::Dual,
                                                                {}};
