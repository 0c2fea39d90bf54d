// share_table.h - the share modes of the files this process has open, and delete-on-close.
//
// Each open of a file registers what it does (read, write, delete) and what it lets later
// opens do (its share mode). A new open conflicts, as on the real platform, when it asks for an
// access that an earlier open does not share, or does not share an access that an earlier open
// has. Files are told apart by device and inode, so two names of one file are one file.
//
// Only the opens of this process are seen: another process may open, change or delete a file
// whatever share mode an open here gave.
//
// Thread safety: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/base/types.h"

namespace kvfiles {

struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileId&) const = default;  // NOLINT(modernize-use-nullptr): a false finding here
};

struct ShareRequest {
  bool read = false;
  bool write = false;
  bool remove = false;  // DELETE access, or delete on close
  DWORD shareMode = 0;  // FILE_SHARE_* bits
};

// One open's registration; releasing it (at destruction at the latest) ends the open's share
// claims. When the last open of a file marked for delete on close is released, the file is
// unlinked, provided its path still names that file.
class ShareLease {
 public:
  ShareLease() = default;
  ShareLease(ShareLease&& other) noexcept;
  ShareLease& operator=(ShareLease&& other) noexcept;
  ~ShareLease();

  void release();

 private:
  friend bool acquireShare(const FileId& id, const ShareRequest& request, const std::string* deletePath,
                           ShareLease* lease);
  FileId id;
  uint64_t ticket = 0;  // 0: nothing held
};

// Registers an open of the file `id`; with `deletePath` the file is unlinked at `*deletePath`
// when its last open is released. Returns false, with ERROR_SHARING_VIOLATION, on a conflict.
bool acquireShare(const FileId& id, const ShareRequest& request, const std::string* deletePath, ShareLease* lease);

// Whether every open of the file `id` shares delete, so that it may be deleted or renamed.
bool deleteShared(const FileId& id);

}  // namespace kvfiles
