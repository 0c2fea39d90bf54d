// AtmAddressBook.cpp - the address book's text form and its locked read-change-write cycle.
#include "platform/winsock/AtmAddressBook.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/base/winerror.h"
#include "platform/kernel/thread.h"
#include "platform/winsock/atm_native.h"

namespace winsock::atmbook {
namespace {

// Keeps track of which process and port hold which ATM address or circuit, in a text file that
// processes share. Each public call passes a lambda to update, which has the file locked, parses
// its text into a Book, lets the lambda search or edit it and formats the Book back into text.
// Nothing is held in memory between calls, so an answer reflects the file at that moment. Lookups
// take the same path and therefore also clear out entries of ended processes.
struct PvcBooking {
  PvcCircuit circuit;
  uint16_t port;
  uint32_t pid;
};

struct Book {
  std::vector<SvcBooking> svc;
  std::vector<PvcBooking> pvc;
};

std::string bookPath() {
  const auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  std::string dir = variable("KV_REGISTRY_DIR");
  // A variable set to the empty string counts as unset, so it falls through to the next choice.
  if (dir.empty())
    dir = variable("XDG_STATE_HOME").empty() ? variable("HOME") + "/.local/state/korvane"
                                             : variable("XDG_STATE_HOME") + "/korvane";
  return dir + "/atm-switch.txt";
}

bool parseAddress(const std::string& hex, NsapAddress* out) {
  // The address is 20 bytes, so 40 digits are needed; the check also keeps the sscanf offsets
  // below inside the string.
  if (hex.size() != 2 * out->size()) return false;
  for (size_t i = 0; i < out->size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
    (*out)[i] = static_cast<uint8_t>(value);
  }
  return true;
}

std::string formatAddress(const NsapAddress& address) {
  std::string hex;
  char digits[3];
  for (uint8_t byte : address) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

// The live entries of `text`; lines that do not read are dropped.
Book parse(const std::string& text) {
  Book book;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "svc") {
      std::string hex;
      SvcBooking entry{};
      unsigned port = 0;
      int listening = 0;
      // The order of the tests matters: the address is parsed and the process looked up after the
      // fields have been read. The port is read into a wider type so that 70000 is refused here
      // instead of being cut down to 4464.
      if (fields >> hex >> port >> entry.pid >> listening && parseAddress(hex, &entry.address) && port <= 0xFFFF &&
          atmnative::processAlive(entry.pid)) {
        entry.port = static_cast<uint16_t>(port);
        entry.listening = listening != 0;
        book.svc.push_back(entry);
      }
    } else if (kind == "pvc") {
      PvcBooking entry{};
      unsigned port = 0;
      if (fields >> entry.circuit.device >> entry.circuit.vpi >> entry.circuit.vci >> port >> entry.pid &&
          port <= 0xFFFF && atmnative::processAlive(entry.pid)) {
        entry.port = static_cast<uint16_t>(port);
        book.pvc.push_back(entry);
      }
    }
  }
  return book;
}

std::string format(const Book& book) {
  std::ostringstream text;
  // The field order must match what parse extracts; an entry written differently would be dropped
  // at the next call by any process.
  for (const SvcBooking& e : book.svc)
    text << "svc " << formatAddress(e.address) << ' ' << e.port << ' ' << e.pid << ' ' << (e.listening ? 1 : 0) << '\n';
  for (const PvcBooking& e : book.pvc)
    text << "pvc " << e.circuit.device << ' ' << e.circuit.vpi << ' ' << e.circuit.vci << ' ' << e.port << ' ' << e.pid
         << '\n';
  return text.str();
}

// Runs `change` on the book under the file's lock and writes the result back. Returns the
// change's result, or WSAENETDOWN when the file cannot be used.
int update(const std::function<int(Book&)>& change) {
  int result = 0;
  // The change's result leaves through a captured variable because the return value of
  // updateLockedFile is its own status.
  const int rc = atmnative::updateLockedFile(bookPath(), [&](std::string& text) {
    Book book = parse(text);
    result = change(book);
    text = format(book);
    return true;
  });
  // A file failure outranks the change's result, even if the change itself reported success.
  return rc < 0 ? WSAENETDOWN : result;
}

}  // namespace

int bookSvc(const NsapAddress& address, uint16_t port) {
  return update([&](Book& book) {
    // The search and the insertion share one locked cycle, so two processes cannot both find the
    // address free and book it.
    for (const SvcBooking& e : book.svc)
      if (e.address == address) return WSAEADDRINUSE;
    // A new booking is not listening until setListening marks it.
    book.svc.push_back({address, port, GetCurrentProcessId(), false});
    return 0;
  });
}

int setListening(const NsapAddress& address, uint16_t port) {
  return update([&](Book& book) {
    // Port and process id must match too, so a process marks its own booking and not another's.
    // The result is 0 even when nothing matches.
    for (SvcBooking& e : book.svc)
      if (e.address == address && e.port == port && e.pid == GetCurrentProcessId()) e.listening = true;
    return 0;
  });
}

std::optional<SvcBooking> findSvc(const NsapAddress& address, int* error) {
  std::optional<SvcBooking> found;
  *error = update([&](Book& book) {
    // bookSvc refuses duplicates, so at most one entry it made can match. An empty result with
    // *error 0 means the address is not booked.
    for (const SvcBooking& e : book.svc)
      if (e.address == address) found = e;
    return 0;
  });
  return found;
}

void releaseSvc(const NsapAddress& address, uint16_t port) {
  // The result is ignored. If the file cannot be used the entry stays, and parse drops it once
  // this process has ended.
  update([&](Book& book) {
    std::erase_if(book.svc, [&](const SvcBooking& e) {
      return e.address == address && e.port == port && e.pid == GetCurrentProcessId();
    });
    return 0;
  });
}

int bookPvc(const PvcCircuit& circuit, uint16_t port) {
  return update([&](Book& book) {
    int ends = 0;
    // Each match adds 1, whichever process holds it, so both ends may belong to one process. With
    // two counted, a third is refused.
    for (const PvcBooking& e : book.pvc) ends += e.circuit == circuit;
    if (ends >= 2) return WSAEADDRINUSE;
    book.pvc.push_back({circuit, port, GetCurrentProcessId()});
    return 0;
  });
}

std::optional<uint16_t> findPvcPeer(const PvcCircuit& circuit, uint16_t ownPort) {
  std::optional<uint16_t> found;
  update([&](Book& book) {
    // The peer is told apart by its port alone, so ownPort must be the port this end was booked
    // with. The result of update is dropped, so the caller cannot tell a file failure from a
    // missing peer.
    for (const PvcBooking& e : book.pvc)
      if (e.circuit == circuit && e.port != ownPort) found = e.port;
    return 0;
  });
  return found;
}

void releasePvc(const PvcCircuit& circuit, uint16_t port) {
  update([&](Book& book) {
    // Removes this process's end; the other end has a different port and stays booked.
    std::erase_if(book.pvc, [&](const PvcBooking& e) {
      return e.circuit == circuit && e.port == port && e.pid == GetCurrentProcessId();
    });
    return 0;
  });
}

}  // namespace winsock::atmbook
