// KorvaneChannelRegistry.cpp - board detection and the process's open channels.
#include <cstring>
#include <map>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannelFactory.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/boards/detection_keys.h"
#include "platform/registry/registry.h"

namespace {

// Keeps the process's channels in one map by number, guarded by a recursive lock. Opening an
// unknown number probes the system registry for a board kind and has the factory build the
// channel; opening a known one can add a reference instead. Releasing drops references, deletes a
// channel at zero and, once the map is empty, clears the stream memory provider of the detected
// kind. That kind must therefore be recorded whenever channels enter the map, or the clean-up
// would pick no provider or another family's.
constexpr int kErrorLevel = 11;
constexpr DWORD kValueBufferSize = 4096;

struct Registry {
  JMutex lock;
  std::map<int32_t, KorvaneChannel*> channels;  // by channel number
  // Keeps its value after the last channel is gone, so the board name can still be asked for; 0
  // until a channel has been made.
  int32_t detectedKind = 0;
  kvtest::BoardChannelFactory factory;  // tests only
};

Registry& registry() {
  // Built on the first call, so callers in other static initialisers do not depend on
  // initialisation order.
  static Registry state;
  return state;
}

// The first 32-bit word of the value, 0 when it cannot be read; -1 when the key does not open.
int32_t readCount(const char16_t* path, const char16_t* name) {
  HKEY key = 0;
  // The caller needs -1 apart from 0: a missing key lets it try another place, while an unreadable
  // value counts as no boards.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  BYTE value[kValueBufferSize];
  DWORD size = sizeof value;
  const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, value, &size);
  RegCloseKey(key);
  // A value longer than the buffer also ends here, since the query then fails with
  // ERROR_MORE_DATA.
  if (result != ERROR_SUCCESS || size < 4) return 0;
  int32_t count;
  std::memcpy(&count, value, sizeof count);
  return count;
}

KorvaneChannel* makeChannel(int32_t kind, int32_t number, uint32_t* traceMask, const std::string& name,
                            const std::string* expectedVersions) {
  if (registry().factory) return registry().factory(kind, number, traceMask, name, expectedVersions);
  return createBoardChannel(kind, number, traceMask, name, expectedVersions);
}

// After a release: an empty map gives back the detected family's memory provider.
void clearProviderWhenEmpty() {
  Registry& r = registry();
  // The provider stays in place as long as one channel is registered.
  if (!r.channels.empty()) return;
  switch (r.detectedKind) {
    case kBoardKindFirstGeneration: streamMemoryProviders[kFirstGenerationMemory].store(nullptr); break;
    case kBoardKindStellane:
    case kBoardKindHalyard: streamMemoryProviders[kBaseDeviceMemory].store(nullptr); break;
    case kBoardKindSecondGeneration: streamMemoryProviders[kSecondGenerationMemory].store(nullptr); break;
    default: break;
  }
}

bool startsWithWrong(const JError& error) {
  char text[1024];
  error.describe(text, sizeof text);
  // The error is recognised by the first five characters of its description, so rewording that
  // text in a driver changes whether openAll stops.
  return std::strncmp(text, "Wrong", 5) == 0;
}

}  // namespace

int32_t KorvaneChannel::countBoards(int32_t kind) {
  if (getOSVersion() != 5 || kind < 1 || kind > 4) return -1;
  if (const char16_t* driverKey = kvboards::boardDriverKey(kind)) {
    const int32_t found = readCount(driverKey, u"AllocConfig");
    // A count of 0 from the driver key is final; only a key that does not open leads on to the
    // service key.
    if (found >= 0) return found;
  }
  if (const char16_t* serviceKey = kvboards::boardServiceKey(kind)) return readCount(serviceKey, u"Count");
  return -1;
}

int32_t KorvaneChannel::detectBoardKind() {
  for (int32_t kind = 1; kind <= 4; ++kind)
    if (countBoards(kind) > 0) return kind;
  return 0;
}

