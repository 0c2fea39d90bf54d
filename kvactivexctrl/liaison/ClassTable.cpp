// ClassTable.cpp - every class the Liaison library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/liaison/JKVConnectionCtrl.h"
#include "kvactivexctrl/liaison/LiaisonTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVConnectionCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Liaison.KVConnectionCtrl", u"KVConnectionCtrl Control", u"KVConnectionCtrl Class", &CLSID_KVConnectionCtrl,
     &LIBID_LIAISONLib, 101, 131473, false, false},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Liaison", kObjectMap, kClasses, kLIAISONLib, nullptr, nullptr};

HRESULT JKVConnectionCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVConnectionCtrl, registering);
}
