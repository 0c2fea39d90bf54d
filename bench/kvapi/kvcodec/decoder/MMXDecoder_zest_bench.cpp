// MMXDecoder_zest_bench.cpp - decoding a 250-picture 720 x 576 sequence on one thread.
//
// The sequence (TestSequence.h) is coded once per codec at about 38 dB luma PSNR: by our encoder
// as two field frames per picture, by libavcodec's MJPEG and H.264 encoders as whole pictures.
// Cases, each reporting pictures per second (fps), the luma PSNR of the coded sequence (psnr) and
// the ratios of its rate to the MJPEG and H.264 rates measured in the same run (x_mjpeg, x_h264):
//   Decode/wavelet/scale0   both fields of every picture into a 720 x 576 32-bit BGR picture
//   Decode/wavelet/scale1   the first field of every picture into a 360 x 288 32-bit BGR picture
//   Decode/mjpeg            libavcodec's MJPEG decoder, single-threaded, to its 4:2:2 planes
//   Decode/h264             libavcodec's H.264 decoder, single-threaded, to its 4:2:0 planes
// The comparison cases exist when the build found libavcodec. Their output stays in planes: the
// wavelet cases include the conversion to BGR, the comparison cases do not. Every rate comes from the
// shortest of a case's runs, as the baselines' rates do; a wavelet case also decodes the MJPEG
// sequence after each of its runs (outside its timing), so that its x_mjpeg compares the best runs
// of both taken under the same machine load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/kvapi/kvcodec/decoder/AvCodecBaseline.h"
#include "bench/kvapi/kvcodec/decoder/TestSequence.h"
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/PictureFields.h"
#include "kvapi/kvutils/AlignedMemory.h"

namespace kvbench {
namespace {

constexpr int kPictures = 250;
constexpr int kSearchPictures = 6;
constexpr double kTargetPsnr = 38.0;
constexpr uint32_t kColour = 3;

// Output line pitch in pixels: the width rounded up to 32 pixels, as display surfaces are laid
// out; the decoder's vector stores may fill a line up to that width.
int32_t surfacePitch(int32_t width) { return (width + 31) & ~31; }

struct WaveletSequence {
  std::vector<std::vector<uint32_t>> frames;  // two per picture, each with two spare words
  size_t bytes = 0;
};

std::unique_ptr<MMXDecoder_zest> makeCodec(int32_t scale, uint8_t* output, int32_t pitch, uint32_t type) {
  return std::make_unique<MMXDecoder_zest>(kPictureWidth, kPictureHeight, scale, type, output, pitch, nullptr,
                                           kColour, nullptr, "");
}

WaveletSequence waveletEncode(int quality, int count) {
  auto codec = makeCodec(0, nullptr, 0, FRAMEBUF_BGR);
  codec->setQuality(quality);
  WaveletSequence sequence;
  sequence.frames = encodeFields(*codec, count);
  for (const std::vector<uint32_t>& frame : sequence.frames) sequence.bytes += (frame.size() - 2) * 4;
  return sequence;
}

// Decodes every field into `codec`'s output picture (type, pitch in pixels); `fields` 1 or 2.
void waveletDecode(MMXDecoder_zest& codec, const WaveletSequence& sequence, uint8_t* picture, int32_t pitch,
                   uint32_t type, int fields, const std::function<void(int)>& onPicture) {
  const int32_t height = fields == 2 ? kPictureHeight : kPictureHeight / 2;
  const PictureFields views(picture, kPictureWidth, height, pitch, type);
  for (size_t i = 0; i < sequence.frames.size(); i += 2) {
    for (int f = 0; f < fields; ++f) {
      std::vector<uint32_t>& frame = const_cast<std::vector<uint32_t>&>(sequence.frames[i + f]);
      const PictureFields::Field view = fields == 2 ? views.field(f) : PictureFields::Field{picture, pitch, 0};
      codec.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), type, view.pixels,
                                  view.linePitch);
    }
    if (onPicture) onPicture(static_cast<int>(i / 2));
  }
}

