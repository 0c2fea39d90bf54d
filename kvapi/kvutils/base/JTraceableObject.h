// JTraceableObject.h - a named object that logs on its own behalf, with its trace mask.
//
// Each object has a name (shown by the log pattern's %i), a pointer to a trace mask owned by its
// creator (bit 1 << L enables trace category L; null = no trace-category lines) and a serial
// number unique in the process. Every live object is entered by name in one process-wide
// registry, so that a diagnostic tool can list the objects and read or set a mask by name.
//
// Thread safety: construction, destruction, listing and the by-name calls take the registry's
// mutex. The mask itself is written by a plain store and read by the log without that mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TraceableObjectRecord {
  std::string name;
  uint32_t* traceMask;
  uint32_t maskValue;  // 0 when there is no mask
  uint64_t serial;
};

class JTraceableObject {
 public:
  // A `name` of "unnamed" makes the object's name its address as "[%p]". An object registered
  // under the same name is replaced in the registry by this one.
  explicit JTraceableObject(uint32_t* traceMask, const char* name = "unnamed");
  // Removes the registry entry of its name, whichever object holds it.
  virtual ~JTraceableObject();
  JTraceableObject(const JTraceableObject&) = delete;
  JTraceableObject& operator=(const JTraceableObject&) = delete;

  // Logs the formatted text at level 4 (TRACE) on this object's behalf, with an empty context.
  void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  uint32_t* getTraceMask() const { return traceMask; }
  const std::string& getName() const { return name; }
  uint64_t getSerial() const { return serial; }

  // Stores `value` in the mask of the object registered as `name`; false when there is no such
  // object or it has no mask.
  static bool setTraceMask(const std::string& name, uint32_t value);
  // The mask value of the object registered as `name`; 0 when none or it has no mask.
  static uint32_t getTraceMaskByName(const std::string& name);
  // One record per registered object, in name order.
  static void listTraceableObjects(std::vector<TraceableObjectRecord>& out);

 private:
  std::string name;
  uint32_t* traceMask;
  uint64_t serial;
};
