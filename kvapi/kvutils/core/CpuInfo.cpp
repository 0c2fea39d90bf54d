// CpuInfo.cpp - the vendor, family and model table.
#include "kvapi/kvutils/core/CpuInfo.h"

#include <cstring>

#include "platform/kernel/cpuid.h"

namespace {

// Turns the CPUID answers into a model name and SIMD flags. The constructor cuts family and model
// out of the signature, takes the name from the first table row that matches, and copies it into
// the object; the flags are derived separately from the feature word. Callers share one instance
// through get().
constexpr int kAnyFamily = -1;

struct ModelRow {
  const char* vendor;
  int family;  // kAnyFamily: every family
  unsigned firstModel;
  unsigned lastModel;
  const char* name;
};

constexpr const char* kAmd = "AuthenticAMD";
constexpr const char* kIntel = "GenuineIntel";

// Model ranges include both ends, and a gap such as GenuineIntel family 6, model 9 ends in
// "Unknown". Each name must fit into the 32 bytes of CpuInfo::name with its 0 byte, because the
// copy is not bounded.
constexpr ModelRow kModels[] = {
    {kAmd, 4, 0, 15, "AMD Am486"},
    {kAmd, 5, 0, 3, "AMD K5"},
    {kAmd, 5, 6, 7, "AMD K6"},
    {kAmd, 5, 8, 8, "AMD K6-2"},
    {kAmd, 5, 9, 15, "AMD K6-3"},
    {kAmd, 6, 0, 15, "AMD ATHLON"},
    {kIntel, 4, 0, 1, "INTEL 486DX"},
    {kIntel, 4, 2, 2, "INTEL 486SX"},
    {kIntel, 4, 3, 3, "INTEL 486DX2"},
    {kIntel, 4, 4, 4, "INTEL 486SL"},
    {kIntel, 4, 5, 5, "INTEL 486SX2"},
    {kIntel, 4, 7, 7, "INTEL 486DX2E"},
    {kIntel, 4, 8, 8, "INTEL 486DX4"},
    {kIntel, 5, 1, 3, "INTEL Pentium"},
    {kIntel, 5, 4, 4, "INTEL Pentium-MMX"},
    {kIntel, 6, 1, 1, "INTEL Pentium-Pro"},
    {kIntel, 6, 3, 3, "INTEL Pentium-II"},
    {kIntel, 6, 5, 5, "INTEL Pentium-II"},
    {kIntel, 6, 6, 6, "INTEL Celeron"},
    {kIntel, 6, 7, 8, "INTEL Pentium-III"},
    {kIntel, 6, 10, 11, "INTEL Pentium-III"},
    {kIntel, 15, 0, 15, "INTEL Pentium-4"},
    {"CyrixInstead", kAnyFamily, 0, 15, "Cyrix"},
    {"CentaurHauls", kAnyFamily, 0, 15, "Centaur"},
};

constexpr uint32_t kEdxMmx = 1u << 23;
constexpr uint32_t kEdxSse = 1u << 25;
constexpr uint32_t kEdxSse2 = 1u << 26;

const char* modelName(const char* vendor, int family, unsigned model) {
  for (const ModelRow& row : kModels)
    if (std::strcmp(row.vendor, vendor) == 0 && (row.family == kAnyFamily || row.family == family) &&
        model >= row.firstModel && model <= row.lastModel)
      return row.name;
  return "Unknown";
}

}  // namespace

CpuInfo::CpuInfo() {
  const CpuIdAnswers cpu = QueryCpuId();
  // Model is bits 4 to 7 and family bits 8 to 11: signature 0x683 gives model 8, family 6, so
  // "INTEL Pentium-III" for a GenuineIntel vendor.
  const unsigned model = (cpu.signature >> 4) & 0xF;
  const int family = static_cast<int>((cpu.signature >> 8) & 0xF);
  std::strcpy(name, modelName(cpu.vendor, family, model));
  if (std::strcmp(cpu.vendor, kIntel) == 0) {
    if ((cpu.features & kEdxMmx) && (cpu.features & kEdxSse)) features |= kMmxAndSse;
    if (cpu.features & kEdxSse) features |= kSse;
    if (cpu.features & kEdxSse2) features |= kSse2;
  }
}

const CpuInfo& CpuInfo::get() {
  // A local static is initialised once even when several threads arrive together.
  static const CpuInfo instance;
  return instance;
}
