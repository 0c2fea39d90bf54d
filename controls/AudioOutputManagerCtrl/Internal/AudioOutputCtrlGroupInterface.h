// AudioOutputCtrlGroupInterface.h - the operations of the audio output controller group that the
// audio output control calls, one per member.
//
// Results: 0 success; -1 not connected, call failed, value out of range, no manager (see each
// operation); -2 no such name, or the second kind of bad argument. Texts are UTF-8; out texts
// are new arrays freed with delete[].
//
// Thread safety: as the implementation (AudioOutputControllerGroup.h).
#pragma once

#include <cstdint>
#include <string>

class AudioOutputCtrlGroupInterface {
 public:
  virtual int32_t addToGroupAndConnect() = 0;
  virtual void setTimeOut(int32_t milliseconds) = 0;
  virtual void setPort(int32_t port) = 0;
  virtual void setHost(const char* host) = 0;
  virtual void setBlocking(bool blocking) = 0;
  virtual int32_t getTimeOut() = 0;
  virtual int32_t getPort() = 0;
  virtual std::string getHost() = 0;
  virtual bool getBlocking() = 0;
  virtual int32_t setParamsOf(const char* name, const char* parameters) = 0;
  virtual int32_t getParamsOf(const char* name, char*& out) = 0;
  virtual int32_t getStatOf(const char* name, char*& out) = 0;
  virtual int32_t getStatusOf(const char* name) = 0;
  virtual int32_t rehash(const char* name) = 0;
  virtual int32_t deleteFromGroup(const char* name) = 0;
  virtual void setFileSource(const char* fileSource) = 0;
  virtual int32_t setHardSource(int32_t cardNumber, const char* connector) = 0;
  virtual int32_t setNetSource(const char* proto, const char* host, int32_t port) = 0;
  virtual void resetSource() = 0;
  virtual void setParams(const char* parameters) = 0;
  virtual void rehashGroup() = 0;
  virtual void resetGroup() = 0;
  virtual void flushGroup() = 0;
  virtual int32_t localAAMBoard() = 0;
  virtual int32_t localAAMPort() = 0;
  virtual void closeLocalAAM() = 0;
  virtual int32_t openLocalAAM(int32_t port, const char* connector, int32_t board, int32_t targetRate,
                               const char* id) = 0;
  virtual int32_t extractBoolean(const char* name, const char* parameters, bool& value) = 0;
  virtual int32_t extractInteger(const char* name, const char* parameters, int32_t& value) = 0;
  virtual int32_t extractNumber(const char* name, const char* parameters, double& value) = 0;
  virtual int32_t extractString(const char* name, const char* parameters, char*& value) = 0;
  virtual int32_t setLocalAAMUdpConfig(bool available, int32_t interfaceNumber, int32_t precedence, int32_t sourcePort,
                                       int32_t mtu) = 0;
  virtual int32_t setLocalAAMAtmConfig(bool available, bool multicast, const char* qos, int32_t interfaceNumber,
                                       int32_t chunk) = 0;
  virtual int32_t setLocalAAMIpmConfig(bool available, int32_t interfaceNumber, int32_t precedence, const char* address,
                                       int32_t port, int32_t ttl, int32_t mtu) = 0;
  virtual int32_t streamFiles(const char* files, bool looping) = 0;
  virtual int32_t streamMic() = 0;
  virtual ~AudioOutputCtrlGroupInterface() = default;
};