KorvaneChannel* KorvaneChannel::openOrNull(int32_t number, JTraceableObject* owner) {
  try {
    return open(number, owner);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

KorvaneChannel* KorvaneChannel::open(int32_t number, JTraceableObject* owner) {
  Registry& r = registry();
  // Held across probing and construction, so two threads asking for the same number cannot both
  // create it.
  JAutoLock hold(r.lock);
  const auto it = r.channels.find(number);
  if (it == r.channels.end()) {
    int32_t kind = 0;
    if (countBoards(kBoardKindFirstGeneration) > 0) {
      kind = kBoardKindFirstGeneration;
    } else {
      int32_t found = countBoards(kBoardKindStellane);
      kind = kBoardKindStellane;
      // Only a negative answer, not a count of 0, leads to the Halyard probe. That probe counts
      // boards of four channels, so 2 boards give 8; a failed one gives -4, which the test below
      // treats like none.
      if (found < 0) {
        found = 4 * countBoards(kBoardKindHalyard);
        kind = kBoardKindHalyard;
      }
      if (found <= 0) kind = countBoards(kBoardKindSecondGeneration) > 0 ? kBoardKindSecondGeneration : 0;
    }
    if (kind == 0) throw new JTextError("no korvane board found", __FILE__, __LINE__);
    KorvaneChannel* channel = makeChannel(kind, number, owner != nullptr ? owner->getTraceMask() : nullptr,
                                          owner != nullptr ? owner->getName() : std::string(), nullptr);
    // The channel is born with a reference count of 1, which belongs to this caller, so nothing is
    // added here. If construction throws, the map and the detected kind stay as they were.
    r.channels[number] = channel;
    r.detectedKind = kind;
    return channel;
  }
  if (number >= 1 && number <= static_cast<int32_t>(r.channels.size()) && it->second != nullptr) {
    ++it->second->referenceCount;
    return it->second;
  }
  return nullptr;
}

void KorvaneChannel::openAll(int32_t rejected, const std::string* expectedVersions, JTraceableObject* owner) {
  Registry& r = registry();
  JAutoLock hold(r.lock);
  int32_t kind = 0;
  int32_t found = 0;
  // Read ahead of the chain because its sign is needed twice: above 0 selects this kind, below 0
  // permits the Halyard probe, and exactly 0 skips both.
  const int32_t stellane = countBoards(kBoardKindStellane);
  if ((found = countBoards(kBoardKindFirstGeneration)) > 0) {
    kind = kBoardKindFirstGeneration;
  } else if ((found = stellane) > 0) {
    kind = kBoardKindStellane;
  } else if (stellane < 0 && (found = 4 * countBoards(kBoardKindHalyard)) > 0) {
    kind = kBoardKindHalyard;
  } else if ((found = countBoards(kBoardKindSecondGeneration)) <= 0) {
    found = 0;
  } else {
    kind = kBoardKindSecondGeneration;
  }
  if (rejected < 0) rejected = 0;
  // Keeps the loop bound within 0 to found: 8 found and 3 rejected create channels 1 to 5, and 10
  // rejected create none.
  if (rejected > found) rejected = found;
  // First-generation channels are created here without the owner's trace mask and name, unlike in
  // open.
  const bool identified = kind != kBoardKindFirstGeneration && owner != nullptr;
  for (int32_t number = 1; number <= found - rejected; ++number) {
    if (r.channels.count(number) != 0) continue;  // open already: keep that channel and its count
    try {
      // Since C++17 the right side of an assignment is evaluated first, so a throwing constructor
      // leaves no null entry under this number.
      r.channels[number] = makeChannel(kind, number, identified ? owner->getTraceMask() : nullptr,
                                       identified ? owner->getName() : std::string(),
                                       kind == kBoardKindSecondGeneration ? nullptr : expectedVersions);
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      // A version mismatch ends the whole operation when the caller asked for a version check;
      // after any other error the loop goes on with the next number, leaving a gap in the map.
      if (kind != kBoardKindSecondGeneration && expectedVersions != nullptr && startsWithWrong(*error)) {
        // Channels made before the failure stay registered, so their kind must be recorded before
        // the throw for a later release to clear the right provider.
        if (!r.channels.empty()) r.detectedKind = kind;
        // The same pointer is thrown on, so the error now belongs to the caller and must not be
        // deleted here.
        throw error;
      }
      delete error;
    }
  }
  if (!r.channels.empty() && kind != 0) r.detectedKind = kind;
}

void KorvaneChannel::release(KorvaneChannel* channel) {
  if (channel == nullptr) return;
  Registry& r = registry();
  JAutoLock hold(r.lock);
  for (auto it = r.channels.begin(); it != r.channels.end(); ++it) {
    // The argument is only compared until it is found in the map, so a pointer that is not
    // registered is never dereferenced.
    if (it->second != channel) continue;
    // The test sees the count before the decrement: 1 deletes the channel, while 2 becomes 1 and
    // the channel stays.
    if (channel->referenceCount-- == 1) {
      delete channel;
      // Erasing invalidates the iterator, so the loop must end right after it.
      r.channels.erase(it);
    }
    break;
  }
  clearProviderWhenEmpty();
}

void KorvaneChannel::releaseAll(bool force) {
  Registry& r = registry();
  JAutoLock hold(r.lock);
  for (auto it = r.channels.begin(); it != r.channels.end();) {
    KorvaneChannel* channel = it->second;
    // The check for a positive count keeps the unsigned counter from wrapping round.
    if (channel != nullptr && channel->referenceCount > 0) --channel->referenceCount;
    // Without force each channel loses one reference and survives if others remain. With force it
    // is deleted whatever its count, so no holder may use its pointer afterwards.
    if (channel == nullptr || channel->referenceCount == 0 || force) {
      delete channel;
      it = r.channels.erase(it);
    } else {
      ++it;
    }
  }
  clearProviderWhenEmpty();
}

int32_t KorvaneChannel::count() {
  Registry& r = registry();
  JAutoLock hold(r.lock);
  return static_cast<int32_t>(r.channels.size());
}

int32_t KorvaneChannel::detectedBoardKind() { return registry().detectedKind; }

const char* KorvaneChannel::getBoardName() {
  switch (registry().detectedKind) {
    case kBoardKindFirstGeneration: return "Korvane1";
    case kBoardKindStellane: return "Stellane";
    case kBoardKindHalyard: return "HALYARD";
    case kBoardKindSecondGeneration: return "DOR2";
    default: return "Unknown";
  }
}

void KorvaneChannel::getVersionString(std::string* first, std::string* second, std::string* third) {
  Registry& r = registry();
  JAutoLock hold(r.lock);
  // With no open channel the caller's strings are left untouched.
  if (r.channels.empty()) return;
  // The channel with the lowest number answers for the whole set.
  const KorvaneChannel* channel = r.channels.begin()->second;
  if (channel == nullptr) {
    log(kErrorLevel, "getVersionString() - Error KorvaneChannel pointer is NULL but count() isn't)\n", __FILE__,
        __LINE__, "KorvaneChannel", nullptr);
    return;
  }
  channel->getVersionTexts(first, second, third);
}

bool KorvaneChannel::isOpen(int32_t number) {
  Registry& r = registry();
  JAutoLock hold(r.lock);
  return r.channels.count(number) != 0;
}

void KorvaneChannel::lockRegistry() { registry().lock.lock(); }

void KorvaneChannel::unlockRegistry() { registry().lock.unlock(); }

namespace kvtest {

void setBoardChannelFactory(BoardChannelFactory factory) {
  JAutoLock hold(registry().lock);
  // Affects only channels created from now on; those already in the map stay.
  registry().factory = std::move(factory);
}

void resetDetectedBoardKind() {
  JAutoLock hold(registry().lock);
  registry().detectedKind = 0;
}

}  // namespace kvtest
