// BlockDecode_bench.cpp - the block entropy decoders over the blocks of real encoded fields.
//
// Twenty pictures of the decoder benchmark's test pattern are coded by our encoder at quality 100
// (about 38 dB luma, as the decoder benchmark codes them) into 40 field frames. Cases:
//   Blocks/frame     FixedPointDecoder::decodeFrame of every field into coefficient planes only
//   Blocks/lowpass   vlcDecodeLowpass over the fields' blocks of kinds 0x81 and 0x82
//   Blocks/detailA   vlcDecodeDetailA over the kind 0x84 blocks
//   Blocks/detailB   vlcDecodeDetailB over the kind 0x83 blocks
//   Blocks/detailA2  the kind 0x84 blocks two at a time through vlcDecodeTogether (against detailA:
//                    what the interleaved loop gains)
// Counters: coded megabytes per second (MB/s) and million plane coefficients per second (Mcoef/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/kvapi/kvcodec/decoder/TestSequence.h"
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameBlockSearch.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/entropy/VlcDecode.h"

namespace kvbench {
namespace {

constexpr int kPictures = 20;
constexpr int kQuality = 100;

struct Block {
  const uint32_t* descriptor;
  int32_t subband;
  int32_t words;
};

struct Workload {
  Workload()
      : codec(kPictureWidth, kPictureHeight, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3 | kDecoderPlanesOnly, nullptr,
              "") {
    MMXDecoder_zest encoder(kPictureWidth, kPictureHeight, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
    encoder.setQuality(kQuality);
    frames = encodeFields(encoder, Pattern::kNoisy, kPictures);
    for (const std::vector<uint32_t>& frame : frames) collectBlocks(frame);
  }

  // The blocks of a frame our encoder wrote: 42 in order, each found after the previous one.
  void collectBlocks(const std::vector<uint32_t>& frame) {
    const int32_t length = static_cast<int32_t>(frame.size());
    int32_t p = kFrameHeaderWords;
    for (int32_t n = 0; n < kFrameBlockCount && p >= 0; ++n) {
      const SubbandDescriptor& d = codec.subbands[n];
      const uint32_t kind = blockKind(frame[p]);
      const VlcBlockDecoder decode = decoderOf(kind);
      int32_t next = p + 1;
      if (decode != nullptr) {
        int32_t consumed;
        next = static_cast<int32_t>(decode(&frame[p], 24, d.coefficients, &consumed, d.width, d.height,
                                           (d.pitch - d.width) * 2, blockBinWidth(frame[p])) -
                                    frame.data());
        if (next < p) next = p;
        blocks[kind == kBlockLowLuma ? kBlockLowChroma : kind].push_back({&frame[p], n, next + 1 - p});
      }
      p = findNextBlock(frame.data(), length, next);
    }
  }

  static VlcBlockDecoder decoderOf(uint32_t kind) {
    switch (kind) {
      case kBlockLowChroma:
      case kBlockLowLuma: return vlcDecodeLowpass;
      case kBlockDetailLuma: return vlcDecodeDetailA;
      case kBlockDetailChroma: return vlcDecodeDetailB;
      default: return nullptr;
    }
  }

  MMXDecoder_zest codec;                      // decodes into its planes only
  std::vector<std::vector<uint32_t>> frames;  // each with two spare words
  std::vector<Block> blocks[kBlockDetailLuma + 1];
};

Workload& workload() {
  static Workload w;
  return w;
}

void report(benchmark::State& state, double bytes, double coefficients) {
  const double n = static_cast<double>(state.iterations());
  state.counters["MB/s"] = benchmark::Counter(n * bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["Mcoef/s"] = benchmark::Counter(n * coefficients / 1e6, benchmark::Counter::kIsRate);
  state.counters["KB"] = bytes / 1e3;
}

void BM_Frames(benchmark::State& state) {
  Workload& w = workload();
  double bytes = 0, coefficients = 0;
  for (const std::vector<uint32_t>& frame : w.frames) bytes += 4.0 * static_cast<double>(frame.size() - 2);
  for (const SubbandDescriptor& d : w.codec.subbands) coefficients += static_cast<double>(d.width) * d.height;
  coefficients *= static_cast<double>(w.frames.size());
  for (auto _ : state)
    for (std::vector<uint32_t>& frame : w.frames) {
      w.codec.currentFrame = frame.data();
      w.codec.decodeFrame(static_cast<int32_t>(frame.size()));
    }
  report(state, bytes, coefficients);
}

void BM_Blocks(benchmark::State& state, uint32_t kind) {
  Workload& w = workload();
  const VlcBlockDecoder decode = Workload::decoderOf(kind);
  double bytes = 0, coefficients = 0;
  for (const Block& b : w.blocks[kind]) {
    bytes += 4.0 * b.words;
    coefficients += static_cast<double>(w.codec.subbands[b.subband].width) * w.codec.subbands[b.subband].height;
  }
  for (auto _ : state)
    for (const Block& b : w.blocks[kind]) {
      const SubbandDescriptor& d = w.codec.subbands[b.subband];
      int32_t consumed;
      benchmark::DoNotOptimize(decode(b.descriptor, 24, d.coefficients, &consumed, d.width, d.height,
                                      (d.pitch - d.width) * 2, blockBinWidth(*b.descriptor)));
    }
  report(state, bytes, coefficients);
}

VlcBlockJob jobOf(const Workload& w, const Block& b) {
  const SubbandDescriptor& d = w.codec.subbands[b.subband];
  return {vlcTable1l,
          b.descriptor,
          24,
          d.coefficients,
          d.width,
          d.height,
          (d.pitch - d.width) * 2,
          blockBinWidth(*b.descriptor),
          0,
          nullptr};
}

void BM_BlockPairs(benchmark::State& state) {
  Workload& w = workload();
  const std::vector<Block>& blocks = w.blocks[kBlockDetailLuma];
  double bytes = 0, coefficients = 0;
  for (const Block& b : blocks) {
    bytes += 4.0 * b.words;
    coefficients += static_cast<double>(w.codec.subbands[b.subband].width) * w.codec.subbands[b.subband].height;
  }
  for (auto _ : state)
    for (size_t i = 0; i < blocks.size();) {
      VlcBlockJob first = jobOf(w, blocks[i++]);
      if (i < blocks.size() && blocks[i].subband != blocks[i - 1].subband) {
        VlcBlockJob second = jobOf(w, blocks[i++]);
        vlcDecodeTogether(first, second);
      } else {
        vlcDecodeDetailA(first.descriptor, 24, first.plane, &first.consumed, first.width, first.height,
                         first.rowGapBytes, first.binwidth);
      }
      benchmark::DoNotOptimize(first);
    }
  report(state, bytes, coefficients);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Blocks/frame", BM_Frames)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blocks/lowpass", BM_Blocks, kBlockLowChroma)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Blocks/detailA", BM_Blocks, kBlockDetailLuma)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Blocks/detailB", BM_Blocks, kBlockDetailChroma)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Blocks/detailA2", BM_BlockPairs)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace kvbench
