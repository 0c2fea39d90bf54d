// The information members through the loaded control: GetInfo's queries, the last error, the
// socket library, the output window and its device context, and the answers without sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ddraw/test_hooks.h"
#include "platform/registry/registry.h"
#include "platform/winmm/test_hooks.h"
#include "tests/kvactivexctrl/pictor/LiveVideoControlTest.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Asks the control about itself, the computer and its sources, and checks each answer together
// with the last error. Text queries go through GetInfo, which returns one LONG and can also fire
// events; the source members return a value, or -1 with the reason in the last error. Several
// tests swap the simulated display or sound devices and then create a second control, so that it
// starts under the new conditions. The live tests at the end repeat the source questions on a
// connected network stream.
class InfoTest : public PictorControlTest {
 protected:
  void TearDown() override {
    kvtest::setDDrawDriver(kvtest::DDrawDriver{});
    PictorControlTest::TearDown();
  }
  // A null command is passed on as a null BSTR, which SysFreeString accepts. The start value -7
  // shows up if GetInfo writes no answer.
  LONG info(const char16_t* command) {
    BSTR text = command != nullptr ? SysAllocString(command) : nullptr;
    LONG answer = -7;
    EXPECT_EQ(S_OK, dual->GetInfo(text, &answer));
    SysFreeString(text);
    return answer;
  }
};

TEST_F(InfoTest, GetInfoAnswersItsCommands) {
  activate();
  EXPECT_EQ(info(u"os"), info(u"OS")) << "fixed words compare without regard to case";
  EXPECT_EQ(0, info(u"no such command"));
  EXPECT_EQ(0, info(nullptr));
  // A second control is needed to show that the id belongs to the library and not to a single
  // control.
  IKVActiveXComponent* other = create<IKVActiveXComponent>(IID_IKVActiveXComponent);
  ASSERT_NE(nullptr, other);
  BSTR id = SysAllocString(u"id");
  LONG otherId = 0;
  other->GetInfo(id, &otherId);
  SysFreeString(id);
  other->Release();
  EXPECT_NE(0, otherId);
  EXPECT_EQ(otherId, info(u"id")) << "one number for every control of the library";
  EXPECT_EQ(0, info(u"ID")) << "\"id\" is compared exactly";
  EXPECT_EQ(0x1F, info(u"videomode")) << "the simulated display offers every mode";
  // Width << 20, height << 8 and depth: 1073741824 + 196608 + 32 = 1073938464.
  EXPECT_EQ((1024 << 20) + (768 << 8) + 32, info(u"actualdisplaymode"));
  EXPECT_EQ(1000, info(u"minoverlaystretchfactor"));
  EXPECT_EQ(20000, info(u"MaxOverlayStretchFactor"));
}

