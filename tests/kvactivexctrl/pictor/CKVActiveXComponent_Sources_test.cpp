// The source list members through the loaded control: adding by address (every form and its
// refusals), the entry's type and address, enumeration, activation with its neighbours, and
// removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/support/FrameFixture.h"

namespace {

// Tests the source list of the loaded control through its dual interface. The fixture's small
// wrappers turn each out-parameter call into a plain return value, and the tests combine them: an
// address goes in through add, the id that comes back drives type, address, activation and
// removal, and lastError gives the reason when add answers -1. The list, the active entry and the
// last error live in the control, so the order of calls within a test matters. Tests that activate
// an entry call activate() first; those that only add, query or enumerate do without a window.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class SourcesTest : public PictorControlTest {
 protected:
  // A refused address is still S_OK as a call; the refusal shows only as id -1 and in lastError().
  // The -7 preset, used by the other wrappers too, is no expected answer, so an out-parameter left
  // unwritten fails the comparison.
  LONG add(const std::u16string& url) {
    BSTR text = SysAllocString(url.c_str());
    LONG id = -7;
    EXPECT_EQ(S_OK, dual->AddSource(text, &id));
    SysFreeString(text);
    return id;
  }
  SHORT type(LONG id) {
    SHORT value = -7;
    dual->GetSourceType(id, &value);
    return value;
  }
  // The returned string belongs to the caller, so it is copied before being freed; SysFreeString
  // accepts null.
  std::u16string url(LONG id) {
    BSTR text = nullptr;
    dual->GetSourceURL(id, &text);
    std::u16string result = text ? std::u16string(text) : u"";
    SysFreeString(text);
    return result;
  }
  LONG activeId() {
    LONG id = -7;
    dual->GetActiveSourceId(&id);
    return id;
  }
  LONG setActive(LONG id) {
    LONG error = -7;
    dual->SetActiveSourceId(id, &error);
    return error;
  }
  // Passing -1 removes every entry and also succeeds on an empty list, whereas an unknown id
  // answers KVERR_SOURCENOTFOUND.
  LONG remove(LONG id) {
    LONG error = -7;
    dual->RemoveSourceId(id, &error);
    return error;
  }
  LONG valid(LONG id) {
    LONG result = -7;
    dual->IsValidId(id, &result);
    return result;
  }
  std::u16string recording(const std::string& name) {
    const std::string path = scratch.file(name);
    asftest::record(path, asftest::script(5, 5));
    return u"file://" + wide(path);
  }

  // A video recording of real intra-coded CIF frames (a decoder shows them).
  std::u16string playable(const std::string& name, int frames) {
    const std::string path = scratch.file(name);
    auto* writer = new ASFOutput(new JFileSocket(path.c_str(), 2, false), "clip");
    writer->addStream(asftest::videoDescriptor());
    FileAttributes attributes;
    writer->begin(&attributes);
    const std::vector<uint32_t> words = packRandomFrame(352, 288, 3, kFrameFirstField);
    // One buffer holds the header followed by the payload, four bytes per packed word. The payload
    // is copied once and reused; the loop rewrites only header fields.
    std::vector<uint8_t> chunk(FrameHeader::kSize + words.size() * 4);
    auto* head = reinterpret_cast<FrameHeader*>(chunk.data());
    std::memcpy(head->payload(), words.data(), words.size() * 4);
    for (int i = 0; i < frames; ++i) {
      head->setLength(static_cast<uint32_t>(words.size() * 4));
      head->setNumber(1);
      // Widening i before the multiplication keeps the product in 64 bits. The flag is OR-ed in
      // after the sum, so frame 2 carries kStart + 2 * kFrameMicros plus the flag.
      head->timestamp = (asftest::kStart + uint64_t(i) * asftest::kFrameMicros) | FrameHeader::kTimestampFlag;
      // Times advance by 40 per frame: frame 0 is at 0, frame 1 at 40 and frame 99 at 3960.
      writer->writeChunk(1, head, static_cast<uint32_t>(i) * 40, 40, true);
    }
    // The writer must be gone before the address is handed out, because the control opens this
    // file as soon as it is added.
    delete writer;
    return u"file://" + wide(path);
  }
  SHORT running() {
    SHORT value = -7;
    dual->get_Running(&value);
    return value;
  }

