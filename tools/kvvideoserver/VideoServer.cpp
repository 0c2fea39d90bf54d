// VideoServer.cpp - sources and providers from the options.
#include "tools/kvvideoserver/VideoServer.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tools/kvvideoserver/RecordingSource.h"
#include "tools/kvvideoserver/TestPatternSource.h"

namespace kvvideoserver {

namespace {

// Builds one or two MediaServers from the options: the first for the generated picture or a
// recording's video frames, the second for the frames of an audio file. For each, the constructor
// makes a source, settles a descriptor and a period, and hands them over with the settings that
// serving() fills in. startLines() later asks the finished servers for their ports.
constexpr int32_t kWidth = 720;
constexpr int32_t kQuality = 90;  // the text stays legible

struct Standard {
  int32_t frameHeight;
  uint32_t format;
  double fieldsPerSecond;
};

constexpr Standard kPal{576, kVideoFormatPalBghi, 50.0};
constexpr Standard kNtsc{480, kVideoFormatNtscM, 60000.0 / 1001.0};

// Truncates to whole nanoseconds: 50 per second gives 20000000, 60000 / 1001 gives 16683333. The
// rate must not be zero.
std::chrono::nanoseconds periodOf(double perSecond) {
  return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / perSecond));
}

MediaServer::Options serving(const ServerOptions& options, const std::string& host, uint16_t port, uint16_t groupPort,
                             std::chrono::nanoseconds period) {
  MediaServer::Options out;
  out.host = host;
  out.port = port;
  out.group = options.group;
  out.groupPort = groupPort;
  out.period = period;
  out.quality = kQuality;
  return out;
}

}  // namespace

VideoServer::VideoServer(const ServerOptions& options, const std::string& host) : host(host) {
  // 0 stays 0, so an unset port is left open for audio too; 5000 gives 5001, and 65535 narrows to
  // 0.
  const auto next = [](uint16_t port) { return static_cast<uint16_t>(port == 0 ? 0 : port + 1); };
  if (options.file.empty()) {
    const Standard& standard = options.ntsc ? kNtsc : kPal;
    const double rate = options.rate > 0 ? options.rate : standard.fieldsPerSecond;
    // The rate is passed in hundredths, rounded: 50 gives 5000, 59.94006 gives 5994. std::free
    // releases the descriptor when this branch ends.
    const std::unique_ptr<StreamInfo, decltype(&std::free)> info(
        StreamInfo::fromVideoInfo(kWidth, standard.frameHeight, standard.format,
                                  static_cast<uint32_t>(std::lround(rate * 100)), 0),
        &std::free);
    videoServer = std::make_unique<MediaServer>(
        info.get(), std::make_unique<TestPatternSource>(kWidth, standard.frameHeight, periodOf(rate), kQuality),
        serving(options, host, options.port, options.groupPort, periodOf(rate)));
  } else {
    auto source = std::make_unique<RecordingSource>(options.file, kStreamTypeVideo);
    const std::chrono::nanoseconds period = options.rate > 0 ? periodOf(options.rate) : source->period();
    // Read while this function still owns the source. The move below hands over the pointer and
    // leaves the object at its address.
    const StreamInfo* info = source->descriptor();
    videoServer = std::make_unique<MediaServer>(info, std::move(source),
                                                serving(options, host, options.port, options.groupPort, period));
  }
  if (!options.audio.empty()) {
    auto source = std::make_unique<RecordingSource>(options.audio, kStreamTypeAudio);
    // The rate option has no effect here: audio keeps the pace its source reports.
    const std::chrono::nanoseconds period = source->period();
    const StreamInfo* info = source->descriptor();
    audioServer = std::make_unique<MediaServer>(
        info, std::move(source), serving(options, host, next(options.port), next(options.groupPort), period));
  }
}

VideoServer::~VideoServer() = default;

std::string VideoServer::startLines() const {
  // Uses getPort() because the port in the options is 0 when none was chosen.
  std::string lines = "listening " + host + " " + std::to_string(videoServer->getPort()) + "\n";
  if (audioServer) lines += "audio " + host + " " + std::to_string(audioServer->getPort()) + "\n";
  return lines;
}

}  // namespace kvvideoserver
