// Tests of the simulated mixer devices: the default layout, line and control queries, values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winmm/mixer.h"
#include "platform/winmm/mixer_test_hooks.h"

namespace {

// Gives each test the default devices and one open mixer handle, and checks afterwards that no
// handle is left open. The helpers build the size-stamped request records that the mixer calls
// demand.
class MixerStandIn : public testing::Test {
 protected:
  void SetUp() override {
    kvtest::resetMixerDevices();
    // If this fails the test body is skipped and mixer may still be null, which is why TearDown
    // checks it before closing.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER));
  }
  void TearDown() override {
    if (mixer) {
      EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(mixer));
    }
    // The count covers handles a test opened itself, so each test must close its extra ones.
    EXPECT_EQ(0u, kvtest::mixerOpenHandles());
    // Values and selections live in the simulated devices, not in the handle, so they are put back
    // for the next test.
    kvtest::resetMixerDevices();
  }
  HMIXEROBJ object() const { return reinterpret_cast<HMIXEROBJ>(mixer); }

  // Finds a line by its component type alone. It uses EXPECT, since ASSERT needs a function that
  // returns void; after a failure the caller goes on with whatever the record holds.
  MIXERLINEA lineOfType(DWORD componentType) {
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = componentType;
    EXPECT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(object(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE));
    return line;
  }
  // Asks for one control of the given type on a line. Without result the lookup has to succeed;
  // with it the caller judges the code, which lets a test ask for a control that doesn't exist.
  MIXERCONTROLA controlOfType(DWORD lineId, DWORD type, MMRESULT* result = nullptr) {
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof(request);
    request.dwLineID = lineId;
    request.dwControlType = type;
    request.cControls = 1;
    // The size of one record, not of the array; the count is in cControls.
    request.cbmxctrl = sizeof(control);
    request.pamxctrl = &control;
    const MMRESULT r = mixerGetLineControlsA(object(), &request, MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (result) {
      *result = r;
    } else {
      EXPECT_EQ(MMSYSERR_NOERROR, r);
    }
    return control;
  }
  // Builds a request for 32-bit values. It keeps a raw pointer into words, so words must outlive
  // the request and must not grow while it is in use; the tests refill it with the same number of
  // elements.
  static MIXERCONTROLDETAILS details(const MIXERCONTROLA& control, DWORD channels, std::vector<uint32_t>& words) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    d.cChannels = channels;
    // List controls take one value per item, others one per channel, which is marked by 0 items.
    d.cMultipleItems = (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? control.cMultipleItems : 0;
    d.cbDetails = sizeof(uint32_t);
    d.paDetails = words.data();
    return d;
  }

  HMIXER mixer = nullptr;
};

TEST_F(MixerStandIn, DefaultDeviceHasSpeakersAndWaveInWithTheirSources) {
  ASSERT_EQ(1u, mixerGetNumDevs());
  MIXERCAPSA caps{};
  // The device argument takes an open handle as well as a number; MixerLayout below passes the
  // number 1.
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)));
  EXPECT_STREQ("Simulated Mixer", caps.szPname);
  ASSERT_EQ(2u, caps.cDestinations);
  // The order of the sources matters: each position is the dwSource index used in the query below.
  const struct {
    DWORD destination;
    DWORD type;
    std::vector<DWORD> sources;
  } expected[] = {
      {0,
       MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
       {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
        MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC}},
      {1,
       MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
       {MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
        MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.destination);
    MIXERLINEA dest{};
    dest.cbStruct = sizeof(dest);
    dest.dwDestination = e.destination;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(object(), &dest, MIXER_GETLINEINFOF_DESTINATION));
    EXPECT_EQ(e.type, dest.dwComponentType);
    EXPECT_EQ(0u, dest.fdwLine & MIXERLINE_LINEF_SOURCE);
    ASSERT_EQ(e.sources.size(), dest.cConnections);
    // Sources are numbered from 0 within their destination, so both numbers are needed to name
    // one.
    for (DWORD s = 0; s < dest.cConnections; ++s) {
      MIXERLINEA source{};
      source.cbStruct = sizeof(source);
      source.dwDestination = e.destination;
      source.dwSource = s;
      ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(object(), &source, MIXER_GETLINEINFOF_SOURCE));
      EXPECT_EQ(e.sources[s], source.dwComponentType);
      EXPECT_NE(0u, source.fdwLine & MIXERLINE_LINEF_SOURCE);
      // Starts from an empty record with just the line id set, so type and destination must come
      // from the lookup. This proves that an id alone identifies a source line.
      MIXERLINEA byId{};
      byId.cbStruct = sizeof(byId);
      byId.dwLineID = source.dwLineID;
      ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(object(), &byId, MIXER_GETLINEINFOF_LINEID));
      EXPECT_EQ(source.dwComponentType, byId.dwComponentType);
      EXPECT_EQ(e.destination, byId.dwDestination);
    }
  }
  // All controls of the wave-input destination: the mux comes last.
  const MIXERLINEA waveIn = lineOfType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  // The array has to hold as many records as the line has controls; a smaller count is refused, as
  // the next test shows.
  std::vector<MIXERCONTROLA> controls(waveIn.cControls);
  MIXERLINECONTROLSA all{};
  all.cbStruct = sizeof(all);
  all.dwLineID = waveIn.dwLineID;
  all.cControls = waveIn.cControls;
  all.cbmxctrl = sizeof(MIXERCONTROLA);
  all.pamxctrl = controls.data();
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControlsA(object(), &all, MIXER_GETLINECONTROLSF_ALL));
  ASSERT_EQ(2u, controls.size());
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_VOLUME, controls[0].dwControlType);
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_MUX, controls[1].dwControlType);
  // One item for each source of this destination: line, microphone and compact disc.
  EXPECT_EQ(3u, controls[1].cMultipleItems);
}

