// StorageManagerController.cpp - the service's texts, the storage description calls, and
// starting and stopping storages.
#include "controls/StorageManagerCtrl/Internal/StorageManagerController.h"

#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/jrpc_vector.h"

namespace {

// Turns the control's calls into requests to the storage service and hands the answers back as new
// texts. The begin calls, addStorage and endStorages work only on the local `stuff`: a begin call
// clears and types the pending description, addStorage appends to it, and endStorages hands a
// complete one over as the committed description. startStorages serialises that one and clears it
// before sending, so another start needs the whole cycle again. The calls that reach the service
// hold `lock` while they run, and a JError raised there is logged and becomes -1.
constexpr const char* kIdsMember = "Ids";
// Looked up in the answer of stopStorages to tell whether it carries an identifier list at all.
constexpr const char* kIdsSize = "jrpc_vector_Ids__size";

// A new copy of `text` (freed with delete[]).
char* copyOf(const std::string& text) {
  // One byte more than the text for the terminator, so an empty text still gives a valid, non-null
  // string.
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

void StorageManagerController::StorageStuff::serialise(JRPCSerialisation&) const {}

void StorageManagerController::StorageStuff::deserialise(JRPCDeserialisation&, bool) {
  throw new JDeserialisationError("not deserialisation capabilities", "deserialise", "", __FILE__, __LINE__);
}

void StorageManagerController::StorageStuff::serialiseCommitted(JRPCSerialisation& serialisation,
                                                                bool haveClient) const {
  // Covers the missing client as well, which lets startStorages use its client pointer afterwards
  // without a null check of its own.
  if (!committed.isComplete() || !haveClient)
    throw new JSerialisationError("cannot serialise", "StorageManagerController::StorageStuff::serialise", __FILE__,
                                  __LINE__);
  serialisation.writeObject("StoragesDesc", committed);
}

StorageManagerController::StorageManagerController(JRPCNotifyWithContext* owner)
    : JRPCController(owner, 31337, "localhost", 2500, false) {}

int32_t StorageManagerController::readText(const char* function, char*& out) {
  // Cleared before the link is checked, so a caller sees null on both failure paths.
  out = nullptr;
  JAutoLock hold(lock);
  JRPCClientNotify* client = connectedClient();
  if (!client) return -1;
  try {
    const JVariant nop = JVariant::fromInt32("nop", 0);
    client->callVariantsForText(function, &nop, out, getTimeOut());
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    out = nullptr;
    return -1;
  }
}

int32_t StorageManagerController::getConfig(char*& out) { return readText("getConfig", out); }

int32_t StorageManagerController::getStat(char*& out) { return readText("getStat", out); }

int32_t StorageManagerController::beginNetworkStorages(const char* protocol, const char* hostName, int32_t port,
                                                       int32_t timeOut) {
  // The earlier pending description is dropped even when the new one is then refused; the
  // committed one is untouched.
  stuff.pending.reset();
  try {
    stuff.pending.setNetwork(protocol, hostName, port, timeOut);
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t StorageManagerController::beginHardStorages(const char* source, int32_t channel, const char* parameters) {
  stuff.pending.reset();
  stuff.pending.setBoard(source, channel, parameters);
  return 0;
}

int32_t StorageManagerController::addStorage(const char* parameters) {
  try {
    // A description gets its type from a begin call, so a storage added before one, or after
    // endStorages has reset it, is refused here.
    if (stuff.pending.getType() == StorageDesc::kNone)
      throw new JTextError("empty storage description", __FILE__, __LINE__);
    stuff.pending.addLeaf(parameters);
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t StorageManagerController::endStorages() {
  // An incomplete description stays pending and can still be added to, and the previously
  // committed one is kept. As the result is 0 either way, the caller learns of a missing
  // description only from startStorages.
  if (stuff.pending.isComplete()) {
    stuff.committed = stuff.pending;
    stuff.pending.reset();
  }
  return 0;
}

int32_t StorageManagerController::startStorages(char*& out) {
  JAutoLock hold(lock);
  try {
    JRPCClientNotify* client = connectedClient();
    JRPCSerialisation serialisation;
    try {
      stuff.serialiseCommitted(serialisation, client != nullptr);
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      // Drops the description here too, so a start attempted without a connection also uses it up.
      // The rethrow then reaches the outer handler, which sets the empty text and returns -1.
      stuff.committed.reset();
      throw;
    }
    // Sent once: a second start needs a new description.
    stuff.committed.reset();
    const std::unique_ptr<JParams> answer(
        client->callVariants("startStorages", serialisation.linkVar(), kStorageCallTimeOut));
    std::string ids;
    answer->getStdString("StoragesIds", ids, false);
    out = copyOf(ids);
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    out = copyOf("");
    return -1;
  }
}

int32_t StorageManagerController::stopStorages(const char* ids, char*& out) {
  // Copied first because both failure paths hand this text back; null counts as empty.
  const std::string given = ids ? ids : "";
  jrpc_vector<std::string> list(parseIds(given.c_str()));
  // Nothing is sent without an identifier. "Id1=b" alone ends here too, since parsing starts at
  // index 0 and stops at the first gap.
  if (list.empty()) {
    out = copyOf(given);
    return -1;
  }
  JAutoLock hold(lock);
  try {
    JRPCClientNotify* client = connectedClient();
    if (!client) throw new JRPCConnectionLostError(__FILE__, __LINE__);
    JRPCSerialisation serialisation;
    serialisation.writeObject(kIdsMember, list);
    JParams* answer = client->callVariants("stopStorages", serialisation.linkVar(), kStorageCallTimeOut);
    JRPCDeserialisation deserialisation(answer, true);
    // The list held the request until now; emptied so that the result shows only what the service
    // answered. With no list in the answer, the text is empty and the result still 0.
    list.clear();
    if (answer->find(kIdsSize, false)) deserialisation.readObject(kIdsMember, list, true);
    out = copyOf(joinIds(list));
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    out = copyOf(given);
    return -1;
  }
}

std::vector<std::string> StorageManagerController::parseIds(const char* ids) {
  std::vector<std::string> found;
  const std::string text = ids ? ids : "";
  // Looks for each index in turn. In "Id0=a,Id1=b", "Id0=" is at 0, so the value runs from 4 to
  // the comma at 5 and gives "a"; "Id1=" is at 6, has no comma after it and gives "b"; "Id2=" is
  // missing and ends the loop. "Id0=a,Id2=c" gives only "a". The "=" in the key keeps "Id1" from
  // matching "Id10=".
  for (size_t index = 0;; ++index) {
    const std::string key = "Id" + std::to_string(index) + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos) break;
    const size_t begin = at + key.size();
    const size_t end = text.find(',', begin);
    found.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
  }
  return found;
}

std::string StorageManagerController::joinIds(const std::vector<std::string>& ids) {
  std::string text;
  // Numbers by position from 0 without gaps, which parseIds needs to read every entry back: {"a",
  // "b"} becomes "Id0=a,Id1=b".
  for (size_t index = 0; index < ids.size(); ++index) {
    if (index > 0) text += ",";
    text += "Id" + std::to_string(index) + "=" + ids[index];
  }
  return text;
}
