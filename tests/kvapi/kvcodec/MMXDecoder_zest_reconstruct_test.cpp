// MMX reconstruction: every scale and frame-buffer type writes exactly its picture, flat pictures
// come out at their exact values, unsupported types are refused without writing, and the kernel
// forms agree as far as they are meant to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/cpuSimdLevel.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/registry_fixture.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kLead = 4096;  // guard bytes before the picture
constexpr uint32_t kFirstField = 0x40000000u;

int bytesPerPixel(uint32_t type) {
  switch (type) {
    case FRAMEBUF_RGB:
    case FRAMEBUF_BGR: return 4;
    case FRAMEBUF_RGB24:
    case FRAMEBUF_BGR24: return 3;
    case FRAMEBUF_NB8:
    case FRAMEBUF_NB8M4: return 1;
    default: return 2;
  }
}

int pitchUnit(uint32_t type) {
  if (type == FRAMEBUF_YUY2 || type == FRAMEBUF_565) return 2;
  return type == FRAMEBUF_NB8 || type == FRAMEBUF_NB8M4 ? 1 : 4;
}

bool colourCapable(uint32_t type) {
  return type == FRAMEBUF_RGB || type == FRAMEBUF_BGR || type == FRAMEBUF_YUY2 || type == FRAMEBUF_BGR24;
}
bool greyCapable(uint32_t type) { return type >= FRAMEBUF_RGB && type <= FRAMEBUF_NB8M4; }

// A decoder built for `scale` writing into a guarded, 64-byte aligned frame buffer whose lines
// have room for the picture rounded up to 32 pixels and 32 more.
struct Rig {
  Rig(int32_t width, int32_t height, int32_t scale, uint32_t type, uint32_t flags)
      : type(type),
        bpp(bytesPerPixel(type)),
        decoder(width, height, scale, type, nullptr, 0, nullptr, flags, nullptr, "") {
    const int32_t rowPixels = (decoder.outputWidth() + 31) / 32 * 32 + 32;
    linePitch = (rowPixels * bpp + pitchUnit(type) - 1) / pitchUnit(type);
    linePitch = (linePitch + 63) / 64 * 64;
    storage.assign(kLead + static_cast<size_t>(rowBytes()) * (decoder.outputHeight() + 2) + kLead + 64, kGuard);
    const uintptr_t base = reinterpret_cast<uintptr_t>(storage.data()) + kLead;
    frame = storage.data() + kLead + (64 - base % 64) % 64;
    decoder.setOutput(frame, linePitch, type);
  }

  int32_t rowBytes() const { return linePitch * pitchUnit(type); }
  void setFlags(uint32_t flags) {
    const std::string command = "MMXDecoder_zest.flags=" + std::to_string(static_cast<int32_t>(flags));
    decoder.control(command.c_str(), nullptr, 0);
  }
  const uint8_t* pixel(int32_t x, int32_t y) const { return frame + static_cast<size_t>(y) * rowBytes() + x * bpp; }

  // Every coefficient 0, then the LL bands constant.
  void flatPicture(int16_t luma, int16_t chroma) {
    for (const SubbandDescriptor& d : decoder.subbands) fill(d, 0);
    fill(decoder.subbands[31], luma);
    fill(decoder.subbands[27], chroma);
    fill(decoder.subbands[29], chroma);
  }
  // Coefficients of a plausible picture: LL within +-800, details within +-100.
  void moderatePicture(uint32_t seed) {
    for (int n = 0; n < kFrameBlockCount; ++n) {
      const SubbandDescriptor& d = decoder.subbands[n];
      if (d.coefficients == nullptr) continue;
      const int span = n == 31 || n == 27 || n == 29 ? 800 : 100;
      for (int32_t r = 0; r < d.height; ++r)
        for (int32_t x = 0; x < d.width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          d.coefficients[static_cast<int64_t>(r) * d.pitch + x] =
              static_cast<int16_t>(static_cast<int>((seed >> 8) % (2 * span + 1)) - span);
        }
    }
  }
  static void fill(const SubbandDescriptor& d, int16_t v) {
    if (d.coefficients == nullptr) return;
    for (int32_t r = 0; r < d.height; ++r)
      for (int32_t x = 0; x < d.width; ++x) d.coefficients[static_cast<int64_t>(r) * d.pitch + x] = v;
  }

