// Tests of the model lookup: the name table and the two registry sources.
#include "kvapi/kvutils/sysinfo/ModelType.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// The tests store a "Model" value under one or both of these keys, and getModelType is expected to
// consult the first before the second.
constexpr const char* kSystemImage = "SOFTWARE\\Korvane\\SystemImage";
constexpr const char* kProduct = "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu";

class ModelTypeTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    JLog::destroy();
  }
  void TearDown() override {
    JLog::destroy();
    RegistryTest::TearDown();
  }
  // A null model creates the key but no "Model" value, a case distinct from both a missing key and
  // an unknown name.
  static void storeModel(const char* path, const char* model) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
    if (model) key.setString("Model", model);
  }
  static size_t warnings(const LogCapture& capture) {
    return capture.linesContaining("getModelType: unknown model type.").size();
  }
};

TEST(ModelTypeNames, ConvertBothWays) {
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {{0, "Unknown"}, {1, "Vigor Max"}, {4, "Cascade Prime"},         {5, "Meridian 3100"},
               {6, "Unknown"}, {7, "Arbor"},     {11, "Sentry Analysis Unit"}, {12, "Unknown"},
               {-1, "Unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The lookup returns a char array that the caller owns, so it goes into a unique_ptr<char[]>,
    // which frees it with delete[].
    std::unique_ptr<char[]> name(modelTypeName(c.code));
    EXPECT_STREQ(c.name, name.get());
  }
  // Names match whole and without regard to case: "cascade PRIME" gives 4, while the bare
  // "Cascade" gives 0, as empty and null names do.
  EXPECT_EQ(4, modelTypeFromName("cascade PRIME"));
  EXPECT_EQ(10, modelTypeFromName("Sentry Recording Unit"));
  EXPECT_EQ(0, modelTypeFromName("Cascade"));
  EXPECT_EQ(0, modelTypeFromName(""));
  EXPECT_EQ(0, modelTypeFromName(nullptr));
}

TEST_F(ModelTypeTest, SystemImageNameComesFirst) {
  storeModel(kSystemImage, "cascade prime");
  storeModel(kProduct, "Arbor");
  EXPECT_EQ(4, getModelType());
}

TEST_F(ModelTypeTest, FallsThroughToTheProductKey) {
  const struct {
    const char* systemImage;  // null: no key
    bool valueInSystemImage;
  } cases[] = {{nullptr, false}, {"Nonesuch 9", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.systemImage ? c.systemImage : "(no key)");
    // The key left by the previous row has to go first. Otherwise the last row, which stores no
    // value, could still find "Nonesuch 9" there.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kSystemImage);
    if (c.systemImage) storeModel(kSystemImage, c.valueInSystemImage ? c.systemImage : nullptr);
    storeModel(kProduct, "Arbor");
    ScopedLogCapture capture;
    EXPECT_EQ(7, getModelType());
    // An unknown or absent name in the first source is not worth a warning while the product key
    // still supplies one.
    EXPECT_EQ(0u, warnings(*capture));
  }
}

TEST_F(ModelTypeTest, NoKnownModelGivesZeroAndOneWarning) {
  {
    // The inner block ends this capture before the next one starts, so each count covers a single
    // getModelType call.
    ScopedLogCapture capture;
    EXPECT_EQ(0, getModelType());
    EXPECT_EQ(1u, warnings(*capture));
    EXPECT_EQ(9, capture->linesContaining("getModelType: unknown model type.")[0].level);
  }
  storeModel(kSystemImage, "Nonesuch");
  storeModel(kProduct, "Nonesuch either");
  ScopedLogCapture capture;
  EXPECT_EQ(0, getModelType());
  EXPECT_EQ(1u, warnings(*capture));
}

}  // namespace
