// TimeLineIds.h - the ids of the time line's sources and span iterations.
//
// One counter for the whole process, shared by every time-line control: ids start at 1 and none
// is handed out twice while the process lives.
//
// Thread safety: reserveTimeLineId may be called from any thread; the counter has its own lock.
#pragma once

#include <cstdint>

int32_t reserveTimeLineId();
