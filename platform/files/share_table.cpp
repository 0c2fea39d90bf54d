// share_table.cpp - the in-process table of open files' share claims.
#include "platform/files/share_table.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/fileapi.h"
#include "platform/files/native_files.h"
#include "platform/files/native_names.h"
#include "platform/kernel/base/lasterror.h"

namespace kvfiles {
namespace {

// Whether `access` asks for something that `shareMode` does not grant.
bool denied(const ShareRequest& access, DWORD shareMode) {
  // Read access against a share mode of only FILE_SHARE_WRITE is denied; an access that was not
  // asked for never matters.
  return (access.read && (shareMode & FILE_SHARE_READ) == 0) || (access.write && (shareMode & FILE_SHARE_WRITE) == 0) ||
         (access.remove && (shareMode & FILE_SHARE_DELETE) == 0);
}

// One table for the whole process. A file has an entry only while it has claims, and its mutex
// makes each check and the change that follows it a single step.
class ShareTable {
 public:
  static ShareTable& instance() {
    static ShareTable table;
    return table;
  }

  // The new claim's ticket, or 0 on a conflict.
  uint64_t acquire(const FileId& id, const ShareRequest& request, const std::string* deletePath) {
    std::lock_guard hold(lock);
    // Creates the entry if there is none. A conflict needs an existing claim, so the early return
    // never leaves an empty entry behind.
    Entry& entry = files[id];
    for (const Claim& claim : entry.claims) {
      // Checked both ways. If an earlier open writes and shares read, a new reader that shares
      // only read passes the first test but fails the second, as it does not share the write.
      if (denied(request, claim.request.shareMode) || denied(claim.request, request.shareMode)) {
        return 0;
      }
    }
    // Set only after the conflict check, so a refused open cannot mark the file. A later open
    // without a path leaves the mark in place.
    if (deletePath != nullptr) entry.deletePath = *deletePath;
    entry.claims.push_back({nextTicket, request});
    return nextTicket++;
  }

  // The path to unlink when this was the last claim of a file marked for delete on close.
  std::optional<std::string> release(const FileId& id, uint64_t ticket) {
    std::lock_guard hold(lock);
    const auto it = files.find(id);
    if (it == files.end()) return std::nullopt;
    std::erase_if(it->second.claims, [ticket](const Claim& claim) { return claim.ticket == ticket; });
    if (!it->second.claims.empty()) return std::nullopt;
    // Moved out before the erase destroys the entry.
    std::optional<std::string> path = std::move(it->second.deletePath);
    files.erase(it);
    return path;
  }

  bool deleteShared(const FileId& id) {
    std::lock_guard hold(lock);
    const auto it = files.find(id);
    if (it == files.end()) return true;
    // One claim without FILE_SHARE_DELETE is enough to refuse; a file with no entry was already
    // accepted above.
    return std::all_of(it->second.claims.begin(), it->second.claims.end(),
                       [](const Claim& claim) { return (claim.request.shareMode & FILE_SHARE_DELETE) != 0; });
  }

 private:
  struct Claim {
    uint64_t ticket;
    ShareRequest request;
  };
  struct Entry {
    std::vector<Claim> claims;
    // Belongs to the file, not to one claim, so it outlasts the open that asked for it.
    std::optional<std::string> deletePath;
  };

  std::mutex lock;
  std::map<FileId, Entry> files;
  // Starts at 1 because 0 means a conflict, or a lease that holds nothing.
  uint64_t nextTicket = 1;
};

// Unlinks `path` if it still names the file `id`, so that a file put in its place is kept.
void unlinkIfSame(const std::string& path, const FileId& id) {
  native::NodeInfo info{};
  // The name may have been given to another file since the open, so device and inode are compared
  // before the unlink.
  if (native::infoAt(path, &info) == 0 && FileId{info.device, info.inode} == id) native::removeFile(path);
}

}  // namespace

// Zeroing the source's ticket leaves one owner, so the claim is released once.
ShareLease::ShareLease(ShareLease&& other) noexcept : id(other.id), ticket(std::exchange(other.ticket, 0)) {}

ShareLease& ShareLease::operator=(ShareLease&& other) noexcept {
  if (this != &other) {
    // The claim held so far ends first, which may unlink its file. The self-assignment test keeps
    // a lease from dropping its own claim.
    release();
    id = other.id;
    ticket = std::exchange(other.ticket, 0);
  }
  return *this;
}

ShareLease::~ShareLease() { release(); }

void ShareLease::release() {
  if (ticket == 0) return;
  // The ticket is cleared as it is passed on, so a second release does nothing. The unlink comes
  // after the table's lock has been let go.
  const std::optional<std::string> path = ShareTable::instance().release(id, std::exchange(ticket, 0));
  if (path) unlinkIfSame(*path, id);
}

bool acquireShare(const FileId& id, const ShareRequest& request, const std::string* deletePath, ShareLease* lease) {
  // Taken before the lease's old claim is released, so that claim can still conflict; on failure
  // the lease keeps it.
  const uint64_t ticket = ShareTable::instance().acquire(id, request, deletePath);
  if (ticket == 0) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  lease->release();
  lease->id = id;
  lease->ticket = ticket;
  return true;
}

bool deleteShared(const FileId& id) { return ShareTable::instance().deleteShared(id); }

}  // namespace kvfiles
