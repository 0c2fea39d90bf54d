// ClassTable.cpp - every class the Quartermaster library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/quartermaster/JKVVideoEquipmentManagerCtrl.h"
#include "kvactivexctrl/quartermaster/QuartermasterTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVVideoEquipmentManagerCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Quartermaster.KVVideoEquipmentManagerCtrl", u"KVVideoEquipmentManagerCtrl Control",
     u"KVVideoEquipmentManagerCtrl Control", &CLSID_KVVideoEquipmentManagerCtrl, &LIBID_QUARTERMASTERLib, 202, 132497,
     false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Quartermaster", kObjectMap, kClasses, kQUARTERMASTERLib, nullptr, nullptr};

HRESULT JKVVideoEquipmentManagerCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVVideoEquipmentManagerCtrl, registering);
}
