// JTraceableObject.cpp - the traceable objects and their registry by name.
#include "kvapi/kvutils/base/JTraceableObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"

namespace {

constexpr int kTraceLevel = 4;

// The mutex guards both the map and the serial counter. The map holds plain pointers and owns
// nothing: the constructor enters an object and the destructor takes the entry out.
struct TraceableRegistry {
  JMutex mutex;
  std::map<std::string, JTraceableObject*> objects;
  uint64_t nextSerial = 0;
};

// Never destroyed, so that objects outliving static destruction still find it.
TraceableRegistry& registry() {
  // The language runs this initialisation once, even when two threads make the first call
  // together.
  static TraceableRegistry* instance = new TraceableRegistry;
  return *instance;
}

}  // namespace

JTraceableObject::JTraceableObject(uint32_t* traceMask, const char* name) : traceMask(traceMask) {
  // The name is compared as text, so it must not be null, and a caller that passes its own
  // "unnamed" gets the address form too.
  if (std::strcmp(name, "unnamed") == 0) {
    char address[32];
    std::snprintf(address, sizeof address, "[%p]", static_cast<void*>(this));
    this->name = address;
  } else {
    this->name = name;
  }
  TraceableRegistry& r = registry();
  JAutoLock lock(r.mutex);
  // The serial is taken under the lock, so two objects built at once cannot share one; the first
  // object gets 0.
  serial = r.nextSerial++;
  r.objects[this->name] = this;
}

JTraceableObject::~JTraceableObject() {
  TraceableRegistry& r = registry();
  // Destruction waits here for a by-name call that is still using the entry, so that call does not
  // follow a pointer to an object already gone.
  JAutoLock lock(r.mutex);
  r.objects.erase(name);
}

void JTraceableObject::trace(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  logObject(kTraceLevel, this, format, args);
  va_end(args);
}

bool JTraceableObject::setTraceMask(const std::string& name, uint32_t value) {
  TraceableRegistry& r = registry();
  JAutoLock lock(r.mutex);
  const auto it = r.objects.find(name);
  if (it == r.objects.end() || it->second->traceMask == nullptr) return false;
  *it->second->traceMask = value;
  return true;
}

uint32_t JTraceableObject::getTraceMaskByName(const std::string& name) {
  TraceableRegistry& r = registry();
  JAutoLock lock(r.mutex);
  const auto it = r.objects.find(name);
  // A result of 0 does not tell a missing object from one without a mask or one whose mask is 0.
  return it == r.objects.end() || it->second->traceMask == nullptr ? 0 : *it->second->traceMask;
}

void JTraceableObject::listTraceableObjects(std::vector<TraceableObjectRecord>& out) {
  TraceableRegistry& r = registry();
  JAutoLock lock(r.mutex);
  out.clear();
  // The map's key order gives the name order. Mask values are copied under the lock, while the
  // mask pointer in a record still refers to the creator's memory.
  for (const auto& [name, object] : r.objects)
    out.push_back({name, object->traceMask, object->traceMask ? *object->traceMask : 0, object->serial});
}
