// ASFTestFiles.h - recordings written by ASFOutput and read back by ASFInput, for the ASF tests:
// a scratch folder, the two stream descriptors, a scripted set of frames, and a reader loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFInput.h"
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/support/ThrownText.h"

namespace asftest {

constexpr uint64_t kStart = 13000000000000000;  // a JTime in 2012
constexpr uint64_t kFrameMicros = 40000;        // both streams: 40 ms per frame

class ScratchDir {
 public:
  ScratchDir() {
    path = std::filesystem::temp_directory_path() / ("kv-asf-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

inline std::vector<uint8_t> readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// CIF wavelet video at 25 frames per second.
inline StreamInfo* videoDescriptor() { return StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0); }
// 8 kHz 16-bit mono PCM, 320 samples (40 ms) per frame.
inline StreamInfo* audioDescriptor() { return StreamInfo::fromWaveFormat(8000, 16, 1, 320); }

struct Frame {
  int stream;
  uint32_t size;
  uint64_t time;
  uint32_t flags;
  bool key;
  uint32_t mediaTime;
};

// Interleaved video (stream 1) and audio (stream 2) frames; every 5th video frame is a key frame.
inline std::vector<Frame> script(int videoFrames, int audioFrames) {
  std::vector<Frame> frames;
  for (int i = 0; i < videoFrames || i < audioFrames; ++i) {
    const uint32_t mediaTime = static_cast<uint32_t>(i) * 40;
    if (i < videoFrames)
      frames.push_back({1, 200u + 37u * static_cast<uint32_t>(i % 9), kStart + i * kFrameMicros,
                        static_cast<uint32_t>(i % 5 == 0 ? 1 : 2), i % 5 == 0, mediaTime});
    if (i < audioFrames) frames.push_back({2, 640, kStart + i * kFrameMicros + 1000, 0, true, mediaTime});
  }
  return frames;
}

// The payload of the `index`-th frame of the script.
inline std::vector<uint8_t> payloadOf(const Frame& frame, size_t index) {
  std::vector<uint8_t> bytes(frame.size);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(index * 7 + i * 13 + frame.stream);
  return bytes;
}

// Writes `frames` through `writer`: video frames as stream frames (writeChunk), audio by writeSample.
inline void writeFrames(ASFOutput& writer, const std::vector<Frame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const std::vector<uint8_t> payload = payloadOf(f, i);
    if (f.stream == 1) {
      std::vector<uint8_t> chunk(FrameHeader::kSize + payload.size());
      auto* head = reinterpret_cast<FrameHeader*>(chunk.data());
      head->setLength(f.size);
      head->setNumber(f.flags);
      head->timestamp = f.time | (f.key ? FrameHeader::kTimestampFlag : 0);
      std::memcpy(head->payload(), payload.data(), payload.size());
      writer.writeChunk(1, head, f.mediaTime, 40, f.key);
    } else {
      writer.writeSample(f.stream, f.size, payload.data(), f.mediaTime, 40, f.key, f.time, f.flags);
    }
  }
}

// A writer over `socket` with the video and audio streams, parameters, and `begin` done.
inline ASFOutput* startRecording(JSocket* socket, const char* name) {
  auto* writer = new ASFOutput(socket, name);
  writer->addStream(videoDescriptor());
  writer->addStream(audioDescriptor());
  writer->streamParams(1)->setString("camera", "Gate 4");
  writer->getFileInfo()->params.setString("site", "North");
  FileAttributes attributes;
  attributes.scrambling = 7;
  writer->begin(&attributes);
  return writer;
}

inline void record(const std::string& path, const std::vector<Frame>& frames) {
  ASFOutput* writer = startRecording(new JFileSocket(path.c_str(), 2, false), "recording");
  writeFrames(*writer, frames);
  delete writer;
}

struct ReadFrame {
  int stream;
  uint32_t size;
  uint64_t time;
  uint32_t flags;
  bool key;
  std::vector<uint8_t> payload;
};

// readHeader + read until a result other than 0 (at most `limit` frames); returns that result.
inline int readAll(FileInput& reader, std::vector<ReadFrame>& out, size_t limit = 10000) {
  for (size_t n = 0; n < limit; ++n) {
    ReadFrame f{};
    const int result = reader.readHeader(&f.stream, &f.size, &f.time, &f.flags);
    if (result != 0) return result;
    f.key = reader.isKeyFrame();
    f.payload.resize(f.size);
    EXPECT_EQ(f.size, reader.read(f.payload.data(), f.size));
    out.push_back(std::move(f));
  }
  return 0;
}

}  // namespace asftest
