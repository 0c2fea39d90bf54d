// atm_ioctl.cpp - the ATM control codes: adapter addresses, connection ids, PVC association.
#include <cstring>

#include "platform/winsock/AtmEndpoint.h"
#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/winsock2.h"

namespace winsock::atm {
namespace {

// Answers three ATM control codes by copying fixed-size records between the caller's buffers and
// an endpoint. ioctl picks the handler by code; the two queries finish in writeOutput, while the
// PVC association books a circuit in the address book and changes the endpoint under its lock.
// Records are moved with memcpy, so the caller's buffers need no particular alignment.
template <class Record>
int writeOutput(const Record& record, void* out, DWORD outLength, LPDWORD returned) {
  // Stored before the buffer check, so a caller whose buffer is too short still learns the size to
  // supply.
  if (returned) *returned = sizeof record;
  if (!out || outLength < sizeof record) return fail(WSAEFAULT);
  std::memcpy(out, &record, sizeof record);
  return 0;
}

int getAddress(const void* in, DWORD inLength, void* out, DWORD outLength, LPDWORD returned) {
  DWORD device = 0;
  if (!in || inLength < sizeof device) return fail(WSAEFAULT);
  std::memcpy(&device, in, sizeof device);
  const std::optional<NsapAddress> nsap = atmnet::adapter(device);
  if (!nsap) return fail(WSAEINVAL);
  ATM_ADDRESS address{ATM_NSAP, ATM_ADDR_SIZE, {}};
  std::memcpy(address.Addr, nsap->data(), nsap->size());
  return writeOutput(address, out, outLength, returned);
}

int getConnectionId(AtmEndpoint& endpoint, void* out, DWORD outLength, LPDWORD returned) {
  ATM_CONNECTION_ID id;
  {
    std::lock_guard<std::mutex> hold(endpoint.lock);
    // associatePvc leaves the state at Idle, so a PVC is recognised by `pvc` and not by Connected.
    if (endpoint.state != AtmEndpoint::State::Connected && !endpoint.pvc) return fail(WSAENOTCONN);
    id = endpoint.connection;
  }
  return writeOutput(id, out, outLength, returned);
}

int associatePvc(AtmEndpoint& endpoint, const void* in, DWORD inLength) {
  ATM_PVC_PARAMS params;
  if (!in || inLength < sizeof params) return fail(WSAEFAULT);
  std::memcpy(&params, in, sizeof params);
  const ATM_CONNECTION_ID& id = params.PvcConnectionId;
  if (!atmnet::adapter(id.DeviceNumber)) return fail(WSAEINVAL);
  // Held from the check to the last assignment, so a concurrent bind or second association cannot
  // also find the endpoint free.
  std::lock_guard<std::mutex> hold(endpoint.lock);
  if (endpoint.pvc || endpoint.bound || endpoint.state != AtmEndpoint::State::Idle) return fail(WSAEISCONN);
  const PvcCircuit circuit{id.DeviceNumber, id.VPI, id.VCI};
  // Booking comes before the fields are set: when it fails, the endpoint is unchanged.
  if (const int rc = atmbook::bookPvc(circuit, endpoint.dataPort)) return fail(rc);
  endpoint.pvc = circuit;
  endpoint.connection = id;
  endpoint.qos = copyQos(params.PvcQos);
  return 0;
}

}  // namespace

// Keep this list in step with the switch in ioctl, which answers other codes with WSAEINVAL.
bool isAtmControlCode(DWORD code) {
  return code == SIO_GET_ATM_ADDRESS || code == SIO_GET_ATM_CONNECTION_ID || code == SIO_ASSOCIATE_PVC;
}

int ioctl(const SocketRef& socket, DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
          LPDWORD returned) {
  switch (code) {
    case SIO_GET_ATM_ADDRESS: return getAddress(in, inLength, out, outLength, returned);
    case SIO_GET_ATM_CONNECTION_ID: return getConnectionId(*socket->atm, out, outLength, returned);
    case SIO_ASSOCIATE_PVC: return associatePvc(*socket->atm, in, inLength);
  }
  return fail(WSAEINVAL);
}

}  // namespace winsock::atm
