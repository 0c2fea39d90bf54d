// KVMMActivationContext.h - what a channel manager hands a shared camera with each source of a
// cycle item it opens, and gets back with the camera's link notifications: the item and which of
// its sources was opened.
//
// One is new'd for each opening of an item's source (KVMMCycle::activate for the main source, the
// scheduler for the others) and given to KVSource::open as the context, kept there as a pointer
// key; the opener frees one the source did not take, and KVMMChannelManager::closeSource frees
// it when the source is closed. `description` is a copy of the source taken before it is opened:
// the link notification threads compare it, since the scheduler thread still writes the source
// itself while opening it.
// Thread safety: a value written before the source is opened and only read afterwards.
#pragma once

#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

struct KVMMActivationContext {
  KVMMCycle::cycleSource* item = nullptr;
  KVMMSource* source = nullptr;
  KVMMSource description;
};
