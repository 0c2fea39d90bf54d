// ws2atm.h - ATM over Windows Sockets: addresses, control codes and the QoS information elements.
//
// Linux has no ATM here, so the layer carries ATM sockets itself (socket(AF_ATM, SOCK_RAW,
// ATMPROTO_AAL5)): every ATM socket is a UDP socket on 127.0.0.1, and one AAL5 frame is one
// datagram, never fragmented (a frame the datagram cannot hold fails with WSAEMSGSIZE). The
// adapters are simulated (test hooks set their 20-byte NSAP addresses; by default there is one).
// An address book file shared by the processes of the machine maps each bound (NSAP, selector)
// and each associated PVC to its loopback port, so two processes can call each other:
// - SVC point to point: the callee binds a selector and listens; the caller's WSAConnect places
//   the call and returns once the callee has accepted it (WSAAccept), refused (WSAECONNREFUSED:
//   no such address, not listening) or after the network's set-up time (WSAETIMEDOUT). It does
//   not wait for a non-blocking socket's writability: the call is complete when it returns 0.
// - SVC point to multipoint: WSAJoinLeaf on a root (WSA_FLAG_MULTIPOINT_C_ROOT) calls a leaf and
//   returns a new socket for that leaf. A blocking root waits for the answer as WSAConnect does;
//   a non-blocking one (WSAEventSelect makes it so) returns at once and records FD_CONNECT on the
//   root when the answer comes. send and WSASend on the root go to every leaf that is connected
//   (WSAENOTCONN when none is); each leaf's socket sends to that leaf only.
// - PVC: SIO_ASSOCIATE_PVC joins the socket to (device, VPI, VCI); the two sockets associated
//   with the same triple are the two ends (a third fails with WSAEADDRINUSE).
// Closing one end of an SVC makes the other end's recv return 0 once and records FD_CLOSE on it.
// Each end keeps the QoS block of its circuit (the FLOWSPECs and the provider-specific
// information elements) as the caller passed it; test_hooks.h reads it back, decoded.
#pragma once

#include "platform/winsock/ws2def.h"
#include "platform/winsock/ws2qos.h"

using UCHAR = unsigned char;
using LPINT = int*;
struct WSAPROTOCOL_INFOA;

inline constexpr int ATMPROTO_AAL5 = 0x05;

inline constexpr DWORD ATM_E164 = 0x01;
inline constexpr DWORD ATM_NSAP = 0x02;
inline constexpr int ATM_ADDR_SIZE = 20;
// The last byte of an NSAP address.
inline constexpr int ATM_SELECTOR_INDEX = 19;

// Field values of the address records.
inline constexpr DWORD SAP_FIELD_ABSENT = 0xFFFFFFFEu;
inline constexpr DWORD SAP_FIELD_ANY = 0xFFFFFFFFu;

struct ATM_ADDRESS {
  DWORD AddressType;
  DWORD NumofDigits;
  UCHAR Addr[ATM_ADDR_SIZE];
};
static_assert(sizeof(ATM_ADDRESS) == 28);

struct ATM_BLLI {
  DWORD Layer2Protocol;
  DWORD Layer2UserSpecifiedProtocol;
  DWORD Layer3Protocol;
  DWORD Layer3UserSpecifiedProtocol;
  DWORD Layer3IPI;
  UCHAR SnapID[5];
};
static_assert(sizeof(ATM_BLLI) == 28);

struct ATM_BHLI {
  DWORD HighLayerInfoType;
  DWORD HighLayerInfoLength;
  UCHAR HighLayerInfo[8];
};
static_assert(sizeof(ATM_BHLI) == 16);

// The 76-byte ATM socket address: family 22 at offset 0, the number at offset 4.
struct sockaddr_atm {
  u_short satm_family;
  ATM_ADDRESS satm_number;
  ATM_BLLI satm_blli;
  ATM_BHLI satm_bhli;
};
static_assert(sizeof(sockaddr_atm) == 76);
static_assert(offsetof(sockaddr_atm, satm_number) == 4 && offsetof(sockaddr_atm, satm_blli) == 32 &&
              offsetof(sockaddr_atm, satm_bhli) == 60);

struct ATM_CONNECTION_ID {
  DWORD DeviceNumber;
  DWORD VPI;
  DWORD VCI;
};

// SIO_ASSOCIATE_PVC input: the circuit, then the QoS block (its provider-specific buffer is read).
struct ATM_PVC_PARAMS {
  ATM_CONNECTION_ID PvcConnectionId;
  QOS PvcQos;
};

// Input: the 4-byte device number; output: its ATM_ADDRESS (selector 0). WSAEINVAL for a device
// that does not exist.
inline constexpr DWORD SIO_GET_ATM_ADDRESS = 0xD0160002u;
// Input: ATM_PVC_PARAMS. WSAEISCONN for a socket already carrying a circuit.
inline constexpr DWORD SIO_ASSOCIATE_PVC = 0x90160004u;
// Output: the ATM_CONNECTION_ID of the socket's circuit (an SVC's VPI is 0); WSAENOTCONN when
// there is none.
inline constexpr DWORD SIO_GET_ATM_CONNECTION_ID = 0x50160004u;

// Information elements of the provider-specific QoS buffer: each is a 4-byte type and a 4-byte
// length (of the whole element, these 8 bytes included), then its body, packed one after the
// other.
inline constexpr DWORD IE_AALParameters = 0;
inline constexpr DWORD IE_TrafficDescriptor = 1;
inline constexpr DWORD IE_BroadbandBearerCapability = 2;
inline constexpr DWORD IE_QOSClass = 10;
inline constexpr DWORD AALTYPE_5 = 5;
inline constexpr UCHAR AAL_MODE_MESSAGE = 1;
inline constexpr UCHAR AAL_SSCS_NULL = 0;
inline constexpr UCHAR BCOB_X = 0x10;
inline constexpr UCHAR TT_NOIND = 0x00;
inline constexpr UCHAR TT_CBR = 0x04;
inline constexpr UCHAR TT_VBR = 0x08;
inline constexpr UCHAR TR_NOIND = 0x00;
inline constexpr UCHAR TR_END_TO_END = 0x01;
inline constexpr UCHAR CLIP_NOT = 0x00;
inline constexpr UCHAR UP_P2P = 0x00;

// Parses an ATM address text into a sockaddr_atm: an NSAP address as 40 hexadecimal digits,
// with any number of '.' between them (the form "47.00.05..." included). `family` must be
// AF_ATM and `protocolInfo` null (WSAEINVAL otherwise, as for any other text). `*addressLength`
// must be at least 76 (else WSAEFAULT, with the size needed stored); it is set to 76. The record
// gets type ATM_NSAP, 20 digits, layer-2 protocol SAP_FIELD_ANY, layer-3 protocol and high-layer
// type SAP_FIELD_ABSENT. Returns 0 or SOCKET_ERROR with the last error set.
int WSAStringToAddressA(LPSTR addressString, INT family, WSAPROTOCOL_INFOA* protocolInfo, sockaddr* address,
                        LPINT addressLength);
