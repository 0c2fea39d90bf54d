// The time-line control as a host uses it: created by programmatic identifier from
// libChronos.so and driven by member name. Covers its GUI and size, the drawing of its view, the
// time texts it reads and writes, the checks it makes before calling its group, the GUI
// parameters, the time zone and the property bag.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kvactivexctrl/chronos/ChronosIdentifiers.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "platform/com/ContainerSite.h"
#include "platform/com/atlextent.h"
#include "platform/com/ocidl.h"
#include "platform/com/oleidl.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/window.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/FakeArchivePeers.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PackedZone.h"

namespace {

namespace fs = std::filesystem;

// The control created with a folder of the case's choosing as the current directory, one of the
// places where it looks for its zone file.
class TimeLineInFolder : public ControlLibraryTest {
 protected:
  TimeLineInFolder() : ControlLibraryTest(KV_CHRONOS_LIBRARY, u"Chronos.KVTimeLine", DIID__IKVTimeLineEvents) {}

  // Called from SetUp before the control exists, so an override can both fill the folder and name
  // it.
  virtual fs::path startFolder() = 0;

  // The folder has to be current before the base class creates the control, since the current
  // directory is one of the places searched for the zone file.
  void SetUp() override {
    previousFolder = fs::current_path();
    fs::current_path(startFolder());
    ControlLibraryTest::SetUp();
  }
  // Runs in the reverse order: the control goes first, then the old directory becomes current
  // again, so that the process does not stand in the folder being removed. The folder's name is
  // empty if the case made none.
  void TearDown() override {
    ControlLibraryTest::TearDown();
    fs::current_path(previousFolder);
    if (!folder.empty()) fs::remove_all(folder);
  }

  // A new folder of the test's own, removed after it.
  fs::path ownFolder() {
    // The test's name keeps the folders of different cases apart, so one case does not remove the
    // files of another.
    folder = fs::temp_directory_path() /
             ("chronos_zone_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    return folder;
  }

  fs::path previousFolder;
  fs::path folder;
};

// The control is created in a folder whose zone file holds "Etc/UTC" and a zone one hour east
// of it, so that the control finds that file as it would beside the host program.
class TimeLineControl : public TimeLineInFolder {
 protected:
  fs::path startFolder() override {
    const std::vector<uint8_t> bytes = packZones({PackedZone{"Etc/UTC", {}, {}, {{0, 0, false}}, "UTC"},
                                                  PackedZone{"Test/East", {}, {}, {{3600, 0, false}}, "EST"}});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the control looks for it.
    std::ofstream(ownFolder() / "zoneinfo.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder;
  }

  // The control's extent in pixels.
  SIZEL pixelSize() {
    // GetExtent answers in units of 0.01 mm, so the size is converted before it can be compared
    // with pixels.
    IOleObject* object = nullptr;
    EXPECT_EQ(S_OK, control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
    SIZEL himetric = {}, pixels = {};
    object->GetExtent(DVASPECT_CONTENT, &himetric);
    object->Release();
    AtlHiMetricToPixel(&himetric, &pixels);
    return pixels;
  }

  // Draws the control's view into a window of `width` x `height` and returns its pixels.
  std::vector<uint32_t> drawnPixels(int width, int height) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = "ChronosTestCanvas";
    // The class stays registered after the first call, so a repeated registration is refused and
    // its result is not checked.
    RegisterClassExA(&windowClass);
    const HWND window = CreateWindowExA(0, "ChronosTestCanvas", nullptr, 0, 0, 0, width, height, 0, 0, 0, nullptr);
    IViewObject* view = nullptr;
    EXPECT_EQ(S_OK, control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)));
    const HDC dc = GetDC(window);
    const RECTL bounds = {0, 0, width, height};
    // Index -1 asks for the whole view. IViewObject draws it into the given bounds, so the control
    // needs neither a site nor activation here.
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0));
    ReleaseDC(window, dc);
    view->Release();
    // Read before the window is destroyed. The pixels come row by row, so the tests find (x, y) at
    // y * width + x.
    std::vector<uint32_t> pixels = kvtest::windowPixels(window, nullptr, nullptr);
    DestroyWindow(window);
    return pixels;
  }
};

