// TestControlLibrary.cpp - the test control's library: its object map, its class's keys and its
// type library, for the library entry of the control framework.
#include "common/library/ControlLibrary.h"
#include "tests/common/testcontrol/TestControl.h"

namespace {

constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<CTestControl>()};
constexpr ControlRegistration kClasses[] = {kTestControlRegistration};

}  // namespace

const ControlLibrary kControlLibrary = {u"KvTestControl", kObjectMap, kClasses, kTestControlLibrary, nullptr, nullptr};

HRESULT CTestControl::UpdateRegistry(BOOL registering) { return updateClassRegistry(CLSID_TestControl, registering); }
