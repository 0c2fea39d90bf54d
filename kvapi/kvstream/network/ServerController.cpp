// ServerController.cpp - leaves, link notifications, parameter calls and names.
#include "kvapi/kvstream/network/ServerController.h"

#include <memory>

#include "kvapi/kvstream/base/InitialFrames.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvstream/network/NetCam.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvstream/network/NetMike2.h"
#include "kvapi/kvstream/network/ReceiverQueueSetting.h"
#include "kvapi/kvstream/network/ServerTransports.h"
#include "kvapi/kvstream/network/StreamInfoAnswer.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

namespace {

constexpr uint32_t kTraceShutdown = 0x10000;
constexpr uint32_t kTrace = 0x20000;
constexpr int kLevelDebug = 3;
constexpr int kLevelError = 11;
constexpr int32_t kTearDownTimeoutMs = 3000;
constexpr int32_t kReceiverExitWaitMs = 10000;
constexpr uint32_t kDefaultIntraQueue = 6;
// Serves temporal video and also audio that is not PCM; PCM audio falls back to 6.
constexpr uint32_t kDefaultTemporalQueue = 10;

struct ProtocolNames {
  int32_t code;
  const char* lower;
  const char* upper;
};
// Both name look-ups run over this table. A new protocol needs a row here and a case in
// createStream, which throws for codes it does not list.
constexpr ProtocolNames kProtocolNames[] = {
    {ServerController::kProtocolUDP, "udp", "UDP"},
    {ServerController::kProtocolSVC, "svc", "SVC"},
    {ServerController::kProtocolPVC, "pvc", "PVC"},
    {ServerController::kProtocolIPM, "ipm", "IPM"},
};

// The dotted address of a printed "a.b.c.d:port".
std::string withoutPort(const JSockAddr& address) {
  const std::string text = address.toString();
  // Without a colon, find yields npos and the whole text is returned.
  return text.substr(0, text.find(':'));
}

}  // namespace

// With kProtocolNone the controller only reports the link: AddLeaf and LinkUp create no stream,
// and LinkUp hands the notifiers a null one.
ServerController::ServerController(const char* host, int32_t port, int32_t timeoutMs, bool persistent, bool connectNow,
                                   bool startThread, bool sendInitialFrame, bool destroyOnLinkDown,
                                   int32_t keepAlivePeriodMs, uint32_t* traceMask, const char* traceName)
    : ServerController(host, port, kProtocolNone, timeoutMs, persistent, connectNow, startThread, sendInitialFrame,
                       destroyOnLinkDown, keepAlivePeriodMs, traceMask, traceName) {}

ServerController::ServerController(const char* host, int32_t port, int32_t protocol, int32_t timeoutMs, bool persistent,
                                   bool connectNow, bool startThread, bool sendInitialFrame, bool destroyOnLinkDown,
                                   int32_t keepAlivePeriodMs, uint32_t* traceMask, const char* traceName)
    : JRPCClient(host, port, timeoutMs, timeoutMs, persistent, connectNow, 0, keepAlivePeriodMs, false, true, traceMask,
                 traceName),
      protocol(protocol),
      sendInitialFrame(sendInitialFrame),
      destroyOnLinkDown(destroyOnLinkDown),
      callTimeoutMs(timeoutMs) {
  KV_NET_TRACE(kTrace, "Creating ServerController s:%p isConnected:%d bPersistant:%d.", static_cast<void*>(getSocket()),
               isConnected(), persistent);
  // Started last, when the initialiser list has set the members the thread may use.
  if (startThread) start(0);
}

ServerController::~ServerController() {
  KV_NET_TRACE(kTrace, "Destroying rpc client (bPersistant:%d).", getRetry());
  shutdown();
  KV_NET_TRACE(kTraceShutdown, "Shutting down.");
  KV_NET_TRACE(kTrace, "Destroying stream.");
  destroyStream();
  KV_NET_TRACE(kTrace, "Deleting vector of clients.");
  // Leaves still registered are freed here without a call to their notifiers.
  for (int32_t i = 0; i < leaves.size(); ++i) delete leaves.at(i);
}

