// PictorTypeLib.h - the type library PICTORLib of the Pictor library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/pictor/CProxy__IKVActiveXComponentEvents.h"
#include "kvactivexctrl/pictor/IKVActiveXComponent.h"

inline constexpr kvcom::ImplementedEntry kKVActiveXComponentImplemented[] = {
    {&kIKVActiveXComponent, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVActiveXComponentEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVActiveXComponentClass = {
    CLSID_KVActiveXComponent, u"KVActiveXComponent", u"KVActiveXComponent Class",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVActiveXComponentImplemented};

inline constexpr const kvcom::InterfaceEntry* kPICTORLibInterfaces[] = {&kIKVActiveXComponent,
                                                                        &k_IKVActiveXComponentEvents};
inline constexpr const kvcom::CoclassEntry* kPICTORLibClasses[] = {&kKVActiveXComponentClass};
inline constexpr kvcom::TypeLibEntry kPICTORLib = {
    LIBID_PICTORLib, 1, 0, 0, u"PICTORLib", u"Pictor 1.0 Type Library", kPICTORLibInterfaces, kPICTORLibClasses};
