// JWaitForMultipleObjects.cpp - the multi-object wait.
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"

#include "kvapi/kvutils/base/JError.h"

// Copies raw handles in the order given, so the index in the result of wait is also an index into
// `objects`. All `count` pointers must be non-null.
JWaitForMultipleObjects::JWaitForMultipleObjects(uint32_t count, JWaitableObject* const* objects, bool waitAll)
    : waitAll(waitAll) {
  handles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) handles.push_back(objects[i]->handle);
}

// The delegated constructor runs before the check. An empty vector gives it count 0, so its loop
// reads nothing, and the throw follows.
JWaitForMultipleObjects::JWaitForMultipleObjects(const std::vector<JWaitableObject*>& objects, bool waitAll)
    : JWaitForMultipleObjects(static_cast<uint32_t>(objects.size()), objects.data(), waitAll) {
  if (objects.empty()) throw new JTextError("empty vector!", __FILE__, __LINE__);
}

JWaitForMultipleObjects::JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, bool waitAll)
    : JWaitForMultipleObjects(std::vector<JWaitableObject*>{a, b}, waitAll) {}

JWaitForMultipleObjects::JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, JWaitableObject* c,
                                                 bool waitAll)
    : JWaitForMultipleObjects(std::vector<JWaitableObject*>{a, b, c}, waitAll) {}

JWaitForMultipleObjects::JWaitForMultipleObjects(JWaitableObject* a, JWaitableObject* b, JWaitableObject* c,
                                                 JWaitableObject* d, bool waitAll)
    : JWaitForMultipleObjects(std::vector<JWaitableObject*>{a, b, c, d}, waitAll) {}

// The system accepts 1 to MAXIMUM_WAIT_OBJECTS (64) handles. Other counts are not checked at
// construction and surface here as WAIT_FAILED, hence as a JSysError.
DWORD JWaitForMultipleObjects::wait() {
  return checkWaitResult(WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), waitAll, INFINITE),
                         "WaitForMultipleObjects");
}