TEST_F(MixerStandIn, RefusesBadObjectsQueriesAndRecords) {
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  // The default device has destinations 0 and 1.
  line.dwDestination = 5;
  EXPECT_EQ(MIXERR_INVALLINE, mixerGetLineInfoA(object(), &line, MIXER_GETLINEINFOF_DESTINATION));
  line.dwLineID = 0x777;
  EXPECT_EQ(MIXERR_INVALLINE, mixerGetLineInfoA(object(), &line, MIXER_GETLINEINFOF_LINEID));
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;
  EXPECT_EQ(MIXERR_INVALLINE, mixerGetLineInfoA(object(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE));
  EXPECT_EQ(MMSYSERR_INVALFLAG, mixerGetLineInfoA(object(), &line, 0x9));
  // The destination was set to 5, which alone gives MIXERR_INVALLINE, so MMSYSERR_INVALPARAM shows
  // that the record size is judged first.
  line.cbStruct = 8;
  EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineInfoA(object(), &line, MIXER_GETLINEINFOF_DESTINATION));

  const MIXERLINEA waveIn = lineOfType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  MMRESULT r = 0;
  // The wave-input line has a volume and a mux but no mute. Passing &r keeps the helper from
  // expecting success.
  controlOfType(waveIn.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &r);
  EXPECT_EQ(MIXERR_INVALCONTROL, r);
  MIXERCONTROLA one{};
  MIXERLINECONTROLSA all{};
  all.cbStruct = sizeof(all);
  all.dwLineID = waveIn.dwLineID;
  all.cControls = 1;  // the line has two
  all.cbmxctrl = sizeof(one);
  all.pamxctrl = &one;
  EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineControlsA(object(), &all, MIXER_GETLINECONTROLSF_ALL));

  // A device number stands for the device only with the mixer object flags; a closed handle
  // stands for nothing.
  MIXERLINEA byNumber{};
  byNumber.cbStruct = sizeof(byNumber);
  // No query flag is given, which means a lookup by destination, and the zeroed record names
  // destination 0.
  EXPECT_EQ(MMSYSERR_NOERROR,
            mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(uintptr_t{0}), &byNumber, MIXER_OBJECTF_MIXER));
  // With one device the number 0 is the last valid one.
  EXPECT_EQ(MMSYSERR_BADDEVICEID,
            mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(uintptr_t{1}), &byNumber, MIXER_OBJECTF_MIXER));
  HMIXER second = nullptr;
  // The fixture's handle is still open, so this also shows that a mixer device can be opened more
  // than once.
  ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&second, 0, 0, 0, 0));
  ASSERT_EQ(MMSYSERR_NOERROR, mixerClose(second));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, mixerClose(second));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(second), &byNumber,
                                                    MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION));
  EXPECT_EQ(MMSYSERR_BADDEVICEID, mixerOpen(&second, 3, 0, 0, 0));
}

