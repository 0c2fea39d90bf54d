// MMXDecoder_zest_bench.cpp - decoding a 250-picture 720 x 576 sequence on one thread.
//
// Two sequences (TestSequence.h), bars and noisy, are each coded once per codec at equal luma PSNR:
// the target is 38 dB, or the nearest PSNR that both our encoder (qualities 0 to 100) and MJPEG
// (quantiser scales 31 to 1) reach, and each codec's parameter is searched for it; our encoder codes
// two field frames per picture, libavcodec's MJPEG and H.264 encoders whole pictures. The PSNR of
// every coded sequence is reported with it. Cases, per sequence:
//   Decode/<seq>/wavelet/scale0   both fields of every picture into a 720 x 576 32-bit BGR picture
//   Decode/<seq>/wavelet/scale1   the first field of every picture into a 360 x 288 32-bit BGR picture
//   Decode/<seq>/mjpeg            libavcodec's MJPEG decoder, single-threaded, to its 4:2:2 planes
//   Decode/<seq>/mjpeg+bgr        the same, each picture then converted by libyuv to 32-bit BGR
//   Decode/<seq>/h264             libavcodec's H.264 decoder, single-threaded, to its 4:2:0 planes
// The comparison cases exist when the build found libavcodec (and libyuv for the conversion). Each
// iteration of a wavelet case decodes its sequence and, outside its timing, the MJPEG sequence to
// planes and to BGR, the three taking turns every few pictures, so that each ratio is one of pairs
// run interleaved under the same load.
// Times are the decoding thread's CPU time. Counters: fps (median of the runs), psnr (of the coded
// sequence, and psnr_mjpeg of the MJPEG one it is compared with), x_mjpeg and x_mjpeg_bgr (medians
// of the pairs' rate ratios, with the smallest and largest as _lo and _hi), x_h264 (against the
// H.264 case's median rate).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/kvapi/kvcodec/decoder/AvCodecBaseline.h"
#include "bench/kvapi/kvcodec/decoder/TestSequence.h"
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/PictureFields.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"

namespace kvbench {
namespace {

constexpr int kPictures = 250;
constexpr int kSearchPictures = 6;
constexpr int kTurnPictures = 5;  // pictures per turn of each side of a pair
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
  return std::make_unique<MMXDecoder_zest>(kPictureWidth, kPictureHeight, scale, type, output, pitch, nullptr, kColour,
                                           nullptr, "");
}

WaveletSequence waveletEncode(Pattern pattern, int quality, int count) {
  auto codec = makeCodec(0, nullptr, 0, FRAMEBUF_BGR);
  codec->setQuality(quality);
  WaveletSequence sequence;
  sequence.frames = encodeFields(*codec, pattern, count);
  for (const std::vector<uint32_t>& frame : sequence.frames) sequence.bytes += (frame.size() - 2) * 4;
  return sequence;
}

// Decodes the fields of pictures [first, end) into `codec`'s output picture (type, pitch in
// pixels); `fields` 1 or 2.
void waveletDecode(MMXDecoder_zest& codec, const WaveletSequence& sequence, int first, int end, uint8_t* picture,
                   int32_t pitch, uint32_t type, int fields, const std::function<void(int)>& onPicture) {
  const int32_t height = fields == 2 ? kPictureHeight : kPictureHeight / 2;
  const PictureFields views(picture, kPictureWidth, height, pitch, type);
  for (size_t i = 2 * static_cast<size_t>(first); i < 2 * static_cast<size_t>(end); i += 2) {
    for (int f = 0; f < fields; ++f) {
      std::vector<uint32_t>& frame = const_cast<std::vector<uint32_t>&>(sequence.frames[i + f]);
      const PictureFields::Field view = fields == 2 ? views.field(f) : PictureFields::Field{picture, pitch, 0};
      codec.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), type, view.pixels, view.linePitch);
    }
    if (onPicture) onPicture(static_cast<int>(i / 2));
  }
}

// Squared luma error of picture `index` of `pattern` against `luma` (`step` bytes per sample).
uint64_t lumaError(Pattern pattern, int index, const uint8_t* luma, int32_t step, int32_t stride) {
  std::vector<uint8_t> bgr;
  makePicture(pattern, index, bgr);
  const YuvPlanes source = toYuv422(bgr, kPictureWidth, kPictureHeight);
  uint64_t error = 0;
  for (int32_t y = 0; y < kPictureHeight; ++y)
    error += squaredError(luma + static_cast<std::ptrdiff_t>(y) * stride, step,
                          &source.y[static_cast<size_t>(y) * kPictureWidth], 1, kPictureWidth);
  return error;
}

