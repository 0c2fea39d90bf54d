// ArchivistTypeLib.h - the type library ARCHIVISTLib of the Archivist library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/archivist/CProxy__IKVStorageAccessCtrlEvents.h"
#include "kvactivexctrl/archivist/IKVStorageAccessCtrl.h"

inline constexpr kvcom::ImplementedEntry kKVStorageAccessCtrlImplemented[] = {
    {&kIKVStorageAccessCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVStorageAccessCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVStorageAccessCtrlClass = {
    CLSID_KVStorageAccessCtrl, u"KVStorageAccessCtrl", u"KVStorageAccessCtrl Class",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVStorageAccessCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kARCHIVISTLibInterfaces[] = {&kIKVStorageAccessCtrl,
                                                                           &k_IKVStorageAccessCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kARCHIVISTLibClasses[] = {&kKVStorageAccessCtrlClass};
inline constexpr kvcom::TypeLibEntry kARCHIVISTLib = {
    LIBID_ARCHIVISTLib,  1, 0, 0, u"ARCHIVISTLib", u"Archivist 1.0 Type Library", kARCHIVISTLibInterfaces,
    kARCHIVISTLibClasses};
