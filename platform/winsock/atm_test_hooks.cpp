// atm_test_hooks.cpp - setting the simulated ATM network and reading circuits for tests.
#include "platform/winsock/atm_test_hooks.h"

#include "platform/winsock/AtmEndpoint.h"
#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/SocketTable.h"

namespace kvtest {

// Lets tests change the simulated network through atmnet and copy out the QoS an endpoint holds.
void setAtmAdapters(const std::vector<std::array<uint8_t, 20>>& adapters) { winsock::atmnet::setAdapters(adapters); }

void setAtmCallSetupLimit(DWORD ms) { winsock::atmnet::setCallSetupLimitMs(ms); }

void resetAtmNetwork() { winsock::atmnet::resetNetwork(); }

bool atmCircuitQos(SOCKET s, AtmCircuitQos* out) {
  const winsock::SocketRef socket = winsock::SocketTable::instance().use(s);
  if (!socket || !socket->atm) return false;
  // Held to the end, because `qos` below is a reference into the endpoint and not a copy.
  std::lock_guard<std::mutex> hold(socket->atm->lock);
  const std::optional<winsock::AtmQos>& qos = socket->atm->qos;
  if (!qos) return false;
  out->sending = qos->sending;
  out->receiving = qos->receiving;
  out->elements = qos->elements;
  // Decodes the copy in `out`. Elements that do not decode clear `decoded`, but the function still
  // returns true, as the QoS itself was found.
  out->decoded = winsock::decodeInformationElements(out->elements.data(), out->elements.size(), &out->traffic);
  return true;
}

}  // namespace kvtest
