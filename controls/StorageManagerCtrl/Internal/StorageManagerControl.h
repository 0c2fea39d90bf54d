// StorageManagerControl.h - what the storage manager control asks of its controller beyond the
// connection operations.
//
// Every operation returns 0 on success and -1 on failure and never throws. Strings in are UTF-8;
// texts handed out are new UTF-8 copies freed with delete[] (null where an operation says so).
//
// Thread safety: as the implementation (StorageManagerController.h).
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class StorageManagerControl : public virtual JRPCControllerInterface {
 public:
  // The service's configuration or statistics as its answer's parameter text; null on failure.
  virtual int32_t getConfig(char*& out) = 0;
  virtual int32_t getStat(char*& out) = 0;
  // Starts a new pending network description; -1 for a protocol other than udp, ipm or svc.
  virtual int32_t beginNetworkStorages(const char* protocol, const char* hostName, int32_t port, int32_t timeOut) = 0;
  // Starts a new pending board description.
  virtual int32_t beginHardStorages(const char* source, int32_t channel, const char* parameters) = 0;
  // Adds a storage to the pending description; -1 when there is none.
  virtual int32_t addStorage(const char* parameters) = 0;
  // Commits the pending description when it has a type and a storage; always 0.
  virtual int32_t endStorages() = 0;
  // Sends the committed description once; the identifier text of the started storages, empty
  // (never null) on failure.
  virtual int32_t startStorages(char*& out) = 0;
  // Stops the storages named in the identifier text `ids` ("Id0=a,Id1=b"); the text rebuilt from
  // the answer, or `ids` itself on failure.
  virtual int32_t stopStorages(const char* ids, char*& out) = 0;
};
