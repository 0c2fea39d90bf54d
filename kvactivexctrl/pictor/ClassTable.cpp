// ClassTable.cpp - every class the Pictor library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/Pictor.h"
#include "kvactivexctrl/pictor/PictorTypeLib.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<CKVActiveXComponent>()};
constexpr ControlRegistration kClasses[] = {
    {u"Pictor.KVActiveXComponent", u"KVActiveXComponent Class", u"KVActiveXComponent Class", &CLSID_KVActiveXComponent,
     &LIBID_PICTORLib, 101, 131473, false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Pictor", kObjectMap, kClasses, kPICTORLib, pictorAttached, pictorDetaching};

HRESULT CKVActiveXComponent::UpdateRegistry(BOOL registering) {
  return updateClassRegistry(CLSID_KVActiveXComponent, registering);
}
