// SharedMikeRegistry.cpp - the process-wide registry of shared audio sources and the client ids.
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/ProtocolName.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedFileMike.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedHardMike.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedNetMike.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedSoftMike.h"
#include "surveillance/KVService/SecurityProvider/Common/SharedSourceRegistry.h"

namespace {

using Registry = SharedSourceRegistry<SharedMike>;

// Finds or builds the shared source for a description and counts its users through the registry.
// create passes the registry a comparison and a factory; the factory composes the trace name,
// reads the trace mask and picks the class by type. A source that already existed is then updated
// with the request, and release gives the reference back.
std::string sourceName(const MikeDesc& desc) {
  std::string part;
  switch (desc.getType()) {
    case MikeDesc::kLocal: part = "pci://" + std::to_string(desc.getBoard()); break;
    case MikeDesc::kNetwork:
      part = protocolName(desc.getProto(), true) + "://" + desc.getHost() + ":" + std::to_string(desc.getPort());
      break;
    case MikeDesc::kFile: part = "file://" + desc.getFileName(); break;
    case MikeDesc::kSoft: part = "SOFT"; break;
    default: throw new JTextError("invalid mike type", __FILE__, __LINE__);
  }
  return "Audio Source[" + part + "]";
}

// A missing key or a read error yields 0, so trace settings never prevent a source from being
// built.
uint32_t readTraceMask() {
  JSystemRegistryKey key;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu", KEY_READ, true)) return 0;
    return key.getDWORD("SharedMikeDebugFlags");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return 0;
  }
}

SharedMike* construct(const MikeDesc& desc, const std::string& name) {
  // Read anew for each source, so a changed registry value applies to sources built later, not to
  // those already running.
  const uint32_t mask = readTraceMask();
  switch (desc.getType()) {
    case MikeDesc::kLocal: return new SharedHardMike(desc, mask, name);
    case MikeDesc::kNetwork: return new SharedNetMike(desc, mask, name);
    case MikeDesc::kFile: return new SharedFileMike(desc, mask, name);
    // Only kSoft gets here: create calls sourceName first, and that throws for unknown types.
    default: return new SharedSoftMike(desc, mask, name);
  }
}

}  // namespace

SharedMike* SharedMike::create(const MikeDesc& desc) {
  bool created = false;
  // The candidate must stay on the left of the comparison, because a connector of -1 matches only
  // as the right operand. A request for board 0 with -1 thus finds a source on board 0 with
  // connector 3.
  SharedMike* source =
      Registry::instance().acquire([&desc](const SharedMike& candidate) { return candidate.desc == desc; },
                                   [&desc] { return construct(desc, sourceName(desc)); }, created);
  // A new source was built from this very description and needs no update.
  if (!created) source->update(desc);
  return source;
}

bool SharedMike::release(SharedMike* source) {
  if (source == nullptr) return false;
  // True only for the release that destroyed the source; any other outcome gives false.
  return Registry::instance().release(source) == Registry::Released::kDeleted;
}

uint32_t SharedMike::nextId() { return Registry::instance().nextId(); }

size_t SharedMike::registeredCount() { return Registry::instance().count(); }
