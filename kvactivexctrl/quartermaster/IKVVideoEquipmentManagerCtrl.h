// IKVVideoEquipmentManagerCtrl.h - the dual interface of KVVideoEquipmentManagerCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVVideoEquipmentManagerCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVVideoEquipmentManagerCtrl = {IID_IKVVideoEquipmentManagerCtrl,
                                                                        u"IKVVideoEquipmentManagerCtrl",
                                                                        u"IKVVideoEquipmentManagerCtrl Interface",
                                                                        kvcom::InterfaceKind::Dual,
                                                                        {}};
