// AudioOutputCtrlInterface.h - what the audio output controller group asks of one controller.
//
// The source-setting requests and setParams are queued and sent later by the controller's
// worker: each returns 0 once queued, or -1 at once, with nothing queued, when the link is not
// up. Failures of the queued calls are only logged.
//
// Thread safety: as the implementation (AudioOutputController.h).
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class AudioOutputCtrlInterface : public virtual JRPCControllerInterface {
 public:
  virtual void setName(const std::string& name) = 0;
  virtual std::string getName() = 0;
  // Queues "setParams" with the whole text.
  int32_t setParams(const char* parameters) override = 0;
  virtual int32_t setHardSource(int32_t cardNumber, const char* connector) = 0;
  virtual int32_t setNetSource(const char* proto, const char* host, int32_t port) = 0;
  virtual int32_t setFileSource(const char* fileSource) = 0;
  virtual int32_t resetSource() = 0;
};
