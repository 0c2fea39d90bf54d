// IKVMonitorManagerCtrl2.h - the dual interface of KVMonitorManagerCtrl2 and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVMonitorManagerCtrl2 : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVMonitorManagerCtrl2 = {
    IID_IKVMonitorManagerCtrl2, u"IKVMonitorManagerCtrl2", nullptr, kvcom::InterfaceKind::Dual, {}};
