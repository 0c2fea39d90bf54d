// StorageDesc.cpp - editing a storage description and its serialised form.
#include "controls/StorageManagerCtrl/Internal/StorageDesc.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

namespace {

// Copies at most kTextSize - 1 characters of `text` (null: empty) and terminates.
void copyText(char (&target)[StorageDesc::kTextSize], const char* text) {
  // The limit leaves room for the terminator: of a 300-character text the first 255 are copied and
  // the zero goes to target[255].
  const size_t length = text ? strnlen(text, StorageDesc::kTextSize - 1) : 0;
  if (length > 0) std::memcpy(target, text, length);
  target[length] = '\0';
}

// A null protocol is treated as an empty one and so is refused.
bool isProtocol(const char* protocol) {
  const std::string lower = toLowerString(protocol ? protocol : "");
  return lower == "udp" || lower == "ipm" || lower == "svc";
}

}  // namespace

void StorageDesc::Leaf::serialise(JRPCSerialisation& serialisation) const {
  serialisation.writeStdString("Params", params);
}

void StorageDesc::Leaf::deserialise(JRPCDeserialisation& deserialisation, bool) {
  deserialisation.readStdString("Params", params, true);
}

StorageDesc::StorageDesc() : JRPCObject("StorageDesc") {}

void StorageDesc::reset() {
  type = kNone;
  leaves.clear();
}

// The check comes before the first assignment, which is what keeps a refused call from changing
// anything. The protocol is stored in the case it was given, not in lower case.
void StorageDesc::setNetwork(const char* protocol, const char* server, int32_t port, int32_t timeOut) {
  if (!isProtocol(protocol)) throw new JTextError("invalid protocol", __FILE__, __LINE__);
  copyText(secondText, protocol);
  copyText(firstText, server);
  firstNumber = port;
  secondNumber = timeOut;
  type = kNetwork;
}

// secondNumber keeps its earlier value, which does no harm because serialise writes it for a
// network description only.
void StorageDesc::setBoard(const char* source, int32_t channel, const char* params) {
  copyText(firstText, source);
  copyText(secondText, params);
  firstNumber = channel;
  type = kBoard;
}

// With leaves A and B, adding A gives B, A. The new leaf is built before the erase, so `params`
// may even point into the leaf being removed.
void StorageDesc::addLeaf(const char* params) {
  Leaf added(params ? params : "");
  leaves.erase(std::remove(leaves.begin(), leaves.end(), added), leaves.end());
  leaves.push_back(std::move(added));
}

StorageDesc::Leaf StorageDesc::leaf(int32_t index) const {
  // The negative test has to precede the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= leafCount()) throw new JTextError("invalid leaf index", __FILE__, __LINE__);
  return leaves[static_cast<size_t>(index)];
}

// The type decides what the shared text and number fields mean. An empty leaf vector is written
// without complaint; isComplete is the separate test for that.
void StorageDesc::serialise(JRPCSerialisation& serialisation) const {
  serialisation.writeInt32("Type", type);
  if (type == kNetwork) {
    serialisation.writeString("Proto", secondText);
    serialisation.writeString("Server", firstText);
    serialisation.writeInt32("Port", firstNumber);
    serialisation.writeInt32("TimeOut", secondNumber);
  } else if (type == kBoard) {
    serialisation.writeString("Source", firstText);
    serialisation.writeInt32("Channel", firstNumber);
    serialisation.writeString("Params", secondText);
  } else {
    throw new JDeserialisationError("invalid type!", "BEGIN_SERIALISATION", "", __FILE__, __LINE__);
  }
  serialisation.writeObject("Leafs", leaves);
}

// The type read is kept apart so that the member changes only after the fields belonging to it
// have been read. The texts are read straight into place, so a later missing member leaves them
// already overwritten.
void StorageDesc::deserialise(JRPCDeserialisation& deserialisation, bool) {
  int32_t readType = kNone;
  deserialisation.readInt32("Type", readType, true);
  if (readType == kNetwork) {
    deserialisation.readString("Proto", secondText, kTextSize, true);
    deserialisation.readString("Server", firstText, kTextSize, true);
    deserialisation.readInt32("Port", firstNumber, true);
    deserialisation.readInt32("TimeOut", secondNumber, true);
  } else if (readType == kBoard) {
    deserialisation.readString("Source", firstText, kTextSize, true);
    deserialisation.readInt32("Channel", firstNumber, true);
    deserialisation.readString("Params", secondText, kTextSize, true);
  } else {
    throw new JDeserialisationError("invalid type!", "BEGIN_DESERIALISATION", "", __FILE__, __LINE__);
  }
  type = readType;
  deserialisation.readObject("Leafs", leaves, true);
}
