// SonarTypeLib.h - the type library SONARLib of the Sonar library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/sonar/CProxy__IKVAudioOutputCtrlEvents.h"
#include "kvactivexctrl/sonar/IKVAudioOutputCtrl.h"

inline constexpr kvcom::ImplementedEntry kKVAudioOutputCtrlImplemented[] = {
    {&kIKVAudioOutputCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVAudioOutputCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVAudioOutputCtrlClass = {
    CLSID_KVAudioOutputCtrl, u"KVAudioOutputCtrl", u"KVAudioOutputCtrl Class", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
    kKVAudioOutputCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kSONARLibInterfaces[] = {&kIKVAudioOutputCtrl,
                                                                       &k_IKVAudioOutputCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kSONARLibClasses[] = {&kKVAudioOutputCtrlClass};
inline constexpr kvcom::TypeLibEntry kSONARLib = {
    LIBID_SONARLib, 1, 0, 0, u"SONARLib", u"Sonar 1.0 Type Library", kSONARLibInterfaces, kSONARLibClasses};