// Luma PSNR of a wavelet sequence at scale 0, decoded to YUY2 so that luma is read back exactly.
double waveletPsnr(const WaveletSequence& sequence) {
  auto codec = makeCodec(0, nullptr, 0, FRAMEBUF_YUY2);
  const int32_t pitch = surfacePitch(kPictureWidth);
  // 16 bytes past a 64-byte boundary, so that every run takes the synthesis family's YUY2 writer, the
  // family of the BGR cases' luma (a 64-byte aligned frame takes the lifting form, which differs in the
  // last bits).
  const std::unique_ptr<uint8_t, void (*)(void*)> frame(
      static_cast<uint8_t*>(alignedAlloc(static_cast<size_t>(pitch) * kPictureHeight * 2 + 16, 64)), alignedFree);
  uint8_t* yuy2 = frame.get() + 16;
  std::vector<uint8_t> bgr;
  uint64_t error = 0, samples = 0;
  waveletDecode(*codec, sequence, yuy2, pitch, FRAMEBUF_YUY2, 2, [&](int index) {
    makePicture(index, bgr);
    const YuvPlanes source = toYuv422(bgr, kPictureWidth, kPictureHeight);
    for (int32_t y = 0; y < kPictureHeight; ++y)
      error += squaredError(&yuy2[static_cast<size_t>(y) * pitch * 2], 2, &source.y[static_cast<size_t>(y) * kPictureWidth],
                            1, kPictureWidth);
    samples += static_cast<uint64_t>(kPictureWidth) * kPictureHeight;
  });
  return psnr(error, samples);
}

double avPsnr(const AvStream& stream) {
  std::vector<uint8_t> bgr;
  uint64_t error = 0, samples = 0;
  avDecode(stream, [&](int index, const uint8_t* luma, int32_t stride) {
    makePicture(index, bgr);
    const YuvPlanes source = toYuv422(bgr, kPictureWidth, kPictureHeight);
    for (int32_t y = 0; y < kPictureHeight; ++y)
      error += squaredError(luma + static_cast<std::ptrdiff_t>(y) * stride, 1, &source.y[static_cast<size_t>(y) * kPictureWidth],
                            1, kPictureWidth);
    samples += static_cast<uint64_t>(kPictureWidth) * kPictureHeight;
  });
  return psnr(error, samples);
}

// The parameter in [lo, hi] whose PSNR is nearest the target; PSNR rises with the parameter when
// `rising`, else falls.
int searchParameter(int lo, int hi, bool rising, const std::function<double(int)>& psnrAt) {
  int best = lo;
  double bestDistance = 1e9;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const double p = psnrAt(mid);
    if (std::fabs(p - kTargetPsnr) < bestDistance) {
      bestDistance = std::fabs(p - kTargetPsnr);
      best = mid;
    }
    if ((p < kTargetPsnr) == rising) lo = mid + 1;
    else hi = mid - 1;
  }
  return best;
}

