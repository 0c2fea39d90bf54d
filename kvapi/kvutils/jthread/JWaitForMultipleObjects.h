// JWaitForMultipleObjects.h - one wait on several kernel objects at once.
//
// The handles are copied at construction: the objects must outlive the waits.
//
// Thread safety: wait may run on several threads at once; the object is not changed after
// construction.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvutils/jthread/JWaitableObject.h"

class JWaiter {
 public:
  virtual ~JWaiter() = default;
};

class JWaitForMultipleObjects : public JWaiter {
 public:
  // The first `count` objects of `objects`.
  JWaitForMultipleObjects(uint32_t count, JWaitableObject* const* objects, bool waitAll);
  // Every object of `objects`; an empty vector raises JTextError "empty vector!".
  JWaitForMultipleObjects(const std::vector<JWaitableObject*>& objects, bool waitAll);
  JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, bool waitAll);
  JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, JWaitableObject* c, bool waitAll);
  JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, JWaitableObject* c, JWaitableObject* d, bool waitAll);

  // Waits without limit. Returns WAIT_OBJECT_0 + the index of the signalled object (in the order
  // given) when not `waitAll`, WAIT_OBJECT_0 when all are signalled with `waitAll`, or
  // WAIT_ABANDONED_0 + index. Raises JSysError "WaitForMultipleObjects" when the wait fails and
  // JTimeoutError on a time-out result.
  DWORD wait();

  bool waitAll;
  std::vector<HANDLE> handles;
};
