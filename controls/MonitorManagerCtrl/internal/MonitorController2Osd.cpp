// MonitorController2Osd.cpp - the on-screen texts: of the pending main source, of the output, and
// of one item of the output's running cycle.
#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"

#include <memory>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "surveillance/KVService/Common/VariableList.h"

namespace {

constexpr uint32_t kTextColor = 3;
constexpr uint32_t kBackColor = 6;

// Only the value 1 selects the alert colour; 0, 2 or a negative number gives the normal one.
uint32_t textColorOf(int32_t colour) { return colour == 1 ? KVMMOsd::kAlertColor : kTextColor; }

// The x code of the first of flag bits 0 to 2 that is set, else `x`.
int32_t xFromFlags(int32_t x, int32_t flags) {
  // Lower bits win: flags 3 has bits 0 and 1 set and gives kLeft.
  if (flags & 1) return KVMMOsd::kLeft;
  if (flags & 2) return KVMMOsd::kCentre;
  if (flags & 4) return KVMMOsd::kRight;
  return x;
}

// The y code of the first of flag bits 3 to 5 that is set, else `y`.
int32_t yFromFlags(int32_t y, int32_t flags) {
  // Tested apart from the x bits, so one flags value can place both axes: 10 is 2 + 8 and gives
  // kCentre and kTop.
  if (flags & 8) return KVMMOsd::kTop;
  if (flags & 16) return KVMMOsd::kMiddle;
  if (flags & 32) return KVMMOsd::kBottom;
  return y;
}

}  // namespace

bool MonitorController2::makeOsd(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                                 int32_t textSize, KVMMOsd& out) {
  // The range check comes before any work, so on false `out` keeps what the caller put in it.
  if (x < 0 || x > 2 || y < 0 || y > 100) return false;
  const std::string utf8 = JUTF8Codec::toUTF8String(text);
  // The range check keeps both sums within their code ranges. Example: x 1 and y 50 give 0x10001
  // and 0x10038, since 50 is 0x32.
  out = KVMMOsd(KVMMOsd::kLeft + x, KVMMOsd::kPercentDown + y, utf8.c_str(), textColorOf(textColor), kBackColor,
                backColor == 1 ? 50 : 100, static_cast<uint32_t>(textSize));
  return true;
}

int32_t MonitorController2::addPendingOsd(const KVMMOsd& osd) {
  // Texts belong to the main source being collected, so they must be added after it and before the
  // next main source or the end of the cycle. The result is 0 either way, so a caller cannot tell
  // that a text was dropped.
  if (!pendingMain.isEmpty()) pendingMain.addOsd(osd);
  return 0;
}

int32_t MonitorController2::addSourceOsd(const char* text, bool alert, int32_t textSize) {
  if (!text) return 0;
  // An alert goes to the bottom in the alert colour, another text to the top in the normal colour;
  // both are on the left with transparency 50.
  return addPendingOsd(KVMMOsd(KVMMOsd::kLeft, alert ? KVMMOsd::kBottom : KVMMOsd::kTop, text,
                               alert ? KVMMOsd::kAlertColor : kTextColor, kBackColor, 50,
                               static_cast<uint32_t>(textSize)));
}

int32_t MonitorController2::addSourceOsdEx(int32_t x, int32_t y, const char* text, int32_t textColor, int32_t flags,
                                           int32_t textSize) {
  if (!text) return 0;
  // Flag bit 6 selects transparency 50. Example: flags 74 is 64 + 8 + 2, which gives centre, top
  // and 50. Without position bits x and y pass through as raw codes, without the range check of
  // makeOsd.
  return addPendingOsd(KVMMOsd(xFromFlags(x, flags), yFromFlags(y, flags), text, textColorOf(textColor), kBackColor,
                               (flags & 64) ? 50 : 100, static_cast<uint32_t>(textSize)));
}

int32_t MonitorController2::addSourceOsd3(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                                          int32_t textSize) {
  if (!text) return 0;
  KVMMOsd osd = KVMMOsd::emptyOsd();
  // A position out of range drops the text, and the caller still gets 0.
  if (makeOsd(x, y, text, textColor, backColor, textSize, osd)) addPendingOsd(osd);
  return 0;
}

int32_t MonitorController2::clearSourceOsd() {
  // Touches only the source still being collected; its backup and dynamic OSD stay pending.
  pendingMain.clearOsds();
  return 0;
}

int32_t MonitorController2::sendOsd(const KVMMOsd& osd, const char* method) {
  // sendObject takes a non-const reference, so the constant argument is copied first. Its status
  // is discarded, which is why callers see 0 even with the link down.
  KVMMOsd copy(osd);
  sendObject(method, copy);
  return 0;
}

int32_t MonitorController2::setMonitorOsd(const char* text) { return sendOsd(KVMMOsd::fromText(text), "setOsd"); }

int32_t MonitorController2::setOsdFormat(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                                         int32_t textSize) {
  KVMMOsd osd = KVMMOsd::emptyOsd();
  if (makeOsd(x, y, text, textColor, backColor, textSize, osd)) sendOsd(osd, "setOsdFormat");
  return 0;
}

int32_t MonitorController2::addSourceOsdAtIndex(int32_t index, bool mainSource, int32_t x, int32_t y, const WCHAR* text,
                                                int32_t textColor, int32_t backColor, int32_t backTransparency,
                                                int32_t textSize) {
  const std::string utf8 = JUTF8Codec::toUTF8String(text);
  // Unlike makeOsd, an x outside 0 to 2 falls back to the left instead of refusing the text.
  // Colours and transparency are also sent as given, without mapping.
  const int32_t xCode = x >= 0 && x <= 2 ? KVMMOsd::kLeft + x : KVMMOsd::kLeft;
  // y is not range-checked: the code wraps as a 32-bit word instead of overflowing.
  const int32_t yCode = static_cast<int32_t>(static_cast<uint32_t>(KVMMOsd::kPercentDown) + static_cast<uint32_t>(y));
  KVMMOsd osd(xCode, yCode, utf8.c_str(), static_cast<uint32_t>(textColor), static_cast<uint32_t>(backColor),
              static_cast<uint32_t>(backTransparency), static_cast<uint32_t>(textSize));
  try {
    VariableList parameters;
    parameters.append(JVariant::fromInt32("iSourceIndex", index));
    parameters.append(JVariant::fromBool("bMainSource", mainSource));
    osd.save(parameters, -1);
    // Runs after the last entry is in the list, because the call below is handed only the head of
    // the chain.
    parameters.chain();
    return callForInt("addSourceOSDAtIndex", parameters.head(), "iError", kFailed);
  } catch (JError* error) {
    // An error raised while the parameters are built gives the same -1 as an answer without
    // iError.
    logCatch(error, __FILE__, __LINE__);
    return kFailed;
  }
}