  // No byte changed outside the picture: its lines, each as wide as the picture in whole pixel
  // pairs (YUY2 writes a pair at a time).
  bool guardsIntact() const {
    const int32_t w = decoder.outputWidth(), h = decoder.outputHeight();
    const size_t span = static_cast<size_t>((w + 1) / 2 * 2) * bpp;
    for (size_t i = 0; i < storage.size(); ++i) {
      const uint8_t* p = storage.data() + i;
      const ptrdiff_t offset = p - frame;
      if (offset >= 0 && offset / rowBytes() < h && static_cast<size_t>(offset % rowBytes()) < span) continue;
      if (*p != kGuard) return false;
    }
    return true;
  }
  bool untouched() const {
    for (uint8_t b : storage)
      if (b != kGuard) return false;
    return true;
  }
  std::vector<uint8_t> picture() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < decoder.outputHeight(); ++y)
      out.insert(out.end(), pixel(0, y), pixel(decoder.outputWidth(), y));
    return out;
  }

  uint32_t type;
  int bpp;
  int32_t linePitch = 0;
  std::vector<uint8_t> storage;
  uint8_t* frame = nullptr;
  MMXDecoder_zest decoder;
};

// The expected pixel of a flat picture: `grey` as luma with neutral chroma, `rgb` its colour form.
std::vector<int> flatPixel(uint32_t type, bool colour, int grey, int rgb) {
  switch (type) {
    case FRAMEBUF_RGB:
    case FRAMEBUF_BGR: return colour ? std::vector<int>{rgb, rgb, rgb, 0} : std::vector<int>{grey, grey, grey, 0};
    case FRAMEBUF_RGB24:
    case FRAMEBUF_BGR24: return colour ? std::vector<int>{rgb, rgb, rgb} : std::vector<int>{grey, grey, grey};
    case FRAMEBUF_YUY2: return {grey, 128};
    default: return {grey};
  }
}

class MMXReconstructTest : public RegistryTest {};

TEST_F(MMXReconstructTest, FlatPicturesDecodeToTheirExactValuesAtEverySizeAndType) {
  // LL 160 with zero details lifts to 159..160 in the portable lifting: luma byte 138, colour 142;
  // all zero gives 128, 130 in every form. The synthesis family floors once per stage and the
  // SSE2 lifting rounds in 16 bits, so their flat levels may end one step off.
  const struct {
    int16_t ll;
    int grey, rgb;
  } levels[] = {{160, 138, 142}, {0, 128, 130}};
  const struct { int32_t width, height; } sizes[] = {{720, 576}, {361, 288}};
  for (const auto& size : sizes)
    for (int scale = 0; scale <= 5; ++scale)
      for (uint32_t type = FRAMEBUF_RGB; type <= FRAMEBUF_NB8M4; ++type)
        for (uint32_t chroma : {1u, 0u})
          for (uint32_t processor : {0u, 0x800u, 0x900u, 0x4900u})
            for (const auto& level : levels) {
              const bool colour = chroma != 0 && colourCapable(type);
              if (chroma != 0 && !colour) continue;
              SCOPED_TRACE(testing::Message() << size.width << " scale " << scale << " type " << type << " flags "
                                              << (chroma | processor) << " LL " << level.ll);
              Rig rig(size.width, size.height, scale, type, chroma);
              rig.setFlags(chroma | processor);
              const int slack = processor != 0 && level.ll != 0 ? 1 : 0;
              rig.flatPicture(level.ll, 0);
              rig.decoder.reconstruct();
              ASSERT_TRUE(rig.guardsIntact());
              int mismatches = 0;
              for (int32_t y = 0; y < rig.decoder.outputHeight(); ++y)
                for (int32_t x = 0; x < rig.decoder.outputWidth(); ++x) {
                  const std::vector<int> want = flatPixel(type, colour, level.grey, level.rgb);
                  for (size_t b = 0; b < want.size(); ++b) {
                    const int got = rig.pixel(x, y)[b];
                    // The non-temporal RGB writers form the luma term differently: one higher at most.
                    const bool rgbChannel = colour && type != FRAMEBUF_YUY2 && (b < 3);
                    const int low = want[b] - slack, high = want[b] + slack + (rgbChannel ? 1 : 0);
                    if (got < low || got > high) ++mismatches;
                  }
                }
              EXPECT_EQ(0, mismatches);
            }
}

