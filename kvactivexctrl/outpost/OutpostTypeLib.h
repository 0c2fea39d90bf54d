// OutpostTypeLib.h - the type library OUTPOSTLib of the Outpost library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/outpost/CProxy__IKVRemoteMonitoringCtrlEvents.h"
#include "kvactivexctrl/outpost/IKVRemoteMonitoringCtrl.h"

// Describes the control to type-information readers through constant tables linked by address:
// this list feeds the class entry, and the interface and class lists feed the library entry. Both
// interfaces are defaults, the first for calls into the control and the second, marked FSOURCE,
// for the events it fires.
inline constexpr kvcom::ImplementedEntry kKVRemoteMonitoringCtrlImplemented[] = {
    {&kIKVRemoteMonitoringCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVRemoteMonitoringCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// FCANCREATE lets clients create the class from its type information; FCONTROL marks it as a
// control for containers.
inline constexpr kvcom::CoclassEntry kKVRemoteMonitoringCtrlClass = {
    CLSID_KVRemoteMonitoringCtrl, u"KVRemoteMonitoringCtrl", u"KVRemoteMonitoringCtrl Control",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVRemoteMonitoringCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kOUTPOSTLibInterfaces[] = {&kIKVRemoteMonitoringCtrl,
                                                                         &k_IKVRemoteMonitoringCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kOUTPOSTLibClasses[] = {&kKVRemoteMonitoringCtrlClass};
inline constexpr kvcom::TypeLibEntry kOUTPOSTLib = {
    LIBID_OUTPOSTLib, 1, 0, 0, u"OUTPOSTLib", u"Outpost 1.0 Type Library", kOUTPOSTLibInterfaces, kOUTPOSTLibClasses};
