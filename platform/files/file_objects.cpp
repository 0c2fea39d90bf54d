// file_objects.cpp - open files, their handle objects and the wake-up of waiting transfers.
#include "platform/files/file_objects_internal.h"

#include "platform/files/test_hooks.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvfiles {
namespace {

// Calls now inside the native wait, which lets a test see that a transfer is really waiting before
// it closes the handle.
std::atomic<int> gBlockedCalls{0};

// What the handle table holds: destroyed when the last handle to the open file is closed.
class FileHandleObject final : public kvkernel::KernelObject {
 public:
  explicit FileHandleObject(std::shared_ptr<OpenFile> file)
      : KernelObject(kvkernel::ObjectKind::File), file(std::move(file)) {}
  // Ends the open, not the OpenFile: calls in flight still hold their own reference.
  ~FileHandleObject() override { file->handlesClosed(); }
  const std::shared_ptr<OpenFile> file;
};

bool transfersWait(native::NodeType type) {
  return type == native::NodeType::Fifo || type == native::NodeType::CharDevice || type == native::NodeType::Socket;
}

}  // namespace

OpenFile::OpenFile(int fd, const native::NodeInfo& info, OpenMode mode, ShareLease lease)
    : fd(fd), id{info.device, info.inode}, type(info.type), mode(mode), lease(std::move(lease)) {
  if (!transfersWait(type)) return;
  waker = native::createWaker();
  // The waker is kept only if the descriptor became non-blocking, so waits() is true exactly when
  // transfers can return EAGAIN and be woken.
  if (waker >= 0 && native::setNonBlocking(fd) < 0) {
    native::closeFile(waker);
    waker = -1;
  }
}

OpenFile::~OpenFile() {
  // Closed here and not in handlesClosed(), because a call may still be waiting on it then.
  if (waker >= 0) native::closeFile(waker);
  native::closeFile(fd);
}

bool OpenFile::waitReady(bool forWrite) {
  int rc = 0;
  // When the handle is already closed the wait is skipped and rc stays 0, which is reported below
  // as an invalid handle.
  if (!closed) {
    ++gBlockedCalls;
    rc = native::waitReady(fd, waker, forWrite);
    --gBlockedCalls;
  }
  if (rc < 0) {
    SetLastErrorFromErrno(-rc);
    return false;
  }
  // The flag is read again because the descriptor can become ready just as the handle is closed.
  if (rc == 0 || closed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

void OpenFile::handlesClosed() {
  // Set before the wake, so that a woken call finds it set and a later call does not start
  // waiting.
  closed = true;
  if (waker >= 0) native::wake(waker);
  lease.release();
}

HANDLE openFileHandle(std::shared_ptr<OpenFile> file) {
  return kvkernel::openHandle(std::make_shared<FileHandleObject>(std::move(file)));
}

std::shared_ptr<OpenFile> useFile(HANDLE h) {
  const auto object = kvkernel::objectOf<FileHandleObject>(h, kvkernel::ObjectKind::File);
  return object != nullptr ? object->file : nullptr;
}

}  // namespace kvfiles

int kvtest::blockedFileCalls() { return kvfiles::gBlockedCalls; }