TEST_F(MMXReconstructTest, RealFramesFillExactlyThePictureOrAreRefused) {
  const std::vector<uint32_t> frame = packRandomFrame(720, 576, 7, kFirstField);
  for (int scale = 0; scale <= 5; ++scale)
    for (uint32_t type = FRAMEBUF_565; type <= FRAMEBUF_NB8M4; ++type)
      for (bool colour : {true, false}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " type " << type << " colour " << colour);
        Rig rig(720, 576, scale, type, colour ? 3 : 0);
        if (colour) rig.setFlags(rig.decoder.decoderFlags() | 3);  // the 8-bit types lost it at construction
        std::vector<uint32_t> words = withSpareWords(frame);
        const bool supported = colour ? colourCapable(type) : greyCapable(type);
        try {
          rig.decoder.decodeTimedWithLength(words.data(), static_cast<int32_t>(frame.size()), type, rig.frame,
                                            rig.linePitch);
          EXPECT_TRUE(supported);
          EXPECT_TRUE(rig.guardsIntact());
          EXPECT_FALSE(rig.untouched());
        } catch (JError* error) {
          EXPECT_FALSE(supported);
          EXPECT_NE(std::string::npos,
                    errorText(error).find("Unsupported frame buffer type: " + std::to_string(type) + "\n"));
          EXPECT_TRUE(rig.untouched());
        }
      }
}

// Decodes `frame` at `scale` into `type` with the decoder flags `flags`; returns the picture.
std::vector<uint8_t> decodeWith(const std::vector<uint32_t>& frame, int scale, uint32_t type, uint32_t flags,
                                int32_t linePitch = 0) {
  Rig rig(720, 576, scale, type, flags & 3);
  rig.setFlags(flags);
  if (linePitch != 0) rig.linePitch = linePitch;
  std::vector<uint32_t> words = withSpareWords(frame);
  rig.decoder.decodeTimedWithLength(words.data(), static_cast<int32_t>(frame.size()), type, rig.frame, rig.linePitch);
  return rig.picture();
}

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

TEST_F(MMXReconstructTest, PlainAndNonTemporalFormsAgree) {
  const std::vector<uint32_t> frame = packRandomFrame(720, 576, 11, kFirstField);
  for (int scale = 0; scale <= 5; ++scale)
    for (uint32_t type = FRAMEBUF_RGB; type <= FRAMEBUF_NB8M4; ++type)
      for (uint32_t chroma : {1u, 0u}) {
        if (chroma != 0 && !colourCapable(type)) continue;
        SCOPED_TRACE(testing::Message() << "scale " << scale << " type " << type << " chroma " << chroma);
        const std::vector<uint8_t> plain = decodeWith(frame, scale, type, 0x800 | chroma);
        const std::vector<uint8_t> nonTemporal = decodeWith(frame, scale, type, 0x900 | chroma);
        const bool rgbColour = chroma != 0 && type != FRAMEBUF_YUY2;
        EXPECT_LE(maxDifference(plain, nonTemporal), rgbColour ? 1 : 0);
      }
}

// The widest bin width the descriptor holds, on levels up to +-30000, drives the lifting far past
// 16 bits: every form and kernel path decodes it (the products wrap in 32 bits, not as undefined
// overflow) and writes only its picture.
TEST_F(MMXReconstructTest, ExtremeBinWidthsDecodeOnEveryKernelPath) {
  const std::vector<uint32_t> frame = packRandomFrame(720, 576, 5, kFirstField, nullptr, 32767);
  for (int scale = 0; scale <= 5; ++scale)
    for (uint32_t type : {uint32_t{FRAMEBUF_BGR}, uint32_t{FRAMEBUF_YUY2}, uint32_t{FRAMEBUF_NB8}})
      for (uint32_t processor : {0u, 0x800u, 0x900u, 0x4800u, 0x4900u}) {
        const uint32_t chroma = type == FRAMEBUF_NB8 ? 0 : 1;
        SCOPED_TRACE(testing::Message() << "scale " << scale << " type " << type << " flags " << (processor | chroma));
        Rig rig(720, 576, scale, type, chroma);
        rig.setFlags(processor | chroma);
        std::vector<uint32_t> words = withSpareWords(frame);
        rig.decoder.decodeTimedWithLength(words.data(), static_cast<int32_t>(frame.size()), type, rig.frame,
                                          rig.linePitch);
        EXPECT_TRUE(rig.guardsIntact());
      }
}