TEST_F(InfoTest, CpuSpeedComesFromTheRegistry) {
  activate();
  // The registry value does not exist yet, and that gives 0. The same control answers 2400 once it
  // is written, so the value is read at each query and not kept from the start.
  EXPECT_EQ(0, info(u"cpuspeed"));
  HKEY key = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Hardware\\Description\\System\\CentralProcessor\\0", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const DWORD mhz = 2400;
  RegSetValueExW(key, u"~MHz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mhz), sizeof mhz);
  RegCloseKey(key);
  EXPECT_EQ(2400, info(u"cpuspeed"));
}

TEST_F(InfoTest, DiskPrefixesAreCaseSensitive) {
  activate();
  const std::u16string path = u"/tmp";
  const LONG low = info((u"diskfreespacelow:" + path).c_str());
  const LONG high = info((u"diskfreespacehigh:" + path).c_str());
  // Either part may be 0 by itself, so the query has failed only if both are.
  EXPECT_TRUE(low != 0 || high != 0) << "the temporary folder has free space";
  EXPECT_EQ(0, info((u"DiskFreeSpaceLow:" + path).c_str()));
  EXPECT_EQ(0, info(u"diskfreespacelow:/no/such/folder"));
}

TEST_F(InfoTest, DisplayModesFiresOneEventPerMode) {
  activate();
  EXPECT_EQ(4, info(u"displaymodes"));
  const std::vector<Delivery> modes = delivered(20);
  ASSERT_EQ(4u, modes.size()) << "fired before GetInfo returns";
  // The first mode is 640 x 480 at 16 bits: 671088640 + 122880 + 16 = 671211536.
  const std::string first = std::to_string((640 << 20) + (480 << 8) + 16);
  // The digits are plain ASCII, so copying them one by one into 16-bit characters is a valid
  // conversion.
  EXPECT_EQ(std::u16string(first.begin(), first.end()), modes[0].arguments);

  EXPECT_EQ(4, info(u"displaymodes")) << "the list is made anew";
  // delivered() keeps the earlier events, so two queries make 4 + 4 = 8. A list that grew instead
  // of being rebuilt would have fired 8 the second time and made 12.
  EXPECT_EQ(8u, delivered(20).size());
}

TEST_F(InfoTest, WithoutDirectDrawNoModeIsListed) {
  kvtest::DDrawDriver none;
  none.present = false;
  kvtest::setDDrawDriver(none);
  // Created after the driver was taken away, so this control has not seen DirectDraw at any time.
  IKVActiveXComponent* other = create<IKVActiveXComponent>(IID_IKVActiveXComponent);
  ASSERT_NE(nullptr, other);
  for (const char16_t* command : {u"displaymodes", u"actualdisplaymode", u"videomode"}) {
    BSTR text = SysAllocString(command);
    LONG answer = -7;
    other->GetInfo(text, &answer);
    SysFreeString(text);
    // Without DirectDraw the three queries differ: no current mode is -1, the available video
    // modes shrink from 0x1F to the lowest bit, and no display mode is listed.
    const LONG expected = command == std::u16string(u"actualdisplaymode") ? -1
                          : command == std::u16string(u"videomode")       ? 1
                                                                          : 0;
    EXPECT_EQ(expected, answer) << kvcom::toUtf8(command);
  }
  other->Release();
}

TEST_F(InfoTest, SoundCapabilitiesFollowTheSoundOutput) {
  IKVActiveXComponent* other = nullptr;
  {
    ScopedEnv noDevice("KV_WAVEOUT_DEVICES", "0");
    // The simulated devices are set up again from the environment variable, so this has to follow
    // each change to it.
    kvtest::resetWaveDevices();
    other = create<IKVActiveXComponent>(IID_IKVActiveXComponent);  // its playback finds no output
  }
  ASSERT_NE(nullptr, other);
  const auto ask = [&] {
    BSTR command = SysAllocString(u"soundcapabilities");
    LONG answer = -7;
    other->GetInfo(command, &answer);
    SysFreeString(command);
    return answer;
  };
  {
    ScopedEnv noDevice("KV_WAVEOUT_DEVICES", "0");
    kvtest::resetWaveDevices();
    EXPECT_EQ(0, ask());
  }
  {
    ScopedEnv oneDevice("KV_WAVEOUT_DEVICES", "1");
    kvtest::resetWaveDevices();
    // The control was created without an output and still answers 1, so the earlier failure is not
    // remembered.
    EXPECT_EQ(1, ask()) << "the output is opened when asked";
  }
  other->Release();
  // Runs after the scoped variables have ended, so later tests get the devices they would have had
  // without this one.
  kvtest::resetWaveDevices();  // as the environment names them again
}

TEST_F(InfoTest, SetLastErrorKeepsOnlyKnownNumbers) {
  activate();
  dual->SetLastError(12);
  // These lie in the gaps and just outside the ranges of known numbers. An unknown number is
  // dropped without an error, and the 12 set before must still be there.
  for (LONG unknown : {24, 101, 300, 1, -1, 113, 201, 223}) {
    dual->SetLastError(unknown);
    EXPECT_EQ(12, lastError()) << unknown;
  }
  // Both ends of the ranges are accepted, and 0 is a known number too, which is how the other
  // tests clear the last error.
  for (LONG known : {2, 23, 102, 112, 202, 222, 0}) {
    dual->SetLastError(known);
    EXPECT_EQ(known, lastError());
  }
}

TEST_F(InfoTest, WinsockLoadsAndUnloads) {
  activate();
  EXPECT_EQ(S_OK, dual->LoadWinSock2());
  EXPECT_EQ(S_OK, dual->UnloadWinSock2());
}

TEST_F(InfoTest, WindowAndDeviceContextAreTheControlWindows) {
  activate();
  LONG shown = 0;
  dual->GetWindow(&shown);
  EXPECT_EQ(static_cast<LONG>(window()), shown);
  LONG hdc = 0;
  dual->GetDC(&hdc);
  ASSERT_NE(-1, hdc);
  LONG result = -1;
  dual->ReleaseDC(hdc, &result);
  EXPECT_EQ(0, result);
  // The first release ended the context, so the same handle is now unknown and gives 2, not a
  // second success.
  dual->ReleaseDC(hdc, &result);
  EXPECT_EQ(2, result) << "a context released twice";
}

TEST_F(InfoTest, AnswersWithoutSources) {
  activate();
  SHORT value = 7;
  dual->get_Running(&value);
  EXPECT_EQ(0, value);
  dual->get_VideoWidth(&value);
  // With no active source the size is the default of 720 x 576, not 0.
  EXPECT_EQ(720, value);
  dual->get_VideoHeight(&value);
  EXPECT_EQ(576, value);
  dual->IsFullScreen(&value);
  EXPECT_EQ(0, value);

  LONG measured = 7;
  dual->GetFramesLost(&measured);
  EXPECT_EQ(-1, measured);
  // 20 is the answer when there is no active source to measure, while 10 below stands for an id
  // that is not in the list.
  EXPECT_EQ(20, lastError());
  dual->GetRate(&measured);
  EXPECT_EQ(-1, measured);
  dual->GetFPS(12345, &value);
  EXPECT_EQ(-1, value);
  EXPECT_EQ(10, lastError());
  // Cleared because the 10 of GetFPS would otherwise hide whether IsConnected sets it as well.
  dual->SetLastError(0);
  dual->IsConnected(12345, &value);
  // An unknown id counts as not connected, so the value is 0 and not -1; only the last error tells
  // the two cases apart.
  EXPECT_EQ(0, value);
  EXPECT_EQ(10, lastError());

  BSTR url = nullptr;
  dual->GetSourceURLEx(2, 12345, &url);
  // The failure is a text the host still owns and has to free, not a null string.
  EXPECT_EQ(std::u16string(u"Error"), std::u16string(url));
  SysFreeString(url);

  // The first two members leave their out value alone when they find nothing, so a host has to
  // initialise it. IsAttached writes -1.
  LONG untouched = 77;
  dual->GetSource(1, 1, &untouched);
  dual->GetAttachedCount(1, &untouched);
  EXPECT_EQ(77, untouched);
  dual->IsAttached(1, &untouched);
  EXPECT_EQ(-1, untouched);
}

}  // namespace

