// mmerror.cpp - the English texts of the multimedia result codes.
#include "platform/winmm/mmerror.h"

#include <algorithm>
#include <cstring>

namespace {

// Looks up the English text of a multimedia result code and copies it into the caller's buffer.
// The input and output functions both pass their arguments straight to copyErrorText, which scans
// one constant table, so their answers cannot differ.
struct ErrorText {
  MMRESULT code;
  const char* text;
};

// Codes must be unique, as the scan does not stop at a match and the last one would win. Texts
// must not be empty, since an empty text stands for an unknown code.
constexpr ErrorText kErrorTexts[] = {
    {MMSYSERR_ERROR, "Undefined external error."},
    {MMSYSERR_BADDEVICEID, "The specified device ID is out of range."},
    {MMSYSERR_NOTENABLED, "The driver was not enabled."},
    {MMSYSERR_ALLOCATED, "The specified device is already in use. Wait until it is free, and then try again."},
    {MMSYSERR_INVALHANDLE, "The specified device handle is invalid."},
    {MMSYSERR_NODRIVER, "There is no driver installed on your system."},
    {MMSYSERR_NOMEM,
     "There is not enough memory available for this task. Quit one or more applications to increase "
     "available memory, and then try again."},
    {MMSYSERR_NOTSUPPORTED,
     "This function is not supported. Use the Capabilities function to determine which functions and "
     "messages the driver supports."},
    {MMSYSERR_BADERRNUM, "An error number was specified that is not defined in the system."},
    {MMSYSERR_INVALFLAG, "An invalid flag was passed to a system function."},
    {MMSYSERR_INVALPARAM, "An invalid parameter was passed to a system function."},
    {WAVERR_BADFORMAT,
     "The specified format is not supported or cannot be translated. Use the Capabilities function to "
     "determine the supported formats."},
    {WAVERR_STILLPLAYING,
     "Cannot perform this operation while media data is still playing. Reset the device, or wait until "
     "the data is finished playing."},
    {WAVERR_UNPREPARED,
     "The wave header was not prepared. Use the Prepare function to prepare the header, and then try "
     "again."},
    {WAVERR_SYNC, "Cannot open the device without using the WAVE_ALLOWSYNC flag. Use the flag, and then try again."},
};

// waveIn and waveOut share one table.
MMRESULT copyErrorText(MMRESULT code, LPSTR text, UINT size) {
  const char* found = "";
  for (const ErrorText& entry : kErrorTexts)
    if (entry.code == code) found = entry.text;
  // With size 0 nothing is written; size - 1 would otherwise wrap to a huge unsigned length.
  if (size > 0) {
    // Size 10 cuts "The driver was not enabled." to "The drive" and its terminator.
    const size_t length = std::min<size_t>(std::strlen(found), size - 1);
    std::memcpy(text, found, length);
    text[length] = '\0';
  }
  // Depends on the code alone: a known code succeeds even if its text was cut or size was 0.
  return *found != '\0' ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

}  // namespace

MMRESULT waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT size) { return copyErrorText(code, text, size); }

MMRESULT waveOutGetErrorTextA(MMRESULT code, LPSTR text, UINT size) { return copyErrorText(code, text, size); }
