// IKVRemoteMonitoringCtrl.h - the dual interface of KVRemoteMonitoringCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/outpost/OutpostIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVRemoteMonitoringCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVRemoteMonitoringCtrl = {IID_IKVRemoteMonitoringCtrl,
                                                                   u"IKVRemoteMonitoringCtrl",
                                                                   u"IKVRemoteMonitoringCtrl Interface",
                                                                   kvcom::InterfaceKind::Dual,
                                                                   {}};
