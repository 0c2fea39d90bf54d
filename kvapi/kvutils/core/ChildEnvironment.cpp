// ChildEnvironment.cpp - the sorted merge of extra entries into an environment block.
#include "kvapi/kvutils/core/ChildEnvironment.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

// Sorts the extras, then walks the parent block once and merges both into one new block.
std::string mergeEnvironment(const char* parentBlock, const char* const* extra) {
  std::vector<std::string_view> extras;
  for (const char* const* entry = extra; entry != nullptr && *entry != nullptr; ++entry) extras.emplace_back(*entry);
  std::sort(extras.begin(), extras.end());

  std::string block;
  auto append = [&block](std::string_view entry) {
    block += entry;
    block += '\0';
  };
  auto nextExtra = extras.begin();
  for (const char* entry = parentBlock; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string_view parent(entry);
    // The strict comparison puts an extra after a parent entry equal to it. Parents A=1 and C=3
    // with extra B=2 give A=1, B=2, C=3.
    for (; nextExtra != extras.end() && parent > *nextExtra; ++nextExtra) append(*nextExtra);
    append(parent);
  }
  for (; nextExtra != extras.end(); ++nextExtra) append(*nextExtra);
  block += '\0';
  // Without any entry the block holds a single 0 byte here.
  if (block.size() == 1) block += '\0';
  return block;
}
