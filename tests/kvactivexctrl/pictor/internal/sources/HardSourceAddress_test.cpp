// Tests of the board video and sound-card address parameters: accepted forms and every refusal.
#include "kvactivexctrl/pictor/internal/sources/HardSourceAddress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"

namespace {

// The lookup handed to parseBoardVideoParams: it turns a standard's name into its code whatever
// the letter case. A name it does not know gives 0, which is how the secam_x address below ends in
// a refusal.
uint32_t twoStandards(const char* name) {
  std::string lower(name);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, and plain char may be signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "pal_bghi") return 0x1206;
  if (lower == "ntsc_jp") return 0x2103;
  return 0;
}

// The text of the JTextError that `call` throws, "" when it throws none.
template <class Call>
std::string thrownText(Call call) {
  try {
    call();
  } catch (JTextError* error) {
    // The error arrives by pointer and is deleted here, so its text is copied out first.
    std::string text = error->text;
    delete error;
    return text;
  }
  return "";
}

TEST(HardSourceAddress, ReadsBoardVideoParameters) {
  BoardVideoParams p = parseBoardVideoParams("pci://video:1[PAL_BGHI,Composite,CBR:64]", twoStandards);
  EXPECT_EQ(0x1206u, p.standard);
  // Composite gives input 1, and y/c and S_VIDEO give 0. A cbr value fills bandwidth and leaves
  // quality at -1; a ubr value does the reverse, so ubr:0 is a given quality of 0, not a missing
  // one.
  EXPECT_EQ(1, p.input);
  EXPECT_EQ(64, p.bandwidth);
  EXPECT_EQ(-1, p.quality);
  p = parseBoardVideoParams("pci://video:2[ntsc_jp,y/c,ubr:0]", twoStandards);
  EXPECT_EQ(0x2103u, p.standard);
  EXPECT_EQ(0, p.input);
  EXPECT_EQ(0, p.quality);
  EXPECT_EQ(-1, p.bandwidth);
  EXPECT_EQ(0, parseBoardVideoParams("pci://video:1[pal_bghi,S_VIDEO,ubr:100]", twoStandards).input);
}

TEST(HardSourceAddress, RefusesBadBoardVideoParameters) {
  // One thing is wrong per address: the cbr or ubr value, the rate kind, the standard, the input,
  // a letter after the digits, a field left out, or no bracket at all. 101 is the first ubr value
  // past the accepted 100.
  for (const char* url : {"pci://video:1[pal_bghi,composite,cbr:4]", "pci://video:1[pal_bghi,composite,ubr:101]",
                          "pci://video:1[pal_bghi,composite,vbr:10]", "pci://video:1[secam_x,composite,ubr:10]",
                          "pci://video:1[pal_bghi,rgb,ubr:10]", "pci://video:1[pal_bghi,composite,ubr:1x]",
                          "pci://video:1[pal_bghi,composite]", "pci://video:1"}) {
    SCOPED_TRACE(url);
    // thrownText gives "" when nothing is thrown, so an address that is wrongly accepted fails
    // this comparison too.
    EXPECT_EQ("Invalid params", thrownText([&] { parseBoardVideoParams(url, twoStandards); }));
  }
}

TEST(HardSourceAddress, ReadsSoundCardParameters) {
  SoundCardParams p = parseSoundCardParams("pci://audio:2[44100,16,2,5000]");
  EXPECT_EQ("2", p.deviceText);
  EXPECT_EQ(2, p.device);
  EXPECT_EQ(44100u, p.sampleRate);
  EXPECT_EQ(16, p.bits);
  EXPECT_EQ(2, p.channels);
  // The stored chunk can be smaller than the one asked for: 5000 becomes 4096 here, and the odd
  // 1023 below becomes 1022. A request of 10240 is refused instead of reduced.
  EXPECT_EQ(4096, p.chunk);
  EXPECT_EQ(1022, parseSoundCardParams("pci://audio:0[8000,8,1,1023]").chunk);
}

TEST(HardSourceAddress, RefusesBadSoundCardParameters) {
  for (const char* url : {"pci://audio:1234[44100,16,2,1024]", "pci://audio:1[44000,16,2,1024]",
                          "pci://audio:1[44100,12,2,1024]", "pci://audio:1[44100,16,3,1024]",
                          "pci://audio:1[44100,16,2,10240]", "pci://audio:1[44100,16,2]", "pci://audio:1"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ("Invalid params", thrownText([&] { parseSoundCardParams(url); }));
  }
}

}  // namespace
