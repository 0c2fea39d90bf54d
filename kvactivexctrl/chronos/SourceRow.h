// SourceRow.h - one row of the time line: a source's display name and its archived time spans.
//
// Thread safety: a row is built by one thread and then handed to the sources view, which owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SpanItem {
  uint64_t start = 0;
  uint64_t end = 0;
  bool isProtected = false;
  bool highlighted = false;
  std::vector<std::string> alarmNames;  // UTF-8
};

struct SourceRow {
  std::string displayName;  // UTF-8
  std::vector<std::unique_ptr<SpanItem>> spans;
};
