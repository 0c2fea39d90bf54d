// ClassTable.cpp - every class the Archivist library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/archivist/ArchivistTypeLib.h"
#include "kvactivexctrl/archivist/JKVStorageAccessCtrl.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVStorageAccessCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Archivist.KVStorageAccessCtrl", u"KVStorageAccessCtrl Class", u"KVStorageAccessCtrl Class",
     &CLSID_KVStorageAccessCtrl, &LIBID_ARCHIVISTLib, 103, 132497, false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Archivist", kObjectMap, kClasses, kARCHIVISTLib, nullptr, nullptr};

HRESULT JKVStorageAccessCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVStorageAccessCtrl, registering);
}