// Luma PSNR of a wavelet sequence at scale 0, decoded to YUY2 so that luma is read back exactly.
double waveletPsnr(Pattern pattern, const WaveletSequence& sequence) {
  auto codec = makeCodec(0, nullptr, 0, FRAMEBUF_YUY2);
  const int32_t pitch = surfacePitch(kPictureWidth);
  // 16 bytes past a 64-byte boundary, so that every run takes the synthesis family's YUY2 writer, the
  // family of the BGR cases' luma (a 64-byte aligned frame takes the lifting form, which differs in the
  // last bits).
  const std::unique_ptr<uint8_t, void (*)(void*)> frame(
      static_cast<uint8_t*>(alignedAlloc(static_cast<size_t>(pitch) * kPictureHeight * 2 + 16, 64)), alignedFree);
  uint8_t* yuy2 = frame.get() + 16;
  uint64_t error = 0, samples = 0;
  const int pictures = static_cast<int>(sequence.frames.size() / 2);
  waveletDecode(*codec, sequence, 0, pictures, yuy2, pitch, FRAMEBUF_YUY2, 2, [&](int index) {
    error += lumaError(pattern, index, yuy2, 2, pitch * 2);
    samples += static_cast<uint64_t>(kPictureWidth) * kPictureHeight;
  });
  return psnr(error, samples);
}

double avPsnr(Pattern pattern, const AvStream& stream) {
  uint64_t error = 0, samples = 0;
  avDecode(stream, [&](int index, const AvPicture& picture) {
    error += lumaError(pattern, index, picture.planes[0], 1, picture.strides[0]);
    samples += static_cast<uint64_t>(kPictureWidth) * kPictureHeight;
  });
  return psnr(error, samples);
}

