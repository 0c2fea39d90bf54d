// KVMMActivationContext.h - what a channel manager hands a shared camera with each source of a
// cycle item it opens, and gets back with the camera's link notifications: the item and which of
// its sources was opened.
//
// The channel manager gives it to KVSource::open as the context (kept there as a pointer key) and
// frees it when the source is closed.
// Thread safety: a value written before the source is opened and only read afterwards.
#pragma once

#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

struct KVMMActivationContext {
  KVMMCycle::cycleSource* item = nullptr;
  KVMMSource* source = nullptr;
};
