/*
 * Hands out increasing ids from one counter guarded by a mutex.
 */
#include "controls/ArchiveServerCtrl/internal/TimeLineIds.h"

#include "kvapi/kvutils/core/JMutex.h"

namespace {

JMutex idLock;
int32_t lastId = 0;

}  // namespace

int32_t reserveTimeLineId() {
  JAutoLock hold(idLock);
  return ++lastId;
}
