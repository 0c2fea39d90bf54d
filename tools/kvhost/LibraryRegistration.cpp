// LibraryRegistration.cpp - the library's own registration functions.
#include "tools/kvhost/LibraryRegistration.h"

#include "platform/kernel/module.h"

namespace {

using RegistrationFunction = HRESULT (*)();

}  // namespace

HRESULT runRegistration(const std::string& libraryPath, RegistrationStep step, std::string& error) {
  const HMODULE module = LoadLibraryA(libraryPath.c_str());
  if (module == 0) {
    error = "cannot load " + libraryPath;
    return CO_E_DLLNOTFOUND;
  }
  const char* const name = step == RegistrationStep::Register ? "DllRegisterServer" : "DllUnregisterServer";
  const auto function = reinterpret_cast<RegistrationFunction>(GetProcAddress(module, name));
  HRESULT hr = CO_E_ERRORINDLL;
  if (function == nullptr)
    error = libraryPath + " has no " + name;
  else if (FAILED(hr = function()))
    error = std::string(name) + " failed";
  return hr;
}
