// NetSourceLeaves.h - the leaf bookkeeping a shared network source does on its ServerController.
//
// Contract: addControllerLeaf adds leaf `id` for `notifier`. When `controller` is null or `fresh`
// is set, it first builds a controller with `make`, records `ownLeaf` for `owner` on it and then
// either opens the stream through AddLeaf (`openNow`; the stream goes to setStream(stream, true))
// or records the leaf and starts the controller; the new controller then replaces the old one.
// On the existing controller an `openNow` AddLeaf hands its stream to setStream(stream, false).
// removeControllerLeaf removes leaf `id`; when only `ownLeaf` is left it removes that too,
// destroys the controller and returns true. networkAddressName gives "proto://host:port".
//
// Thread safety: none of its own; the caller holds the lock that guards `controller`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvstream/network/ServerController.h"
#include "kvapi/kvutils/core/ProtocolName.h"

inline std::string networkAddressName(int32_t proto, const std::string& host, int32_t port) {
  return protocolName(proto, true) + "://" + host + ":" + std::to_string(port);
}

template <class Make, class SetStream>
void addControllerLeaf(std::unique_ptr<ServerController>& controller, bool fresh, Make make, const uint32_t* ownLeaf,
                       LinkNotifier* owner, const uint32_t* id, LinkNotifier* notifier, uint32_t context, bool openNow,
                       SetStream setStream) {
  if (fresh || controller == nullptr) {
    std::unique_ptr<ServerController> made = make();
    made->addLeafRecord(ownLeaf, owner, 0);
    if (openNow) {
      setStream(made->AddLeaf(id, notifier, context, true, nullptr), true);
    } else {
      made->addLeafRecord(id, notifier, context);
      made->start(0, 0);
    }
    controller = std::move(made);
  } else if (openNow) {
    setStream(controller->AddLeaf(id, notifier, context, true, nullptr), false);
  } else {
    controller->AddLeaf(id, notifier, context, false, nullptr);
  }
}

inline bool removeControllerLeaf(std::unique_ptr<ServerController>& controller, uint32_t id, const uint32_t* ownLeaf) {
  if (controller == nullptr || controller->removeLeaf(&id) != 1) return false;
  controller->removeLeaf(ownLeaf);
  controller.reset();
  return true;
}
