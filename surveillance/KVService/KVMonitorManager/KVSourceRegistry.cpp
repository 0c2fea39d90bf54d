// KVSourceRegistry.cpp - a registered source read from its registry key.
#include <cstdio>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/sysinfo/ModelType.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "surveillance/KVService/KVMonitorManager/KVSourceBoards.h"

namespace {

// The board parameter code that a board source of this computer starts with.
uint32_t boardParameterCode() {
  // The board kind decides first. Kind 4 or no board at all falls through to the computer's model:
  // model 5 gives 0, model 2 gives 2.
  const int32_t kind = KVSourceBoards::detectBoardKind();
  if (kind == KVSourceBoards::kFirstGeneration) return 1;
  if (kind == KVSourceBoards::kStellane || kind == KVSourceBoards::kHalyard) return 0;
  switch (getModelType()) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 8:
    case 10:
    case 11: return 0;
    default: return 2;
  }
}

// "udp" 1, "ipm" 4, "svc" 2 in any letter case; any other text throws.
int32_t protocolOf(const std::string& text) {
  // These codes go into the description; SafeHardSucker translates them again for its status part,
  // so the two must change together. The throw makes loadFromRegistry answer false.
  if (sameTextIgnoringCase(text.c_str(), "udp")) return 1;
  if (sameTextIgnoringCase(text.c_str(), "ipm")) return 4;
  if (sameTextIgnoringCase(text.c_str(), "svc")) return 2;
  throw new JTextError(__FILE__, __LINE__, "unknown source protocol '%s'", text.c_str());
}

int32_t videoFormatOf(const std::string& text) {
  // Unknown text quietly becomes the default format, the same result a missing "Format" value gets
  // through readOr.
  if (sameTextIgnoringCase(text.c_str(), "ntsc_m")) return 8448;
  if (sameTextIgnoringCase(text.c_str(), "secam")) return 4876;
  return KVSource::kDefaultVideoFormat;
}

// The description of the kind named by "Type"; throws when a required value is missing.
void readDescription(const JSystemRegistryKey& key, SharedCam::CameraDesc& desc) {
  // The type is set on the description only inside a usable case, and every other kind ends in the
  // throw.
  const int32_t kind = SharedCam::typeFromName(key.getString("Type").c_str());
  switch (kind) {
    case SharedCam::kLocal:
      desc.setType(kind);
      desc.setBoard(static_cast<int32_t>(key.getDWORD("Channel")));
      desc.setVideoFormat(KVSource::kDefaultVideoFormat);
      desc.addParam(boardParameterCode(), 0);
      return;
    case SharedCam::kNetwork: {
      desc.setType(kind);
      desc.setHost(key.getString("Address").c_str());
      desc.setProto(protocolOf(key.getString("Protocol")));
      desc.setPort(static_cast<int32_t>(key.getDWORD("Port")));
      desc.setTimeout(10000);
      return;
    }
    case SharedCam::kFile:
      desc.setType(kind);
      desc.setFileName(key.getString("FileName").c_str());
      return;
    default: throw new JTextError(__FILE__, __LINE__, "registered source of unusable type");
  }
}

// `read` of the value, or `fallback` after logging the failure.
template <typename Read, typename T>
T readOr(Read read, T fallback) {
  // The result type is that of the fallback, so a read must convert to it. Only JError is handled;
  // other exceptions pass on to the caller.
  try {
    return read();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return fallback;
  }
}

}  // namespace

bool KVSource::loadFromRegistry(int32_t n) {
  // The description is emptied first and filled last, from a local copy. A failed load thus leaves
  // an empty source, never a half-read one, while id and name keep their earlier values.
  desc.clear();
  openContext = nullptr;
  // The 16 extra characters cover the backslash, up to ten digits and the terminator. The number
  // is printed unsigned, so -1 would look for the key "4294967295".
  char path[FieldDescriptor::kTextCapacity + 16];
  std::snprintf(path, sizeof path, "%s\\%u", sourcesRoot().c_str(), static_cast<uint32_t>(n));
  JSystemRegistryKey key;
  SharedCam::CameraDesc read;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no registered source at '%s'", path);
    readDescription(key, read);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }

  // The source is usable from here on: each optional value that cannot be read is logged and
  // replaced by its default, and the load goes on.
  backupId = readOr([&] { return static_cast<int32_t>(key.getDWORD("Backup")); }, -1);
  const std::string text = readOr([&] { return key.getString("Name"); }, std::string());
  copyTextField(name, sizeof name, text.c_str());
  videoFormat = readOr([&] { return videoFormatOf(key.getString("Format")); }, kDefaultVideoFormat);
  temporalLevel = readOr([&] { return static_cast<int32_t>(key.getDWORD("TemporalLevel")); }, 0);
  // Numerator and denominator count only as a pair. With "FpsNumerator" 30 and no
  // "FpsDenominator", the second read throws and the pair becomes -1 and 1.
  try {
    const int32_t numerator = static_cast<int32_t>(key.getDWORD("FpsNumerator"));
    fpsDenominator = static_cast<int32_t>(key.getDWORD("FpsDenominator"));
    fpsNumerator = numerator;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    fpsNumerator = -1;
    fpsDenominator = 1;
  }

  id = n;
  desc.assign(read);
  // Has to follow the assignment, because the name is built from desc. An empty "Name" value is
  // treated like a missing one.
  if (name[0] == '\0') makeDisplayName();
  return true;
}
