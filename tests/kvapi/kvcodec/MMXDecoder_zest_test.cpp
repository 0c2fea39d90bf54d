// MMX decoder object: processor flags, the plane set by construction scale and its placement,
// the bands bound to their descriptors, skip lists, text control and the diagnostic dump.
#include "kvapi/kvcodec/MMXDecoder_zest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/ReadCpuId.h"
#include "kvapi/kvcodec/kernels/KernelConventions.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// Builds the expected flags from the machine's own CPUID data, so the flag tests hold on different
// processors. 0x800 is expected unconditionally and 0x100 follows SSE. 0x4000 needs both the SSE2
// feature bit and permission from kernelIsaAllowed. With all three the result is 0x4900.
uint32_t expectedProcessorBits() {
  char vendor[13];
  uint32_t signature = 0, features = 0;
  readCpuId(vendor, &signature, &features);
  uint32_t bits = 0x800;
  if (features & kCpuFeatureSse) bits |= 0x100;
  if ((features & kCpuFeatureSse2) && kernelIsaAllowed(KernelIsa::kSse2)) bits |= 0x4000;
  return bits;
}

// Copies a list up to its -1 terminator, which is not included. The list must contain that
// terminator, since nothing else stops the loop; a list holding only -1 gives an empty vector.
std::vector<int32_t> listOf(const int32_t* list) {
  std::vector<int32_t> out;
  while (*list != -1) out.push_back(*list++);
  return out;
}

