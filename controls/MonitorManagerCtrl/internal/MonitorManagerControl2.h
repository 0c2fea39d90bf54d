// MonitorManagerControl2.h - what the version-2 monitor manager control calls on its controller
// beside the link members of JRPCControllerInterface.
//
// Every operation returns 0 on success; the remote ones give -2 when the link is not up
// (nothing sent) and -1 when the call failed. Texts are UTF-8 unless declared as WCHAR (UTF-16).
// The operations without a server call build the custom cycle (MonitorController2.h).
//
// Thread safety: as the implementation (MonitorController2.h).
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"
#include "platform/kernel/base/types.h"

class MonitorManagerControl2 : public virtual JRPCControllerInterface {
 public:
  virtual int32_t loadCycleByName(const char* cycleName) = 0;
  virtual int32_t beginCustomCycle(const char* mode, bool noAutoSwitch) = 0;
  virtual int32_t addNetworkSource(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                   int32_t timeAlive, int32_t switchingTime) = 0;
  virtual int32_t addHardSourceByName(int32_t card, const char* format, int32_t timeAlive, int32_t switchingTime) = 0;
  virtual int32_t addFileSource(const char* fileName, int32_t timeAlive, int32_t switchingTime) = 0;
  virtual int32_t setNetworkBackupSource(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                         int32_t timeAlive, int32_t switchingTime) = 0;
  virtual int32_t setHardBackupSourceByName(int32_t card, const char* format, int32_t timeAlive,
                                            int32_t switchingTime) = 0;
  virtual int32_t setFileBackupSource(const char* fileName, int32_t timeAlive, int32_t switchingTime) = 0;
  virtual int32_t addSourceOsd3(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                                int32_t textSize) = 0;
  virtual int32_t addSourceOsdEx(int32_t x, int32_t y, const char* text, int32_t textColor, int32_t flags,
                                 int32_t textSize) = 0;
  virtual int32_t addSourceOsd(const char* text, bool alert, int32_t textSize) = 0;
  virtual int32_t endCustomCycle() = 0;
  virtual int32_t loadCustomCycle() = 0;
  virtual int32_t saveCycle(const char* cycleName, bool asDefault) = 0;
  virtual int32_t resetCard() = 0;
  // On 0, `out` holds the answer's parameter text (freed with delete[]); else it is untouched.
  virtual int32_t getStat(char*& out) = 0;
  virtual int32_t pause() = 0;
  virtual int32_t resume() = 0;
  virtual int32_t setOsdFormat(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                               int32_t textSize) = 0;
  virtual int32_t setMonitorOsd(const char* text) = 0;
  virtual int32_t setDynamicOsd(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                int32_t timeAlive, int32_t switchingTime, int32_t priorityThreshold) = 0;
  virtual int32_t clearSourceOsd() = 0;
};
