// AlarmLimitParams.h - the request parameters that set an alarm's two limits.
//
// The alarm's name starts both names: <alarm>_LowLimit (the minimum) heads the chain and is
// followed by <alarm>_HighLimit (the maximum), as the equipment services read them.
//
// Thread safety: none; a request's parameters belong to the calling thread.
#pragma once

#include <string>

#include "kvapi/kvutils/jrpc/JVariant.h"

struct AlarmLimitParams {
  AlarmLimitParams(const std::string& alarm, double min, double max)
      : high(JVariant::fromDouble(alarm + "_HighLimit", max)),
        low(JVariant::fromDouble(alarm + "_LowLimit", min, &high)) {}
  AlarmLimitParams(const AlarmLimitParams&) = delete;
  AlarmLimitParams& operator=(const AlarmLimitParams&) = delete;

  JVariant high;
  JVariant low;  // the head
};
