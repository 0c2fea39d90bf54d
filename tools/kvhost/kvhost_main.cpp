// kvhost_main.cpp - the host container's command line.
//
//   kvhost register LIB            run the library's DllRegisterServer
//   kvhost unregister LIB          run its DllUnregisterServer
//   kvhost list                    the registered controls: programmatic identifier, class, library
//   kvhost run [-e] [SCRIPT|-]     a script from the file or standard input (ScriptRunner.h);
//                                  -e (--stop-on-error) stops at the first failed command
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "kvapi/kvutils/TextFormat.h"
#include "platform/com/apartment.h"
#include "tools/kvhost/ControlList.h"
#include "tools/kvhost/HostOutput.h"
#include "tools/kvhost/LibraryRegistration.h"
#include "tools/kvhost/ScriptRunner.h"

namespace {

int usage() {
  std::cerr << "usage: kvhost register LIB | unregister LIB | list | run [-e|--stop-on-error] [SCRIPT|-]\n";
  return 2;
}

int registration(HostOutput& output, const std::string& library, RegistrationStep step) {
  std::string error;
  const HRESULT hr = runRegistration(library, step, error);
  std::string line;
  if (FAILED(hr)) {
    output.line(formatString(line, "error: %s: hr = 0x%.8X", error.c_str(), static_cast<unsigned>(hr)));
    return 1;
  }
  output.line((step == RegistrationStep::Register ? "registered " : "unregistered ") + library);
  return 0;
}

int list(HostOutput& output) {
  for (const RegisteredControl& control : registeredControls())
    output.line(control.progId + " " + control.clsid + " " + control.path);
  return 0;
}

int script(HostOutput& output, int argc, char** argv) {
  bool stopOnError = false;
  const char* file = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-e") == 0 || std::strcmp(argv[i], "--stop-on-error") == 0)
      stopOnError = true;
    else if (file == nullptr)
      file = argv[i];
    else
      return usage();
  }
  ScriptRunner runner(output, stopOnError);
  if (file == nullptr || std::strcmp(file, "-") == 0) return runner.run(std::cin);
  std::ifstream input(file);
  if (!input) {
    std::cerr << "kvhost: cannot read " << file << "\n";
    return 2;
  }
  return runner.run(input);
}

int dispatchCommand(int argc, char** argv) {
  HostOutput output(std::cout);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "register" && argc == 3) return registration(output, argv[2], RegistrationStep::Register);
  if (command == "unregister" && argc == 3) return registration(output, argv[2], RegistrationStep::Unregister);
  if (command == "list" && argc == 2) return list(output);
  if (command == "run") return script(output, argc, argv);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int status = dispatchCommand(argc, argv);
  CoUninitialize();
  return status;
}
