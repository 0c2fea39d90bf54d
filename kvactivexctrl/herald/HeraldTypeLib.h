// HeraldTypeLib.h - the type library HERALDLib of the Herald library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/herald/CProxy__IKVEventCtrlEvents.h"
#include "kvactivexctrl/herald/IKVEventCtrl.h"

inline constexpr kvcom::ImplementedEntry kKVEventCtrlImplemented[] = {
    {&kIKVEventCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVEventCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVEventCtrlClass = {CLSID_KVEventCtrl, u"KVEventCtrl", u"KVEventCtrl Class",
                                                          TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                                                          kKVEventCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kHERALDLibInterfaces[] = {&kIKVEventCtrl, &k_IKVEventCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kHERALDLibClasses[] = {&kKVEventCtrlClass};
inline constexpr kvcom::TypeLibEntry kHERALDLib = {
    LIBID_HERALDLib, 1, 0, 0, u"HERALDLib", u"Herald 1.0 Type Library", kHERALDLibInterfaces, kHERALDLibClasses};
