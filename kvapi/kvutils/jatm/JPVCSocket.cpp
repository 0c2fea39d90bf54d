// JPVCSocket.cpp - creating a PVC socket and joining it to its circuit.
#include "kvapi/kvutils/jatm/JPVCSocket.h"

#include "kvapi/kvutils/base/JSocket_internal.h"

JPVCSocket::JPVCSocket() : JATMSocket(nullptr, "unnamed") {
  const SOCKET handle = socket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5);
  if (handle == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket");
  setHandle(handle);
}

void JPVCSocket::associatePVC(uint32_t vpi, uint32_t vci, uint32_t deviceNumber) {
  ATM_PVC_PARAMS params{};
  // The structure takes the device number first, unlike this method's parameters.
  params.PvcConnectionId = {deviceNumber, vpi, vci};
  // The structure copy is shallow: its provider-specific pointer still refers to the element
  // buffer of the socket's own block, which must stay alive during the call and is not freed here.
  if (const QOS* qos = getQoS()) params.PvcQos = *qos;
  DWORD returned = 0;
  if (WSAIoctl(getHandle(), SIO_ASSOCIATE_PVC, &params, sizeof params, nullptr, 0, &returned, nullptr, nullptr) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAIoctl(SIO_ASSOCIATE_PVC)");
}
