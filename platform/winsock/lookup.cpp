// lookup.cpp - WSALookupServiceBeginW/NextW/End for host addresses by name and names by address.
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/winsock/TableKey.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// Runs a host lookup in three steps: Begin checks the restrictions and stores a Lookup under a new
// handle, Next resolves it on first use and packs the answer into the caller's buffer, and End
// erases the handle. Resolver failures therefore surface in Next, not in Begin. A lookup delivers
// one result, after which Next reports WSA_E_NO_MORE. The table's lock covers the map alone;
// lookups are held by shared pointer, so one that End removes lives on until a running Next lets
// go of it.
struct HostAnswer {
  std::string name;
  std::vector<uint32_t> addresses;  // network byte order
};

// The answer and error are kept between calls, so a Next repeated with a larger buffer does not
// resolve again.
struct Lookup {
  bool byName;           // SVCID_INET_HOSTADDRBYNAME, else SVCID_INET_HOSTADDRBYINETSTRING
  std::string instance;  // the instance name, when it is ASCII
  bool ascii;
  DWORD flags;
  bool resolved = false;
  int error = 0;  // the resolution's Windows Sockets error
  HostAnswer answer;
  bool delivered = false;
};

class LookupTable {
 public:
  HANDLE add(std::shared_ptr<Lookup> lookup) {
    std::lock_guard<std::mutex> hold(lock);
    // nextFreeKey needs the lock held here, because it both reads the map and advances `nextKey`.
    const HANDLE key = nextFreeKey(byHandle, &nextKey);
    byHandle.emplace(key, std::move(lookup));
    return key;
  }
  std::shared_ptr<Lookup> find(HANDLE key) {
    std::lock_guard<std::mutex> hold(lock);
    const auto found = byHandle.find(key);
    return found == byHandle.end() ? nullptr : found->second;
  }
  bool remove(HANDLE key) {
    std::lock_guard<std::mutex> hold(lock);
    return byHandle.erase(key) > 0;
  }

 private:
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<Lookup>> byHandle;
  HANDLE nextKey = 1;
};

LookupTable& lookups() {
  // Allocated once and not deleted, so the table stays usable while static objects are destroyed
  // at exit.
  static LookupTable* table = new LookupTable;
  return *table;
}

void resolve(Lookup& lookup) {
  // Set before the work, so a failure is remembered too and later Next calls repeat the error
  // without a new query.
  lookup.resolved = true;
  if (!lookup.ascii) {
    lookup.error = WSAHOST_NOT_FOUND;
    return;
  }
  int rc;
  if (lookup.byName) {
    rc = native::resolveName(lookup.instance, &lookup.answer.name, &lookup.answer.addresses);
  } else {
    const uint32_t address = native::parseDotted(lookup.instance.c_str());
    rc = native::reverseName(address, &lookup.answer.name);
    // A reverse lookup finds just the name; the address in the answer is the one asked about.
    lookup.answer.addresses = {address};
  }
  if (rc != 0) lookup.error = WinsockErrorFromGai(rc);
}

void put32(std::vector<BYTE>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, sizeof value); }

// The host entry in offset form: header, address offsets, alias terminator, addresses, name.
std::vector<BYTE> hostentBlob(const HostAnswer& answer) {
  // Positions are offsets from the blob's start, not pointers. For two addresses and a header of H
  // bytes: list at H, alias terminator at H+12, addresses at H+16, name at H+24.
  const size_t count = answer.addresses.size();
  const uint32_t listAt = sizeof(HostentBlob);
  const uint32_t aliasesAt = listAt + 4 * static_cast<uint32_t>(count + 1);
  const uint32_t addressesAt = aliasesAt + 4;
  const uint32_t nameAt = addressesAt + 4 * static_cast<uint32_t>(count);
  // The zero fill supplies the end of the address list, the empty alias list and the name's
  // terminator.
  std::vector<BYTE> blob(nameAt + answer.name.size() + 1, 0);
  const HostentBlob header{nameAt, aliasesAt, AF_INET, 4, listAt};
  std::memcpy(blob.data(), &header, sizeof header);
  for (size_t n = 0; n < count; ++n) {
    const uint32_t entryAt = addressesAt + 4 * static_cast<uint32_t>(n);
    put32(blob, listAt + 4 * n, entryAt);
    put32(blob, entryAt, answer.addresses[n]);
  }
  std::memcpy(&blob[nameAt], answer.name.data(), answer.name.size());
  return blob;
}

// Rounds up to a multiple of `alignment`, which must not be 0: with 4, 13 becomes 16 and 12 stays
// 12.
size_t alignUp(size_t at, size_t alignment) { return (at + alignment - 1) / alignment * alignment; }