struct Workload {
  Workload() {
    const int quality = searchParameter(0, 100, true,
                                        [](int q) { return waveletPsnr(waveletEncode(q, kSearchPictures)); });
    wavelet = waveletEncode(quality, kPictures);
    waveletQuality = quality;
    waveletPsnrDb = waveletPsnr(wavelet);
    if (avAvailable()) {
      const int qs = searchParameter(1, 31, false, [](int q) { return avPsnr(avEncode(AvKind::kMjpeg, q, kSearchPictures)); });
      mjpeg = avEncode(AvKind::kMjpeg, qs, kPictures);
      mjpegPsnrDb = avPsnr(mjpeg);
      const int qp = searchParameter(0, 51, false, [](int q) { return avPsnr(avEncode(AvKind::kH264, q, kSearchPictures)); });
      h264 = avEncode(AvKind::kH264, qp, kPictures);
      h264PsnrDb = avPsnr(h264);
      mjpegFps = kPictures / bestSecondsOf([this] { avDecode(mjpeg, {}); });
      h264Fps = kPictures / bestSecondsOf([this] { avDecode(h264, {}); });
      std::printf("coded at: wavelet quality %d (%.2f dB, %zu bytes), MJPEG qscale %d (%.2f dB, %zu bytes), "
                  "H.264 QP %d (%.2f dB, %zu bytes)\n",
                  quality, waveletPsnrDb, wavelet.bytes, qs, mjpegPsnrDb, mjpeg.bytes, qp, h264PsnrDb, h264.bytes);
    }
  }
  // The shortest of three runs, so that one disturbed run does not set a baseline.
  static double bestSecondsOf(const std::function<void()>& run) {
    double best = secondsOf(run);
    for (int i = 0; i < 2; ++i) best = std::min(best, secondsOf(run));
    return best;
  }
  static double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  WaveletSequence wavelet;
  int waveletQuality = 0;
  double waveletPsnrDb = 0;
  AvStream mjpeg{AvKind::kMjpeg, {}, 0}, h264{AvKind::kH264, {}, 0};
  double mjpegPsnrDb = 0, h264PsnrDb = 0, mjpegFps = 0, h264Fps = 0;
};

Workload& workload() {
  static Workload w;
  return w;
}

// `seconds`: the shortest of the case's runs, as the baselines are timed; `mjpegFps` the MJPEG rate
// to compare with.
void report(benchmark::State& state, double seconds, double psnrDb, double mjpegFps) {
  const Workload& w = workload();
  const double fps = kPictures / seconds;
  state.counters["fps"] = fps;
  state.counters["psnr"] = psnrDb;
  if (mjpegFps > 0) state.counters["x_mjpeg"] = fps / mjpegFps;
  if (w.h264Fps > 0) state.counters["x_h264"] = fps / w.h264Fps;
}

void BM_Wavelet(benchmark::State& state, int32_t scale) {
  Workload& w = workload();
  const int32_t width = scale == 0 ? kPictureWidth : kPictureWidth / 2;
  const int32_t height = scale == 0 ? kPictureHeight : kPictureHeight / 2;
  const int32_t pitch = surfacePitch(width);
  std::vector<uint8_t> picture(static_cast<size_t>(pitch) * height * 4);
  auto codec = makeCodec(scale, picture.data(), pitch, FRAMEBUF_BGR);
  double seconds = 1e9, mjpegFps = w.mjpegFps;
  for (auto _ : state) {
    seconds = std::min(seconds, Workload::secondsOf(
        [&] { waveletDecode(*codec, w.wavelet, picture.data(), pitch, FRAMEBUF_BGR, scale == 0 ? 2 : 1, {}); }));
    benchmark::DoNotOptimize(picture.data());
    if (mjpegFps > 0) {
      state.PauseTiming();
      mjpegFps = std::max(mjpegFps, kPictures / Workload::secondsOf([&] { avDecode(w.mjpeg, {}); }));
      state.ResumeTiming();
    }
  }
  report(state, seconds, w.waveletPsnrDb, mjpegFps);
}

void BM_AvCodec(benchmark::State& state, AvKind kind) {
  Workload& w = workload();
  const AvStream& stream = kind == AvKind::kMjpeg ? w.mjpeg : w.h264;
  double seconds = 1e9;
  for (auto _ : state)
    seconds = std::min(seconds, Workload::secondsOf([&] { benchmark::DoNotOptimize(avDecode(stream, {})); }));
  report(state, seconds, kind == AvKind::kMjpeg ? w.mjpegPsnrDb : w.h264PsnrDb, w.mjpegFps);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Decode/wavelet/scale0", BM_Wavelet, 0)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Decode/wavelet/scale1", BM_Wavelet, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
  if (avAvailable()) {
    benchmark::RegisterBenchmark("Decode/mjpeg", BM_AvCodec, AvKind::kMjpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Decode/h264", BM_AvCodec, AvKind::kH264)->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  return true;
}();

}  // namespace
}  // namespace kvbench
