// AtmConfig.cpp - the QoS classes and their names.
#include "surveillance/KVService/SecurityProvider/Common/AtmConfig.h"

#include <cstring>

#include "kvapi/kvutils/base/JError.h"

namespace {

// Indexed by class.
constexpr const char* kQosNames[] = {"CBR", "UBR", "VBR"};
// Maps the QoS classes to their names and back through one table indexed by class, whose length
// must equal this count.
constexpr int32_t kQosClasses = 3;

}  // namespace

const char* AtmConfig::qosClassName(int32_t value) {
  return value >= 0 && value < kQosClasses ? kQosNames[value] : nullptr;
}

int32_t AtmConfig::qosClassFromName(const char* name) {
  if (!name) return -1;
  for (int32_t value = 0; value < kQosClasses; ++value)
    if (std::strcmp(name, kQosNames[value]) == 0) return value;
  return -1;
}

void AtmConfig::setQosClass(int32_t value) {
  // The name lookup doubles as the range check, so -1 or 3 throws before the field is written.
  if (!qosClassName(value)) throw new JTextError("invalid qos", __FILE__, __LINE__);
  qosClass = value;
}
