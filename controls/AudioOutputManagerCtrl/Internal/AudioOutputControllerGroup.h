// AudioOutputControllerGroup.h - the audio output controllers of one control, keyed by
// "<host>:<port>", the connection settings for the next one added, and the optional local audio
// access manager.
//
// Defaults: host "localhost", port 10001, time-out 2000 ms, not blocking. Requests that set the
// source go to every controller in ascending order of name; requests about one equipment name
// it exactly. Link changes of the controllers reach the control's notify with the name. The
// local manager's transport settings (UDP enabled with its defaults at construction) may change
// only while no manager is open and survive closing and reopening it. An unknown connector or a
// port outside 1 to 65535 is refused before the open manager is closed.
//
// Thread safety: the operations run on the control's thread; the group takes no lock. The link
// relay runs on the controllers' link-event threads and reads only the controller's name.
// deleteFromGroup, resetGroup, closeLocalAAM and flushGroup may block while threads finish.
// Deleting a controller joins its link-event thread, which may be waiting for the control's thread
// to take an event: every controller the group drops (deleteFromGroup, resetGroup, a failed or
// replacing addToGroupAndConnect, the group's end) is deleted inside the teardown runner, which
// lets the control's thread take such events meanwhile. The map changes on the caller's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputController.h"
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputCtrlGroupInterface.h"
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputGroupNotify.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "surveillance/KVService/AAMConfig.h"

class KVAAMChannelManager;

class AudioOutputControllerGroup : public JRPCNotifyWithContext, public AudioOutputCtrlGroupInterface {
 public:
  // Runs `work` (deleting controllers) to its end; the control's runner retrieves the messages
  // of its thread meanwhile (runRetrievingMessages).
  using TeardownRunner = std::function<void(const std::function<void()>& work)>;

  // `notify` (not owned, may be null) receives the link changes; `teardown` runs the deletions of
  // controllers (empty: on the calling thread, for a notify that never waits for it). Starts
  // Windows Sockets.
  explicit AudioOutputControllerGroup(AudioOutputGroupNotify* notify, TeardownRunner teardown = {});
  // resetGroup, closeLocalAAM, then Windows Sockets are released.
  ~AudioOutputControllerGroup() override;

  int32_t addToGroupAndConnect() override;
  void setTimeOut(int32_t milliseconds) override { timeOut = milliseconds; }
  void setPort(int32_t value) override { port = value; }
  void setHost(const char* value) override { host = value == nullptr ? "" : value; }
  void setBlocking(bool value) override { blocking = value; }
  int32_t getTimeOut() override { return timeOut; }
  int32_t getPort() override { return port; }
  std::string getHost() override { return host; }
  bool getBlocking() override { return blocking; }
  int32_t setParamsOf(const char* name, const char* parameters) override;
  int32_t getParamsOf(const char* name, char*& out) override;
  int32_t getStatOf(const char* name, char*& out) override;
  int32_t getStatusOf(const char* name) override;
  int32_t rehash(const char* name) override;
  int32_t deleteFromGroup(const char* name) override;
  void setFileSource(const char* fileSource) override;
  int32_t setHardSource(int32_t cardNumber, const char* connector) override;
  int32_t setNetSource(const char* proto, const char* host, int32_t port) override;
  void resetSource() override;
  void setParams(const char* parameters) override;
  void rehashGroup() override;
  void resetGroup() override;
  void flushGroup() override;
  int32_t localAAMBoard() override;
  int32_t localAAMPort() override;
  void closeLocalAAM() override;
  int32_t openLocalAAM(int32_t port, const char* connector, int32_t board, int32_t targetRate, const char* id) override;
  int32_t extractBoolean(const char* name, const char* parameters, bool& value) override;
  int32_t extractInteger(const char* name, const char* parameters, int32_t& value) override;
  int32_t extractNumber(const char* name, const char* parameters, double& value) override;
  int32_t extractString(const char* name, const char* parameters, char*& value) override;
  int32_t setLocalAAMUdpConfig(bool available, int32_t interfaceNumber, int32_t precedence, int32_t sourcePort,
                               int32_t mtu) override;
  int32_t setLocalAAMAtmConfig(bool available, bool multicast, const char* qos, int32_t interfaceNumber,
                               int32_t chunk) override;
  int32_t setLocalAAMIpmConfig(bool available, int32_t interfaceNumber, int32_t precedence, const char* address,
                               int32_t port, int32_t ttl, int32_t mtu) override;
  int32_t streamFiles(const char* files, bool looping) override;
  int32_t streamMic() override;

  // The local manager, null when none is open.
  KVAAMChannelManager* localAAM() { return manager.get(); }

  void linkUp(JRPCController* context) override;
  void linkDown(JRPCController* context, JError* error) override;

  // The connector index of one of "wavein_line_in", "wavein_mic_in", "dor2_line_in",
  // "dor2_mic_in", "dor2_spdif_in"; -1 for any other text.
  static int32_t connectorIndex(const char* name);

 private:
  AudioOutputController* find(const char* name);
  // Deletes `dropped` inside the teardown runner.
  void release(std::vector<std::unique_ptr<AudioOutputController>> dropped);
  template <class Read>
  int32_t extract(const char* parameters, Read read);

  std::map<std::string, std::unique_ptr<AudioOutputController>> controllers;
  std::string host = "localhost";
  int32_t port = 10001;
  int32_t timeOut = 2000;
  bool blocking = false;
  AudioOutputGroupNotify* notify;
  TeardownRunner teardown;
  std::unique_ptr<KVAAMChannelManager> manager;
  AAMConfig config;
};
