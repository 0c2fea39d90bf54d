// BuiltInClasses.h - the classes the run time itself provides, found before the registry.
#pragma once

#include "platform/com/base/unknown.h"

namespace kvcom {

// The class object of built-in class `clsid`, or null. It lives as long as the process: its
// references are not counted.
IClassFactory* builtInClassFactory(REFCLSID clsid);

}  // namespace kvcom
