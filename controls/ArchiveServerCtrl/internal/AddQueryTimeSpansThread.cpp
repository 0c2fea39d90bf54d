/*
 * Adds one source's query hits to the group on a thread of its own. The group fills `spans` before
 * the start and reads `result` after the join, so neither needs a lock. A missing source is
 * connected outside the group's lock, which lets several workers connect side by side.
 */
#include "controls/ArchiveServerCtrl/internal/AddQueryTimeSpansThread.h"

#include <memory>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerController.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroup.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/base/JLog.h"

AddQueryTimeSpansThread::AddQueryTimeSpansThread(ArchiveServerControllerGroup& group, const std::string& host,
                                                 int32_t port, int32_t archivePort, int32_t timeoutMs,
                                                 const std::string& sourceName, int32_t fps, int32_t sourceId)
    : JThread(""),
      group(group),
      host(host),
      port(port),
      archivePort(archivePort),
      timeoutMs(timeoutMs),
      sourceName(sourceName),
      fps(fps),
      sourceId(sourceId) {}

void AddQueryTimeSpansThread::run() {
  try {
    ArchiveServerController* source = group.findSource(host, sourceName, fps);
    if (!source) {
      // The raw pointer is taken before the move: from storeSource on the group owns the
      // controller, and this run goes on using it to add the spans.
      auto made = std::make_unique<ArchiveServerController>(host, port, archivePort, sourceName, fps);
      source = made.get();
      group.storeSource(sourceId, std::move(made));
    }
    source->setTimeOut(timeoutMs);
    for (const TimeSpan& span : spans)
      if (span.m_startDate.value != span.m_endDate.value) source->addTimeSpan(span.m_startDate, span.m_endDate);
    result = 0;
  } catch (JGenericError<int, 0>* error) {
    result = error->code;
    logCatch(error, __FILE__, __LINE__);
  } catch (JError* error) {
    // Any other failure on the way leaves the source without its spans: reported as a failed call.
    result = KV_RPC_CALL_ERROR;
    logCatch(error, __FILE__, __LINE__);
  }
}
