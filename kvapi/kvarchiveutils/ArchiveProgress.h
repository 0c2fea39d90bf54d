// ArchiveProgress.h - the progress callback of the storage side while it loads and repairs an
// archive folder.
//
// The archive unit calls notify(1, 0) once per folder entry it considers; the index repair of
// a damaged file receives the same object as its RepairListener.
//
// Thread safety: called on the thread that loads the unit.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/RepairListener.h"

class ArchiveProgress : public RepairListener {
 public:
  virtual void notify(int32_t kind, int32_t value) = 0;
};
