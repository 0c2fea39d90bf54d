// VaultTypeLib.h - the type library VAULTLib of the Vault library, version 1.0: its interfaces and
// classes, as the run time's type information reads them.
#pragma once

#include "kvactivexctrl/vault/CProxy__IKVStorageManagerCtrlEvents.h"
#include "kvactivexctrl/vault/IKVStorageManagerCtrl.h"

inline constexpr kvcom::ImplementedEntry kKVStorageManagerCtrlImplemented[] = {
    {&kIKVStorageManagerCtrl, IMPLTYPEFLAG_FDEFAULT},
    {&k_IKVStorageManagerCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kKVStorageManagerCtrlClass = {
    CLSID_KVStorageManagerCtrl, u"KVStorageManagerCtrl", u"KVStorageManagerCtrl Control",
    TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kKVStorageManagerCtrlImplemented};

inline constexpr const kvcom::InterfaceEntry* kVAULTLibInterfaces[] = {&kIKVStorageManagerCtrl,
                                                                       &k_IKVStorageManagerCtrlEvents};
inline constexpr const kvcom::CoclassEntry* kVAULTLibClasses[] = {&kKVStorageManagerCtrlClass};
inline constexpr kvcom::TypeLibEntry kVAULTLib = {
    LIBID_VAULTLib, 1, 0, 0, u"VAULTLib", u"Vault 1.0 Type Library", kVAULTLibInterfaces, kVAULTLibClasses};
