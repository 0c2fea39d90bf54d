// PrerequisiteHints.cpp - the display control's error-answering members and the two errors.
#include "tools/kvhost/PrerequisiteHints.h"

#include <algorithm>
#include <string_view>

#include "common/KVErrorCodes.h"

namespace {

// Turns a call's result into a hint line when it shows that a step was left out. The control's
// identifier, the result's type and the member name must all pass before the value is compared
// with the two error codes; otherwise the hint is empty.
constexpr std::string_view kDisplayControl = "Pictor.KVActiveXComponent";

// Members whose result is an error code.
constexpr std::string_view kErrorAnswers[] = {
    "AttachSoundSourceId",
    "AttachSourceOsdId",
    "BufferingRecordOn",
    "CaptureScreen",
    "CenterZoom",
    "ConnectId",
    "DetachSoundSourceId",
    "DetachSourceOsdId",
    "DisconnectId",
    "FreezeEvents",
    "FullScreenOff",
    "FullScreenOn",
    "GetLastError",
    "GetSkippedFields",
    "GetSoundInfo",
    "GetVideoInfo",
    "LoadPicture",
    "MoveZoom",
    "OutputToKVBoardOn",
    "OutputToKVBoardOnEx",
    "Pause",
    "PrintScreen",
    "RecordOff",
    "RecordOn",
    "RecordOnEx",
    "ReleaseDC",
    "RemoveSourceId",
    "Resume",
    "SeekFrame",
    "SeekTime",
    "SetActiveSourceId",
    "SetQuality",
    "SetQueue",
    "SetRate",
    "SetVideoFormat",
    "Start",
    "Stop",
    "Synchronize",
    "Zoom",
};

bool sameName(std::string_view a, std::string_view b) {
  // Lengths are compared first because std::equal reads b for as many characters as a has. Setting
  // bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves digits and '.' as they are.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

}  // namespace

std::string prerequisiteHint(const std::string& progId, const std::string& control, const std::string& member,
                             const VARIANT& result) {
  // lVal is meaningful only in a VT_I4 variant, so other types leave here before it is read.
  if (!sameName(progId, kDisplayControl) || result.vt != VT_I4) return {};
  const bool answersError = std::any_of(std::begin(kErrorAnswers), std::end(kErrorAnswers),
                                        [&](std::string_view name) { return sameName(name, member); });
  // A member outside the list may return a number that merely equals an error code, which must not
  // bring a hint.
  if (!answersError) return {};
  if (result.lVal == KVERR_WINSOCKNOTLOADED)
    return "hint: the network is not loaded: call " + control + " LoadWinSock2 before connecting";
  if (result.lVal == KVERR_NOSOURCESELECTED)
    return "hint: no source is active (AddSource does not make one active): call " + control +
           " SetActiveSourceId ID first";
  return {};
}