// Writes the result record and what it points to into `results`, or reports the size needed.
int writeResult(const HostAnswer& answer, DWORD flags, LPDWORD bufferLength, LPWSAQUERYSETW results) {
  const bool withBlob = flags & LUP_RETURN_BLOB;
  const bool withName = flags & LUP_RETURN_NAME;
  const std::vector<BYTE> blob = withBlob ? hostentBlob(answer) : std::vector<BYTE>{};
  // The buffer holds the query record, the BLOB record, the blob's bytes and the name, in that
  // order. Parts not asked for take no space beyond padding.
  const size_t blobRecordAt = alignUp(sizeof(WSAQUERYSETW), alignof(BLOB));
  const size_t blobDataAt = blobRecordAt + (withBlob ? sizeof(BLOB) : 0);
  const size_t nameAt = alignUp(blobDataAt + blob.size(), alignof(WCHAR));
  const size_t needed = nameAt + (withName ? (answer.name.size() + 1) * sizeof(WCHAR) : 0);
  if (!bufferLength) return fail(WSAEFAULT);
  // Nothing is written to `results` in this case; the caller can allocate the reported size and
  // call again.
  if (!results || *bufferLength < needed) {
    *bufferLength = static_cast<DWORD>(needed);
    return fail(WSAEFAULT);
  }
  BYTE* base = reinterpret_cast<BYTE*>(results);
  WSAQUERYSETW record{};
  record.dwSize = sizeof record;
  if (withBlob) {
    // This pointer, like the name's below, leads into the caller's own buffer, so the result
    // cannot be moved by a plain copy.
    const BLOB descriptor{static_cast<ULONG>(blob.size()), base + blobDataAt};
    std::memcpy(base + blobRecordAt, &descriptor, sizeof descriptor);
    std::memcpy(base + blobDataAt, blob.data(), blob.size());
    record.lpBlob = reinterpret_cast<LPBLOB>(base + blobRecordAt);
  }
  if (withName) {
    // Host names are ASCII; each byte becomes one code unit.
    std::u16string wide;
    for (const char c : answer.name) wide.push_back(static_cast<unsigned char>(c));
    std::memcpy(base + nameAt, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    record.lpszServiceInstanceName = reinterpret_cast<LPWSTR>(base + nameAt);
  }
  std::memcpy(base, &record, sizeof record);
  return 0;
}

}  // namespace

INT WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, LPHANDLE lookup) {
  if (!requireStarted()) return SOCKET_ERROR;
  if (!restrictions || !lookup) return fail(WSAEFAULT);
  const GUID* serviceClass = restrictions->lpServiceClassId;
  if (!serviceClass || (*serviceClass != SVCID_INET_HOSTADDRBYNAME && *serviceClass != SVCID_INET_HOSTADDRBYINETSTRING))
    return fail(WSAEINVAL);
  auto state = std::make_shared<Lookup>();
  state->byName = *serviceClass == SVCID_INET_HOSTADDRBYNAME;
  state->ascii = true;
  state->flags = controlFlags;
  // A null name gives an empty instance. Characters above 0x7F lose bits when narrowed, but
  // clearing `ascii` keeps resolve from using the text: Begin succeeds and Next reports
  // WSAHOST_NOT_FOUND.
  for (LPCWSTR c = restrictions->lpszServiceInstanceName; c && *c; ++c) {
    if (*c > 0x7F) state->ascii = false;
    state->instance.push_back(static_cast<char>(*c));
  }
  *lookup = lookups().add(std::move(state));
  return 0;
}

INT WSALookupServiceNextW(HANDLE lookup, DWORD controlFlags, LPDWORD bufferLength, LPWSAQUERYSETW results) {
  if (!requireStarted()) return SOCKET_ERROR;
  const std::shared_ptr<Lookup> state = lookups().find(lookup);
  if (!state) return fail(WSA_INVALID_HANDLE);
  if (state->delivered) return fail(WSA_E_NO_MORE);
  if (!state->resolved) resolve(*state);
  if (state->error) return fail(state->error);
  // Flags of both calls are combined, so either one can ask for the blob or the name.
  const int rc = writeResult(state->answer, state->flags | controlFlags, bufferLength, results);
  // Set on success alone, so that a call that failed for lack of space can be repeated.
  if (rc == 0) state->delivered = true;
  return rc;
}

INT WSALookupServiceEnd(HANDLE lookup) {
  if (!requireStarted()) return SOCKET_ERROR;
  // Ending the same handle twice gives WSA_INVALID_HANDLE the second time, as the entry is gone.
  return lookups().remove(lookup) ? 0 : fail(WSA_INVALID_HANDLE);
}