// Run from a folder without a zone file: the control finds the one that the build packs from the
// system's time-zone data beside its library.
class TimeLineInAnEmptyFolder : public TimeLineInFolder {
 protected:
  fs::path startFolder() override { return ownFolder(); }
};

// Carries no zone suffix: SetLeftMarker takes it as UTC, while LocalToUtc takes it as a time in
// the current zone.
constexpr const char16_t* kNoon = u"01/02/2006 10:00:00.000000";

// Narrows each unit to one char, which is enough for the ASCII characters of the time texts.
std::string toNarrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(TimeLineControl, StartsWithGUIOffAtTwentyFivePixels) {
  EXPECT_EQ(u"0", get(u"GUI"));
  EXPECT_EQ(25, pixelSize().cx);
  EXPECT_EQ(25, pixelSize().cy);
  put(u"GUI", 1);
  EXPECT_EQ(u"1", get(u"GUI"));
  EXPECT_EQ(160, pixelSize().cx) << "no size was remembered";
  EXPECT_EQ(100, pixelSize().cy);
  put(u"GUI", 0);
  EXPECT_EQ(25, pixelSize().cx);
}

TEST_F(TimeLineControl, DrawsTheToolboxPictureInDesignModeAndTheTimeLineWithGUIOn) {
  // GUI is off and the control has no site. The two pixels checked are opposite corners, so the
  // picture has to fill all of the 32 x 32 window.
  std::vector<uint32_t> pixels = drawnPixels(32, 32);
  ASSERT_EQ(32u * 32u, pixels.size());
  EXPECT_EQ(0x404040u, pixels[0]) << "the picture's frame, stretched";
  EXPECT_EQ(0x404040u, pixels[31 * 32 + 31]);
  put(u"GUI", 1);
  pixels = drawnPixels(200, 100);
  ASSERT_EQ(200u * 100u, pixels.size());
  // The three probes are at (100, 12), (100, 85) and (0, 5). 0xD4D0C8 is 212, 208, 200 with red in
  // bits 16 to 23, the default background colour.
  EXPECT_EQ(0xD4D0C8u, pixels[12 * 200 + 100]) << "the control's background between the bands";
  EXPECT_EQ(0x515151u, pixels[85 * 200 + 100]) << "the ruler";
  EXPECT_EQ(0x404040u, pixels[5 * 200]) << "the bar's sunken frame";
}

TEST_F(TimeLineControl, BadTimeTextsAreRefusedBeforeTheGroupIsCalled) {
  // The -1 shows that the text was refused before a connection was tried, since an unreachable
  // source gives -4. The empty second time is not the cause: other cases pass empty times and
  // succeed.
  EXPECT_EQ(u"-1", call(u"AddQueryTimeSpan", {u"localhost", 1, u"door", 2500, u"yesterday", u""}));
  EXPECT_EQ(u"-1", call(u"RemoveQueryTimeSpan", {1, u"", u"13/45/2006 00:00:00.000000"}));
  EXPECT_EQ(u"-1", call(u"Seek", {u"soon"}));
  // This text is well formed, but its time lies before the epoch and is refused like an unreadable
  // one.
  EXPECT_EQ(u"-1", call(u"GetFirstTimeSpan", {1, u"01/01/1960 00:00:00.000000", u""})) << "before 1970";
  EXPECT_EQ(u"0", call(u"GetNumberOfSources"));
  call(u"SetLeftMarker", {u"noon"});
  EXPECT_EQ(u"", call(u"GetLeftMarker")) << "a bad marker text is ignored";
  call(u"SetLeftMarker", {kNoon});
  EXPECT_EQ(u"01/02/2006 10:00:00.000000UTC", call(u"GetLeftMarker"));
  // One bad end is enough to drop the call: the good left time is not taken on its own, and the
  // unset range goes on reading as an empty text.
  call(u"SetVisibleRange", {kNoon, u"later"});
  EXPECT_EQ(u"", call(u"GetVisibleRangeLeft")) << "nothing changes";
}

