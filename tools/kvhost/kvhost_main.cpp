// kvhost_main.cpp - the host container's command line.
//
//   kvhost register LIB            run the library's DllRegisterServer
//   kvhost register-all            register every control library beside kvhost or installed
//                                  with it (LibraryRegistration.h)
//   kvhost unregister LIB          run its DllUnregisterServer
//   kvhost list                    the registered controls: programmatic identifier, class, library
//   kvhost run [-e] [-D NAME=VALUE]... [SCRIPT|-]
//                                  a script from the file or standard input (ScriptRunner.h);
//                                  -e (--stop-on-error) stops at the first failed command; -D
//                                  sets $NAME (a literal, else a string) before the first line
//   kvhost --help                  the commands and the script language
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kvapi/kvutils/core/TextFormat.h"
#include "platform/com/runtime/apartment.h"
#include "platform/kernel/module.h"
#include "tools/kvhost/ControlList.h"
#include "tools/kvhost/HostOutput.h"
#include "tools/kvhost/LibraryRegistration.h"
#include "tools/kvhost/ScriptRunner.h"

namespace {

// Maps the command line to one action and returns its exit status: 0 for success, 2 for a command
// line or script file that cannot be used, 1 for a failed registration. main sets up COM around
// dispatchCommand, which chooses the action by the first argument and the argument count. The
// commands share one HostOutput over standard output, while usage and start-up errors go to
// standard error. For run, the exit status is otherwise whatever the script runner returns.
constexpr const char* kUsage =
    "usage: kvhost register LIB | register-all | unregister LIB | list | run [-e|--stop-on-error] "
    "[-D NAME=VALUE]... [SCRIPT|-] | --help\n";

// Starts with an empty line because help prints it directly after kUsage.
constexpr const char* kHelp =
    "\n"
    "  register LIB       registers the control library LIB (its DllRegisterServer)\n"
    "  register-all       registers every control library beside kvhost and in the installation's\n"
    "                     library folder\n"
    "  unregister LIB     unregisters LIB (its DllUnregisterServer)\n"
    "  list               the registered controls: programmatic identifier, class, library\n"
    "  run [-e] [SCRIPT]  runs a script from the file or standard input, one command per line;\n"
    "                     -e (--stop-on-error) stops at the first failed command with status 1;\n"
    "                     -D NAME=VALUE (repeatable) sets $NAME: a literal, else a string\n"
    "\n"
    "The registrations go to the registry folder KV_REGISTRY_DIR names, else to the user's.\n"
    "\n"
    "Script commands:\n"
    "  create NAME PROGID [load FILE]   sites the control in a 360 x 288 window of its own\n"
    "  set NAME PROPERTY VALUE, get NAME PROPERTY, call NAME METHOD ARGS...\n"
    "      literals: integers, doubles, true/false, \"strings\" with \\r \\n \\t \\\" \\\\;\n"
    "      $VAR for a variable, &VAR for an out-parameter\n"
    "  let VAR = call|get ...           keeps the answer in VAR\n"
    "  wait NAME EVENT TIMEOUT_MS [ARG|_ ...], sleep MS\n"
    "  expect A OP B                    OP: == != < <= > >=, ~= TOL\n"
    "  ambient NAME PROP VALUE, size NAME W H, snapshot NAME FILE.png|.bmp\n"
    "  click|dblclick NAME X Y [left|right|middle] [shift] [ctrl], move NAME X Y\n"
    "  wheel NAME X Y DELTA, key NAME VK, char NAME CODE, drop NAME X Y FILE...\n"
    "  print TEXT..., echo on|off, members NAME, release NAME\n"
    "Events print as they arrive; a failed command prints its line, HRESULT and exception text.\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

int help() {
  std::cout << kUsage << kHelp;
  return 0;
}

// Runs one registration step on one library and reports it in a single line. registerAll calls it
// for each library it finds, so a failure is returned as 1 and does not end the program.
int registration(HostOutput& output, const std::string& library, RegistrationStep step) {
  std::string error;
  const HRESULT hr = runRegistration(library, step, error);
  std::string line;
  if (FAILED(hr)) {
    // The cast lets the negative HRESULT print as eight hexadecimal digits, E_FAIL as 0x80004005.
    output.line(formatString(line, "error: %s: hr = 0x%.8X", error.c_str(), static_cast<unsigned>(hr)));
    return 1;
  }
  output.line((step == RegistrationStep::Register ? "registered " : "unregistered ") + library);
  return 0;
}

std::string programPath() {
  char path[4096];
  // Module 0 means the running program. The returned length leaves out the terminating null, and a
  // failed call returns 0, which yields an empty path.
  const DWORD length = GetModuleFileNameA(0, path, sizeof path);
  return std::string(path, length);
}

// Registers each control library near the program; 1 when none is found or one fails.
int registerAll(HostOutput& output) {
  int status = 0;
  int registered = 0;
  for (const std::string& library : librariesNear(programPath())) {
    if (!isControlLibrary(library)) continue;
    // Counts libraries tried, not those that succeeded, so the message below appears only when
    // none was found. A failure sets status but the loop goes on, so one bad library does not keep
    // the others from being registered.
    ++registered;
    if (registration(output, library, RegistrationStep::Register) != 0) status = 1;
  }
  if (registered == 0) {
    output.line("error: no control library beside " + programPath() + " or in its installation");
    return 1;
  }
  return status;
}

// Prints one line per control; with none registered it prints nothing and still returns 0.
int list(HostOutput& output) {
  for (const RegisteredControl& control : registeredControls())
    output.line(control.progId + " " + control.clsid + " " + control.path);
  return 0;
}

int script(HostOutput& output, int argc, char** argv) {
  bool stopOnError = false;
  const char* file = nullptr;
  std::vector<std::string> definitions;
  // Starts after the program name and "run". For "run -e -D N=5 a.txt" the loop sets stopOnError,
  // keeps "N=5" and takes a.txt as the file; a second file name would end in usage.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-e") == 0 || std::strcmp(argv[i], "--stop-on-error") == 0)
      stopOnError = true;
    else if (std::strcmp(argv[i], "-D") == 0 && i + 1 < argc)
      definitions.push_back(argv[++i]);
    else if (file == nullptr)
      file = argv[i];
    else
      return usage();
  }
  ScriptRunner runner(output, stopOnError);
  // Definitions are applied in the order given, so the last one wins for a repeated name. A
  // rejected one ends the program before any script line runs.
  for (const std::string& definition : definitions) {
    std::string error;
    if (!runner.define(definition, error)) {
      std::cerr << "kvhost: -D " << error << "\n";
      return 2;
    }
  }
  // Standard input serves both for "-" and for no file at all.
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
  // The counts include the program name and the command, so "register LIB" has argc 3. A known
  // command with the wrong number of arguments falls through to usage; only run checks its own.
  if (command == "register" && argc == 3) return registration(output, argv[2], RegistrationStep::Register);
  if (command == "register-all" && argc == 2) return registerAll(output);
  if (command == "unregister" && argc == 3) return registration(output, argv[2], RegistrationStep::Unregister);
  if (command == "list" && argc == 2) return list(output);
  if (command == "run") return script(output, argc, argv);
  if ((command == "--help" || command == "-h") && argc == 2) return help();
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  // COM must be ready on this thread before any command creates or registers a control. The
  // single-threaded apartment ties the controls created here to this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The runner and the output are locals of the functions called here, so they are destroyed
  // before CoUninitialize closes the apartment. Keeping either alive in main would break that
  // order.
  const int status = dispatchCommand(argc, argv);
  CoUninitialize();
  return status;
}
