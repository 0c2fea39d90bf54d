/*
 * Checks the texts for wave error codes: the exact wording of some, a text for each defined code,
 * and truncation to the caller's buffer. The input and output functions share a signature, so one
 * table of cases runs through both.
 */
#include "platform/winmm/mmerror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using GetErrorText = MMRESULT (*)(MMRESULT, LPSTR, UINT);

TEST(WaveErrorText, GivesTheEnglishTextOfEachCode) {
  const struct {
    MMRESULT code;
    const char* text;
  } cases[] = {
      {MMSYSERR_BADDEVICEID, "The specified device ID is out of range."},
      {MMSYSERR_INVALPARAM, "An invalid parameter was passed to a system function."},
      {WAVERR_BADFORMAT,
       "The specified format is not supported or cannot be translated. Use the Capabilities function to "
       "determine the supported formats."},
      {WAVERR_SYNC, "Cannot open the device without using the WAVE_ALLOWSYNC flag. Use the flag, and then try again."},
  };
  for (GetErrorText get : {waveInGetErrorTextA, waveOutGetErrorTextA})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.code);
      char text[MAXERRORLENGTH];
      EXPECT_EQ(MMSYSERR_NOERROR, get(c.code, text, sizeof text));
      EXPECT_STREQ(c.text, text);
    }
}

TEST(WaveErrorText, EveryDefinedCodeHasAText) {
  // The range takes in both groups of defined codes and the gaps around them. Code 0, success,
  // counts as undefined here and has no text.
  for (MMRESULT code = 0; code < 64; ++code) {
    SCOPED_TRACE(code);
    // The seed shows that an unknown code empties the buffer: its length must become 0.
    char text[MAXERRORLENGTH] = "untouched";
    const bool defined =
        (code >= MMSYSERR_ERROR && code <= MMSYSERR_INVALPARAM) || (code >= WAVERR_BADFORMAT && code <= WAVERR_SYNC);
    EXPECT_EQ(defined ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM, waveOutGetErrorTextA(code, text, sizeof text));
    EXPECT_EQ(defined, std::strlen(text) > 0);
    EXPECT_LT(std::strlen(text), MAXERRORLENGTH);
  }
}

TEST(WaveErrorText, CutsToTheBuffer) {
  char text[11];
  std::memset(text, 'x', sizeof text);
  // The call is told 10 of the 11 bytes: nine characters and a zero fit, and the last byte must
  // stay 'x'.
  EXPECT_EQ(MMSYSERR_NOERROR, waveInGetErrorTextA(MMSYSERR_BADDEVICEID, text, 10));
  EXPECT_STREQ("The speci", text);
  EXPECT_EQ('x', text[10]);
}

}  // namespace