// The parameter in [lo, hi] whose PSNR is nearest `target`; PSNR rises with the parameter when
// `rising`, else falls.
int searchParameter(int lo, int hi, bool rising, double target, const std::function<double(int)>& psnrAt) {
  int best = lo;
  double bestDistance = 1e9;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const double p = psnrAt(mid);
    if (std::fabs(p - target) < bestDistance) {
      bestDistance = std::fabs(p - target);
      best = mid;
    }
    if ((p < target) == rising)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return best;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time of the calling thread spent in `run`: every case decodes on one thread, so other
// load on the machine changes it far less than the elapsed time.
double secondsOf(const std::function<void()>& run) {
  const double start = threadSeconds();
  run();
  return threadSeconds() - start;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A 4:2:2 MJPEG sequence decoded and converted picture by picture into one BGR picture.
void mjpegToBgr(const AvStream& stream, std::vector<uint8_t>& bgr) {
  avDecode(stream, [&](int, const AvPicture& picture) { i422ToBgr32(picture, bgr.data(), kPictureWidth); });
}

struct Workload {
  explicit Workload(Pattern pattern) {
    auto waveletAt = [pattern](int q) { return waveletPsnr(pattern, waveletEncode(pattern, q, kSearchPictures)); };
    auto mjpegAt = [pattern](int q) { return avPsnr(pattern, avEncode(AvKind::kMjpeg, pattern, q, kSearchPictures)); };
    // The PSNR both codecs reach nearest the target: inside the ranges of the wavelet's qualities
    // 0 to 100 and of MJPEG's quantiser scales 31 to 1.
    double target = kTargetPsnr;
    if (avAvailable()) {
      const double lo = std::max(waveletAt(0), mjpegAt(31)), hi = std::min(waveletAt(100), mjpegAt(1));
      target = std::clamp(target, lo, std::max(lo, hi));
    }
    const int quality = searchParameter(0, 100, true, target, waveletAt);
    wavelet = waveletEncode(pattern, quality, kPictures);
    waveletPsnrDb = waveletPsnr(pattern, wavelet);
    if (!avAvailable()) return;
    const int qs = searchParameter(1, 31, false, target, mjpegAt);
    mjpeg = avEncode(AvKind::kMjpeg, pattern, qs, kPictures);
    mjpegPsnrDb = avPsnr(pattern, mjpeg);
    const int qp = searchParameter(0, 51, false, target, [pattern](int q) {
      return avPsnr(pattern, avEncode(AvKind::kH264, pattern, q, kSearchPictures));
    });
    h264 = avEncode(AvKind::kH264, pattern, qp, kPictures);
    h264PsnrDb = avPsnr(pattern, h264);
    std::vector<double> rates;
    for (int i = 0; i < 3; ++i) rates.push_back(kPictures / secondsOf([this] { avDecode(h264, {}); }));
    h264Fps = median(rates);
    std::printf(
        "%s coded for %.2f dB: wavelet quality %d (%.2f dB, %zu bytes), MJPEG qscale %d (%.2f dB, %zu bytes), "
        "H.264 QP %d (%.2f dB, %zu bytes)\n",
        pattern == Pattern::kBars ? "bars" : "noisy", target, quality, waveletPsnrDb, wavelet.bytes, qs, mjpegPsnrDb,
        mjpeg.bytes, qp, h264PsnrDb, h264.bytes);
  }
  WaveletSequence wavelet;
  double waveletPsnrDb = 0;
  AvStream mjpeg{AvKind::kMjpeg, {}, 0}, h264{AvKind::kH264, {}, 0};
  double mjpegPsnrDb = 0, h264PsnrDb = 0, h264Fps = 0;
};

Workload& workload(Pattern pattern) {
  static std::map<Pattern, std::unique_ptr<Workload>> workloads;
  std::unique_ptr<Workload>& w = workloads[pattern];
  if (!w) w = std::make_unique<Workload>(pattern);
  return *w;
}

// Median rate of `seconds` and, for each comparison, the median, smallest and largest ratio of
// this case's rate to the comparison's in the same iteration.
void report(benchmark::State& state, const Workload& w, const std::vector<double>& seconds, double psnrDb,
            const std::map<std::string, std::vector<double>>& comparisons) {
  const double fps = kPictures / median(seconds);
  state.counters["fps"] = fps;
  state.counters["psnr"] = psnrDb;
  if (w.mjpegPsnrDb > 0) state.counters["psnr_mjpeg"] = w.mjpegPsnrDb;
  if (w.h264Fps > 0) state.counters["x_h264"] = fps / w.h264Fps;
  for (const auto& [name, other] : comparisons) {
    if (other.empty()) continue;
    std::vector<double> ratios;
    for (size_t i = 0; i < other.size(); ++i) ratios.push_back(other[i] / seconds[i]);
    state.counters[name] = median(ratios);
    state.counters[name + "_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_hi"] = *std::max_element(ratios.begin(), ratios.end());
  }
}

void BM_Wavelet(benchmark::State& state, Pattern pattern, int32_t scale) {
  Workload& w = workload(pattern);
  const int32_t width = scale == 0 ? kPictureWidth : kPictureWidth / 2;
  const int32_t height = scale == 0 ? kPictureHeight : kPictureHeight / 2;
  const int32_t pitch = surfacePitch(width);
  std::vector<uint8_t> picture(static_cast<size_t>(pitch) * height * 4);
  std::vector<uint8_t> bgr(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
  auto codec = makeCodec(scale, picture.data(), pitch, FRAMEBUF_BGR);
  std::vector<double> seconds;
  std::map<std::string, std::vector<double>> comparisons;
  const bool mjpeg = avAvailable(), toBgr = mjpeg && yuvAvailable();
  const PictureSink convert = [&](int, const AvPicture& p) { i422ToBgr32(p, bgr.data(), kPictureWidth); };
  AvDecoder planes(AvKind::kMjpeg), converted(AvKind::kMjpeg);
  for (auto _ : state) {
    // The sides take turns every few pictures, so that a change of load falls on all of them alike.
    double ours = 0, mjpegSeconds = 0, bgrSeconds = 0;
    for (int first = 0; first < kPictures; first += kTurnPictures) {
      const int end = std::min(kPictures, first + kTurnPictures);
      ours += secondsOf([&] {
        waveletDecode(*codec, w.wavelet, first, end, picture.data(), pitch, FRAMEBUF_BGR, scale == 0 ? 2 : 1, {});
      });
      benchmark::DoNotOptimize(picture.data());
      state.PauseTiming();
      if (mjpeg) mjpegSeconds += secondsOf([&] { planes.decode(w.mjpeg, first, end, {}); });
      if (toBgr) bgrSeconds += secondsOf([&] { converted.decode(w.mjpeg, first, end, convert); });
      state.ResumeTiming();
    }
    seconds.push_back(ours);
    if (mjpeg) comparisons["x_mjpeg"].push_back(mjpegSeconds);
    if (toBgr) comparisons["x_mjpeg_bgr"].push_back(bgrSeconds);
  }
  report(state, w, seconds, w.waveletPsnrDb, comparisons);
}

void BM_AvCodec(benchmark::State& state, Pattern pattern, AvKind kind, bool toBgr) {
  Workload& w = workload(pattern);
  const AvStream& stream = kind == AvKind::kMjpeg ? w.mjpeg : w.h264;
  std::vector<uint8_t> bgr(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
  std::vector<double> seconds;
  for (auto _ : state)
    seconds.push_back(secondsOf([&] {
      if (toBgr)
        mjpegToBgr(stream, bgr);
      else
        benchmark::DoNotOptimize(avDecode(stream, {}));
    }));
  report(state, w, seconds, kind == AvKind::kMjpeg ? w.mjpegPsnrDb : w.h264PsnrDb, {});
}

const bool kRegistered = [] {
  for (const auto& [p, name] : {std::pair{Pattern::kBars, "bars"}, std::pair{Pattern::kNoisy, "noisy"}}) {
    const Pattern pattern = p;
    const std::string prefix = std::string("Decode/") + name;
    for (int32_t scale : {0, 1})
      benchmark::RegisterBenchmark((prefix + "/wavelet/scale" + std::to_string(scale)).c_str(), BM_Wavelet, pattern,
                                   scale)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(9);
    if (!avAvailable()) continue;
    benchmark::RegisterBenchmark((prefix + "/mjpeg").c_str(), BM_AvCodec, pattern, AvKind::kMjpeg, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    if (yuvAvailable())
      benchmark::RegisterBenchmark((prefix + "/mjpeg+bgr").c_str(), BM_AvCodec, pattern, AvKind::kMjpeg, true)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
    benchmark::RegisterBenchmark((prefix + "/h264").c_str(), BM_AvCodec, pattern, AvKind::kH264, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return true;
}();

}  // namespace
}  // namespace kvbench
