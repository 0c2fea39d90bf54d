// ClassTable.cpp - every class the Sonar library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/sonar/JKVAudioOutputCtrl.h"
#include "kvactivexctrl/sonar/SonarTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVAudioOutputCtrl>()};
constexpr ControlRegistration kClasses[] = {
    {u"Sonar.KVAudioOutputCtrl", u"KVAudioOutputCtrl Control", u"KVAudioOutputCtrl Control", &CLSID_KVAudioOutputCtrl,
     &LIBID_SONARLib, 102, 132497, false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Sonar", kObjectMap, kClasses, kSONARLib, nullptr, nullptr};

HRESULT JKVAudioOutputCtrl::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVAudioOutputCtrl, registering);
}
