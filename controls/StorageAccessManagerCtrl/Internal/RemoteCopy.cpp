// RemoteCopy.cpp - StorageAccessController::remoteCopy: the media description, the file
// writer, the listening socket and the receiver of the copy stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/StorageAccessManagerCtrl/Internal/DataReceiver.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageManagerInterface.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

namespace {

constexpr int kFileModeWrite = 2;

// The "SoundInfo2" or "VideoInfo3" block as the writer's stream-adding operation reads it,
// padded with zeros to the length that operation reads; empty when the block is too short to
// describe a stream.
std::vector<uint8_t> streamPart(const uint8_t* bytes, uint32_t length, bool audio) {
  size_t needed = 0;
  if (audio) {
    if (length < offsetof(StreamAudioPart, extra)) return {};
    uint16_t cbSize;
    std::memcpy(&cbSize, bytes + offsetof(StreamAudioPart, wfx.cbSize), sizeof cbSize);
    needed = std::max<size_t>(sizeof(StreamAudioPart), size_t{cbSize} + 24);
  } else {
    if (length < sizeof(StreamVideoPart)) return {};
    uint32_t biSize;
    std::memcpy(&biSize, bytes + offsetof(StreamVideoPart, bmi.biSize), sizeof biSize);
    if (biSize < sizeof(StreamBitmapHeader)) return {};
    needed = std::max<size_t>(sizeof(StreamVideoPart), size_t{biSize} + 28);
  }
  std::vector<uint8_t> part(std::max<size_t>(needed, length), 0);
  std::memcpy(part.data(), bytes, length);
  return part;
}

// Deletes the file at `path`; a failure is logged as caught.
void removeFile(const char* path) {
  try {
    deleteFile(path);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

// A string of `answer` that may be missing; its absence is logged as caught.
bool optionalString(const JParams& answer, const char* name, std::string& out) {
  try {
    return answer.getStdString(name, out, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

// The writer of the copy with its one stream added: an MP3 file for audio, ASF for video.
// Raises the errors of the file, the writer and the stream.
FileOutput* createWriter(const char* path, bool audio, const std::vector<uint8_t>& part, const JParams& info,
                         const char* sourceName, const char* startDate, const char* endDate) {
  JFileSocket* file = new JFileSocket(path, kFileModeWrite, false);
  FileOutput* writer = FileOutput::create(file, audio ? ".mp3" : ".asf", path);
  if (!writer) {
    delete file;
    throw new JTextError("no writer for the copy", __FILE__, __LINE__);
  }
  try {
    std::string authoringApp;
    if (optionalString(info, "authoringApp", authoringApp))
      writer->getFileInfo()->params.setString("authoringApp", authoringApp);
    JParams attributes;
    attributes.setString("sourceName", sourceName);
    attributes.setString("startTimeStamp", startDate);
    attributes.setString("endTimeStamp", endDate);
    std::string equipment;
    if (optionalString(info, "equipment", equipment)) attributes.setString("equipment", equipment);
    if (audio)
      writer->openAudio(reinterpret_cast<const StreamAudioPart*>(part.data()), &attributes, nullptr);
    else
      writer->openVideo(reinterpret_cast<const StreamVideoPart*>(part.data()), &attributes, nullptr);
  } catch (...) {
    delete writer;
    throw;
  }
  return writer;
}

// Deletes the writer, which closes the file; a failure is logged as caught.
void closeWriter(FileOutput* writer) {
  try {
    delete writer;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace

int32_t StorageAccessController::remoteCopy(const char* sourceName, int32_t fps, const char* backupPath,
                                            const char* startDate, const char* endDate) {
  const std::string source = sourceName ? sourceName : "";
  const std::string path = backupPath ? backupPath : "";
  const std::string startText = startDate ? startDate : "";
  const std::string endText = endDate ? endDate : "";
  if (getLinkState() != kConnected) {
    report("Remote Backup Failed: Not connected to Manager");
    return -1;
  }
  JTime start, end;
  if (!JTime::parseUTC(startText, start) || !JTime::parseUTC(endText, end)) {
    report("Remote Backup Failed: Bad format for Ntp date (see documentation)");
    return -1;
  }
  if (end.value - start.value > kMaxCopyInterval) {
    report("Remote Backup Failed: Interval too large");
    return -1;
  }
  const bool audio = fps == 0;

  // The client must stay while the receiver may close its socket: the lock is held to the end.
  JAutoLock hold(lock);
  JRPCClientNotify* client = connectedClient();
  std::unique_ptr<JParams> info;
  try {
    if (!client) throw new JRPCConnectionLostError(__FILE__, __LINE__);
    info = StorageManagerInterface(*client, getTimeOut()).getVideoSoundInfo(fps, source);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    report("Remote Backup Failed: RPC");
    return -1;
  }
  if (reportRemoteError(*info)) return -1;

  std::vector<uint8_t> part;
  try {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    info->getBinary(audio ? "SoundInfo2" : "VideoInfo3", bytes, &length, true);
    part = streamPart(bytes, length, audio);
    delete[] bytes;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  if (part.empty()) {
    report("Remote Backup Failed: Video Info Deserialisation");
    return -1;
  }

  FileOutput* writer = nullptr;
  try {
    writer = createWriter(path.c_str(), audio, part, *info, source.c_str(), startText.c_str(), endText.c_str());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    report("Remote Backup Failed: Unable to create backup file (erronous or inexistant path)");
    removeFile(path.c_str());
    return -1;
  }

  std::unique_ptr<JTCPSocket> listener;
  int32_t port = 0;
  try {
    listener = std::make_unique<JTCPSocket>(0, nullptr, "StorageAccessController backup");
    port = listener->getLocalPort();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    report("Remote Backup Failed: Unable to open Socket");
    closeWriter(writer);
    removeFile(path.c_str());
    return -1;
  }

  DataReceiver receiver(listener.get(), getTimeOut(), writer, audio, client);
  receiver.start();
  std::unique_ptr<JParams> answer;
  try {
    answer = StorageManagerInterface(*client, getTimeOut()).remoteCopy(port, end, start, fps, source);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    report("Remote Backup Failed: RPC");
    receiver.closeListener();
    receiver.join();
    closeWriter(writer);
    if (receiver.getFrameCount() == 0) removeFile(path.c_str());
    return -1;
  }
  const bool remoteFailed = reportRemoteError(*answer);
  if (remoteFailed) receiver.closeListener();
  receiver.join();
  listener.reset();
  closeWriter(writer);
  if (receiver.getFrameCount() == 0) removeFile(path.c_str());
  if (!remoteFailed && !receiver.hasFailed()) return 0;
  pushErrorText("%s", receiver.getErrorText().c_str());
  return -1;
}