TEST_F(TimeLineControl, MembersReportTheGroupsCodesWithoutSources) {
  // A zero on either side is refused with -1, whereas the negative denominator below gets through
  // and brings back the group's own code.
  EXPECT_EQ(u"-1", call(u"SetPlayRate", {0, 1}));
  EXPECT_EQ(u"-1", call(u"SetPlayRate", {1, 0}));
  EXPECT_EQ(u"-3", call(u"SetPlayRate", {1, -2})) << "passed on, to a group with nothing to play";
  EXPECT_EQ(u"-3", call(u"Play", {1}));
  EXPECT_EQ(u"-3", call(u"Pause"));
  EXPECT_EQ(u"-3", call(u"Step"));
  EXPECT_EQ(u"-3", call(u"SetLatency", {100}));
  EXPECT_EQ(u"1", call(u"IsPaused")) << "a value the group leaves unset reads as paused";
  EXPECT_EQ(u"-2", call(u"AddQueryResults", {u"localhost", 10000, 0}));
  // A bad index gives -1, while an id that no source has, such as 7, gives -2.
  EXPECT_EQ(u"-1", call(u"GetSourceId", {0}));
  EXPECT_EQ(u"-2", call(u"GetType", {7}));
  EXPECT_EQ(u"-2", call(u"GetFPS", {7}));
  // Members that return a text have no room for a code, so an unknown id shows as an empty text.
  EXPECT_EQ(u"", call(u"GetName", {7}));
  EXPECT_EQ(u"", call(u"GetStart", {7}));
  EXPECT_EQ(u"0", call(u"GetStream", {7}));
  EXPECT_EQ(u"-1", call(u"GetNumberOfAlarms", {7})) << "unset by the group";
  EXPECT_EQ(u"0", call(u"IsProtected", {7}));
  EXPECT_EQ(u"", call(u"GetMinStart")) << "all ones: outside the valid range";
  EXPECT_EQ(u"", call(u"GetMaxEnd"));
  EXPECT_EQ(u"", call(u"GetCurrentPosition"));
  // The property is a truth value: 5 is not kept as a number but reads back as 1, and SyncPlayback
  // is not affected.
  put(u"LoopPlayback", 5);
  EXPECT_EQ(u"1", get(u"LoopPlayback"));
  EXPECT_EQ(u"0", get(u"SyncPlayback"));
}

TEST_F(TimeLineControl, AddingAnUnreachableSourceReportsTheCallError) {
  // Bounds how long the next call can wait for a peer that does not answer.
  call(u"SetTimeOut", {200});
  EXPECT_EQ(u"-4", call(u"AddQueryTimeSpan", {u"127.0.0.1", 1, u"door", 2500, u"", u""}));
  // The failed call must not leave a source behind, and Clear has to work on an empty group.
  EXPECT_EQ(u"0", call(u"GetNumberOfSources"));
  call(u"Clear");
  EXPECT_EQ(u"", call(u"GetVisibleRangeRight"));
}

