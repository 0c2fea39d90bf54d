// ModelType.cpp - the model table and the two-source registry lookup.
#include "kvapi/kvutils/sysinfo/ModelType.h"

#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/TextCase.h"

namespace {

// Maps product codes to names and back over one constant table, and finds this computer's code
// from a model name held in the registry. getModelType tries two keys in turn through modelUnder,
// which opens a key and hands it to modelOfKey; the text read there goes through
// modelTypeFromName. Zero means "no known model" at every step, and it is what sends the lookup on
// to the second key.
struct ModelRow {
  int32_t code;
  const char* name;
};

// Codes must stay nonzero and unique, since 0 is the "no model" result. They are not positions: 7
// stands in the sixth row, so the table has to be searched, not indexed.
constexpr ModelRow kModels[] = {{1, "Vigor Max"},
                                {2, "Cascade 12"},
                                {3, "Cascade 32"},
                                {4, "Cascade Prime"},
                                {5, "Meridian 3100"},
                                {7, "Arbor"},
                                {8, "Tessel 5"},
                                {9, "Quillon"},
                                {10, "Sentry Recording Unit"},
                                {11, "Sentry Analysis Unit"}};

constexpr const char* kSystemImagePath = "SOFTWARE\\Korvane\\SystemImage";
constexpr const char* kProductPath = "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu";
constexpr int kModelBufferBytes = 128;

int32_t modelOfKey(const JSystemRegistryKey& key) {
  char buffer[kModelBufferBytes] = "";
  key.getStringBuffer("Model", buffer, sizeof buffer);
  return modelTypeFromName(buffer);
}

// The model named under `path`; a missing key gives 0 silently when `missingIsAbsent`.
int32_t modelUnder(const char* path, uint32_t access, bool missingIsAbsent) {
  JSystemRegistryKey key;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, path, access, missingIsAbsent)) return 0;
    return modelOfKey(key);
  } catch (JError* error) {
    // The failure ends here as 0, so an error on the first key still lets getModelType try the
    // second one.
    logCatch(error, __FILE__, __LINE__);
  }
  return 0;
}

}  // namespace

char* modelTypeName(int32_t code) {
  const char* name = "Unknown";
  for (const ModelRow& row : kModels)
    if (row.code == code) name = row.name;
  // Even "Unknown" is copied, so the caller can delete[] every result. The extra byte holds the
  // terminator: "Arbor" takes 6.
  char* text = new char[std::strlen(name) + 1];
  std::strcpy(text, name);
  return text;
}

int32_t modelTypeFromName(const char* name) {
  if (name == nullptr) return 0;
  // Both sides are lowered before the whole texts are compared: "ARBOR" gives 7, while "Arbor 2"
  // gives 0.
  const std::string wanted = toLowerString(name);
  for (const ModelRow& row : kModels)
    if (toLowerString(row.name) == wanted) return row.code;
  return 0;
}

int32_t getModelType() {
  int32_t code = modelUnder(kSystemImagePath, KEY_READ, true);
  if (code != 0) return code;
  // Also reached when the first key exists but names no known model. Here a missing key is not
  // passed off as a normal absence.
  code = modelUnder(kProductPath, KEY_ALL_ACCESS, false);
  if (code != 0) return code;
  logf(9, "getModelType: unknown model type.\n");
  return 0;
}
