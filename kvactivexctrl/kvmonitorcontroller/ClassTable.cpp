// ClassTable.cpp - every class the Mosaic library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl.h"
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl2.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVMonitorManagerCtrl>(),
                                                kvcom::objectMapEntry<JKVMonitorManagerCtrl2>()};
constexpr ControlRegistration kClasses[] = {
    {u"Mosaic.KVMonitorManagerCtrl", u"KVMonitorManagerCtrl Control", u"KVMonitorManagerCtrl Control",
     &CLSID_KVMonitorManagerCtrl, &LIBID_MOSAICLib, 101, 132497, true, true},
    {u"Mosaic.KVMonitorManagerCtrl2", u"KVMonitorManagerCtrl2 Control", u"KVMonitorManagerCtrl2 Control",
     &CLSID_KVMonitorManagerCtrl2, &LIBID_MOSAICLib, 101, 132497, true, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Mosaic", kObjectMap, kClasses, kMOSAICLib, nullptr, nullptr};

HRESULT JKVMonitorManagerCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVMonitorManagerCtrl, registering);
}

HRESULT JKVMonitorManagerCtrl2::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVMonitorManagerCtrl2, registering);
}