TEST_F(TimeLineControl, TimeZoneConvertsBetweenUtcAndLocalTexts) {
  EXPECT_EQ(u"Etc/UTC", get(u"TimeZone"));
  EXPECT_EQ(u"01/02/2006 10:00:00.000000", call(u"UtcToLocal", {kNoon}));
  EXPECT_EQ(u"01/02/2006 10:00:00.000000UTC", call(u"LocalToUtc", {kNoon}));
  put(u"TimeZone", u"Test/East");
  EXPECT_EQ(u"Test/East", get(u"TimeZone"));
  // Test/East is an hour ahead, so 10:00 UTC becomes 11:00 and a local 10:00 becomes 09:00 UTC.
  // The suffix appears on the UTC result alone.
  EXPECT_EQ(u"01/02/2006 11:00:00.000000", call(u"UtcToLocal", {kNoon}));
  EXPECT_EQ(u"01/02/2006 09:00:00.000000UTC", call(u"LocalToUtc", {kNoon}));
  EXPECT_EQ(u"", call(u"UtcToLocal", {u"tomorrow"}));
  EXPECT_EQ(u"", call(u"LocalToUtc", {u""}));
  // Put back because other cases begin by expecting Etc/UTC, which then holds even if the zone
  // outlives the control.
  put(u"TimeZone", u"Etc/UTC");
}

// The zone's name is current before its file is read.
TEST_F(TimeLineInAnEmptyFolder, TimeZoneReadsAsSet) {
  EXPECT_EQ(u"Etc/UTC", get(u"TimeZone"));
  put(u"TimeZone", u"Europe/Paris");
  EXPECT_EQ(u"Europe/Paris", get(u"TimeZone"));
  put(u"TimeZone", u"Etc/UTC");
}

TEST_F(TimeLineInAnEmptyFolder, ParisIsAnHourAheadInWinterAndTwoInSummer) {
  EXPECT_EQ(u"Etc/UTC", get(u"TimeZone"));
  EXPECT_EQ(u"01/15/2026 12:00:00.000000", call(u"UtcToLocal", {u"01/15/2026 12:00:00.000000"}));
  put(u"TimeZone", u"Europe/Paris");
  EXPECT_EQ(u"Europe/Paris", get(u"TimeZone"));
  // One setting of the zone has to serve both seasons: 12:00 UTC becomes 13:00 in January and
  // 14:00 in July, so the offset must follow the date being converted.
  EXPECT_EQ(u"01/15/2026 13:00:00.000000", call(u"UtcToLocal", {u"01/15/2026 12:00:00.000000"}));
  EXPECT_EQ(u"07/15/2026 14:00:00.000000", call(u"UtcToLocal", {u"07/15/2026 12:00:00.000000"}));
  EXPECT_EQ(u"07/15/2026 12:00:00.000000UTC", call(u"LocalToUtc", {u"07/15/2026 14:00:00.000000"}));
  put(u"TimeZone", u"Etc/UTC");
  // After the switch back the July time comes out unchanged, so no rule of the former zone may
  // linger.
  EXPECT_EQ(u"07/15/2026 12:00:00.000000", call(u"UtcToLocal", {u"07/15/2026 12:00:00.000000"}));
}

TEST_F(TimeLineControl, GUIParamsApplyOrFailAsAWhole) {
  EXPECT_EQ(u"0", call(u"SetGUIParams", {u"ZoomFactor=20"}));
  // The unterminated text comes back to the host as the code -1, not as an exception.
  EXPECT_EQ(u"-1", call(u"SetGUIParams", {u"SourcesFontName=\"Arial"}));
  // Set while GUI is off: the colour has to be kept until GUI is on and the view is drawn.
  EXPECT_EQ(u"0", call(u"SetGUIParams", {u"BackgroundColor=255"}));
  put(u"GUI", 1);
  const std::vector<uint32_t> pixels = drawnPixels(200, 100);
  EXPECT_EQ(0xFF0000u, pixels[12 * 200 + 100]) << "COLORREF 255 is red";
}

// A property bag of one value.
class OneValueBag final : public IPropertyBag {
 public:
  VARIANT value = {};
  bool has = false;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IPropertyBag) ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The counts are fixed because the bag lives on the test's stack, so Release must not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* out, IErrorLog*) override {
    // A property the bag does not hold is a failed Read, which the control has to take as no
    // change.
    if (!has || std::u16string(name) != u"GUI") return E_INVALIDARG;
    return VariantCopy(out, &value);
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* in) override {
    if (std::u16string(name) != u"GUI") return E_INVALIDARG;
    has = true;
    return VariantCopy(&value, in);
  }
};

