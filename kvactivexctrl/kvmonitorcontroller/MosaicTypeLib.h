// MosaicTypeLib.h - the type library MOSAICLib of the Mosaic library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrl2Events.h"
#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrlEvents.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl2.h"

// Describes the type library as compile-time tables linked by address. Each class entry points to
// its list of implemented interfaces, and the library entry at the end gathers the interfaces and
// classes, so each table has to be defined before the one that refers to it. Both classes pair a
// default interface for incoming calls with a default source interface for the events they fire.
inline constexpr kvcom::ImplementedEntry kKVMonitorManagerCtrlImplemented[] = {
    {&kIKVMonitorManagerCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVMonitorManagerCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVMonitorManagerCtrlClass = {
    CLSID_KVMonitorManagerCtrl, u"KVMonitorManagerCtrl", u"KVMonitorManagerCtrl Control",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVMonitorManagerCtrlImplemented};
// Without IMPLTYPEFLAG_FSOURCE the event interface would read as one the class implements itself,
// and a search for the default source would pass over it.
inline constexpr kvcom::ImplementedEntry kKVMonitorManagerCtrl2Implemented[] = {
    {&kIKVMonitorManagerCtrl2, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVMonitorManagerCtrl2Events, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVMonitorManagerCtrl2Class = {
    CLSID_KVMonitorManagerCtrl2, u"KVMonitorManagerCtrl2", u"KVMonitorManagerCtrl2 Control",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVMonitorManagerCtrl2Implemented};

// Holds the same interface entries that the class tables point to, so both routes lead to one
// description.
inline constexpr const kvcom::InterfaceEntry* kMOSAICLibInterfaces[] = {
    &kIKVMonitorManagerCtrl, &k_IKVMonitorManagerCtrlEvents, &kIKVMonitorManagerCtrl2, &k_IKVMonitorManagerCtrl2Events};
inline constexpr const kvcom::CoclassEntry* kMOSAICLibClasses[] = {&kKVMonitorManagerCtrlClass,
                                                                   &kKVMonitorManagerCtrl2Class};
inline constexpr kvcom::TypeLibEntry kMOSAICLib = {
    LIBID_MOSAICLib, 1, 0, 0, u"MOSAICLib", u"Mosaic 1.0 Type Library", kMOSAICLibInterfaces, kMOSAICLibClasses};
