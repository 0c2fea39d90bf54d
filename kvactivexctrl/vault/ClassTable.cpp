// ClassTable.cpp - every class the Vault library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/vault/JKVStorageManagerCtrl.h"
#include "kvactivexctrl/vault/VaultTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVStorageManagerCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Vault.KVStorageManagerCtrl", u"KVStorageManagerCtrl Control", u"KVStorageManagerCtrl Control",
     &CLSID_KVStorageManagerCtrl, &LIBID_VAULTLib, 203, 132497, false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Vault", kObjectMap, kClasses, kVAULTLib, nullptr, nullptr};

HRESULT JKVStorageManagerCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVStorageManagerCtrl, registering);
}