TEST_F(TimeLineControl, PropertyBagKeepsGUIAsABoolean) {
  IPersistPropertyBag* persist = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)));
  OneValueBag bag;
  EXPECT_EQ(S_OK, persist->Load(&bag, nullptr)) << "a missing value still loads";
  EXPECT_EQ(u"0", get(u"GUI"));
  put(u"GUI", 1);
  EXPECT_EQ(S_OK, persist->Save(&bag, TRUE, TRUE));
  // The saved value is a VT_BOOL holding 1, whereas VARIANT_TRUE is -1, so code that reads it
  // should test for nonzero.
  EXPECT_EQ(VT_BOOL, bag.value.vt);
  EXPECT_EQ(1, bag.value.boolVal);
  // Turned off first, so that the 1 read after Load can only have come from the bag.
  put(u"GUI", 0);
  EXPECT_EQ(S_OK, persist->Load(&bag, nullptr));
  EXPECT_EQ(u"1", get(u"GUI"));
  // Empties the variant before a string is put in by hand. The string then belongs to the variant
  // until the VariantClear below.
  VariantClear(&bag.value);
  bag.value.vt = VT_BSTR;
  bag.value.bstrVal = SysAllocString(u"not a boolean");
  EXPECT_EQ(S_OK, persist->Load(&bag, nullptr));
  EXPECT_EQ(u"1", get(u"GUI")) << "an unconvertible value leaves GUI as it is";
  VariantClear(&bag.value);
  persist->Release();
}

}  // namespace

