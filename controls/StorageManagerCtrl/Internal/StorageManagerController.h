// StorageManagerController.h - the storage manager control's client of the storage manager
// service.
//
// Reads the service's configuration and statistics, builds one storage description locally
// call by call (begin, add, end) and sends it in one "startStorages" request, and stops storages
// by their identifiers. Built on the JRPCController defaults host "localhost", port 31337,
// time-out 2500 ms, blocking off; starting and stopping wait at most kStorageCallTimeOut ms for
// the answer, whatever the time-out. The pending and committed descriptions survive disconnect
// and connect; the committed one is consumed by the next startStorages, whether it succeeds or
// not.
//
// Identifier text: "Id<i>=<identifier>" for i = 0, 1, ..., joined by "," without blanks; an
// identifier holds no comma.
//
// Thread safety: the operations are meant for the control's thread. The RPC operations hold the
// controller's lock; link events reach the owner on the link-event queue thread
// (JRPCController.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/StorageManagerCtrl/Internal/StorageDesc.h"
#include "controls/StorageManagerCtrl/Internal/StorageManagerControl.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"

class StorageManagerController : public StorageManagerControl, public JRPCController {
 public:
  static constexpr int32_t kStorageCallTimeOut = 5000;

  // `owner` (not owned, may be null) receives the link events.
  explicit StorageManagerController(JRPCNotifyWithContext* owner);

  int32_t getConfig(char*& out) override;
  int32_t getStat(char*& out) override;
  int32_t beginNetworkStorages(const char* protocol, const char* hostName, int32_t port, int32_t timeOut) override;
  int32_t beginHardStorages(const char* source, int32_t channel, const char* parameters) override;
  int32_t addStorage(const char* parameters) override;
  int32_t endStorages() override;
  int32_t startStorages(char*& out) override;
  int32_t stopStorages(const char* ids, char*& out) override;

  // The identifiers of an identifier text, up to the first missing index.
  static std::vector<std::string> parseIds(const char* ids);
  // The identifier text of `ids`.
  static std::string joinIds(const std::vector<std::string>& ids);

 private:
  // The pending and the committed description; never read from the wire.
  struct StorageStuff : public JRPCObject {
    StorageStuff() : JRPCObject("StorageManagerController::StorageStuff") {}
    // Writes nothing.
    void serialise(JRPCSerialisation& serialisation) const override;
    // Raises JDeserialisationError "not deserialisation capabilities".
    void deserialise(JRPCDeserialisation& deserialisation, bool nested) override;
    // Writes the committed description as the member "StoragesDesc". Raises JSerialisationError
    // "cannot serialise" without a complete committed description or without a client.
    void serialiseCommitted(JRPCSerialisation& serialisation, bool haveClient) const;

    StorageDesc pending;
    StorageDesc committed;
  };

  // The remote call `function` with nop=0; its answer text.
  int32_t readText(const char* function, char*& out);

  StorageStuff stuff;
};
