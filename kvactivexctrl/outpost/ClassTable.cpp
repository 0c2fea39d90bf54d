// ClassTable.cpp - every class the Outpost library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/outpost/JKVRemoteMonitoringCtrl.h"
#include "kvactivexctrl/outpost/OutpostTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVRemoteMonitoringCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Outpost.KVRemoteMonitoringCtrl", u"KVRemoteMonitoringCtrl Control", u"KVRemoteMonitoringCtrl Control",
     &CLSID_KVRemoteMonitoringCtrl, &LIBID_OUTPOSTLib, 101, 132497, true, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Outpost", kObjectMap, kClasses, kOUTPOSTLib, nullptr, nullptr};

HRESULT JKVRemoteMonitoringCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVRemoteMonitoringCtrl, registering);
}
