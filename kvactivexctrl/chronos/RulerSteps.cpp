// RulerSteps.cpp - the step table.
#include "kvactivexctrl/chronos/RulerSteps.h"

#include <map>

namespace {

// All in microseconds, each unit built from the one before, so a table entry reads as a count of
// its unit.
constexpr uint64_t kMs = 1000, kS = 1000 * kMs, kMin = 60 * kS, kH = 60 * kMin, kD = 24 * kH;

const std::map<uint64_t, uint64_t>& stepTable() {
  // Maps each major step to its minor step. The map's ascending keys are what the search in
  // pickRulerStep relies on, and a new entry needs a minor step that divides its major one.
  static const std::map<uint64_t, uint64_t> table = {
      {1 * kMs, 1 * kMs},     {2 * kMs, 1 * kMs},   {5 * kMs, 1 * kMs},    {10 * kMs, 5 * kMs},
      {20 * kMs, 10 * kMs},   {50 * kMs, 10 * kMs}, {100 * kMs, 50 * kMs}, {200 * kMs, 100 * kMs},
      {500 * kMs, 100 * kMs}, {1 * kS, 500 * kMs},  {2 * kS, 1 * kS},      {5 * kS, 1 * kS},
      {10 * kS, 5 * kS},      {20 * kS, 10 * kS},   {30 * kS, 15 * kS},    {1 * kMin, 30 * kS},
      {2 * kMin, 1 * kMin},   {5 * kMin, 1 * kMin}, {10 * kMin, 5 * kMin}, {20 * kMin, 10 * kMin},
      {30 * kMin, 15 * kMin}, {1 * kH, 30 * kMin},  {2 * kH, 1 * kH},      {6 * kH, 1 * kH},
      {12 * kH, 6 * kH},      {1 * kD, 12 * kH},    {2 * kD, 1 * kD},      {5 * kD, 1 * kD},
      {10 * kD, 5 * kD},      {20 * kD, 10 * kD},   {50 * kD, 10 * kD},    {100 * kD, 50 * kD},
      {200 * kD, 100 * kD},   {500 * kD, 100 * kD}, {1000 * kD, 500 * kD}, {2000 * kD, 1000 * kD},
      {5000 * kD, 1000 * kD},
  };
  return table;
}

}  // namespace

bool pickRulerStep(uint64_t needed, RulerStep& step) {
  const auto& table = stepTable();
  // A need of 3000 finds the 5 ms step with 1 ms minor ticks; exactly 2000 finds 2 ms.
  const auto found = table.lower_bound(needed);
  // Above 5000 days `step` is left untouched.
  if (found == table.end()) return false;
  step = {found->first, found->second};
  return true;
}
