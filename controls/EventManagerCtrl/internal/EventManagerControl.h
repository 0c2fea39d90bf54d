// EventManagerControl.h - what the event control asks of its event manager controller.
//
// The connection operations of JRPCControllerInterface, then the subscription operations.
// Nothing throws: failures are results.
//
// Thread safety: as the implementation (EventManagerController.h).
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class EventManagerControl : public virtual JRPCControllerInterface {
 public:
  // A subscription to `eventName` from any host: its non-zero identifier, or 0 when not
  // connected or failed.
  virtual uint32_t subscribe(const char* eventName) = 0;
  // Ends the subscription `eventId`; 0, or -1 when not connected or failed. An unknown
  // identifier does nothing and gives 0.
  virtual int32_t unsubscribe(uint32_t eventId) = 0;
  // Sends `eventName` with `eventData` (null: no data parameter); 0, or -1 when not connected
  // or failed.
  virtual int32_t signal(const char* eventName, const char* eventData) = 0;
};
