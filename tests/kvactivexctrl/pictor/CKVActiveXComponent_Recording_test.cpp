// Recording, snapshots, printing and the picture through the loaded control: the answers for
// unknown and unsuitable sources, the print job, and pictures loaded, copied and painted as the
// background.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "common/KVErrorCodes.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/com/automation/bstr.h"
#include "platform/com/olepicture.h"
#include "platform/gdi/print.h"
#include "platform/gdi/print_test_hooks.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/Bmp24.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/RecordedFrames.h"

namespace {

// A 24-bit BMP of one colour (red, green, blue).
std::vector<uint8_t> solidBmp(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  // Packed as 0xRRGGBB: (255, 0, 0) gives 0xFF0000, the value the background test searches for in
  // the window.
  const uint32_t rgb = uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
  return bmp24(width, height, [rgb](int, int) { return rgb; });
}

class RecordingTest : public PictorControlTest {
 protected:
  void SetUp() override {
    initWinsock();  // the server's sockets
    PictorControlTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("pictor-rec-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The order matters: the control is torn down while its server still exists, the server closes
    // before the socket library is released, and the folder goes last, once nothing records into
    // it. resetPrinting undoes what a test set up, such as a refused print dialog, so that it does
    // not reach the next test.
    PictorControlTest::TearDown();
    server.reset();
    cleanupWinsock();
    kvtest::resetPrinting();
    std::filesystem::remove_all(folder);
  }
  // A server of real PAL fields, 25 a second, and a network video source of it, connected when
  // `connect` says so.
  LONG networkSource(bool connect = true) {
    // The stream info is released with std::free and not delete, hence the custom deleter.
    std::unique_ptr<StreamInfo, decltype(&std::free)> info(
        StreamInfo::fromVideoInfo(720, 288, kVideoFormatPalBghi, 5000, 0), &std::free);
    FakeVideoServer::Options options;
    options.periodMs = 40;
    const std::vector<uint32_t> words = packRandomFrame(720, 288, 11, kFrameFirstField);
    // The bytes are kept in a member because the payload callback runs long after this function
    // has returned and its local words are gone. The server must therefore end before the
    // fixture's members do, which TearDown ensures by resetting it.
    fieldBytes.assign(reinterpret_cast<const uint8_t*>(words.data()),
                      reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    options.payload = [this](uint32_t) { return fieldBytes; };
    server = std::make_unique<FakeVideoServer>(info.get(), options);
    // The control needs its socket library loaded before a network source can connect, whatever
    // the test process has initialised for the server.
    dual->LoadWinSock2();
    const std::string port = std::to_string(server->getPort());
    BSTR address = SysAllocString((u"udp://127.0.0.1:" + std::u16string(port.begin(), port.end())).c_str());
    LONG id = -1;
    dual->AddSource(address, &id);
    SysFreeString(address);
    LONG error = -7;
    if (connect) {
      dual->ConnectId(id, 2, 1, -1, &error);
      EXPECT_EQ(KVERR_NOERROR, error);
    }
    return id;
  }
  LONG recordOnEx(LONG id, SHORT type, const std::string& file, const char16_t* format) {
    // Widening one char at a time is right only for ASCII, which the paths used here are expected
    // to be.
    const std::u16string wide(file.begin(), file.end());
    BSTR name = SysAllocString(wide.c_str());
    BSTR kind = SysAllocString(format);
    LONG error = -7;
    dual->RecordOnEx(id, type, 0.0, name, kind, &error);
    // The caller owns both strings, so they are freed here whether or not the recording was
    // accepted.
    SysFreeString(kind);
    SysFreeString(name);
    return error;
  }

  std::unique_ptr<FakeVideoServer> server;
  std::vector<uint8_t> fieldBytes;
  std::u16string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = folder / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file.u16string();
  }
  LONG loadPicture(const std::u16string& url) {
    BSTR text = SysAllocString(url.c_str());
    LONG error = -7;
    dual->LoadPicture(text, &error);
    SysFreeString(text);
    return error;
  }

  std::filesystem::path folder;
};

TEST_F(RecordingTest, UnknownSourcesAnswerTen) {
  LONG error = -7;
  BSTR name = SysAllocString(u"take.asf");
  dual->RecordOn(12345, 3, 0.0, name, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  // The file name doubles as the format; it does not matter, since the unknown id is answered
  // first.
  dual->RecordOnEx(12345, 3, 0.0, name, name, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  dual->BufferingRecordOn(12345, 3, 0.0, name, name, 0, 0, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  dual->RecordOff(12345, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  SysFreeString(name);

  SHORT recording = 0;
  dual->IsRecording(12345, &recording);
  // The getters have no error output of their own: they answer -1 and put the code in the last
  // error.
  EXPECT_EQ(-1, recording);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, lastError());
  dual->SetLastError(0);
  LONG bytes = 0;
  dual->GetTotalBytes(12345, &bytes);
  EXPECT_EQ(-1, bytes);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, lastError());
  LONG video = 0, audio = 0;
  dual->GetSkippedFields(12345, &video, &audio, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
}

TEST_F(RecordingTest, CaptureScreenNeedsAnActiveSourceFirst) {
  LONG error = -7;
  BSTR format = SysAllocString(u"jpeg");
  // The path and name are null, yet the answer is about the source: that check comes before them.
  dual->CaptureScreen(nullptr, nullptr, format, 0, &error);
  EXPECT_EQ(KVERR_NOSOURCESELECTED, error);
  SysFreeString(format);
}

TEST_F(RecordingTest, PrintsThePictureWithTheDocumentName) {
  activate();
  LONG error = -7;
  BSTR name = SysAllocString(u"Camera 1");
  // With 0 the job goes to the default printer: PD_RETURNDEFAULT asks for its settings without
  // showing a dialog. With 1, further down, that flag is absent and the user's answer decides.
  dual->PrintScreen(0, name, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  EXPECT_EQ(window(), kvtest::lastPrintDialogOwner());
  const std::vector<kvtest::PrintedDocument> printed = kvtest::printedDocuments();
  ASSERT_EQ(1u, printed.size());
  EXPECT_EQ(u"Camera 1", printed[0].name);
  ASSERT_EQ(1u, printed[0].pages.size());
  EXPECT_EQ(850, printed[0].pages[0].width);
  EXPECT_EQ(PD_RETURNDC | PD_RETURNDEFAULT, kvtest::lastPrintDialogFlags());

  // A cancelled dialog prints nothing.
  kvtest::setPrintDialogAnswer(false);
  dual->PrintScreen(1, name, &error);
  EXPECT_EQ(KVERR_UNKNOWNERROR, error);
  EXPECT_EQ(PD_RETURNDC, kvtest::lastPrintDialogFlags());
  // Still the one document from the first call.
  EXPECT_EQ(1u, kvtest::printedDocuments().size());
  SysFreeString(name);
}

TEST_F(RecordingTest, LoadPictureMapsItsFailures) {
  // A file that cannot be opened and one that opens but holds no picture give different codes, and
  // neither leaves anything in the Picture property.
  EXPECT_EQ(KVERR_UNKNOWNERROR, loadPicture((folder / "missing.bmp").u16string()));
  EXPECT_EQ(KVERR_FILECORRUPTED, loadPicture(write("junk.bmp", {'j', 'u', 'n', 'k'})));
  EXPECT_EQ(u"", get(u"Picture"));
}

TEST_F(RecordingTest, ALoadedPictureBecomesTheBackground) {
  activate();
  ASSERT_EQ(KVERR_NOERROR, loadPicture(write("red.bmp", solidBmp(40, 30, 255, 0, 0))));
  IDispatch* stored = nullptr;
  ASSERT_EQ(S_OK, dual->get_Picture(&stored));
  ASSERT_NE(nullptr, stored);
  IPicture* picture = nullptr;
  // This adds a second reference to the same object, so picture and stored each need their own
  // Release.
  ASSERT_EQ(S_OK, stored->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)));
  OLE_XSIZE_HIMETRIC width = 0;
  picture->get_Width(&width);
  // HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 pixels an inch, 40
  // pixels give 40 * 2540 / 96 = 1058.3, cut to 1058.
  EXPECT_EQ(1058, width);  // 40 pixels

  // put stores a copy, putref the reference itself.
  ASSERT_EQ(S_OK, dual->put_Picture(stored));
  IDispatch* copy = nullptr;
  dual->get_Picture(&copy);
  // The pointers can differ only if put made an object of its own. Each get_Picture hands out a
  // counted reference, so the result is released after the comparison.
  EXPECT_NE(stored, copy);
  copy->Release();
  ASSERT_EQ(S_OK, dual->putref_Picture(stored));
  IDispatch* same = nullptr;
  dual->get_Picture(&same);
  EXPECT_EQ(stored, same);
  same->Release();
  // From here the control's own reference must keep the picture alive, as the repaint below draws
  // it.
  picture->Release();
  stored->Release();

  dual->Refresh();
  int w = 0, h = 0;
  const std::vector<uint32_t> shown = pixels(&w, &h);
  ASSERT_FALSE(shown.empty());
  bool red = false;
  // One pixel of pure red is enough; where the picture lies and how it is scaled is left open.
  for (uint32_t p : shown) red = red || p == 0xFF0000u;
  EXPECT_TRUE(red);

  // A null reference takes the background away, so after a repaint no red may remain.
  ASSERT_EQ(S_OK, dual->putref_Picture(nullptr));
  dual->Refresh();
  red = false;
  for (uint32_t p : pixels()) red = red || p == 0xFF0000u;
  EXPECT_FALSE(red);
}

TEST_F(RecordingTest, RecordsANetworkSourceIntoAnAsfFile) {
  activate();
  const LONG id = networkSource();
  ASSERT_NE(-1, id);
  const std::string file = (folder / "live.asf").string();
  EXPECT_EQ(KVERR_INVALIDPARAMS, recordOnEx(id, 5, file, u"asf"));
  // Type 1 is the audio part and 2 the video part, which is all this source has.
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, recordOnEx(id, 1, file, u"asf"));
  EXPECT_EQ(KVERR_UNKNOWNERROR, recordOnEx(id, 2, file, u""));  // no writer for an empty format
  // The parts are checked before the buffers.
  BSTR name = SysAllocString(u"x.asf");
  LONG refused = -7;
  // The first buffer number is 0, which is refused below for a valid part; here the missing audio
  // part is answered instead.
  dual->BufferingRecordOn(id, 1, 0.0, name, name, 0, 64, &refused);
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, refused);
  // With a valid part the buffers count: a 0 in either place, as in 0, 64 and 4, 0, is refused.
  dual->BufferingRecordOn(id, 2, 0.0, name, name, 0, 64, &refused);
  EXPECT_EQ(KVERR_INVALIDPARAMS, refused);
  dual->BufferingRecordOn(id, 2, 0.0, name, name, 4, 0, &refused);
  EXPECT_EQ(KVERR_INVALIDPARAMS, refused);
  SysFreeString(name);
  // Type 3 asks for both parts. On a video-only source it records what there is, so IsRecording
  // answers 2 below and not 3.
  ASSERT_EQ(KVERR_NOERROR, recordOnEx(id, 3, file, u"take.asf"));
  EXPECT_EQ(KVERR_ALREADYPLAYING, recordOnEx(id, 2, file, u"asf"));
  SHORT state = -7;
  dual->IsRecording(id, &state);
  EXPECT_EQ(2, state);
  // Each frame of the server is 109 KiB.
  LONG kib = 0;
  // Polls for at most 300 * 10 ms, three seconds. Five frames of 109 KiB make 545 and pass the
  // limit of 500, which at 25 a second takes about a fifth of a second.
  for (int i = 0; i < 300 && kib < 500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dual->GetTotalBytes(id, &kib);
  }
  EXPECT_GE(kib, 500);
  LONG video = -1, audio = -1, error = -7;
  dual->GetSkippedFields(id, &video, &audio, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  // Only the audio count is certain, since no audio is recorded; skipped video depends on timing.
  EXPECT_EQ(0, audio);
  dual->RecordOff(id, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  dual->RecordOff(id, &error);
  // The first RecordOff ended the recording, so a second finds nothing to stop, and the byte count
  // below is gone with it.
  EXPECT_EQ(KVERR_NOTPLAYING, error);
  dual->IsRecording(id, &state);
  EXPECT_EQ(0, state);
  dual->GetTotalBytes(id, &kib);
  EXPECT_EQ(-1, kib);
  EXPECT_EQ(KVERR_NOTPLAYING, lastError());
  // The file is read only after RecordOff has closed the recording. 500 KiB at 109 a frame is 4.6
  // frames, so at least four whole ones must be in it.
  EXPECT_GE(framesIn(file), 4);
}

TEST_F(RecordingTest, RecordsTheSoundCardIntoAWaveFile) {
  activate();
  BSTR address = SysAllocString(u"pci://audio:0[8000,16,1,800]");
  LONG id = -1;
  dual->AddSource(address, &id);
  SysFreeString(address);
  ASSERT_NE(-1, id);
  LONG error = -7;
  // Type 1 connects the audio part, the only one a sound card source has.
  dual->ConnectId(id, 1, 1, -1, &error);
  ASSERT_EQ(KVERR_NOERROR, error);
  const std::string file = (folder / "sound.wav").string();
  EXPECT_EQ(KVERR_NOTVIDEOSOURCE, recordOnEx(id, 2, file, u"wav"));
  // RecordOn takes the writer from the file name.
  const std::u16string wide(file.begin(), file.end());
  BSTR name = SysAllocString(wide.c_str());
  // Again both parts are asked for and one exists: the state below is 1, audio alone.
  dual->RecordOn(id, 3, 0.0, name, &error);
  SysFreeString(name);
  ASSERT_EQ(KVERR_NOERROR, error);
  SHORT state = -7;
  dual->IsRecording(id, &state);
  EXPECT_EQ(1, state);
  LONG kib = 0;  // 16 KB of sound a second
  // 8000 samples of two bytes make 16000 bytes a second, so 4 KiB take about a quarter of a second
  // of the three allowed.
  for (int i = 0; i < 300 && kib < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dual->GetTotalBytes(id, &kib);
  }
  EXPECT_GE(kib, 4);
  dual->RecordOff(id, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  EXPECT_GE(framesIn(file), 1);
}

TEST_F(RecordingTest, CaptureScreenWritesTheBmpWhereAsked) {
  activate();
  dual->put_DecoderMode(0);  // automatic: the best decoder of this processor
  // Left unconnected on purpose: Start below has to make the connection itself.
  const LONG id = networkSource(false);
  LONG error = -7;
  dual->SetActiveSourceId(id, &error);
  ASSERT_EQ(KVERR_NOERROR, error);
  dual->Start(2, &error);
  ASSERT_EQ(KVERR_NOERROR, error);
  const std::u16string where = folder.u16string();
  BSTR path = SysAllocString(where.c_str());
  BSTR name = SysAllocString(u"shot");
  BSTR bmp = SysAllocString(u"BMP");
  BSTR other = SysAllocString(u"png");
  // The format is refused at once, even though no picture has been decoded yet, which would be a
  // different answer.
  dual->CaptureScreen(path, name, other, 24, &error);
  EXPECT_EQ(KVERR_INVALIDPARAMS, error);
  // Before the first picture has been decoded nothing is written, and the answer says so.
  const std::filesystem::path shot = folder / "shot.bmp";
  // Seeded with the code that means "no picture yet", so that the loop runs at least once. It goes
  // on only while that code is returned, for up to 50 * 100 ms of pumped messages, and any other
  // failure ends it for the assertion below.
  error = KVERR_NOTPLAYING;
  for (int i = 0; i < 50 && error == KVERR_NOTPLAYING; ++i) {
    pumpFor(100);
    dual->CaptureScreen(path, name, bmp, 24, &error);
    // The file must exist exactly when the call reported success, on each try.
    EXPECT_EQ(error == KVERR_NOERROR, std::filesystem::exists(shot));
  }
  ASSERT_EQ(KVERR_NOERROR, error);
  BSTR unwritable = SysAllocString(u"/sys");
  // A picture is available by now, so the failure can only come from the folder. Linux lets nobody
  // create files in /sys, not even root.
  dual->CaptureScreen(unwritable, name, bmp, 24, &error);
  EXPECT_EQ(KVERR_ACCESSDENIED, error) << "a folder nobody may write in";
  SysFreeString(unwritable);
  std::ifstream in(shot, std::ios::binary);
  // A BMP starts with a 14-byte file header and a 40-byte info header. In these 54 bytes the width
  // is at 18, the height at 22 and the bits per pixel at 28.
  std::vector<char> header(54);
  in.read(header.data(), 54);
  EXPECT_EQ('B', header[0]);
  EXPECT_EQ('M', header[1]);
  EXPECT_EQ(24, header[28]);
  // Builds a little-endian 32-bit value from four bytes. The casts to uint8_t come first because a
  // plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
  // higher bits.
  const auto word = [&](int at) {
    return static_cast<int32_t>(static_cast<uint8_t>(header[at]) | static_cast<uint8_t>(header[at + 1]) << 8 |
                                static_cast<uint8_t>(header[at + 2]) << 16 |
                                static_cast<uint8_t>(header[at + 3]) << 24);
  };
  SHORT width = 0;
  dual->get_VideoWidth(&width);
  // The decoded picture: the video at the decoder's size.
  EXPECT_GT(word(18), 0);
  EXPECT_LE(word(18), width);
  EXPECT_GT(word(22), 0);
  dual->Stop(2, &error);
  SysFreeString(other);
  SysFreeString(bmp);
  SysFreeString(name);
  SysFreeString(path);
}

}  // namespace
