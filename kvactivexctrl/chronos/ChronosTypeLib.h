// ChronosTypeLib.h - the type library CHRONOSLib of the Chronos library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/chronos/CProxy__IKVTimeLineEvents.h"
#include "kvactivexctrl/chronos/IKVTimeLine.h"

inline constexpr kvcom::ImplementedEntry kKVTimeLineImplemented[] = {
    {&kIKVTimeLine, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVTimeLineEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVTimeLineClass = {CLSID_KVTimeLine, u"KVTimeLine", u"KVTimeLine Control",
                                                         TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                                                         kKVTimeLineImplemented};

inline constexpr const kvcom::InterfaceEntry* kCHRONOSLibInterfaces[] = {&kIKVTimeLine, &k_IKVTimeLineEvents};
inline constexpr const kvcom::CoclassEntry* kCHRONOSLibClasses[] = {&kKVTimeLineClass};
inline constexpr kvcom::TypeLibEntry kCHRONOSLib = {
    LIBID_CHRONOSLib, 1, 0, 0, u"CHRONOSLib", u"Chronos 1.0 Type Library", kCHRONOSLibInterfaces, kCHRONOSLibClasses};