int32_t ServerController::getLinkState() {
  JAutoLock hold(leafLock);
  return linkState;
}

bool ServerController::isMulticast() {
  JAutoLock hold(leafLock);
  return multicast;
}

// The lock covers only the read. The pointer is valid until destroyStream deletes the stream, for
// example when the last leaf is removed.
JStream* ServerController::getStream() {
  JAutoLock hold(leafLock);
  return stream;
}

// Takes no lock, so the caller must hold `leafLock`. At most one leaf can match, because
// addLeafRecord replaces a leaf with the same cookie.
int32_t ServerController::findLeaf(uint32_t cookie) {
  for (int32_t i = 0; i < leaves.size(); ++i)
    if (leaves.at(i)->cookie == cookie) return i;
  return -1;
}

// With `createNow` the caller gets the stream as the result and its notifier is not called.
// Without it, the notifier hears at once of an existing stream, or of a link that is down; in the
// initial state it hears nothing. An error from createStream passes before the leaf is recorded,
// so a failed call adds none.
JStream* ServerController::AddLeaf(const uint32_t* cookie, LinkNotifier* notifier, uint32_t context, bool createNow,
                                   int32_t* count) {
  // createStream and addLeafRecord take the same lock again, so it must allow nesting within one
  // thread. The notifier is called with it held.
  JAutoLock hold(leafLock);
  if (protocol != kProtocolNone) {
    if (stream != nullptr) {
      if (!createNow) {
        KV_NET_TRACE(kTrace, "AddLeaf - linkUp: %p.", static_cast<void*>(notifier));
        if (notifier != nullptr) notifier->linkUp(stream, &context);
      }
    } else if (createNow) {
      createStream();
    } else {
      KV_NET_TRACE(kTrace, "AddLeaf - linkDown: %p.", static_cast<void*>(notifier));
      if (notifier != nullptr && linkState == kLinkDown) notifier->linkDown(nullptr, &context);
    }
  }
  // Recorded after the notifier call, so that a context changed through `&context` is the one
  // stored.
  const int32_t leafTotal = addLeafRecord(cookie, notifier, context);
  if (count != nullptr) *count = leafTotal;
  return stream;
}

int32_t ServerController::addLeafRecord(const uint32_t* cookie, LinkNotifier* notifier, uint32_t context) {
  auto* leaf = new Leaf{*cookie, notifier, context};
  JAutoLock hold(leafLock);
  // A known cookie replaces its old leaf, so the count does not grow.
  if (const int32_t old = findLeaf(*cookie); old >= 0) {
    delete leaves.at(old);
    leaves.removeAt(old);
  }
  // Assigning at index size() appends.
  leaves.at(leaves.size()) = leaf;
  KV_NET_TRACE(kTrace, "AddLeaf - notifier:%p size:%d.", static_cast<void*>(notifier), leaves.size());
  return leaves.size();
}

// The last leaf takes the stream with it. Returning to kLinkInitial means that a later AddLeaf
// without `createNow` is not told of a link that is down. An unknown cookie has the same effect if
// there are no leaves at all.
int32_t ServerController::removeLeaf(const uint32_t* cookie) {
  JAutoLock hold(leafLock);
  const int32_t left = RemoveLeafLocked(cookie);
  if (left == 0) {
    destroyStream();
    linkState = kLinkInitial;
  }
  return left;
}

int32_t ServerController::RemoveLeafLocked(const uint32_t* cookie) {
  if (const int32_t found = findLeaf(*cookie); found >= 0) {
    Leaf* leaf = leaves.at(found);
    KV_NET_TRACE(kTrace, "RemoveLeafLocked - cookie:%u context:%p.", leaf->cookie,
                 reinterpret_cast<void*>(uintptr_t{leaf->context}));
    delete leaf;
    leaves.removeAt(found);
  }
  return leaves.size();
}

