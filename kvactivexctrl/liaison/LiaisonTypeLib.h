// LiaisonTypeLib.h - the type library LIAISONLib of the Liaison library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/liaison/CProxy__IKVConnectionCtrlEvents.h"
#include "kvactivexctrl/liaison/IKVConnectionCtrl.h"

inline constexpr kvcom::ImplementedEntry kKVConnectionCtrlImplemented[] = {
    {&kIKVConnectionCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVConnectionCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVConnectionCtrlClass = {
    CLSID_KVConnectionCtrl, u"KVConnectionCtrl", u"KVConnectionCtrl Class", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
    kKVConnectionCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kLIAISONLibInterfaces[] = {&kIKVConnectionCtrl,
                                                                         &k_IKVConnectionCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kLIAISONLibClasses[] = {&kKVConnectionCtrlClass};
inline constexpr kvcom::TypeLibEntry kLIAISONLib = {
    LIBID_LIAISONLib, 1, 0, 0, u"LIAISONLib", u"Liaison 1.1 Type Library", kLIAISONLibInterfaces, kLIAISONLibClasses};