// Reconstructs a moderate picture at `scale` into `type` with the decoder flags `flags`.
std::vector<uint8_t> reconstructWith(int scale, uint32_t type, uint32_t flags) {
  Rig rig(720, 576, scale, type, flags & 3);
  rig.setFlags(flags);
  rig.moderatePicture(17);
  rig.decoder.reconstruct();
  return rig.picture();
}

// The lifting kernels compute in 32 bits (portable) or saturating 16-bit lanes (SSE2), the synthesis
// family floors once per stage: the pictures differ by a few levels at most, never by a wiring
// slip (a swapped band or plane shows as tens of levels).
TEST_F(MMXReconstructTest, PortableAndSse2LiftingStayCloseToTheMmxForms) {
  for (int scale = 0; scale <= 5; ++scale)
    for (uint32_t type : {uint32_t{FRAMEBUF_YUY2}, uint32_t{FRAMEBUF_NB8}})
      for (uint32_t chroma : {1u, 0u}) {
        if (chroma != 0 && type == FRAMEBUF_NB8) continue;
        const std::vector<uint8_t> mmx = reconstructWith(scale, type, 0x800 | chroma);
        for (uint32_t processor : {0u, 0x4800u}) {
          SCOPED_TRACE(testing::Message()
                       << "scale " << scale << " type " << type << " flags " << (processor | chroma));
          const std::vector<uint8_t> other = reconstructWith(scale, type, processor | chroma);
          if (scale == 5) {
            EXPECT_EQ(mmx, other);  // no lifting: only the converters run
          }
          double total = 0;
          for (size_t i = 0; i < mmx.size(); ++i) total += std::abs(mmx[i] - other[i]);
          EXPECT_LE(maxDifference(mmx, other), 3);
          EXPECT_LT(total / static_cast<double>(mmx.size()), 1.0);
        }
      }
}

// A flat picture (LL 128, window sum 3200 below the threshold 5100 of sensitivity 900) is static
// against the zero history of the first picture, so the post filter averages the rebuilt level-2
// low band to a quarter (32, grey 130) before levels 2 and 1 run; unfiltered it shows as 136.
TEST_F(MMXReconstructTest, PostFilterSmoothsTheRebuiltLowBandBeforeTheFinalLevels) {
  if (cpuSimdLevel() == 0) GTEST_SKIP() << "the post filter needs SSE or SSE2";
  {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\PostFilter", KEY_ALL_ACCESS);
    key.setDWORD("Post Filter Level", 2);
    key.setDWORD("Detection Sensitivity", 900);
  }
  for (int scale : {0, 1}) {
    SCOPED_TRACE(scale);
    Rig filtered(720, 576, scale, FRAMEBUF_NB8, 0);
    ASSERT_EQ(2, filtered.decoder.postFilter().settings().level);
    filtered.setFlags(0);  // portable lifting: exact flat values
    filtered.flatPicture(128, 0);
    filtered.decoder.reconstruct();
    EXPECT_EQ(std::vector<uint8_t>(filtered.picture().size(), 130), filtered.picture());
  }
  // Without the key the same picture keeps its level.
  JSystemRegistryKey key;
  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\PostFilter", KEY_ALL_ACCESS);
  key.setDWORD("Post Filter Level", 0);
  Rig plain(720, 576, 0, FRAMEBUF_NB8, 0);
  plain.setFlags(0);
  plain.flatPicture(128, 0);
  plain.decoder.reconstruct();
  EXPECT_EQ(std::vector<uint8_t>(plain.picture().size(), 136), plain.picture());
}

}  // namespace
