// Tests of the processor identification table, with forced CPUID answers.
#include "kvapi/kvutils/core/CpuInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/cpuid_test_hooks.h"

namespace {

// Bit positions in EDX of CPUID leaf 1. These are raw input bits, distinct from the flags of
// CpuInfo such as CpuInfo::kSse, which appear in the results.
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t kSse2 = 1u << 26;

// Packs a leaf 1 signature with the family in bits 8 to 11, the model in bits 4 to 7 and stepping
// 3: family 6, model 8 gives 0x683. Both arguments must stay below 16, since a model of 16 would
// spill into the family.
uint32_t signature(uint32_t family, uint32_t model) { return (family << 8) | (model << 4) | 0x3; }

class CpuInfoTest : public testing::Test {
 protected:
  // Lifts the forced answers after each test, so that the test of the real processor does not
  // depend on which test ran before it.
  void TearDown() override { kvtest::forceCpuIdAnswers(nullptr); }

  // The answers must be forced before CpuInfo is constructed, because the constructor is what
  // reads them.
  static CpuInfo identify(const char* vendor, uint32_t highestLeaf, uint32_t signature, uint32_t edx) {
    CpuIdAnswers answers{};
    answers.highestLeaf = highestLeaf;
    // The struct starts zeroed and the copy stops one byte short, so the vendor text stays
    // null-terminated.
    std::strncpy(answers.vendor, vendor, sizeof answers.vendor - 1);
    answers.signature = signature;
    answers.features = edx;
    kvtest::forceCpuIdAnswers(&answers);
    return CpuInfo();
  }
};

TEST_F(CpuInfoTest, NamesModelsFromTheVendorFamilyModelTable) {
  const struct {
    const char* vendor;
    uint32_t family;
    uint32_t model;
    const char* name;
  } cases[] = {
      {"GenuineIntel", 6, 8, "INTEL Pentium-III"},
      {"GenuineIntel", 6, 11, "INTEL Pentium-III"},
      {"GenuineIntel", 6, 9, "Unknown"},
      {"GenuineIntel", 6, 5, "INTEL Pentium-II"},
      {"GenuineIntel", 6, 4, "Unknown"},
      {"GenuineIntel", 4, 6, "Unknown"},
      {"GenuineIntel", 4, 8, "INTEL 486DX4"},
      {"GenuineIntel", 5, 4, "INTEL Pentium-MMX"},
      {"GenuineIntel", 15, 2, "INTEL Pentium-4"},
      {"GenuineIntel", 7, 0, "Unknown"},
      {"AuthenticAMD", 6, 3, "AMD ATHLON"},
      {"AuthenticAMD", 5, 3, "AMD K5"},
      {"AuthenticAMD", 5, 4, "Unknown"},
      {"AuthenticAMD", 5, 8, "AMD K6-2"},
      {"AuthenticAMD", 5, 15, "AMD K6-3"},
      {"AuthenticAMD", 4, 9, "AMD Am486"},
      {"CyrixInstead", 3, 1, "Cyrix"},
      {"CentaurHauls", 6, 7, "Centaur"},
      {"OtherMakerCo", 6, 8, "Unknown"},
  };
  // Neighbouring models need not share a name: Intel 6/8 and 6/11 are named, while 6/9 between
  // them is Unknown. The vendor counts too, as 6/8 from an unlisted maker is Unknown.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vendor << " " << c.family << "/" << c.model);
    EXPECT_STREQ(c.name, identify(c.vendor, 1, signature(c.family, c.model), 0).name);
  }
}

TEST_F(CpuInfoTest, FeaturesOnlyForIntel) {
  const struct {
    const char* vendor;
    uint32_t family;
    uint32_t edx;
    const char* name;
    uint32_t features;
  } cases[] = {
      {"GenuineIntel", 6, kMmx | kSse | kSse2, "INTEL Pentium-III", 7},
      {"GenuineIntel", 6, kSse, "INTEL Pentium-III", CpuInfo::kSse},
      {"GenuineIntel", 6, kMmx | kSse2, "INTEL Pentium-III", CpuInfo::kSse2},
      {"AuthenticAMD", 6, kMmx | kSse | kSse2, "AMD ATHLON", 0},
      {"OtherMakerCo", 6, kMmx | kSse | kSse2, "Unknown", 0},
  };
  // In the Intel rows all three bits give 7, but MMX with SSE2 and no SSE gives kSse2 alone. The
  // same bits from another vendor give 0, even when the processor has a name.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vendor << " edx=" << std::hex << c.edx);
    const CpuInfo info = identify(c.vendor, 2, signature(c.family, 8), c.edx);
    EXPECT_STREQ(c.name, info.name);
    EXPECT_EQ(c.features, info.features);
    EXPECT_EQ(0u, info.reserved);
  }
}

TEST_F(CpuInfoTest, RealProcessorAnswersLeavesZeroAndOne) {
  const CpuIdAnswers real = QueryCpuId();
  // Without leaf 1 there is no signature to check.
  if (real.highestLeaf == 0) GTEST_SKIP() << "this processor answers no CPUID leaf 1";
  EXPECT_EQ(12u, std::strlen(real.vendor));
  EXPECT_NE(0u, real.signature);
  EXPECT_STREQ(CpuInfo().name, CpuInfo::get().name) << "the process-wide object reads the real processor";
}

}  // namespace
