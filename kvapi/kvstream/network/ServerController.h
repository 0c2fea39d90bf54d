// ServerController.h - the client of one live media stream of a video server.
//
// An RPC client of the server that, when the first consumer (leaf) asks for the stream or the
// link comes up while leaves are registered, negotiates a transport (UDP, IP multicast or an ATM
// SVC), reads the stream descriptor and creates the local receiver: a NetCam for video, a
// NetMike2 for audio. Leaves register with a cookie, a notifier and a context and are told when
// the link goes up or down; the last leaf to leave destroys the receiver.
//
// RPC calls of the server: addUDPClient(port, ip), addIPMClient(nop=0), addSVCClient(atm_addr)
// (posted), getRawParams(nop=0), tearDownSVCClient (SVC only), setParams, getParams, getStat.
// The answer's binary "StreamInfo" is the stream descriptor; "Quality", "MaxFrameSize" and
// "Skip" preset a video receiver's last frame header. Queue sizes come from HKLM
// "SOFTWARE\Korvane": "Queue"/"TemporalQueue" for video (intra-only "KVV1" or other), and
// "AudioQueue"/"AudioTemporalQueue" for audio (PCM or other).
//
// Errors: createStream throws every failure as a JError* after releasing what it made ("invalid
// protocol", "invalid stream info", "invalid stream info type", "invalid video format", "Couldn't
// listen", the RPC and socket errors); a descriptor shorter than its own size is refused.
// LinkUp turns a failure into a lost link, so that the next reconnection tries again.
//
// Thread safety: the leaf lock (re-entrant) serialises the leaves, stream creation and
// destruction; notifiers run with it held. It is always taken before the RPC client's call lock.
// The RPC monitor thread calls LinkUp and LinkDown; owners call the rest from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jcontainers/JVector.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"

class JParams;
class JSocket;
class JStream;
class LinkNotifier;
struct StreamInfo;

class ServerController : public JRPCClient {
 public:
  static constexpr int32_t kProtocolNone = -1;
  static constexpr int32_t kProtocolUDP = 1;
  static constexpr int32_t kProtocolSVC = 2;
  static constexpr int32_t kProtocolPVC = 3;
  static constexpr int32_t kProtocolIPM = 4;
  static constexpr int32_t kLinkInitial = 0;
  static constexpr int32_t kLinkUp = 1;
  static constexpr int32_t kLinkDown = 2;

  // Without a protocol: no stream can be made; leaves only hear of the link.
  ServerController(const char* host, int32_t port, int32_t timeoutMs, bool persistent, bool connectNow,
                   bool startThread, bool sendInitialFrame, bool destroyOnLinkDown, int32_t keepAlivePeriodMs,
                   uint32_t* traceMask, const char* traceName);
  // The RPC client connects at once with `connectNow` (its failure passes unless `persistent`);
  // the monitor thread starts with `startThread`.
  ServerController(const char* host, int32_t port, int32_t protocol, int32_t timeoutMs, bool persistent,
                   bool connectNow, bool startThread, bool sendInitialFrame, bool destroyOnLinkDown,
                   int32_t keepAlivePeriodMs, uint32_t* traceMask, const char* traceName);
  // Stops the monitor, destroys the stream and the leaf records.
  ~ServerController() override;

  // Negotiates the transport and creates the receiver, unless there is one.
  // REQUIRES: the leaf lock is held.
  void createStream();
  // Tears the transport down and deletes the receiver; nothing without one.
  void destroyStream();

  // Registers the leaf `*cookie` (replacing one with the same cookie). With `createNow` the
  // stream is made when there is none (its error passes); otherwise an existing stream is
  // announced through linkUp, a down link through linkDown. `*count` (null allowed) receives the
  // number of leaves. Returns the stream (null when none).
  JStream* AddLeaf(const uint32_t* cookie, LinkNotifier* notifier, uint32_t context, bool createNow, int32_t* count);
  // Returns the number of leaves.
  int32_t addLeafRecord(const uint32_t* cookie, LinkNotifier* notifier, uint32_t context);
  // Returns the number of leaves left; the last one destroys the stream and resets the link state.
  int32_t removeLeaf(const uint32_t* cookie);
  // REQUIRES: the leaf lock is held.
  int32_t RemoveLeafLocked(const uint32_t* cookie);
  void setLeafContext(const uint32_t* cookie, uint32_t value);
  // 0 when there is no such leaf.
  uint32_t getLeafContext(const uint32_t* cookie);
  int32_t leafCount();

  int32_t getProtocol() const { return protocol; }
  int32_t getLinkState();
  bool isMulticast();
  // The receiver (null when none); it stays the controller's.
  JStream* getStream();

  // setParams with the ready parameter text; the answer (the caller's), or null after an error
  // (logged).
  JParams* setParams(const char* parameters);
  // The answer's parameter text as a new string (delete[]) through `text`; left unchanged after
  // an error (logged).
  void getRawParams(char** text);
  void getParams(char** text);
  void getStat(char** text);

  // "udp", "svc", "pvc", "ipm" (upper case unless `lowerCase`); "" for other codes.
  static const char* protocolName(int32_t code, bool lowerCase);
  // Case-insensitive; -1 for an unknown name.
  static int32_t protocolFromName(const char* text);
  // This computer's IPv4 address as the server sees it, without port.
  std::string localAddressText();
  // Maps the old video standard codes (below 256) to the current ones.
  static uint32_t normaliseVideoStandard(uint32_t code);
  // 625, 525 or 0 lines.
  static int32_t linesOfStandard(uint32_t code);

  // The link notifications of the RPC client.
  void LinkUp();
  void LinkDown(JError* error);

 protected:
  void linkUp() override { LinkUp(); }
  void linkDown(JError* error) override { LinkDown(error); }

 private:
  struct Leaf {
    uint32_t cookie;
    LinkNotifier* notifier;
    uint32_t context;
  };

  void notifyLinkUp(JStream* receiver);
  void notifyLinkDown(JError* error);
  // The index of the leaf with `cookie`, -1 when none. REQUIRES: the leaf lock is held.
  int32_t findLeaf(uint32_t cookie);
  // The transports: each returns the data socket and the answer that carries the descriptor.
  JSocket* openUdp(JParams** answer);
  JSocket* openIpm(JParams** answer);
  JSocket* openSvc(JParams** answer);
  // Creates the receiver over `data` (taken over) from the answer's descriptor.
  void createReceiver(JSocket* data, const JParams& answer);
  void createVideoReceiver(JSocket* data, StreamInfo* info, const JParams& answer);
  void tearDownSvc();
  JParams* callServer(const char* function, int32_t timeoutMs);

  JVector<Leaf> leaves;
  JMutex leafLock;
  int32_t protocol;
  bool sendInitialFrame;
  bool multicast = false;
  bool destroyOnLinkDown;
  JStream* stream = nullptr;
  int32_t linkState = kLinkInitial;
  int32_t callTimeoutMs;
};
