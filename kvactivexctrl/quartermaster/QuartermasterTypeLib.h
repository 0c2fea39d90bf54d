// QuartermasterTypeLib.h - the type library QUARTERMASTERLib of the Quartermaster library, version 1.0: its interfaces
// and classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/quartermaster/CProxy__IKVVideoEquipmentManagerCtrlEvents.h"
#include "kvactivexctrl/quartermaster/IKVVideoEquipmentManagerCtrl.h"

// Builds the type library as a chain of constant tables linked by address: the library lists its
// interfaces and its class, and the class lists what it implements. FSOURCE marks the event
// interface as one the control calls and its clients implement. FDEFAULT appears twice because a
// class has one default incoming and one default source interface.
inline constexpr kvcom::ImplementedEntry kKVVideoEquipmentManagerCtrlImplemented[] = {
    {&kIKVVideoEquipmentManagerCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVVideoEquipmentManagerCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// FCANCREATE lets clients create the class themselves, and FCONTROL marks it as a control for
// containers.
inline constexpr kvcom::CoclassEntry kKVVideoEquipmentManagerCtrlClass = {
    CLSID_KVVideoEquipmentManagerCtrl, u"KVVideoEquipmentManagerCtrl", u"KVVideoEquipmentManagerCtrl Class",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVVideoEquipmentManagerCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kQUARTERMASTERLibInterfaces[] = {&kIKVVideoEquipmentManagerCtrl,
                                                                               &k_IKVVideoEquipmentManagerCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kQUARTERMASTERLibClasses[] = {&kKVVideoEquipmentManagerCtrlClass};
// ClassTable.cpp passes this entry to the control library, which makes it the root of the chain.
inline constexpr kvcom::TypeLibEntry kQUARTERMASTERLib = {LIBID_QUARTERMASTERLib,
                                                          1,
                                                          0,
                                                          0,
                                                          u"QUARTERMASTERLib",
                                                          u"Quartermaster 1.0 Type Library",
                                                          kQUARTERMASTERLibInterfaces,
                                                          kQUARTERMASTERLibClasses};