// Both ends are included, so range(2, 29) has 28 entries; first greater than last gives an empty
// vector.
std::vector<int32_t> range(int32_t first, int32_t last) {
  std::vector<int32_t> out;
  for (int32_t n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// Sends one text command and returns the reply. The buffer starts as an empty string, so a command
// that writes no reply yields "". The return code is passed on only when the caller supplies
// result.
std::string query(MMXDecoder_zest& d, const char* command, int32_t* result = nullptr) {
  char reply[64] = "";
  const int32_t r = d.control(command, reply, sizeof reply);
  if (result != nullptr) *result = r;
  return reply;
}

class MMXDecoderTest : public RegistryTest {};

// The 8-bit types lose both low bits of 3 and keep just the processor bits, while 0x1200 and 0x400
// pass through for the other types. The text query must report the same value in signed decimal.
TEST_F(MMXDecoderTest, FlagsGetProcessorBitsAndLoseChromaForEightBitTypes) {
  const uint32_t cpu = expectedProcessorBits();
  const struct {
    uint32_t type, flags, expected;
  } cases[] = {{FRAMEBUF_BGR, 3, 3 | cpu},
               {FRAMEBUF_YUY2, 0x1203, 0x1203 | cpu},
               {FRAMEBUF_NB8, 3, cpu},
               {FRAMEBUF_NB8M4, 3, cpu},
               {FRAMEBUF_BGR, 0x400, 0x400 | cpu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
    MMXDecoder_zest d(720, 576, 0, c.type, nullptr, 0, nullptr, c.flags, nullptr, "");
    EXPECT_EQ(c.expected, d.decoderFlags());
    EXPECT_EQ(std::to_string(static_cast<int32_t>(c.expected)), query(d, "MMXDecoder_zest.flags?"));
  }
  // A literal cross-check of the decimal reply where all three processor bits are present: 0x4900
  // | 3 = 0x4903 = 18691.
  if (cpu == 0x4900) {
    MMXDecoder_zest d(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
    EXPECT_EQ("18691", query(d, "MMXDecoder_zest.flags?"));
  }
}

TEST_F(MMXDecoderTest, PlaneSetFollowsTheConstructionScale) {
  // Indexed by scale. Going from scale 0 to 1 removes three planes, as many as the bands 26, 28
  // and 30 that scale 1 skips; scale 5 needs only three planes.
  const int32_t expected[] = {75, 72, 57, 39, 21, 3};
  for (int scale = 0; scale <= 5; ++scale) {
    SCOPED_TRACE(scale);
    MMXDecoder_zest d(720, 576, scale, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
    EXPECT_EQ(expected[scale], d.planeCount());
    EXPECT_EQ(scale, d.constructionScale());
    // Every band the scale decodes has its plane; the others keep no buffer.
    const std::vector<int32_t> skipped = listOf(d.getSkipList());
    for (int n = 0; n < kFrameBlockCount; ++n) {
      const bool skip = std::find(skipped.begin(), skipped.end(), n) != skipped.end();
      EXPECT_EQ(!skip, d.bandPlane(n).start != nullptr) << "block " << n;
    }
  }
}

TEST_F(MMXDecoderTest, ScaleNeverGoesBelowTheConstructionScale) {
  MMXDecoder_zest d(720, 576, 2, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  try {
    // The refused call must throw before it changes anything: the scale is still 2 afterwards.
    // Scale 4 is then accepted and divides the picture by 16, 720 / 16 = 45 by 576 / 16 = 36.
    d.setScale(1);
    ADD_FAILURE() << "no error";
  } catch (JError* error) {
    EXPECT_NE(std::string::npos, errorText(error).find("Unsupported scale: 1"));
  }
  EXPECT_EQ(2, d.getScale());
  d.setScale(4);
  EXPECT_EQ(45, d.outputWidth());
  EXPECT_EQ(36, d.outputHeight());
}

TEST_F(MMXDecoderTest, BandsAreBoundAlignedAndStaggered) {
  MMXDecoder_zest d(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  // Pairs of block number and offset within a 4096-byte page. The start of the plane's buffer must
  // lie 56 bytes past that offset, so block 1 starts at 0x900 + 56 = 2360. Blocks not listed are
  // checked for alignment only.
  const int32_t staggered[][2] = {{30, 0},     {0, 0x200},  {1, 0x900},  {41, 0xB00}, {28, 0},     {26, 0},
                                  {20, 0x9C0}, {16, 0x4E0}, {24, 0xEA0}, {18, 0x9C0}, {14, 0x4E0}, {22, 0xEA0}};
  for (int n = 0; n < kFrameBlockCount; ++n) {
    SCOPED_TRACE(n);
    const MMXDecoder_zest::CoefficientPlane& p = d.bandPlane(n);
    const SubbandDescriptor& s = d.subbands[n];
    // Descriptor and plane must describe the same memory. If origin, pitch or size differed, code
    // going through one would address other samples than code going through the other.
    EXPECT_EQ(s.coefficients, p.origin());
    EXPECT_EQ(static_cast<uint32_t>(s.pitch), p.pitch);
    EXPECT_EQ(kvkernels::PlanePitch(static_cast<uint32_t>(s.width)), p.pitch);
    EXPECT_EQ(s.width, p.width);
    EXPECT_EQ(s.height, p.height);
    const uintptr_t origin = reinterpret_cast<uintptr_t>(p.origin());
    // These four blocks have offsets 0x4E0 and 0xEA0, odd multiples of 32 (39 and 117 times), so
    // they are held to 32-byte alignment; the others must reach 64.
    const bool halfAligned = n == 16 || n == 24 || n == 14 || n == 22;
    EXPECT_EQ(0u, origin % (halfAligned ? 32 : 64));
    for (const auto& st : staggered) {
      if (st[0] != n) continue;
      EXPECT_EQ(static_cast<uintptr_t>(st[1] + 56), reinterpret_cast<uintptr_t>(p.start) % 4096);
    }
  }
  // The geometry of a 720 x 576 picture: the luma LL is 23 x 18 with pitch 32, the level-4 result
  // 45 x 36 with pitch 64, and the work planes of level 2 span the field height.
  EXPECT_EQ(23, d.bandPlane(31).width);
  EXPECT_EQ(18, d.bandPlane(31).height);
  EXPECT_EQ(32u, d.bandPlane(31).pitch);
  const MMXDecoder_zest::WorkPlanes& luma = d.workPlanes(0);
  EXPECT_EQ(45, luma.lowBand[4].width);
  EXPECT_EQ(36, luma.lowBand[4].height);
  EXPECT_EQ(64u, luma.lowBand[4].pitch);
  // Level 2 columns are a quarter of the picture width, 720 / 4 = 180, but half its height, 576 /
  // 2 = 288.
  EXPECT_EQ(180, luma.columnLow[2].width);
  EXPECT_EQ(180, luma.columnHigh[2].width);
  EXPECT_EQ(288, luma.columnLow[2].height);
  EXPECT_EQ(12, d.bandPlane(27).width);  // chroma LL: a6 x b4
  // Chroma has half the luma width, so 90 here against 180 above.
  EXPECT_EQ(90, d.workPlanes(1).columnLow[2].width);
}

TEST_F(MMXDecoderTest, SkipListFollowsScaleAndChromaBit) {
  // Leaves band 31 alone. The lists are compared element by element, so the ascending order
  // matters too.
  std::vector<int32_t> lumaAt5 = range(0, 30);
  for (int32_t n : range(32, 41)) lumaAt5.push_back(n);
  std::vector<int32_t> lumaAt3 = range(0, 30);
  // Leaves bands 31, 33, 35 and 37 to 40 to be decoded.
  for (int32_t n : {32, 34, 36, 41}) lumaAt3.push_back(n);
  const struct {
    int scale;
    uint32_t flags;
    std::vector<int32_t> expected;
  } cases[] = {{0, 3, {}},           {1, 3, {26, 28, 30}}, {0, 0, range(2, 29)},
               {1, 0, range(2, 30)}, {3, 0, lumaAt3},      {5, 0, lumaAt5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " flags " << c.flags);
    MMXDecoder_zest d(720, 576, c.scale, FRAMEBUF_BGR, nullptr, 0, nullptr, c.flags, nullptr, "");
    EXPECT_EQ(c.expected, listOf(d.getSkipList()));
  }
  // Clearing the flags through the parameter switches to the luma table, processor bits and all.
  MMXDecoder_zest d(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  // Preset to a value other than the expected 0, so the check proves that control returned it.
  int32_t result = 1;
  query(d, "MMXDecoder_zest.flags=0", &result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(0u, d.decoderFlags());
  EXPECT_EQ(range(2, 29), listOf(d.getSkipList()));
}

TEST_F(MMXDecoderTest, TextControl) {
  MMXDecoder_zest d(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  const uint32_t before = d.decoderFlags();
  // A value that is not a number returns 0 yet leaves the flags alone. A query or assignment for
  // an unknown parameter, or for FixedPointDecoder, gives -3; a command with neither ? nor =, or
  // the longer name MMXDecoder_zestX, gives -5.
  const struct {
    const char* command;
    int32_t result;
  } cases[] = {{"MMXDecoder_zest.flags=abc", 0}, {"MMXDecoder_zest.other?", -3}, {"MMXDecoder_zest.other=1", -3},
               {"FixedPointDecoder.flags?", -3}, {"MMXDecoder_zest.flags", -5},  {"MMXDecoder_zestX.flags?", -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    int32_t result = 1;
    query(d, c.command, &result);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(before, d.decoderFlags());
  }
  int32_t result = 1;
  // The lowest 32-bit integer sets only the top bit, which shows that the sign survives both
  // parsing and printing.
  query(d, "MMXDecoder_zest.flags=-2147483648", &result);
  EXPECT_EQ(0x80000000u, d.decoderFlags());
  EXPECT_EQ("-2147483648", query(d, "MMXDecoder_zest.flags?"));
  // A short reply is cut and terminated.
  char reply[4];
  // The filler leaves no zero byte in the buffer, so the terminator after "-21" must come from
  // control: three characters plus the zero fill the four bytes.
  std::memset(reply, 'x', sizeof reply);
  d.control("MMXDecoder_zest.flags?", reply, sizeof reply);
  EXPECT_STREQ("-21", reply);
}

TEST_F(MMXDecoderTest, PostFilterFollowsRegistryAndRefusesTemporalChains) {
  {
    // The level is stored before either decoder is constructed, because the settings are checked
    // straight after construction.
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\PostFilter", KEY_ALL_ACCESS);
    key.setDWORD("Post Filter Level", 2);
  }
  ScopedLogCapture capture;
  // With 0x203 the stored level 2 is overridden to 0 and one log line says so. The capture must
  // already be active, as the line is written during construction.
  MMXDecoder_zest temporal(720, 576, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 0x203, nullptr, "");
  EXPECT_EQ(0, temporal.postFilter().settings().level);
  EXPECT_EQ(1u, capture->linesContaining("Flag ZEST_NOWAVE set").size());
  MMXDecoder_zest display(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  // The refusal applies to that one decoder; the next one still gets level 2 from the registry.
  EXPECT_EQ(2, display.postFilter().settings().level);
}

TEST_F(MMXDecoderTest, MovListsTheLowBandRows) {
  MMXDecoder_zest d(720, 576, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
  ScopedLogCapture capture;
  mov(&d);
  const std::vector<LoggedLine> lines = capture->linesContaining("mov(), ");
  ASSERT_EQ(10u, lines.size());  // the size line, then rows 0, 2, .., 16 of the 18-row band
  EXPECT_NE(std::string::npos, lines[0].line.find("mov(), xw=23 yw=18"));
  // Entry k after the size line is row 2 * (k - 1), so entry 9 is row 16, the last even row below
  // 18.
  EXPECT_NE(std::string::npos, lines[9].line.find("mov(), line 16 :"));
  EXPECT_EQ(3, lines[0].level);
}

}  // namespace
