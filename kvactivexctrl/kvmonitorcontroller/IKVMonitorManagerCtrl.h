// IKVMonitorManagerCtrl.h - the dual interface of KVMonitorManagerCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVMonitorManagerCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVMonitorManagerCtrl = {
    IID_IKVMonitorManagerCtrl, u"IKVMonitorManagerCtrl", nullptr, kvcom::InterfaceKind::Dual, {}};
