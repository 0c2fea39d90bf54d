// SharedSourceRegistry.h - the process-wide list of one kind of shared source, in creation order,
// with its reference counting and the kind's id counter.
//
// Contract: Source befriends SharedSourceRegistry<Source>, which uses its `refLock` (a JMutex)
// and `refCount` (uint32_t). acquire returns the first registered source that `matches` accepts,
// or registers the one `make` builds (when make throws, nothing is registered), and counts one
// more reference; `created` tells which happened. release drops one reference of a registered
// source and deletes it, once unlisted and with the list lock released, when none is left. nextId
// counts from 1.
//
// Thread safety: every member may be called from any thread. The list lock is taken before a
// source's refLock; matches and make run with the list lock held.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvapi/kvutils/core/JMutex.h"

template <class Source>
class SharedSourceRegistry {
 public:
  enum class Released { kUnregistered, kStillHeld, kDeleted };

  static SharedSourceRegistry& instance() {
    static SharedSourceRegistry* registry = new SharedSourceRegistry;  // lives as long as the module
    return *registry;
  }

  template <class Matches, class Make>
  Source* acquire(Matches matches, Make make, bool& created) {
    JAutoLock guard(listLock);
    Source* result = nullptr;
    for (Source* source : sources)
      if (matches(*source)) {
        result = source;
        break;
      }
    created = result == nullptr;
    if (created) {
      result = make();
      sources.push_back(result);
    }
    JAutoLock refGuard(result->refLock);
    ++result->refCount;
    return result;
  }

  Released release(Source* source) {
    {
      JAutoLock guard(listLock);
      auto it = std::find(sources.begin(), sources.end(), source);
      if (it == sources.end()) return Released::kUnregistered;
      JAutoLock refGuard(source->refLock);
      if (source->refCount > 0) --source->refCount;
      if (source->refCount != 0) return Released::kStillHeld;
      sources.erase(it);
    }
    // Unlisted, the source is no one else's: its destructor takes its own locks, which consumers'
    // link callbacks hold while they acquire and release sources.
    delete source;
    return Released::kDeleted;
  }

  uint32_t nextId() {
    JAutoLock guard(idLock);
    return ++lastId;
  }

  size_t count() {
    JAutoLock guard(listLock);
    return sources.size();
  }

 private:
  SharedSourceRegistry() = default;

  JMutex listLock;
  std::vector<Source*> sources;  // in creation order
  JMutex idLock;
  uint32_t lastId = 0;
};
