// LogReceiver.cpp - the process-wide map of log receivers.
#include "kvapi/kvutils/base/LogReceiver.h"

#include <map>
#include <mutex>

namespace {

struct ReceiverMap {
  std::mutex mutex;
  std::map<std::string, LogReceiver*> receivers;
};

ReceiverMap& receiverMap() {
  // The map is built on first use, so a receiver can be registered even from the static
  // initialiser of another source file.
  static ReceiverMap instance;
  return instance;
}

}  // namespace

void registerLogReceiver(const std::string& id, LogReceiver* receiver) {
  ReceiverMap& map = receiverMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  // A null receiver is stored like any other, and a lookup then answers null, as for an unknown
  // id.
  map.receivers[id] = receiver;
}

LogReceiver* findLogReceiver(const std::string& id) {
  ReceiverMap& map = receiverMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  const auto found = map.receivers.find(id);
  // The lock ends with the return, so it does not protect the receiver while the caller uses it.
  return found == map.receivers.end() ? nullptr : found->second;
}
