// JRPCEventMsg.h - one link event on its way from an RPC client's monitor thread to the
// controller's queue thread.
//
// Copies share the error: it is deleted with the last copy, so that an event dropped by a
// stopping queue or refused by a full one frees its error too.
//
// Thread safety: a message is handed from the poster to the queue thread; copies are not shared.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/kvutils/base/JError.h"

class JRPCController;

struct JRPCEventMsg {
  static constexpr int32_t kLinkUp = 1;
  static constexpr int32_t kLinkDown = 2;

  int32_t kind = -1;  // -1 in an empty message
  JRPCController* controller = nullptr;
  std::shared_ptr<JError> error;  // link down: why
};
