// ClassTable.cpp - every class the Herald library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/herald/CKVEventCtrl.h"
#include "kvactivexctrl/herald/HeraldTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<CKVEventCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Herald.KVEventCtrl", u"KVEventCtrl Class", u"KVEventCtrl Class", &CLSID_KVEventCtrl, &LIBID_HERALDLib, 101,
     132497, true, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Herald", kObjectMap, kClasses, kHERALDLib, nullptr, nullptr};

HRESULT CKVEventCtrl::UpdateRegistry(BOOL registering) { return updateClassRegistry(CLSID_KVEventCtrl, registering); }
