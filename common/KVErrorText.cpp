// KVErrorText.cpp - the table of error texts.
#include "common/KVErrorText.h"

#include "common/KVErrorCodes.h"

namespace {

// Looks up the fixed English text of an error number in a constant table of number and text pairs.
// The search runs from the top and stops at the first equal number, and a number without a row
// falls through to one shared fallback text. Results point at string constants, so there is
// nothing to allocate, free or lock.
struct ErrorTextEntry {
  LONG code;
  const char* text;
};

// Kept out of the table because it belongs to no single number; it is what the lookup gives when
// no row matches.
constexpr const char kUnknownError[] = "unknown error";

// Rows are found by comparison and not by position, so their order carries no meaning and gaps in
// the numbering need no filler. A new error number needs its own row here, otherwise callers get
// the fallback text. The KVERR_NETRESET text is two adjacent literals joined into one; the space
// that ends the first half keeps "operation" and "was" apart.
constexpr ErrorTextEntry kTexts[] = {
    {KVERR_INVALIDURL, "the URL is invalid"},
    {KVERR_INVALIDPARAMS, "invalid parameters"},
    {KVERR_OUTOFMEMORY, "out of memory"},
    {KVERR_NOSOUNDCAPABILITITES, "no sound capabilities in the system"},
    {KVERR_NOKVPCIBOARD, "no Korvane driver found or not started"},
    {KVERR_VMNOTSUPPORT, "unsupported video mode"},
    {KVERR_SOURCEALREADYEXIST, "the source already exists"},
    {KVERR_SOURCENOTFOUND, "source not found"},
    {KVERR_UNCOMPATIBLESOURCE, "source incompatible with attempted operation"},
    {KVERR_SOURCENOTCONNECTED, "source not connected"},
    {KVERR_SOURCEALREADYCONNECTED, "source already connected"},
    {KVERR_NOTAUDIOSOURCE, "the source has no sound properties"},
    {KVERR_NOTVIDEOSOURCE, "the sound has no video properties"},
    {KVERR_ALREADYPLAYING, "the source is already playing"},
    {KVERR_NOTPLAYING, "the source is not playing"},
    {KVERR_ALREADYINFULLSCREEN, "the control is already in full screen mode"},
    {KVERR_NOTINFULLSCREEN, "the control is not in full screen mode"},
    {KVERR_NOSOURCESELECTED, "no source is active"},
    {KVERR_TOOMANYAUDIOSOURCES, "too many audio sources created"},
    {KVERR_TOOMANYVIDEOSOURCES, "too many video sources created"},
    {KVERR_INVALIDMODE, "invalid or unsupported display mode"},
    {KVERR_FILENOTFOUND, "cannot find the specified file source"},
    {KVERR_PATHNOTFOUND, "cannot find the specified path"},
    {KVERR_TOOMANYOPENFILES, "too many open files"},
    {KVERR_ACCESSDENIED, "file access is denied"},
    {KVERR_NOTAKVFILE, "file not compressed with Korvane technology"},
    {KVERR_HEADERCORRUPTED, "file header corrupted"},
    {KVERR_FILECORRUPTED, "file corrupted"},
    {KVERR_INVALIDDRIVE, "cannot find the specified drive"},
    {KVERR_SHARINGVIOLATION, "cannot access file because it is being used by another process"},
    {KVERR_LOCKVIOLATION, "cannot access the file because another process has locked a portion of the file"},
    {KVERR_BADNETWORKNAME, "the network name cannot be found"},
    {KVERR_WINSOCKNOTLOADED, "network dll not loaded"},
    {KVERR_NETDOWN, "dead network"},
    {KVERR_NETRESET,
     "the connection has been interrupted due to keep alive activity detecting a failure while the operation "
     "was in progress"},
    {KVERR_NETUNREACH, "unreachable network"},
    {KVERR_ADDRNOTAVAIL, "the requested address or port is not valid"},
    {KVERR_CONNREFUSED, "the service is not active on the host machine"},
    {KVERR_NOTCONN, "the connection is not established yet"},
    {KVERR_SHUTDOWN, "the connection was interrupted by the local machine"},
    {KVERR_CONNRESET, "the connection was forcibly closed by the remote machine"},
    {KVERR_HOSTNOTFOUND, "host not found"},
    {KVERR_HOSTDOWN, "the destination host is down"},
    {KVERR_HOSTUNREACH, "unreachable host"},
    {KVERR_PFNOTSUPPORT, "the protocol family has not been configured in the system"},
    {KVERR_PROTONOTSUPPORT, "the protocol has not been configured in the system"},
    {KVERR_SECURITYERROR, "access denied"},
    {KVERR_NOPROTOOPT, "the protocol does not support this option"},
    {KVERR_TIMEDOUT, "connection timeout"},
    {KVERR_ATMNOTAVAIL, "ATM card not properly configured"},
    {KVERR_ATMNOSWITCH, "switch problems with ATM"},
    {KVERR_OPINPROGRESS, "operation in progress"},
    {KVERR_IPMNOTAVAIL, "IPM not available on the server"},
    {kKVErrNoMoreNetworkData, "no more data available from network"},
    {kKVErrAddressInUse, "only one usage of each address (protocol/network address/port) is normally permitted"},
};

}  // namespace

// The caller gets a pointer to a constant with static lifetime, so it may keep it but must not
// free or change it. For example, KVERR_HOSTNOTFOUND stops at its row and gives "host not found",
// while -1 equals no row and gives "unknown error".
const char* kvErrorText(LONG errorCode) {
  // A linear scan over a few dozen rows; the comparison is between signed LONG values, so negative
  // input needs no special case.
  for (const auto& entry : kTexts)
    if (entry.code == errorCode) return entry.text;
  // Reached only after every row has been compared; returning a real string here is what lets
  // callers use the result without a null check.
  return kUnknownError;
}
