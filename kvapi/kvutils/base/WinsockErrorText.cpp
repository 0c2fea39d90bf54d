// WinsockErrorText.cpp - the English sentences of the Windows Sockets error numbers.
#include <cstdint>

#include "kvapi/kvutils/base/JError.h"
#include "platform/win32.h"

namespace {

// One row pairs an error number with its sentence. The sentences carry no closing full stop, so a
// caller can place them inside a longer message.
struct WinsockErrorRow {
  // The plain Windows Sockets number, without the mark that getWinsockErrorText strips from a code
  // before comparing.
  int number;
  // Points to a string literal, which lives as long as the program.
  const char* text;
};

// The QoS numbers between WSA_QOS_RECEIVERS and WSA_QOS_GENERIC_ERROR.
constexpr int kQosSenders = 11006;
// The nine local constants run from 11006 to 11014 without a gap. With WSA_QOS_RECEIVERS (11005)
// and WSA_QOS_GENERIC_ERROR (11015) on either side, the table covers that whole run.
constexpr int kQosNoSenders = 11007;
constexpr int kQosNoReceivers = 11008;
constexpr int kQosRequestConfirmed = 11009;
constexpr int kQosAdmissionFailure = 11010;
constexpr int kQosPolicyFailure = 11011;
constexpr int kQosBadStyle = 11012;
constexpr int kQosBadObject = 11013;
constexpr int kQosTrafficCtrlError = 11014;

// The search goes through the rows one by one and does not rely on their order, so a new row may
// stand anywhere. Each number should appear once: a second row with the same number would compile,
// but the first would answer for it. WSAENOMORE and WSA_E_NO_MORE, like WSAECANCELLED and
// WSA_E_CANCELLED, are different numbers with the same meaning, so both of each pair need a row.
constexpr WinsockErrorRow kRows[] = {
    {0, "The operation completed successfully"},
    {WSAEINTR, "A blocking operation was interrupted by a call to WSACancelBlockingCall"},
    {WSAEBADF, "The file handle supplied is not valid"},
    {WSAEACCES, "An attempt was made to access a socket in a way forbidden by its access permissions"},
    {WSAEFAULT, "The system detected an invalid pointer address in attempting to use a pointer argument in a call"},
    {WSAEINVAL, "An invalid argument was supplied"},
    {WSAEMFILE, "Too many open sockets"},
    {WSAEWOULDBLOCK, "A non-blocking socket operation could not be completed immediately"},
    {WSAEINPROGRESS, "A blocking operation is currently executing"},
    {WSAEALREADY, "An operation was attempted on a non-blocking socket that already had an operation in progress"},
    {WSAENOTSOCK, "An operation was attempted on something that is not a socket"},
    {WSAEDESTADDRREQ, "A required address was omitted from an operation on a socket"},
    {WSAEMSGSIZE,
     "A message sent on a datagram socket was larger than the internal message buffer or some other network "
     "limit, or the buffer used to receive a datagram into was smaller than the datagram itself"},
    {WSAEPROTOTYPE,
     "A protocol was specified in the socket function call that does not support the semantics of "
     "the socket type requested"},
    {WSAENOPROTOOPT,
     "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
     "setsockopt call"},
    {WSAEPROTONOSUPPORT,
     "The requested protocol has not been configured into the system, or no implementation "
     "for it exists"},
    {WSAESOCKTNOSUPPORT, "The support for the specified socket type does not exist in this address family"},
    {WSAEOPNOTSUPP, "The attempted operation is not supported for the type of object referenced"},
    {WSAEPFNOSUPPORT,
     "The protocol family has not been configured into the system or no implementation for it "
     "exists"},
    {WSAEAFNOSUPPORT, "An address incompatible with the requested protocol was used"},
    {WSAEADDRINUSE, "Only one usage of each socket address (protocol/network address/port) is normally permitted"},
    {WSAEADDRNOTAVAIL, "The requested address is not valid in its context"},
    {WSAENETDOWN, "A socket operation encountered a dead network"},
    {WSAENETUNREACH, "A socket operation was attempted to an unreachable network"},
    {WSAENETRESET,
     "The connection has been broken due to keep-alive activity detecting a failure while the "
     "operation was in progress"},
    {WSAECONNABORTED, "An established connection was aborted by the software in your host machine"},
    {WSAECONNRESET, "An existing connection was forcibly closed by the remote host"},
    {WSAENOBUFS,
     "An operation on a socket could not be performed because the system lacked sufficient buffer "
     "space or because a queue was full"},
    {WSAEISCONN, "A connect request was made on an already connected socket"},
    {WSAENOTCONN,
     "A request to send or receive data was disallowed because the socket is not connected and (when "
     "sending on a datagram socket using a sendto call) no address was supplied"},
    {WSAESHUTDOWN,
     "A request to send or receive data was disallowed because the socket had already been shut down "
     "in that direction with a previous shutdown call"},
    {WSAETOOMANYREFS, "Too many references to some kernel object"},
    {WSAETIMEDOUT,
     "A connection attempt failed because the connected party did not properly respond after a period "
     "of time, or established connection failed because connected host has failed to respond"},
    {WSAECONNREFUSED, "No connection could be made because the target machine actively refused it"},
    {WSAELOOP, "Cannot translate name"},
    {WSAENAMETOOLONG, "Name component or name was too long"},
    {WSAEHOSTDOWN, "A socket operation failed because the destination host was down"},
    {WSAEHOSTUNREACH, "A socket operation was attempted to an unreachable host"},
    {WSAENOTEMPTY, "Cannot remove a directory that is not empty"},
    {WSAEPROCLIM,
     "A Windows Sockets implementation may have a limit on the number of applications that may use "
     "it simultaneously"},
    {WSAEUSERS, "Ran out of quota"},
    {WSAEDQUOT, "Ran out of disk quota"},
    {WSAESTALE, "File handle reference is no longer available"},
    {WSAEREMOTE, "Item is not available locally"},
    {WSASYSNOTREADY,
     "WSAStartup cannot function at this time because the underlying system it uses to provide "
     "network services is currently unavailable"},
    {WSAVERNOTSUPPORTED, "The Windows Sockets version requested is not supported"},
    {WSANOTINITIALISED, "Either the application has not called WSAStartup, or WSAStartup failed"},
    {WSAEDISCON,
     "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a graceful shutdown "
     "sequence"},
    {WSAENOMORE, "No more results can be returned by WSALookupServiceNext"},
    {WSAECANCELLED,
     "A call to WSALookupServiceEnd was made while this call was still processing. The call has been "
     "canceled"},
    {WSAEINVALIDPROCTABLE, "The procedure call table is invalid"},
    {WSAEINVALIDPROVIDER, "The requested service provider is invalid"},
    {WSAEPROVIDERFAILEDINIT, "The requested service provider could not be loaded or initialized"},
    {WSASYSCALLFAILURE, "A system call that should never fail has failed"},
    {WSASERVICE_NOT_FOUND, "No such service is known. The service cannot be found in the specified name space"},
    {WSATYPE_NOT_FOUND, "The specified class was not found"},
    {WSA_E_NO_MORE, "No more results can be returned by WSALookupServiceNext"},
    {WSA_E_CANCELLED,
     "A call to WSALookupServiceEnd was made while this call was still processing. The call has "
     "been canceled"},
    {WSAEREFUSED, "A database query failed because it was actively refused"},
    {WSAHOST_NOT_FOUND, "No such host is known"},
    {WSATRY_AGAIN,
     "This is usually a temporary error during hostname resolution and means that the local server "
     "did not receive a response from an authoritative server"},
    {WSANO_RECOVERY, "A non-recoverable error occurred during a database lookup"},
    {WSANO_DATA, "The requested name is valid, but no data of the requested type was found"},
    {WSA_QOS_RECEIVERS, "At least one reserve has arrived"},
    {kQosSenders, "At least one path has arrived"},
    {kQosNoSenders, "There are no senders"},
    {kQosNoReceivers, "There are no receivers"},
    {kQosRequestConfirmed, "Reserve has been confirmed"},
    {kQosAdmissionFailure, "Error due to lack of resources"},
    {kQosPolicyFailure, "Rejected for administrative reasons - bad credentials"},
    {kQosBadStyle, "Unknown or conflicting style"},
    {kQosBadObject, "Problem with some part of the filterspec or providerspecific buffer in general"},
    {kQosTrafficCtrlError, "Problem with some part of the flowspec"},
    {WSA_QOS_GENERIC_ERROR, "General QOS error"},
};
// The array takes its size from the rows, so a row added or dropped by accident stops the build
// here. A deliberate change must update this count as well. The check covers the number of rows
// only, not their numbers or texts.
static_assert(sizeof kRows / sizeof kRows[0] == 74);

}  // namespace

// The result is never null and points to constant text that the caller must not release or change.
// Nothing is written here, so threads may call it at the same time without a lock.
const char* getWinsockErrorText(uint32_t code) {
  // The top two bits of the code tell whether it is a marked socket error. A code whose top bits
  // differ skips the search and gets the fallback text, even when its lower bits equal a number in
  // the table. The mark itself has to lie within these two bits, or the comparison could never
  // hold.
  if ((code & 0xC0000000u) == kSocketErrorMark) {
    // Clearing the mark leaves the plain number: the mark combined with 10054 becomes 10054 and
    // finds the WSAECONNRESET row, and the bare mark becomes 0 and finds the success row. The top
    // two bits are clear after this step, so the value fits an int and is not negative.
    const int number = static_cast<int>(code & ~kSocketErrorMark);
    // A linear search is enough for a table of this size, and it returns at the first match.
    for (const WinsockErrorRow& row : kRows)
      if (row.number == number) return row.text;
  }
  // Reached in two cases: the code does not carry the mark, or it does but no row has its number,
  // as with the mark combined with 1. The text does not include the number, so a caller that needs
  // it has to report the code separately.
  return "Unknown socket error";
}
