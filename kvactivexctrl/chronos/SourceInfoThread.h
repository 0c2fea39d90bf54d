// SourceInfoThread.h - reads one source of the archive server group into a time-line row: its
// label, and every time span with its protection, highlight and alarm names.
//
// The label is the source name, followed for a source of type 1 by " @ ", its frame rate (the
// group's hundredths: 2500 is "25", 1250 "12.50", 705 "7.05") and " FPS". A source whose name or
// type cannot be read, or that holds no span, gives no row; a span call that fails stops the
// reading, keeping the spans read so far.
//
// Thread safety: each thread reads through the group, which locks its own state; the row is
// taken after the thread was joined.
#pragma once

#include <memory>
#include <string>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerCtrlGroupInterface.h"
#include "kvactivexctrl/chronos/SourceRow.h"
#include "kvapi/kvutils/jthread/JThread.h"

// The row label of a source named `name` with type `type` and frame rate `fps` (hundredths).
std::string sourceLabel(const std::string& name, int32_t type, int32_t fps);

class SourceInfoThread : public JThread {
 public:
  SourceInfoThread(ArchiveServerCtrlGroupInterface& group, int32_t index) : group(group), index(index) {}

  void run() override;

  // The row read, or null; the earliest start and latest end of its spans.
  std::unique_ptr<SourceRow> row;
  uint64_t earliest = UINT64_MAX;
  uint64_t latest = 0;

 private:
  // Reads the spans from span id `span` on, stopping at the first call that fails.
  void readSpans(int32_t span);

  ArchiveServerCtrlGroupInterface& group;
  const int32_t index;
};
