// The address syntax: every form of the address table, schemes in any case, and the malformed
// addresses each form refuses.
#include "kvactivexctrl/pictor/internal/sources/SourceAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressParser, NetworkForms) {
  const struct {
    const char* address;
    const char* video;
    int32_t videoCode;
    const char* audio;
    int32_t audioCode;
  } cases[] = {
      {"udp://server:4000", "udp://server:4000", 1, "", 0},
      {"UDP://server:4000", "UDP://server:4000", 1, "", 0},
      {"svu://server:4000", "svu://server:4000", 2, "", 0},
      {"ipm://239.1.1.1:5000", "ipm://239.1.1.1:5000", 4, "", 0},
      {"udp://server:", "udp://server:", 1, "", 0},
      {"udp://server:4000,4002", "udp://server:4000", 1, "udp://server:4002", 1},
      {"svc://server:4000,4002", "svc://server:4000", 2, "svc://server:4002", 2},
      {"udp://server:4000,svc://other:5000", "udp://server:4000", 1, "svc://other:5000", 2},
      {"svu://server:4000,IPM://other:5000", "svu://server:4000", 2, "IPM://other:5000", 4},
      {"udp://server:,4002", "", 0, "udp://server:4002", 1},
      {"ipm://server:,4002", "", 0, "ipm://server:4002", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const SourceAddress a = parseSourceAddress(c.address);
    // A wrong kind ends the whole test here, because the URL and code fields are only worth
    // comparing for a network address.
    ASSERT_EQ(AddressKind::kNetwork, a.kind);
    EXPECT_EQ(c.video, a.videoUrl);
    EXPECT_EQ(c.videoCode, a.videoCode);
    EXPECT_EQ(c.audio, a.audioUrl);
    EXPECT_EQ(c.audioCode, a.audioCode);
  }
}

TEST(AddressParser, RefusedAddresses) {
  // The svu rows show that this scheme takes no bare second port, although the table above accepts
  // it with a full second address after the comma. The other rows lack a port separator, have one
  // slash too few or use an unknown scheme.
  for (const char* address : {"", "C:/a.asf", "http://server:80", "udp://server", "svu://server:,4002",
                              "svu://server:4000,4002", "jstream:/5", "pci:/video:1[a,b,c]"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(AddressKind::kInvalid, parseSourceAddress(address).kind);
  }
  // A null address is answered with the invalid kind, just like an empty one.
  EXPECT_EQ(AddressKind::kInvalid, parseSourceAddress(nullptr).kind);
}

TEST(AddressParser, FileAndInProcessForms) {
  const SourceAddress file = parseSourceAddress("FILE:///tmp/a.asf");
  EXPECT_EQ(AddressKind::kFile, file.kind);
  EXPECT_EQ("FILE:///tmp/a.asf", file.videoUrl);

  // The scheme is matched in any case, and what follows the slashes is kept as text, not as a
  // number. Without a comma there is no audio half.
  const SourceAddress video = parseSourceAddress("JStream://12");
  ASSERT_EQ(AddressKind::kRaw, video.kind);
  EXPECT_EQ("12", video.rawVideoText);
  EXPECT_FALSE(video.rawAudio);

  const SourceAddress both = parseSourceAddress("jstream://12,34");
  EXPECT_EQ("12", both.rawVideoText);
  EXPECT_TRUE(both.rawAudio);
  EXPECT_EQ("34", both.rawAudioText);
}

TEST(AddressParser, BoardForms) {
  const struct {
    const char* address;
    AddressKind kind;
    bool malformed;
    int16_t board;
    const char* audio;
    const char* video;
  } cases[] = {
      {"pci://video:2[pal_bghi,composite,ubr:50]", AddressKind::kBoardVideo, false, 2, "",
       "pci://video:2[pal_bghi,composite,ubr:50]"},
      {"PCI://VIDEO:1[a,b,c]", AddressKind::kBoardVideo, false, 1, "", "PCI://VIDEO:1[a,b,c]"},
      {"pci://video:65537[a,b,c]", AddressKind::kBoardVideo, false, 1, "", "pci://video:65537[a,b,c]"},
      {"pci://video:0[1,2]", AddressKind::kBoardVideo, true, 0, "", "pci://video:0[1,2]"},
      {"pci://video:1", AddressKind::kBoardVideo, true, 0, "", "pci://video:1"},
      {"pci://video:1[a,b,c", AddressKind::kBoardVideo, true, 0, "", "pci://video:1[a,b,c"},
      {"pci://audio:0[8000,16,1,320]", AddressKind::kBoardAudio, false, 0, "pci://audio:0[8000,16,1,320]", ""},
      {"pci://audio:0[8000,16,1]", AddressKind::kBoardAudio, true, 0, "pci://audio:0[8000,16,1]", ""},
      {"pci://audiovideo:0[8000,16,1,320];3[ntsc_m,s_video,cbr:20]", AddressKind::kBoardAudioVideo, false, 3,
       "pci://audio:0[8000,16,1,320]", "pci://video:3[ntsc_m,s_video,cbr:20]"},
      {"pci://audiovideo:0[8000,16,1];3[a,b,c]", AddressKind::kBoardAudioVideo, true, 0, "", ""},
      {"pci://audiovideo:0[8000,16,1,320];[a,b,c]", AddressKind::kBoardAudioVideo, true, 0,
       "pci://audio:0[8000,16,1,320]", "pci://video:[a,b,c]"},
      {"pci://audiovideo:0[8000,16,1,320]", AddressKind::kBoardAudioVideo, true, 0, "", ""},
      {"pci://other:1[a,b,c]", AddressKind::kInvalid, false, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const SourceAddress a = parseSourceAddress(c.address);
    EXPECT_EQ(c.kind, a.kind);
    EXPECT_EQ(c.malformed, a.malformed);
    // For a malformed address only the kind and the flag are compared; the board and URL columns
    // of those rows are not looked at.
    if (c.malformed) continue;
    EXPECT_EQ(c.board, a.boardNumber);
    EXPECT_EQ(c.audio, a.audioUrl);
    EXPECT_EQ(c.video, a.videoUrl);
  }
}

}  // namespace