  // As a fixture member it is destroyed after TearDown, hence after the control that may have its
  // files open has been released.
  asftest::ScratchDir scratch;
};

TEST_F(SourcesTest, RefusedAddressesAnswerMinusOneWithTheReason) {
  const std::string text = scratch.file("text.asf");
  asftest::writeBytes(text, std::vector<uint8_t>(300, 'x'));
  // The rows separate bad syntax from a well-formed address that cannot be served. An audio board
  // address with three values is malformed, for example, while four values with a rate of 9999
  // parse and fail as KVERR_INVALIDPARAMS. The rows expecting KVERR_NOKVPCIBOARD need a machine
  // without such a board.
  const struct {
    std::u16string address;
    LONG error;
  } cases[] = {
      {u"C:/a.asf", KVERR_INVALIDURL},
      {u"", KVERR_INVALIDURL},
      {u"udp://server", KVERR_INVALIDURL},
      {u"udp://server:", KVERR_INVALIDURL},
      {u"udp://server:99999", KVERR_INVALIDURL},
      {u"svu://server:,4002", KVERR_INVALIDURL},
      {u"svu://server:4000,4002", KVERR_INVALIDURL},
      {u"pci://other:1[a,b,c]", KVERR_INVALIDURL},
      {u"pci://video:0[a,b,c]", KVERR_NOKVPCIBOARD},
      {u"pci://video:9[a,b,c]", KVERR_NOKVPCIBOARD},
      {u"pci://audio:0[8000,16,1]", KVERR_INVALIDURL},
      {u"pci://audio:0[9999,16,1,320]", KVERR_INVALIDPARAMS},
      {u"pci://audiovideo:0[8000,16,1,320];1[pal_bghi,composite,ubr:50]", KVERR_NOKVPCIBOARD},
      {u"file://" + wide(scratch.file("missing.asf")), KVERR_FILENOTFOUND},
      {u"file://" + wide(text), KVERR_NOTAKVFILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
    EXPECT_EQ(-1, add(c.address));
    EXPECT_EQ(c.error, lastError());
  }
  // No refused address may leave a half-made entry behind.
  LONG count = -7;
  dual->EnumSourcesIdsBegin(&count);
  EXPECT_EQ(0, count);
}

TEST_F(SourcesTest, NetworkEntriesKeepTheirAddress) {
  const struct {
    std::u16string address;
    SHORT type;
  } cases[] = {
      {u"udp://server:4000", 2},  {u"udp://server:4000,4002", 3}, {u"udp://server:4000,svc://other:5000", 3},
      {u"udp://server:,4002", 1}, {u"IPM://239.1.2.3:6000", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
    const LONG id = add(c.address);
    ASSERT_NE(-1, id);
    EXPECT_EQ(1, valid(id));
    EXPECT_EQ(c.type, type(id));
    const std::u16string expected = c.type == 1 ? u"udp://server:4002" : c.address;
    EXPECT_EQ(expected, url(id));
  }
  // A second udp entry of the same address is allowed; a multicast one is a duplicate.
  EXPECT_NE(-1, add(u"udp://server:4000"));
  // Lower case here against IPM in the table: the duplicate check ignores the case of the scheme.
  EXPECT_EQ(-1, add(u"ipm://239.1.2.3:6000"));
  EXPECT_EQ(KVERR_SOURCEALREADYEXIST, lastError());
}

TEST_F(SourcesTest, FileEntriesAreUniqueAndSchemesIgnoreCase) {
  const std::u16string address = recording("a.asf");
  const LONG id = add(address);
  ASSERT_NE(-1, id);
  EXPECT_EQ(3, type(id));
  EXPECT_EQ(address, url(id));
  EXPECT_EQ(-1, add(address));
  EXPECT_EQ(KVERR_SOURCEALREADYEXIST, lastError());
  const std::u16string upper = u"FILE://" + address.substr(7);
  EXPECT_EQ(-1, add(upper));  // the same file in another case
  EXPECT_EQ(KVERR_SOURCEALREADYEXIST, lastError());
  // A new file under the upper-case scheme is accepted, which shows that the refusal above came
  // from the duplicate and not from the spelling.
  EXPECT_NE(-1, add(u"FILE://" + recording("b.asf").substr(7)));
}

TEST_F(SourcesTest, InProcessAddresses) {
  const LONG video = add(u"jstream://999999");
  ASSERT_NE(-1, video);
  EXPECT_EQ(2, type(video));
  EXPECT_EQ(u"jstream://999999", url(video));
  // Puts a known value in the last error, since the refused pair below is expected to leave it
  // alone.
  add(u"bogus");
  ASSERT_EQ(KVERR_INVALIDURL, lastError());
  EXPECT_EQ(-1, add(u"jstream://999999,999998"));
  EXPECT_EQ(KVERR_INVALIDURL, lastError());  // unchanged
}

TEST_F(SourcesTest, UnknownIdsAnswerTheirDefaults) {
  EXPECT_EQ(-1, type(12345));
  EXPECT_EQ(KVERR_SOURCENOTFOUND, lastError());
  EXPECT_EQ(u"Error", url(12345));
  EXPECT_EQ(0, valid(12345));
  EXPECT_EQ(KVERR_SOURCENOTFOUND, setActive(12345));
  EXPECT_EQ(KVERR_SOURCENOTFOUND, remove(12345));
  EXPECT_EQ(KVERR_NOERROR, remove(-1));  // empty list
  LONG id = -7;
  dual->NextSource(&id);
  EXPECT_EQ(-1, id);
  EXPECT_EQ(KVERR_NOSOURCESELECTED, lastError());
  dual->PreviousSource(&id);
  EXPECT_EQ(-1, id);
}

TEST_F(SourcesTest, EnumerationIsNewestFirst) {
  const LONG a = add(u"udp://a:1"), b = add(u"udp://b:1"), c = add(u"udp://c:1");
  LONG count = -7;
  dual->EnumSourcesIdsBegin(&count);
  EXPECT_EQ(3, count);
  std::vector<LONG> ids;
  // Four reads for three entries: the last one must give the end mark -1.
  for (int i = 0; i < 4; ++i) {
    LONG id = -7;
    dual->EnumSourcesIdsNext(&id);
    ids.push_back(id);
  }
  EXPECT_EQ((std::vector<LONG>{c, b, a, -1}), ids);
  dual->EnumSourcesIdsBegin(&count);
  // Ending the walk right after a fresh begin makes the next read answer -1, although three
  // entries are still listed.
  dual->EnumSourcesIdsEnd();
  LONG id = -7;
  dual->EnumSourcesIdsNext(&id);
  EXPECT_EQ(-1, id);
}

TEST_F(SourcesTest, NextAndPreviousWalkTheListInBothDirections) {
  activate();
  const LONG a = add(u"udp://a:1"), b = add(u"udp://b:1"), c = add(u"udp://c:1");
  EXPECT_EQ(-1, activeId());  // adding activates nothing
  ASSERT_EQ(0, setActive(a));
  EXPECT_EQ(a, activeId());
  EXPECT_EQ(0, setActive(a));
  LONG id = -7;
  // Next follows the order of adding, the reverse of the enumeration, and also activates the entry
  // it returns, so each call starts from the result of the one before.
  dual->NextSource(&id);
  EXPECT_EQ(b, id);
  dual->NextSource(&id);
  EXPECT_EQ(c, id);
  dual->NextSource(&id);
  EXPECT_EQ(a, id);  // after the newest comes the oldest
  dual->PreviousSource(&id);
  EXPECT_EQ(c, id);
  EXPECT_EQ(c, activeId());
}

TEST_F(SourcesTest, SingleEntryIsItsOwnNeighbour) {
  activate();
  const LONG only = add(recording("only.asf"));
  ASSERT_EQ(0, setActive(only));
  LONG id = -7;
  dual->NextSource(&id);
  EXPECT_EQ(only, id);
  dual->PreviousSource(&id);
  EXPECT_EQ(only, id);
}

TEST_F(SourcesTest, RemovingTheActiveEntryAndEverything) {
  activate();
  const LONG a = add(u"udp://a:1"), b = add(recording("b.asf")), c = add(u"jstream://0");
  ASSERT_EQ(0, setActive(b));
  EXPECT_EQ(0, remove(b));
  // Removing the active entry leaves none active; no neighbour takes its place.
  EXPECT_EQ(-1, activeId());
  EXPECT_EQ(0, valid(b));
  EXPECT_EQ(KVERR_SOURCENOTFOUND, remove(b));
  LONG count = -7;
  dual->EnumSourcesIdsBegin(&count);
  EXPECT_EQ(2, count);
  // Gives the removal of everything an active entry to clear as well.
  ASSERT_EQ(0, setActive(c));
  EXPECT_EQ(0, remove(-1));
  EXPECT_EQ(-1, activeId());
  EXPECT_EQ(0, valid(a));
  dual->EnumSourcesIdsBegin(&count);
  EXPECT_EQ(0, count);
  // The list works on after being emptied.
  const LONG again = add(u"udp://a:1");
  EXPECT_NE(-1, again);
  EXPECT_EQ(0, setActive(again));
}

TEST_F(SourcesTest, RemovingAPartnerUndoesThePairing) {
  activate();
  const LONG video = add(u"udp://server:4000");
  const LONG sound = add(u"udp://server:,4002");
  const LONG osd = add(u"udp://server:5000");
  LONG error = -7;
  dual->AttachSoundSourceId(video, sound, &error);
  ASSERT_EQ(0, error);
  // The partner goes first, while the video entry still refers to it. The later activation and
  // removal of the video entry would stumble over a link left behind.
  EXPECT_EQ(0, remove(sound));  // the video entry loses the borrowed audio part
  dual->AttachSourceOsdId(video, osd, &error);
  ASSERT_EQ(0, error);
  ASSERT_EQ(0, setActive(video));
  EXPECT_EQ(0, remove(osd));  // and then its drawing part
  EXPECT_EQ(0, remove(video));
  EXPECT_EQ(0, valid(video));
}

TEST_F(SourcesTest, SwitchingAwayStopsTheDisplayAndComingBackResumesIt) {
  activate();
  // With 100 frames each, neither recording should run out during the short pumps below.
  const LONG a = add(playable("a.asf", 100)), b = add(playable("b.asf", 100));
  ASSERT_EQ(0, setActive(a));
  LONG error = -7;
  dual->Start(2, &error);  // video
  ASSERT_EQ(0, error);
  EXPECT_EQ(2, running());
  pumpFor(100);
  EXPECT_EQ(0, setActive(b));
  EXPECT_EQ(0, running());  // b was never started
  EXPECT_EQ(0, setActive(a));
  // The running state is kept per entry and get_Running reports that of the active one, so a needs
  // no second Start.
  EXPECT_EQ(2, running());  // a still counts as playing
  pumpFor(100);
  // The entry is removed while playing, without a stop first; b stays listed but is not activated.
  EXPECT_EQ(0, remove(a));
  EXPECT_EQ(0, running());
  EXPECT_EQ(-1, activeId());
}

}  // namespace
