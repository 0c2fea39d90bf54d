// ReadCpuId.cpp - processor identification through the platform's CPUID query.
#include "kvapi/kvcodec/ReadCpuId.h"

#include <cstring>

#include "platform/win32.h"

int readCpuId(char (&vendor)[13], uint32_t* signature, uint32_t* features) {
  const CpuIdAnswers answers = QueryCpuId();
  std::memcpy(vendor, answers.vendor, 12);
  vendor[12] = '\0';
  *signature = answers.signature;
  *features = answers.features;
  return 0;
}
