// KVAAMChannelRPC.cpp - the RPC functions of the local audio access manager.
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/KVAAMChannelManager.h"

namespace {

// Handles what audio equipment asks of this computer: the client-adding and tear-down requests
// pass straight to the provider base, while the parameter and statistics requests act on whichever
// source servedSource() gives at that moment. Calls on that source run under sourceLock, and the
// set of playing outputs is used under outputsLock. notifyAudioOut fills that set and getStat
// reads it back.
constexpr int kWarning = 9;
constexpr const char* kAudioClasses[] = {"HIFI", "PC", "SEMIPRO", "PRO"};

// Builds the key of one list element: indexed("AudioOutputName", 2) gives "AudioOutputName[2]".
std::string indexed(const char* name, size_t index) { return std::string(name) + "[" + std::to_string(index) + "]"; }

}  // namespace

void KVAAMChannelManager::declareMethods() {
  // The strings are what clients send, so a C++ method can be renamed freely but its string
  // cannot.
  static constexpr HandlerRow kRows[] = {method<&KVAAMChannelManager::addUDPClient>("addUDPClient"),
                                         method<&KVAAMChannelManager::addIPMClient>("addIPMClient"),
                                         method<&KVAAMChannelManager::addSVCClient>("addSVCClient"),
                                         method<&KVAAMChannelManager::getRawParams>("getRawParams"),
                                         method<&KVAAMChannelManager::getParams>("getParams"),
                                         method<&KVAAMChannelManager::getStat>("getStat"),
                                         method<&KVAAMChannelManager::setParams>("setParams"),
                                         method<&KVAAMChannelManager::tearDownSVCClient>("tearDownSVCClient"),
                                         method<&KVAAMChannelManager::notifyAudioOut>("notifyAudioOut"),
                                         {}};
  setMethods(kRows);
}

void KVAAMChannelManager::connectionClosed(JSocket& client) { onLostContact(&client); }

bool KVAAMChannelManager::addUDPClient(const JParams& request, JParams& answer, JSocket& connection) {
  // The IProvider:: qualifier is needed: this class's handler hides the base function of the same
  // name, so an unqualified call would recurse without end. The other three forwarders rely on it
  // too.
  return IProvider::addUDPClient(request, answer, connection);
}

bool KVAAMChannelManager::addIPMClient(const JParams& request, JParams& answer, JSocket& connection) {
  return IProvider::addIPMClient(request, answer, connection);
}

bool KVAAMChannelManager::addSVCClient(const JParams& request, JSocket& connection) {
  return IProvider::addSVCClient(request, connection);
}

bool KVAAMChannelManager::tearDownSVCClient(const JParams& request, JParams& answer, JSocket& connection) {
  return IProvider::tearDownSVCClient(request, answer, connection);
}

// Id and transport settings come from the configuration, so they are answered even when no source
// is served; ServerMode and the source's own parameters are then left out.
void KVAAMChannelManager::answerParams(JParams& answer, bool raw) {
  answer.setString("Type", "Audio");
  answer.setString("Id", config.id);
  config.transport.toParams(answer);
  // Held to the end, so that the parameters and the description below are taken from the same
  // source.
  JAutoLock guard(sourceLock);
  kvsec_provider::IAudio* source = servedSource();
  if (source == nullptr) return;
  if (raw)
    source->getRawParams(answer);
  else
    source->getParams(answer);
  MikeDesc desc;
  source->getDesc(desc);
  const int32_t type = desc.getType();
  answer.setString("ServerMode", type == MikeDesc::kLocal ? "LIVE" : type == MikeDesc::kFile ? "STREAMING" : "NONE");
  const int32_t audioClass = desc.getAudioClass();
  // The range check keeps the index inside the four names: class 2 answers "SEMIPRO", while 4 or
  // -1 leaves the key out. Raw answers and sources that are not local never carry it.
  if (!raw && type == MikeDesc::kLocal && audioClass >= 0 && audioClass <= 3)
    answer.setString("AudioClass", kAudioClasses[audioClass]);
}

int32_t KVAAMChannelManager::getRawParams(const JParams&, JParams& answer) {
  answerParams(answer, true);
  return 0;
}

int32_t KVAAMChannelManager::getParams(const JParams&, JParams& answer) {
  answerParams(answer, false);
  return 0;
}

int32_t KVAAMChannelManager::getStat(const JParams&, JParams& answer) {
  {
    // The inner block releases sourceLock before outputsLock is taken, so this handler never holds
    // both.
    JAutoLock guard(sourceLock);
    if (kvsec_provider::IAudio* source = servedSource()) source->getStat(answer);
  }
  JAutoLock guard(outputsLock);
  // Tells the reader how many indexed groups follow: a count of 2 means keys ending in [0] and
  // [1].
  answer.setInt64("AudioOutputCount", static_cast<int64_t>(outputs.size()));
  size_t index = 0;
  for (const AudioOutputEntry& entry : outputs) {
    answer.setString(indexed("AudioOutputEquipmentName", index), entry.equipmentName);
    answer.setString(indexed("AudioOutputEquipmentAddress", index), entry.equipmentAddress);
    answer.setString(indexed("AudioOutputName", index), entry.audioOutputName);
    answer.setInt64(indexed("AudioOutputChannel", index), entry.audioOutputChannel);
    answer.setInt64(indexed("AudioOutputTcpPort", index), entry.audioOutputTcpPort);
    ++index;
  }
  return 0;
}

int32_t KVAAMChannelManager::setParams(const JParams& request, JParams&) {
  JAutoLock guard(sourceLock);
  // Without a served source the request changes nothing, yet the client still gets 0.
  if (kvsec_provider::IAudio* source = servedSource()) source->setParams(request);
  return 0;
}

int32_t KVAAMChannelManager::notifyAudioOut(const JParams& request, JParams&) {
  int32_t notification = 0;
  AudioOutputEntry entry;
  // All six values are required and are read before either lock is taken. If one is missing, the
  // failure is logged, the set stays as it was and the client still gets 0.
  try {
    request.getInt32("notification", notification, true);
    request.getStdString("equipmentName", entry.equipmentName, true);
    request.getStdString("equipmentAddress", entry.equipmentAddress, true);
    request.getStdString("audioOutputName", entry.audioOutputName, true);
    request.getInt32("audioOutputChannel", entry.audioOutputChannel, true);
    request.getInt32("audioOutputTcpPort", entry.audioOutputTcpPort, true);
  } catch (JError* error) {
    char text[1024] = "";
    error->describe(text, sizeof text);
    logCatch(error, __FILE__, __LINE__);
    logf(kWarning, "Missing parameter in KVAAMChannelManager::notifyAudioOut: %s", text);
    return 0;
  }
  JAutoLock providerGuard(getLock());
  JAutoLock guard(outputsLock);
  // 0 adds the output and 1 removes it; another value passes both tests and leaves the set
  // unchanged.
  if (notification == 0) outputs.insert(entry);
  if (notification == 1) outputs.erase(entry);
  return 0;
}