namespace {

// The checks of the source members on an in-process video-only entry that is not connected.
TEST_F(InfoTest, SourceMembersCheckTheEntryAndItsParts) {
  activate();
  BSTR address = SysAllocString(u"jstream://515151");
  LONG id = -1;
  dual->AddSource(address, &id);
  SysFreeString(address);
  ASSERT_NE(-1, id);

  // Calls a member whose last argument is a SHORT out value and returns that value with the last
  // error. The error is cleared first, so a pair such as (0, 0) means success and not something
  // left over.
  const auto shortAnswer = [&](auto member, auto... args) {
    SHORT value = 7;
    dual->SetLastError(0);
    (dual->*member)(args..., &value);
    return std::pair<LONG, LONG>{value, lastError()};
  };
  using P = std::pair<LONG, LONG>;  // out value, last error
  EXPECT_EQ(P(4, 0), shortAnswer(&IKVActiveXComponent::GetSourceCategory, SHORT{0}, id)) << "in-process";
  EXPECT_EQ(P(-1, 4), shortAnswer(&IKVActiveXComponent::GetSourceCategory, SHORT{1}, id));
  // Part 1 is the audio, which this entry lacks, hence 14. Part 2 is its video.
  EXPECT_EQ(P(-1, 14), shortAnswer(&IKVActiveXComponent::GetSourceProtocol, SHORT{1}, id));
  EXPECT_EQ(P(0, 0), shortAnswer(&IKVActiveXComponent::GetSourceProtocol, SHORT{2}, id));
  EXPECT_EQ(P(-1, 4), shortAnswer(&IKVActiveXComponent::GetSourceProtocol, SHORT{3}, id)) << "no file part";
  EXPECT_EQ(P(-1, 11), shortAnswer(&IKVActiveXComponent::GetSourcePort, SHORT{2}, id));
  EXPECT_EQ(P(-1, 14), shortAnswer(&IKVActiveXComponent::GetSourcePort, SHORT{1}, id));
  EXPECT_EQ(P(-1, 4), shortAnswer(&IKVActiveXComponent::GetSourcePort, SHORT{3}, id));
  // The video part exists but is not connected, so its measurements give 12; a frame size, which
  // this kind of part does not offer at all, gives 11.
  EXPECT_EQ(P(-1, 12), shortAnswer(&IKVActiveXComponent::GetVidX, id));
  EXPECT_EQ(P(-1, 12), shortAnswer(&IKVActiveXComponent::GetFields, id));
  EXPECT_EQ(P(-1, 12), shortAnswer(&IKVActiveXComponent::GetQuality, id));
  EXPECT_EQ(P(-1, 11), shortAnswer(&IKVActiveXComponent::GetFrameSize, id));
  EXPECT_EQ(P(-1, 12), shortAnswer(&IKVActiveXComponent::GetTemporalLevel, id));
  EXPECT_EQ(P(-1, 14), shortAnswer(&IKVActiveXComponent::GetChannels, id));
  EXPECT_EQ(P(0, 0), shortAnswer(&IKVActiveXComponent::IsConnected, id));

  // For members whose out value is the error code itself, so the last error is not consulted.
  const auto errorAnswer = [&](auto member, auto... args) {
    LONG result = -7;
    (dual->*member)(args..., &result);
    return result;
  };
  EXPECT_EQ(11, errorAnswer(&IKVActiveXComponent::SetQuality, id, SHORT{50})) << "not a board part";
  EXPECT_EQ(14, errorAnswer(&IKVActiveXComponent::SetQueue, id, SHORT{1}, SHORT{5})) << "video-only entry";
  // A queue of 30 is refused with 4 while 5 gets as far as the connection check and gives 12, so
  // the range is tested before the connection.
  EXPECT_EQ(4, errorAnswer(&IKVActiveXComponent::SetQueue, id, SHORT{2}, SHORT{30}));
  EXPECT_EQ(12, errorAnswer(&IKVActiveXComponent::SetQueue, id, SHORT{2}, SHORT{5}));
  // Part 3 addresses both parts and skips those that are not connected. Nothing is left to set
  // here, and that counts as success.
  EXPECT_EQ(0, errorAnswer(&IKVActiveXComponent::SetQueue, id, SHORT{3}, SHORT{5})) << "only connected parts";
  EXPECT_EQ(11, errorAnswer(&IKVActiveXComponent::SetVideoFormat, id, SHORT{0x1206}));
  // id + 4 was not handed out, so the missing entry is reported before the quality is considered.
  EXPECT_EQ(10, errorAnswer(&IKVActiveXComponent::SetQuality, id + 4, SHORT{50}));

  BSTR url = nullptr;
  dual->GetSourceURLEx(2, id, &url);
  // The number of the jstream address becomes the end of the name.
  EXPECT_EQ(std::u16string(u"RawVideo_515151"), std::u16string(url));
  SysFreeString(url);
  dual->GetSourceURLEx(1, id, &url);
  EXPECT_EQ(std::u16string(u"Error"), std::u16string(url));
  EXPECT_EQ(14, lastError());
  SysFreeString(url);

  LONG rate = 7;
  LONG result = -1;
  dual->SetActiveSourceId(id, &result);
  dual->GetRate(&rate);
  EXPECT_EQ(-1, rate);
  EXPECT_EQ(11, lastError()) << "an in-process part has no data rate";
  SHORT width = 0;
  dual->get_VideoWidth(&width);
  // An active source replaces the default of 720 by its own width, which is 0 until a picture is
  // known.
  EXPECT_EQ(0, width) << "the active part's own width";
}

}  // namespace