TEST_F(MixerStandIn, ValuesRoundTripPerChannelAndAreChecked) {
  const MIXERLINEA speakers = lineOfType(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  const MIXERCONTROLA volume = controlOfType(speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(65535u, volume.Bounds.dwMaximum);
  std::vector<uint32_t> words{1000, 2000};
  MIXERCONTROLDETAILS d = details(volume, 2, words);
  ASSERT_EQ(MMSYSERR_NOERROR, mixerSetControlDetails(object(), &d, MIXER_SETCONTROLDETAILSF_VALUE));
  // Reads the device state through the test hook, so the write is checked without relying on the
  // mixer's own read call.
  EXPECT_EQ((std::vector<uint32_t>{1000, 2000}),
            kvtest::mixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME));
  // Cleared so that the values must come from the read; d still points into this vector.
  words = {0, 0};
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetControlDetailsA(object(), &d, MIXER_GETCONTROLDETAILSF_VALUE));
  EXPECT_EQ((std::vector<uint32_t>{1000, 2000}), words);

  // One channel asked for: channel 0 is read, every channel written.
  std::vector<uint32_t> single{0};
  MIXERCONTROLDETAILS mono = details(volume, 1, single);
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetControlDetailsA(object(), &mono, MIXER_GETCONTROLDETAILSF_VALUE));
  // The channels hold 1000 and 2000, so 1000 shows that channel 0 is taken and not an average.
  EXPECT_EQ(1000u, single[0]);
  single[0] = 7;
  ASSERT_EQ(MMSYSERR_NOERROR, mixerSetControlDetails(object(), &mono, MIXER_SETCONTROLDETAILSF_VALUE));
  EXPECT_EQ((std::vector<uint32_t>{7, 7}),
            kvtest::mixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME));

  // 65536 is one above the maximum. The 0 for the second channel is valid, yet the whole write is
  // refused: the values are still 7 and 7 at the end of the test.
  words = {65536, 0};
  EXPECT_EQ(MIXERR_INVALVALUE, mixerSetControlDetails(object(), &d, MIXER_SETCONTROLDETAILSF_VALUE));
  std::vector<uint32_t> three(3);
  // The line has two channels, so asking for three is a bad parameter rather than a bad control.
  MIXERCONTROLDETAILS badChannels = details(volume, 3, three);
  EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetControlDetailsA(object(), &badChannels, MIXER_GETCONTROLDETAILSF_VALUE));
  d.dwControlID = 0;
  EXPECT_EQ(MIXERR_INVALCONTROL, mixerGetControlDetailsA(object(), &d, MIXER_GETCONTROLDETAILSF_VALUE));
  EXPECT_EQ((std::vector<uint32_t>{7, 7}),
            kvtest::mixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME));
}

