// StorageDesc.h - the description of one storage set: a network or board source and the
// parameter texts of its storages, as the storage manager service reads it.
//
// A network description (type 1) holds the server host name, the protocol ("udp", "ipm" or
// "svc", any case), the port and the time-out; a board description (type 2) the source, the
// board parameter text and the channel; type 0 is no description. Each text keeps at most 255
// characters. The leaves (storages) have distinct texts; adding a text again moves it last.
//
// Serialised form, under the prefix of the member it is written as: "Type", then "Proto",
// "Server", "Port", "TimeOut" (type 1) or "Source", "Channel", "Params" (type 2), then the leaf
// vector "Leafs" with one "Params" per leaf. Reading requires every member and rejects a type
// other than 1 or 2 ("invalid type!").
//
// Thread safety: none; the owner serialises access.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jrpc/jrpc_vector.h"

class StorageDesc : public JRPCObject {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kNetwork = 1;
  static constexpr int32_t kBoard = 2;
  static constexpr size_t kTextSize = 256;

  // One storage: its parameter text.
  class Leaf : public JRPCObject {
   public:
    Leaf() : JRPCObject("StorageDesc::Leaf") {}
    explicit Leaf(std::string params) : JRPCObject("StorageDesc::Leaf"), params(std::move(params)) {}
    void serialise(JRPCSerialisation& serialisation) const override;
    void deserialise(JRPCDeserialisation& deserialisation, bool nested) override;
    bool operator==(const Leaf& other) const { return params == other.params; }
    const std::string& getParams() const { return params; }

   private:
    std::string params;
  };

  StorageDesc();

  // Type 0, no leaves; the texts and numbers stay.
  void reset();
  // A network description. Raises JTextError "invalid protocol" for a protocol other than udp,
  // ipm or svc (compared without regard to case); the description is then unchanged.
  void setNetwork(const char* protocol, const char* server, int32_t port, int32_t timeOut);
  // A board description.
  void setBoard(const char* source, int32_t channel, const char* params);
  // Appends a leaf of `params`, removing an equal one first.
  void addLeaf(const char* params);
  // A copy of leaf `index`. Raises JTextError "invalid leaf index" unless 0 <= index < count.
  Leaf leaf(int32_t index) const;
  int32_t leafCount() const { return static_cast<int32_t>(leaves.size()); }
  int32_t getType() const { return type; }
  // Whether the description has a type and at least one leaf.
  bool isComplete() const { return type != kNone && !leaves.empty(); }

  // Raise JDeserialisationError "invalid type!" for a type other than 1 or 2.
  void serialise(JRPCSerialisation& serialisation) const override;
  void deserialise(JRPCDeserialisation& deserialisation, bool nested) override;

 private:
  int32_t type = kNone;
  char firstText[kTextSize] = "";   // server host name, or source
  char secondText[kTextSize] = "";  // protocol, or board parameter text
  int32_t firstNumber = 0;          // port, or channel
  int32_t secondNumber = 0;         // time-out
  jrpc_vector<Leaf> leaves;
};