namespace {

// A source served by a fake storage manager and archive server on loopback: its row, its spans
// read back through the members, the visible range that follows the sources, and its removal.
TEST_F(TimeLineControl, SourcesComeFromTheArchiveAndSetTheVisibleRange) {
  // The inner block ends the lives of the fake servers, and with them their sockets, before
  // cleanupWinsock runs.
  initWinsock();
  {
    FakeStorageManager manager;
    FakeArchiveServer archive;
    // The control is given only the manager's port; the archive's port reaches it through this
    // row.
    manager.serve("door", 1250, archive.port());
    TimeSpanMap archived;
    // The time from 100 to 200 stays empty, which makes two separate spans. Only the second has an
    // alarm and protection, so the answers must change when the walk steps on.
    archived[TimeSpan(at(0), at(100))] = spanAttributes({}, false);
    archived[TimeSpan(at(200), at(300))] = spanAttributes({"motion"}, true);
    archive.serveSpans(archived);
    // These two replies give the source's outer ends, 0 and 300, in agreement with the spans
    // above. The visible range is expected to cover the same stretch.
    archive.answerWith("getSourceStart", "OK qwSourceStart=" + at(0).toDecimalString());
    archive.answerWith("getSourceEnd", "OK qwSourceEnd=" + at(300).toDecimalString());

    const LONG port = manager.port();
    const std::u16string id = call(u"AddQueryTimeSpan", {u"127.0.0.1", port, u"door", 1250, u"", u""});
    ASSERT_GT(std::stoi(std::string(id.begin(), id.end())), 0);
    const LONG source = std::stoi(std::string(id.begin(), id.end()));
    EXPECT_EQ(id, call(u"AddQueryTimeSpan", {u"127.0.0.1", port, u"door", 1250, u"", u""})) << "the same source";
    EXPECT_EQ(u"1", call(u"GetNumberOfSources"));
    EXPECT_EQ(u"door", call(u"GetName", {source}));
    EXPECT_EQ(u"127.0.0.1", call(u"GetHost", {source}));
    EXPECT_EQ(u"1250", call(u"GetFPS", {source}));
    EXPECT_EQ(u"1", call(u"GetType", {source}));
    EXPECT_EQ(u"1", call(u"GetTypeEx", {source}));

    // Empty texts set no limits, so the walk begins at the source's first span.
    const std::u16string span = call(u"GetFirstTimeSpan", {source, u"", u""});
    const LONG spanId = std::stoi(std::string(span.begin(), span.end()));
    ASSERT_GT(spanId, 0);
    std::string startText;
    JTime::toUTCString(at(0), startText);
    EXPECT_EQ(std::u16string(startText.begin(), startText.end()), call(u"GetStart", {spanId}));
    EXPECT_EQ(u"0", call(u"GetNumberOfAlarms", {spanId}));
    // One id serves the whole walk: 0 means that it now stands on the second span, -5 that no span
    // is left, and the -2 after that that reaching the end closed the id.
    EXPECT_EQ(u"0", call(u"GetNextTimeSpan", {spanId}));
    EXPECT_EQ(u"1", call(u"GetNumberOfAlarms", {spanId}));
    EXPECT_EQ(u"motion", call(u"GetAlarmName", {spanId, 0}));
    EXPECT_EQ(u"1", call(u"IsProtected", {spanId}));
    EXPECT_EQ(u"-5", call(u"GetNextTimeSpan", {spanId}));
    EXPECT_EQ(u"-2", call(u"GetNextTimeSpan", {spanId}));

    call(u"Refresh");
    EXPECT_EQ(std::u16string(startText.begin(), startText.end()), call(u"GetVisibleRangeLeft"))
        << "the first row shows the whole range";
    std::string endText;
    JTime::toUTCString(at(300), endText);
    EXPECT_EQ(std::u16string(endText.begin(), endText.end()), call(u"GetVisibleRangeRight"));

    std::string a, b;
    JTime::toUTCString(at(150), a);
    JTime::toUTCString(at(100), b);
    const std::u16string later(a.begin(), a.end()), earlier(b.begin(), b.end());
    // The left end is passed as 150 and the right as 100, so the control has to put them in order.
    call(u"SetVisibleRange", {later.c_str(), earlier.c_str()});
    EXPECT_EQ(earlier, call(u"GetVisibleRangeLeft")) << "swapped";
    EXPECT_EQ(later, call(u"GetVisibleRangeRight"));
    // The range is now 100 to 150, which is 50 seconds around 125. Scaled by 100/150 it is
    // 33.333333 seconds wide, and half of that, cut to 16666666 microseconds, is taken from the
    // centre to give the new left end.
    call(u"Zoom", {50});
    std::string zoomedLeft;
    JTime::toUTCString(JTime(at(125).value - 16666666), zoomedLeft);
    EXPECT_EQ(std::u16string(zoomedLeft.begin(), zoomedLeft.end()), call(u"GetVisibleRangeLeft"))
        << "50 narrows to 100/150 around the centre";
    // Zero does not mean no change here: it brings back the whole range of the sources.
    call(u"Zoom", {0});
    EXPECT_EQ(std::u16string(startText.begin(), startText.end()), call(u"GetVisibleRangeLeft"));

    // Without limits the source itself goes, not just some of its time.
    EXPECT_EQ(u"0", call(u"RemoveQueryTimeSpan", {source, u"", u""}));
    EXPECT_EQ(u"0", call(u"GetNumberOfSources"));
    EXPECT_EQ(u"", call(u"GetVisibleRangeLeft")) << "no source: 0..0";
  }
  cleanupWinsock();
}

}  // namespace