void ServerController::setLeafContext(const uint32_t* cookie, uint32_t value) {
  JAutoLock hold(leafLock);
  if (const int32_t found = findLeaf(*cookie); found >= 0) leaves.at(found)->context = value;
}

// An unknown cookie gives 0, which cannot be told from a stored 0; setLeafContext ignores such a
// cookie.
uint32_t ServerController::getLeafContext(const uint32_t* cookie) {
  JAutoLock hold(leafLock);
  const int32_t found = findLeaf(*cookie);
  return found >= 0 ? leaves.at(found)->context : 0;
}

int32_t ServerController::leafCount() {
  JAutoLock hold(leafLock);
  return leaves.size();
}

void ServerController::LinkUp() {
  JAutoLock hold(leafLock);
  if (protocol == kProtocolNone) {
    notifyLinkUp(nullptr);
    return;
  }
  try {
    // Without leaves nothing is created and even `linkState` stays as it was; the stream is then
    // made by a later AddLeaf with `createNow`.
    if (leaves.size() > 0) {
      createStream();
      KV_NET_TRACE(kTrace, "LinkUp - stream: %p.", static_cast<void*>(stream));
      notifyLinkUp(stream);
    }
  } catch (JError* error) {
    // The error goes no further: a receiver that could not be created is treated as a lost link.
    logCatch(error, __FILE__, __LINE__);
    linkLost(nullptr);
  }
}

void ServerController::notifyLinkUp(JStream* receiver) {
  // Set before the calls, so a notifier that asks for the state already sees the link up.
  linkState = kLinkUp;
  for (int32_t i = 0; i < leaves.size(); ++i) {
    Leaf* leaf = leaves.at(i);
    if (leaf->notifier == nullptr) continue;
    KV_NET_TRACE(kTrace, "LinkUp - #client:%d client_addr:%p context:%p.", i + 1, static_cast<void*>(leaf),
                 reinterpret_cast<void*>(uintptr_t{leaf->context}));
    leaf->notifier->linkUp(receiver, &leaf->context);
  }
}

void ServerController::LinkDown(JError* error) {
  JAutoLock hold(leafLock);
  KV_NET_TRACE(kTrace, "LinkDown - stream: %p.", static_cast<void*>(stream));
  // The notifiers run while the stream still exists. If it is not destroyed afterwards,
  // createStream finds it at the next LinkUp and the leaves get the same stream again.
  notifyLinkDown(error);
  if (destroyOnLinkDown) destroyStream();
}

// A notifier that answers false gives up its leaf; leaves without a notifier stay. Unlike
// removeLeaf, losing the last leaf here does not destroy the stream. The caller holds `leafLock`.
void ServerController::notifyLinkDown(JError* error) {
  linkState = kLinkDown;
  for (int32_t i = 0; i < leaves.size();) {
    Leaf* leaf = leaves.at(i);
    KV_NET_TRACE(kTrace, "LinkDown - client: %d %p.", i, static_cast<void*>(leaf->notifier));
    if (leaf->notifier != nullptr && !leaf->notifier->linkDown(error, &leaf->context)) {
      delete leaf;
      // The index stays, because the next leaf moves into this place: after removing 1 of 0 to 2,
      // the old leaf 2 is at 1.
      leaves.removeAt(i);
    } else {
      ++i;
    }
  }
}

JParams* ServerController::callServer(const char* function, int32_t timeoutMs) {
  // The call takes a parameter, so functions without any are sent this placeholder.
  JVariant nop = JVariant::fromInt32("nop", 0);
  return callVariants(function, &nop, timeoutMs);
}

