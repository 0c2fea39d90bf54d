// EntryModule.cpp - a library with an explicit entry and resources, built once per name
// (KV_ENTRY_NAME) for the module entry tests. Its entry reports each call through the debugger
// output, which the test reads; with KV_ENTRY_REFUSES its attach refuses the load.
#include <string>

#include "platform/kernel/debugout.h"
#include "platform/kernel/resources.h"

#define KV_WIDE2(text) u##text
#define KV_WIDE(text) KV_WIDE2(text)

namespace {

constexpr char16_t kName[] = KV_WIDE(KV_ENTRY_NAME);
constexpr char kScript[] = "HKCR { " KV_ENTRY_NAME " = s 'Module' }";
constexpr unsigned char kBitmap[] = {'B', 'M', 0x3E, 0, 0, 0};

const KvResourceEntry kResources[] = {
    {RT_STRING, MAKEINTRESOURCEA(100), kName, sizeof kName - sizeof kName[0]},
    {"REGISTRY", MAKEINTRESOURCEA(101), kScript, sizeof kScript - 1},
    {RT_BITMAP, MAKEINTRESOURCEA(202), kBitmap, sizeof kBitmap},
};

void report(const char* what, HINSTANCE instance) {
  OutputDebugStringA((std::string(what) + " " KV_ENTRY_NAME " " + std::to_string(instance) + "\n").c_str());
}

HINSTANCE self = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL kvModuleAttach(HINSTANCE instance) {
  self = instance;
  report("attach", instance);
  kvRegisterModuleResources(instance, kResources, sizeof kResources / sizeof kResources[0]);
#ifdef KV_ENTRY_REFUSES
  return FALSE;
#else
  return TRUE;
#endif
}

extern "C" __attribute__((visibility("default"))) void kvModuleDetach() { report("detach", self); }