namespace {

using LiveInfoTest = LiveVideoControlTest;

TEST_F(LiveInfoTest, ANetworkSourceAnswersItsMeasurements) {
  ASSERT_NO_FATAL_FAILURE(startLiveVideo());
  ASSERT_TRUE(showsPicture(window()));
  SHORT x = 0, y = 0, format = 0, fps = 0, fields = 0;
  LONG error = -7;
  dual->GetVideoInfo(sourceId, &x, &y, &format, &fps, &fields, &error);
  EXPECT_EQ(0, error);
  EXPECT_EQ(720, x);
  EXPECT_EQ(576, y) << "a PAL standard shows 720 x 576";
  EXPECT_EQ(0x1206, format);
  SHORT value = 0;
  dual->GetVidX(sourceId, &value);
  EXPECT_EQ(x, value);
  dual->GetFPS(sourceId, &value);
  EXPECT_EQ(fps, value);
  dual->IsConnected(sourceId, &value);
  EXPECT_EQ(2, value);
  dual->GetSourceCategory(0, sourceId, &value);
  EXPECT_EQ(2, value);
  dual->GetSourceProtocol(2, sourceId, &value);
  EXPECT_EQ(2, value) << "udp";
  dual->GetSourcePort(2, sourceId, &value);
  // A SHORT cannot hold ports above 32767 as positive numbers: port 40001 comes back as -25535,
  // and the cast to 16 bits unsigned gives 40001 again.
  EXPECT_EQ(server->getPort(), static_cast<uint16_t>(value));
  dual->SetLastError(0);
  dual->GetQuality(sourceId, &value);
  EXPECT_NE(-1, value);
  LONG lastError = -7;
  dual->GetLastError(&lastError);
  EXPECT_EQ(0, lastError);
  dual->GetTemporalLevel(sourceId, &value);
  EXPECT_EQ(0, value);

  LONG rate = -1;
  LONG rateEx = -1;
  dual->GetRate(&rate);
  dual->GetRateEx(sourceId, &rateEx);
  EXPECT_GE(rate, 0);
  // Both report the same rate with different rounding: 10.2 gives 11 from GetRate and 10 from
  // GetRateEx, while 10.6 gives 11 from both. The difference is therefore 0 or 1.
  EXPECT_LE(rateEx, rate) << "rounded to the nearest, against rounded up";
  EXPECT_LE(rate - rateEx, 1);
  SHORT running = 0;
  dual->get_Running(&running);
  EXPECT_EQ(2, running);
  float real = -1;
  dual->GetRealFPS(&real);
  EXPECT_GE(real, 0.0f);

  BSTR host = nullptr;
  dual->GetSourceURLEx(2, sourceId, &host);
  EXPECT_EQ(std::u16string(u"127.0.0.1"), std::u16string(host));
  SysFreeString(host);
  // The id is valid and connected here, so 11 is about the kind of source, as with the in-process
  // entry.
  EXPECT_EQ(11, [&] {
    LONG result = -7;
    dual->SetQuality(sourceId, 3, &result);
    return result;
  }()) << "only board parts take a quality";
}

}  // namespace
