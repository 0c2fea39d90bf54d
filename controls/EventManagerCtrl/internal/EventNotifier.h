// EventNotifier.h - what the event control implements to receive the events its controller
// delivers.
//
// Thread safety: notifyEvent is called on the controller's event thread only.
#pragma once

#include <cstdint>

class EventNotifier {
 public:
  virtual ~EventNotifier() = default;
  // One received event: its name and data as UTF-8 texts (data empty when the event had none)
  // and the context the controller was built with.
  virtual void notifyEvent(const char* eventName, const char* eventData, uint32_t context) = 0;
};
