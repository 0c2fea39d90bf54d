// LibraryRegistration.cpp - the library's own registration functions.
#include "tools/kvhost/LibraryRegistration.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/kernel/module.h"

namespace fs = std::filesystem;

namespace {

using RegistrationFunction = HRESULT (*)();
// Loads a control library and calls the registration function it exports, and lists the libraries
// in the program's folder and the install folder. Nothing here unloads a module afterwards.
// Failures come back as an HRESULT with text, as an empty list or as false.
constexpr const char* kRegisterFunction = "DllRegisterServer";

void addLibrariesOf(const fs::path& folder, std::vector<std::string>& libraries) {
  std::vector<std::string> found;
  std::error_code error;
  // With the error_code overload a missing folder yields an empty range instead of an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    // Only the last extension counts, so libx.so is taken and libx.so.1, whose extension is .1, is
    // not.
    if (entry.path().extension() == ".so" && entry.is_regular_file(error)) found.push_back(entry.path().string());
  }
  // Directory iteration has no defined order; sorting before the append keeps each folder's
  // libraries together.
  std::sort(found.begin(), found.end());
  libraries.insert(libraries.end(), found.begin(), found.end());
}

}  // namespace

HRESULT runRegistration(const std::string& libraryPath, RegistrationStep step, std::string& error) {
  const HMODULE module = LoadLibraryA(libraryPath.c_str());
  if (module == 0) {
    error = "cannot load " + libraryPath;
    return CO_E_DLLNOTFOUND;
  }
  const char* const name = step == RegistrationStep::Register ? kRegisterFunction : "DllUnregisterServer";
  const auto function = reinterpret_cast<RegistrationFunction>(GetProcAddress(module, name));
  // Stands when the export is missing; otherwise the function's own answer replaces it.
  HRESULT hr = CO_E_ERRORINDLL;
  if (function == nullptr)
    error = libraryPath + " has no " + name;
  else if (FAILED(hr = function()))
    error = std::string(name) + " failed";
  return hr;
}

std::vector<std::string> librariesNear(const std::string& programPath) {
  const fs::path programFolder = fs::path(programPath).lexically_normal().parent_path();
  const fs::path installFolder = (programFolder / KV_LIBRARIES_FROM_PROGRAMS).lexically_normal();
  std::vector<std::string> libraries;
  addLibrariesOf(programFolder, libraries);
  if (installFolder != programFolder) addLibrariesOf(installFolder, libraries);
  return libraries;
}

bool isControlLibrary(const std::string& libraryPath) {
  const HMODULE module = LoadLibraryA(libraryPath.c_str());
  return module != 0 && GetProcAddress(module, kRegisterFunction) != nullptr;
}
