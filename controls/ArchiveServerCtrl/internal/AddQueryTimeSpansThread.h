// AddQueryTimeSpansThread.h - a worker of ArchiveServerControllerGroup::addQueryResults: adds the
// hits of one source (one name at one frame rate) to the group.
//
// The run takes the group's source when it holds one, or makes the source's controller on the
// archive server the group created for it and stores it under the reserved id; then it adds each
// span whose start differs from its end. `result` is 0, or the code of a JGenericError<int, 0>
// caught on the way (-4 when the archive server cannot be reached); any other JError gives -4.
//
// Thread safety: made, started, joined and read by the thread that runs addQueryResults; the
// run reaches the group only through its locked lookup and store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jthread/JThread.h"

class ArchiveServerControllerGroup;

class AddQueryTimeSpansThread : public JThread {
 public:
  // `archivePort` 0: the source exists already.
  AddQueryTimeSpansThread(ArchiveServerControllerGroup& group, const std::string& host, int32_t port,
                          int32_t archivePort, int32_t timeoutMs, const std::string& sourceName, int32_t fps,
                          int32_t sourceId);

  void run() override;

  ArchiveServerControllerGroup& group;
  std::string host;
  int32_t port;
  int32_t archivePort;
  int32_t timeoutMs;
  std::string sourceName;
  int32_t fps;
  int32_t sourceId;
  std::vector<TimeSpan> spans;
  int32_t result = 0;
};
