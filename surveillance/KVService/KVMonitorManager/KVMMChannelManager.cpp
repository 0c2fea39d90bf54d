// KVMMChannelManager.cpp - construction, destruction and the closing of opened sources.
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"

#include <cstring>
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelStatus.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

namespace {

// Brings a channel manager up and takes it down again. The constructor opens the board channel,
// builds the dynamic OSD and the output stream on it, loads the defaults, adds the administration
// service and the status record, and starts the scheduler thread last. Teardown runs against these
// dependencies: whatever uses an object goes before the object itself. The two close methods at
// the end apply the same rule to a single source, detaching its viewer before the source is
// closed.
constexpr const char* kServicesKey = "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu";
constexpr int32_t kStateAlive = 2;
constexpr int32_t kStateGone = 1;
// Record layout used here: state word at 0, name at 4 (252 bytes, up to 255), port at 260, output
// part from 264 to the end.
constexpr size_t kStatusPartOffset = 264;
constexpr size_t kPortOffset = 260;
constexpr size_t kNameOffset = 4;

std::string threadNameOf(int32_t port, int32_t channelNumber) {
  return "KVMMChannelManager - on tcp port=" + std::to_string(port) + ", on channel=" + std::to_string(channelNumber);
}

// memcpy lets the word go to any byte position without an alignment requirement.
void putWord(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

// `bound` counts the terminator, so a bound of 252 keeps at most 251 characters. A null text gives
// an empty string.
void copyName(char* out, const char* text, size_t bound) {
  const size_t length = text != nullptr ? strnlen(text, bound - 1) : 0;
  if (length != 0) std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

KVMMChannelManager::KVMMChannelManager(KVMMObject::KVMMLogger* logger, const char* channelName, int32_t channelNumber,
                                       int32_t adminPort, int32_t textScale, int32_t noticeTransparency,
                                       int32_t videoFormat, const char* fontName, bool restoreDefault,
                                       uint32_t* traceMask, const char* traceId)
    : JThread(threadNameOf(adminPort, channelNumber)),
      JTraceableObject(traceMask, traceId != nullptr ? traceId : "KVMMChannelManager"),
      logger(logger),
      channelNumber(channelNumber),
      noticeAlpha(noticeTransparency),
      restoreDefaultFlag(restoreDefault),
      stopFlag(true, false),
      defaultText(-1, -1, "", 3, 6, 0, 18),
      defaultCycleValue("custom", static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), false) {
  // Copied before anything else is built, because the output stream, the default text's registry
  // path and the administration service all take the name from this member.
  copyName(name, channelName, kNameCapacity);
  try {
    channel = KorvaneChannel::openOrNull(channelNumber, this);
    const int32_t kind = KorvaneChannel::detectBoardKind();
    osdBoard = kind == 2 || kind == 3 || kind == 4;
    if (channel == nullptr) throw new JTextError("No Korvane driver was found!", __FILE__, __LINE__);
    channel->setVideoFormat(static_cast<uint32_t>(videoFormat), static_cast<uint32_t>(videoFormat));
    dynOsd = std::make_unique<DynOsdSucker>(channel, videoFormat, fontName);
    // Must precede the output stream, which is handed both format strings.
    readFormats();
    output = std::make_unique<SafeHardSucker>(channel, dynOsd.get(), textScale, videoFormat, name, dateFmt.c_str(),
                                              timeFmt.c_str());
  } catch (JError* error) {
    // A constructor that throws never gets its destructor run, so the raw channel pointer has to
    // be released here.
    abandonConstruction(error);
    throw;
  }
  loadDefaults();
  try {
    if (adminPort > 0) admin = std::make_unique<KVMMAdminController>(this, adminPort, traceMask, name);
  } catch (JError* error) {
    abandonConstruction(error);
    throw;
  }
  initStatusRecord(adminPort);
  // Started last, so the scheduler thread finds the output stream and the status record in place
  // when it takes the default cycle's message from the queue.
  start();
}

void KVMMChannelManager::abandonConstruction(JError* error) {
  char text[256];
  error->describe(text, sizeof text);
  log(10, text, __FILE__, __LINE__, "Exception CATCH", nullptr);
  // The output stream holds a raw pointer to the dynamic OSD, and both were built on the channel,
  // hence this order. The channel is still null when no driver was found.
  output.reset();
  dynOsd.reset();
  if (channel != nullptr) KorvaneChannel::release(channel);
}

KVMMChannelManager::~KVMMChannelManager() {
  admin.reset();  // first: a blocked switch request still needs the scheduler to end
  stopFlag.set();
  // The scheduler thread works with the output stream and the dynamic OSD, so it must have ended
  // before they are destroyed.
  join();
  output.reset();
  dynOsd.reset();
  KorvaneChannel::release(channel);
  if (statusRecord != nullptr) putWord(statusRecord, kStateGone);
}

void KVMMChannelManager::readFormats() {
  JSystemRegistryKey key;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, kServicesKey, KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no registry key '%s'", kServicesKey);
    dateFmt = key.getString("DateFormat");
    timeFmt = key.getString("TimeFormat");
  } catch (JError* error) {
    // Not rethrown: a missing key or value does not fail the construction, and the members not yet
    // assigned keep their defaults.
    logCatch(error, __FILE__, __LINE__);
  }
}

void KVMMChannelManager::loadDefaults() {
  defaultText.loadFromRegistry((monitorManagerRoot() + "\\" + name).c_str());
  if (!readDefaultCycle()) {
    // With no cycle to load, no message will bring the default text up, so it is put on the output
    // here. Neither the scheduler thread nor the administration service exists yet, so no lock is
    // needed.
    if (osdBoard) refreshOsd();
    return;
  }
  // Posted instead of loaded directly, since loadCycle belongs to the scheduler thread; the
  // message waits in the queue until start.
  postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, defaultCycleValue, 0));
}

void KVMMChannelManager::initStatusRecord(int32_t port) {
  statusRecord = channelStatusRecord(channelNumber);
  // The pointer stays null for a channel without a record, and later writers test for that.
  if (statusRecord == nullptr) return;
  std::memset(statusRecord + kStatusPartOffset, 0, kChannelStatusRecordSize - kStatusPartOffset);
  putWord(statusRecord, kStateAlive);
  copyName(reinterpret_cast<char*>(statusRecord + kNameOffset), name, kNameCapacity);
  putWord(statusRecord + kPortOffset, port);
  output->setStatusPart(statusRecord + kStatusPartOffset);
}

int32_t KVMMChannelManager::boardChannelNumber() const { return channel != nullptr ? channel->getChannel() : -1; }

bool KVMMChannelManager::isCurrentDynamicSource(const KVMMSource& source) const {
  // The address is compared first, so a source other than the published one is not read. A stored
  // null matches no source.
  return &source == currentDynOsd.load() && !source.isEmpty();
}

void KVMMChannelManager::closeSource(KVMMSource& source, bool resetOutput) {
  // The order matters: the output lets go of the source before it closes, and the link messages
  // about it are removed while the activation context still exists. Closing first also lets the
  // removal catch events queued up to that moment.
  if (resetOutput) output->resetIfWatching(source);
  auto* activation = static_cast<KVMMActivationContext*>(source.close());
  links.removeAboutSource(&source, false);
  delete activation;
}

void KVMMChannelManager::closeDynamicSource(KVMMSource& source) {
  // The dynamic OSD shows this kind of source, not the output stream, so it is the one to detach,
  // and closeSource is told to leave the output alone.
  if (isCurrentDynamicSource(source)) dynOsd->setSource(nullptr, 0);
  closeSource(source, false);
}
