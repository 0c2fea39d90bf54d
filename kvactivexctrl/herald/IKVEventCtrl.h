// IKVEventCtrl.h - the dual interface of KVEventCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/herald/HeraldIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVEventCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVEventCtrl = {
    IID_IKVEventCtrl, u"IKVEventCtrl", nullptr, kvcom::InterfaceKind::Dual, {}};
