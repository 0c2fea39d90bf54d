// cpuid.cpp - the CPUID instruction through the compiler's intrinsic, and the forced answers.
#include "platform/kernel/cpuid.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/kernel/cpuid_test_hooks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Answers processor queries from a test's forced copy when one is set, and otherwise runs the
// instruction anew on each call. The mutex guards only the forced copy and is released before the
// instruction runs.
struct Forced {
  std::mutex mutex;
  std::optional<CpuIdAnswers> answers;
};

Forced& forced() {
  static Forced instance;
  return instance;
}

CpuIdAnswers executeCpuId() {
  CpuIdAnswers answers{};
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return answers;
  answers.highestLeaf = eax;
  // The registers go in as EBX, EDX, ECX, filling bytes 0 to 11; byte 12 keeps its initial 0 and
  // ends the text.
  std::memcpy(answers.vendor, &ebx, 4);
  std::memcpy(answers.vendor + 4, &edx, 4);
  std::memcpy(answers.vendor + 8, &ecx, 4);
  // __cpuid does not check the leaf number itself, unlike __get_cpuid above.
  if (answers.highestLeaf != 0) {
    __cpuid(1, eax, ebx, ecx, edx);
    answers.signature = eax;
    answers.features = edx;
  }
#endif
  return answers;
}

}  // namespace

CpuIdAnswers QueryCpuId() {
  {
    Forced& f = forced();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.answers) return *f.answers;
  }
  return executeCpuId();
}

void kvtest::forceCpuIdAnswers(const CpuIdAnswers* answers) {
  Forced& f = forced();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (answers)
    f.answers = *answers;
  else
    f.answers.reset();
}
