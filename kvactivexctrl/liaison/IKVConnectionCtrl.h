// IKVConnectionCtrl.h - the dual interface of KVConnectionCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/liaison/LiaisonIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVConnectionCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVConnectionCtrl = {
    IID_IKVConnectionCtrl, u"IKVConnectionCtrl", u"IKVConnectionCtrl Interface", kvcom::InterfaceKind::Dual, {}};