// Logs a JError and answers null, whereas callServer lets it pass to the caller.
JParams* ServerController::setParams(const char* parameters) {
  try {
    return callString("setParams", parameters, callTimeoutMs);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

namespace {

// `*text` is written only after the call has succeeded. After a JError it keeps its old value, so
// a caller that must notice a failure sets it to null first.
void textCall(JRPCClient& client, const char* function, char** text, int32_t timeoutMs) {
  try {
    JVariant nop = JVariant::fromInt32("nop", 0);
    char* answer = nullptr;
    client.callVariantsForText(function, &nop, answer, timeoutMs);
    *text = answer;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace

void ServerController::getRawParams(char** text) { textCall(*this, "getRawParams", text, callTimeoutMs); }
void ServerController::getParams(char** text) { textCall(*this, "getParams", text, callTimeoutMs); }
void ServerController::getStat(char** text) { textCall(*this, "getStat", text, callTimeoutMs); }

const char* ServerController::protocolName(int32_t code, bool lowerCase) {
  for (const ProtocolNames& names : kProtocolNames)
    if (names.code == code) return lowerCase ? names.lower : names.upper;
  return "";
}

int32_t ServerController::protocolFromName(const char* text) {
  if (text == nullptr) return kProtocolNone;
  for (const ProtocolNames& names : kProtocolNames)
    if (equalsIgnoringCase(text, names.lower)) return names.code;
  return kProtocolNone;
}

std::string ServerController::localAddressText() {
  // A connected controller uses the address of its own socket; otherwise, or if there is none, the
  // address is taken from interface 1.
  const std::unique_ptr<JSockAddr> local(isConnected() ? getLocalAddress() : nullptr);
  if (local != nullptr) return withoutPort(*local);
  JInetAddr address;
  address.setFromInterface(1);
  return withoutPort(address);
}

// Maps the low six bits of codes below 256; those without a case, such as 13, come back unchanged.
// Results are either unchanged or above 255, so a second pass alters nothing. Code 9 becomes 8448,
// which linesOfStandard reads as 525 lines, and 10 becomes 4353, read as 625.
uint32_t ServerController::normaliseVideoStandard(uint32_t code) {
  const uint32_t low = code & 0x3F;
  if (code >= 256 || low < 9 || low > 25) return code;
  uint32_t mapped;
  switch (low) {
    case 9: mapped = 8448; break;
    case 10: mapped = 4353; break;
    case 11: mapped = 8450; break;
    case 12: mapped = 8451; break;
    case 17: mapped = 4614; break;
    case 18: mapped = 4615; break;
    case 19: mapped = 8712; break;
    case 20: mapped = 8713; break;
    case 21: mapped = 8714; break;
    case 25: mapped = 4876; break;
    default: return code;
  }
  // Bit 64 replaces the mapped value by one code per line count: 73 (64 + 9) maps to 8448, above
  // 8191, and gives 8453, while 74 maps to 4353 and gives 4619.
  if (code & 64) return mapped > 8191 ? 8453 : 4619;
  return mapped;
}

// Knows only the two line-count bits, so codes below 256 must go through normaliseVideoStandard
// first. Without either bit the answer is 0.
int32_t ServerController::linesOfStandard(uint32_t code) {
  if (code & 0x1000) return 625;
  if (code & 0x2000) return 525;
  return 0;
}

void ServerController::createStream() {
  JAutoLock hold(leafLock);
  // An existing stream is kept, so LinkUp and AddLeaf can both call this in any order.
  if (stream != nullptr) return;
  KV_NET_TRACE(kTrace, "Creating stream.");
  JParams* reply = nullptr;
  JSocket* data = nullptr;
  switch (protocol) {
    case kProtocolUDP: data = openUdpTransport(*this, localAddressText(), callTimeoutMs, &reply); break;
    case kProtocolIPM:
      data = openIpmTransport(*this, localAddressText(), callTimeoutMs, &reply);
      // Fixed for this protocol, whereas openSvcTransport is given the flag to fill in.
      // createVideoReceiver and tearDownSvc depend on it.
      multicast = true;
      break;
    case kProtocolSVC: data = openSvcTransport(*this, callTimeoutMs, &reply, &multicast); break;
    default: throw new JTextError("invalid protocol", __FILE__, __LINE__);
  }
  const std::unique_ptr<JParams> answer(reply);
  createReceiver(data, *answer);
}

void ServerController::createReceiver(JSocket* data, const JParams& answer) {
  std::unique_ptr<JSocket> socket(data);
  // The descriptor is released with std::free, so it must not be handed to an owner that uses
  // delete.
  std::unique_ptr<StreamInfo, decltype(&std::free)> info(nullptr, &std::free);
  try {
    KV_NET_TRACE(kTrace, "Getting stream info.");
    info.reset(streamInfoFromAnswer(answer));
    const std::string& name = JTraceableObject::getName();
    if (info->type == kStreamTypeAudio) {
      KV_NET_TRACE(kTrace, "Creatint NetMike2.");
      // Read now, because the next statement gives `info` away. NetMike2 takes it even when its
      // constructor throws, but the socket only on success, which is why the socket is released
      // one line later.
      const bool pcm = info->audio.wfx.wFormatTag == kWaveFormatPcm;
      auto* receiver = new NetMike2(socket.get(), info.release(), this, getTraceMask(), name.c_str());
      static_cast<void>(socket.release());  // the receiver owns it now
      stream = receiver;
      uint32_t queue = 0;
      bool fromRegistry = false;
      // If the registry cannot be read, setQueue is skipped and the receiver keeps its own queue
      // size.
      if (receiverQueue(pcm ? "AudioQueue" : "AudioTemporalQueue", pcm ? 6 : kDefaultTemporalQueue, &queue,
                        &fromRegistry)) {
        if (fromRegistry) KV_NET_TRACE(kTrace, "Setting queue from registry: %d.", static_cast<int>(queue));
        stream->setQueue(static_cast<int32_t>(queue));
      }
    } else if (info->type == kStreamTypeVideo) {
      createVideoReceiver(socket.release(), info.release(), answer);
    } else {
      throw new JTextError("invalid stream info type", __FILE__, __LINE__);
    }
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    // Passed on after logging: LinkUp turns it into a lost link, while AddLeaf lets its caller
    // have it.
    throw;
  }
}

void ServerController::createVideoReceiver(JSocket* data, StreamInfo* descriptor, const JParams& answer) {
  // Both pointers get an owner before anything can throw, since createReceiver has already
  // released them.
  std::unique_ptr<JSocket> socket(data);
  std::unique_ptr<StreamInfo, decltype(&std::free)> info(descriptor, &std::free);
  KV_NET_TRACE(kTrace, "Creating %s NetCam.", multicast ? "Multicast" : "Unicast");
  if (info->video.videoFormat < 256) info->video.videoFormat = normaliseVideoStandard(info->video.videoFormat);
  const uint32_t* initial = nullptr;
  uint32_t initialWords = 0;
  if (sendInitialFrame) {
    // The initial frame must match the line count. A standard with neither 525 nor 625 lines is an
    // error only when an initial frame is wanted.
    switch (linesOfStandard(info->video.videoFormat)) {
      case 525: initial = initialFrame525.data(), initialWords = kInitialFrame525Words; break;
      case 625: initial = initialFrame625.data(), initialWords = kInitialFrame625Words; break;
      default: throw new JTextError("invalid video format", __FILE__, __LINE__);
    }
  }
  const std::string name = JTraceableObject::getName() + "::NetCam";
  auto* receiver = new NetCam(socket.get(), initial, initialWords, this, multicast, getTraceMask(), name.c_str());
  static_cast<void>(socket.release());  // the receiver owns it now
  stream = receiver;
  KV_NET_TRACE(kTrace, "Setting stream info.");
  // Must be read before setStreamInfo is given the descriptor.
  const bool intraOnly = info->video.bmi.biCompression == kCodecKvv1;
  receiver->setStreamInfo(info.release());
  uint32_t queue = 0;
  bool fromRegistry = false;
  // The codec chooses both the registry value and the fallback: 6 for kCodecKvv1, 10 for the
  // others.
  const char* setting = intraOnly ? "Queue" : "TemporalQueue";
  if (receiverQueue(setting, intraOnly ? kDefaultIntraQueue : kDefaultTemporalQueue, &queue, &fromRegistry)) {
    if (fromRegistry)
      netLog(kLevelDebug, this, __FILE__, __LINE__, "%p createStream() - setting queue from registry (%s): %u\n",
             static_cast<void*>(this), setting, queue);
    receiver->setQueue(static_cast<int32_t>(queue));
  }
  receiver->setLastFrameHeaderWord(0, 0);
  receiver->setLastFrameHeaderWord(1, 0);
  receiver->setLastFrameHeaderWord(4, 0);
  const struct {
    const char* name;
    int word;
  } presets[] = {
      {"Quality", kVideoHeaderQuality}, {"MaxFrameSize", kVideoHeaderMaxFrameSize}, {"Skip", kVideoHeaderSkip}};
  // A preset the answer does not contain leaves its header word untouched.
  for (const auto& preset : presets)
    if (int32_t value = 0; answer.getInt32(preset.name, value, false))
      receiver->setLastFrameHeaderWord(preset.word, static_cast<uint32_t>(value));
}

void ServerController::destroyStream() {
  JAutoLock hold(leafLock);
  KV_NET_TRACE(kTrace, "Destroying netcam.");
  if (stream == nullptr) return;
  // The teardown needs the receiver still running, so it comes before the delete. Its errors do
  // not get out, so the stream is deleted in any case.
  if (protocol == kProtocolSVC) tearDownSvc();
  delete stream;
  stream = nullptr;
}

// Tells the server that the client is leaving, then gives the receiver up to 10 s to end by
// itself. A receiver that has already finished needs neither. destroyStream holds `leafLock`
// throughout, so other threads wait in calls such as getStream.
void ServerController::tearDownSvc() {
  auto* video = dynamic_cast<NetCam*>(stream);
  auto* audio = dynamic_cast<NetMike2*>(stream);
  const bool running = video != nullptr ? !video->getFinished() : audio != nullptr && !audio->getFinished();
  if (!running) return;
  try {
    if (multicast && video == nullptr) {
      netLog(kLevelError, this, __FILE__, __LINE__, "destroyStream %p - m_pstream is NOT of type NetCam!!!\n",
             static_cast<void*>(this));
      return;
    }
    std::unique_ptr<JParams> answer;
    if (multicast) {
      // An id from 0 to 32767. The receiver is given it before the server, which may act on it
      // before the call returns.
      const uint32_t id = static_cast<uint32_t>(std::rand() % 32768);
      video->setDisconnectId(id);
      JVariant parameter = JVariant::fromInt32("id", static_cast<int32_t>(id));
      answer.reset(callVariants("tearDownSVCClient", &parameter, kTearDownTimeoutMs));
    } else {
      if (video != nullptr) video->requestDisconnection();
      JVariant parameter = JVariant::fromString("leaving", "unicast");
      answer.reset(callVariants("tearDownSVCClient", &parameter, kTearDownTimeoutMs));
    }
    JWaitableTimer timer(true);
    timer.set(JTime::fromMilliseconds(kReceiverExitWaitMs));
    JThread* thread = video != nullptr ? static_cast<JThread*>(video) : static_cast<JThread*>(audio);
    JWaitForMultipleObjects wait(&timer, thread, false);
    // The timer is the first object, so this result means that the time ran out before the thread
    // ended.
    if (wait.wait() == WAIT_OBJECT_0) {
      netLog(kLevelError, this, __FILE__, __LINE__,
             multicast ? "destroyStream %p - NetCam::run() didn't exit after 10second.\n"
                       : "destroyStream %p - NetCam::run() didn't exit after 10seconds. \n",
             static_cast<void*>(this));
      // Makes the thread stop on its own account, as the delete in destroyStream follows; a
      // NetMike2 notices within one read time-out of 2 s.
      if (video != nullptr) video->setFinished();
      if (audio != nullptr) audio->setFinished();
    }
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char text[256] = "";
    error->describe(text, sizeof text);
    netLog(kLevelError, this, __FILE__, __LINE__, "destroyStream %p - cannot do graceful disconnect: %s\n",
           static_cast<void*>(this), text);
    // The error ends here, so it is freed once its text has been logged.
    delete error;
  }
}
