// ClassTable.cpp - every class the Chronos library exports: its object map, the registry keys of
// each class, and the library's type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "kvactivexctrl/chronos/ChronosTypeLib.h"
#include "kvactivexctrl/chronos/JKVTimeLine.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<JKVTimeLine>()};
constexpr ControlRegistration kClasses[] = {
    {u"Chronos.KVTimeLine", u"KVTimeLine Control", u"KVTimeLine Control", &CLSID_KVTimeLine, &LIBID_CHRONOSLib, 102,
     131473, false, true},
};

}  // namespace

const ControlLibrary kControlLibrary = {u"Chronos", kObjectMap, kClasses, kCHRONOSLib, nullptr, nullptr};

HRESULT JKVTimeLine::UpdateRegistry(BOOL registering) { return updateClassRegistry(CLSID_KVTimeLine, registering); }