TEST_F(MixerStandIn, MuxItemsAreTheDestinationsSourcesAndOneIsSelected) {
  const MIXERLINEA waveIn = lineOfType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  const MIXERCONTROLA mux = controlOfType(waveIn.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
  ASSERT_EQ(3u, mux.cMultipleItems);
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(3);
  std::vector<uint32_t> words(3);
  // The mux has one set of items for the whole line, hence one channel with three items. The next
  // two lines swap the value buffer for text records, which have a different size.
  MIXERCONTROLDETAILS d = details(mux, 1, words);
  d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
  d.paDetails = texts.data();
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetControlDetailsA(object(), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT));
  // dwParam2 carries the component type of the source, so an item can be matched to its line
  // without comparing names.
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_LINE, texts[0].dwParam2);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, texts[1].dwParam2);
  EXPECT_STREQ("Microphone", texts[1].szName);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, texts[2].dwParam2);
  // The first source is selected by default.
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 0}),
            kvtest::mixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, MIXERCONTROL_CONTROLTYPE_MUX));

  // Rebuilt, because the record still describes text buffers and the value calls need 32-bit
  // words.
  d = details(mux, 1, words);
  // The rows build on each other: the first selects item 1, the next two are refused for having
  // two or no items set and leave {0, 1, 0}, and the last selects item 2. Its 5 counts as set and
  // is stored as 1.
  const struct {
    std::vector<uint32_t> write;
    MMRESULT result;
    std::vector<uint32_t> after;
  } cases[] = {
      {{0, 1, 0}, MMSYSERR_NOERROR, {0, 1, 0}},
      {{1, 1, 0}, MIXERR_INVALVALUE, {0, 1, 0}},
      {{0, 0, 0}, MIXERR_INVALVALUE, {0, 1, 0}},
      {{0, 0, 5}, MMSYSERR_NOERROR, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.write));
    words = c.write;
    EXPECT_EQ(c.result, mixerSetControlDetails(object(), &d, MIXER_SETCONTROLDETAILSF_VALUE));
    EXPECT_EQ(c.after,
              kvtest::mixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, MIXERCONTROL_CONTROLTYPE_MUX));
  }
  // A non-list control has no list texts.
  const MIXERCONTROLA volume = controlOfType(waveIn.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  // Two channels and no items fit the volume control, so the refusal comes from asking for texts.
  MIXERCONTROLDETAILS noTexts = details(volume, 2, words);
  noTexts.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
  noTexts.paDetails = texts.data();
  EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetControlDetailsA(object(), &noTexts, MIXER_GETCONTROLDETAILSF_LISTTEXT));
}

// Doesn't use the fixture, whose SetUp needs a device to open; so it has to close what it opens
// and reset the devices itself.
TEST(MixerLayout, TestsChooseTheDevices) {
  kvtest::setMixerDevices({});
  HMIXER mixer = nullptr;
  EXPECT_EQ(0u, mixerGetNumDevs());
  // Without devices the code is MMSYSERR_NODRIVER; a wrong number among existing devices gives
  // MMSYSERR_BADDEVICEID.
  EXPECT_EQ(MMSYSERR_NODRIVER, mixerOpen(&mixer, 0, 0, 0, 0));

  kvtest::MixerDeviceLayout mono;
  mono.productName = "Mono Card";
  kvtest::MixerLineLayout speakers;
  speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  speakers.channels = 1;
  // The control type is left at its default, and the lookups below find the control as a volume.
  kvtest::MixerControlLayout volume;
  volume.maximum = 100;
  volume.values = {40};
  speakers.controls = {volume};
  // One destination with its line and an empty list of sources.
  mono.destinations = {{speakers, {}}};
  // The order sets the device numbers: the default device is 0 and the mono card 1.
  kvtest::setMixerDevices({kvtest::defaultMixerDevice(), mono});
  ASSERT_EQ(2u, mixerGetNumDevs());
  MIXERCAPSA caps{};
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCapsA(1, &caps, sizeof(caps)));
  EXPECT_STREQ("Mono Card", caps.szPname);
  EXPECT_EQ(1u, caps.cDestinations);
  EXPECT_EQ((std::vector<uint32_t>{40}),
            kvtest::mixerControlValues(1, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME));
  EXPECT_TRUE(
      kvtest::setMixerControlValues(1, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, {90}));
  // The mono card has no wave-input destination, so the hook reports false and the speaker volume
  // keeps its 90.
  EXPECT_FALSE(
      kvtest::setMixerControlValues(1, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, {90}));
  EXPECT_EQ((std::vector<uint32_t>{90}),
            kvtest::mixerControlValues(1, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, MIXERCONTROL_CONTROLTYPE_VOLUME));
  kvtest::resetMixerDevices();
}

}  // namespace