namespace {

// Starts from 0, so a failed GetWindow gives no window rather than a stray handle.
HWND window0(IOleInPlaceObject* inPlace) {
  HWND window = 0;
  inPlace->GetWindow(&window);
  return window;
}

// Sited in a container and active in place: the control's window is painted on request and turns
// a click on the rows into the markers and a right click into the visible range.
TEST_F(TimeLineControl, InPlaceWindowPaintsAndTakesTheMouse) {
  initWinsock();
  {
    FakeStorageManager manager;
    FakeArchiveServer archive;
    manager.serve("door", 2500, archive.port());
    TimeSpanMap archived;
    archived[TimeSpan(at(0), at(300))] = spanAttributes({}, false, false);
    archive.serveSpans(archived);
    ASSERT_NE(u"-4",
              call(u"AddQueryTimeSpan", {u"127.0.0.1", static_cast<LONG>(manager.port()), u"door", 2500, u"", u""}));

    ContainerSite* const container = ContainerSite::create();
    ASSERT_NE(nullptr, container);
    // 35 - 10 and 45 - 20 make this 25 x 25, the control's size with GUI off.
    container->position = {10, 20, 35, 45};
    IOleObject* object = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
    // The site must be set before the verb, because activation in place asks it for the parent
    // window and the position.
    ASSERT_EQ(S_OK, object->SetClientSite(static_cast<IOleClientSite*>(container)));
    ASSERT_EQ(S_OK, object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(container), 0, 0,
                                   nullptr));
    RECT client = {};
    GetClientRect(window0(inPlace), &client);
    EXPECT_EQ(25, client.right) << "GUI off: 25 x 25";
    // SendMessageW returns only after the paint has been handled, so the size can be checked at
    // once: 25 wide before this paint and 0 after it.
    SendMessageW(window0(inPlace), WM_PAINT, 0, 0);
    GetClientRect(window0(inPlace), &client);
    EXPECT_EQ(0, client.right) << "in user mode a control without GUI hides in a 0 x 0 window";
    put(u"GUI", 1);
    const RECT position = {0, 0, 300, 100};
    // The control was hidden at 0 x 0, so the host has to give it a size before there is anything
    // to draw or click.
    ASSERT_EQ(S_OK, inPlace->SetObjectRects(&position, &position));
    HWND window = 0;
    ASSERT_EQ(S_OK, inPlace->GetWindow(&window));

    call(u"Refresh");
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // The row shows up only after messages have been handled, so the window is read again and
    // again while pumping. The size is tested before the pixel, which keeps the index 40 * 300 +
    // 150 inside the buffer.
    EXPECT_TRUE(pumpUntil([&] {
      pixels = kvtest::windowPixels(window, &width, &height);
      return width == 300 && height == 100 && pixels[40 * 300 + 150] == 0x196419;
    })) << "the dark span colour across the row";
    EXPECT_EQ(0x515151u, pixels[85 * 300 + 150]);

    // Pressed and released at one point, this is a click and not a drag, so both markers land on
    // the same time.
    PostMessageW(window, WM_LBUTTONDOWN, 1, MAKELPARAM(150, 40));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(150, 40));
    EXPECT_TRUE(pumpUntil([&] { return call(u"GetLeftMarker") != u""; }));
    const std::u16string marker = call(u"GetLeftMarker");
    EXPECT_EQ(marker, call(u"GetRightMarker"));
    const JTime clicked(toNarrow(marker));
    // The window is 300 pixels wide for 300 seconds, so x 150 falls near time 150. The tolerance
    // of 1e6 microseconds is one second, about one pixel.
    EXPECT_NEAR(static_cast<double>(at(150).value), static_cast<double>(clicked.value), 1e6);

    // Both markers hold the same time, which would make a range without width. It is opened by
    // 5000 microseconds on each side, so the clicked time lies 5000 above the left end.
    PostMessageW(window, WM_RBUTTONDOWN, 2, MAKELPARAM(150, 40));
    EXPECT_TRUE(pumpUntil([&] { return clicked.value == JTime(toNarrow(call(u"GetVisibleRangeLeft"))).value + 5000; }))
        << "10 ms around a single clicked point";

    // The control is closed and its site taken away while the container still exists; only then
    // are the interfaces and the container released.
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    inPlace->Release();
    object->Release();
    container->Release();
  }
  cleanupWinsock();
}

}  // namespace
