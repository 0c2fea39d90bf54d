// JKVMonitorManagerCtrl2Output.cpp - the members that act on the output's running cycle and read
// its state.
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl2.h"

#include <memory>

#include "kvactivexctrl/kvmonitorcontroller/Ctrl2Text.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"

namespace {

// Takes the controller's answer text (freed with delete[]) and gives it as a new BSTR; an empty
// one when the operation failed.
BSTR answerText(int32_t result, char* text) {
  // Ownership is taken before anything else, so the text is freed after the BSTR has been made
  // from it, and also when the result is a failure that came with a text.
  const std::unique_ptr<char[]> owned(text);
  return newBstrFromUtf8(result == 0 ? text : nullptr);
}

}  // namespace

// A status of 0 or a missing controller makes this a no-op. It returns nothing, so ResetMonitor
// reports S_OK in either case.
void JKVMonitorManagerCtrl2::resetOutput() {
  LONG status = 0;
  get_Status(&status);
  if (controller && status != 0) controller->resetCard();
}

HRESULT JKVMonitorManagerCtrl2::ResetMonitor() {
  resetOutput();
  return S_OK;
}

// This text goes out as UTF-8, while SetOSDFormat passes its UTF-16 text unconverted.
HRESULT JKVMonitorManagerCtrl2::SetMonitorOSD(BSTR bstrOSD) {
  if (controller) controller->setMonitorOsd(JUTF8Codec::toUTF8String(bstrOSD).c_str());
  return S_OK;
}

// Leaves -1 in the result when there is no controller or placementInRange refuses the values, for
// example lY 101; otherwise the result is the controller's own code.
HRESULT JKVMonitorManagerCtrl2::SetOSDFormat(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lBackgroundColor,
                                             LONG lTextSize, LONG* plResult) {
  *plResult = -1;
  if (controller && placementInRange(lX, lY, lTextColor, lBackgroundColor))
    *plResult = controller->setOsdFormat(lX, lY, bstrText ? bstrText : u"", lTextColor, lBackgroundColor, lTextSize);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::GetStat(BSTR* pbstrStat) {
  char* text = nullptr;
  // Without a controller the text stays null, so answerText builds its answer from null and has
  // nothing to free.
  const int32_t result = controller ? controller->getStat(text) : MonitorController2::kFailed;
  *pbstrStat = answerText(result, text);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::Pause() {
  if (controller) controller->pause();
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::Resume() {
  if (controller) controller->resume();
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::GetNumberOfCycleItems(LONG* plNumberOfCycleItems) {
  *plNumberOfCycleItems = controller ? controller->getNumberOfCycleItems() : MonitorController2::kFailed;
  return S_OK;
}

// Failure is reported through plStatus, not the HRESULT: without a controller it becomes kFailed.
// Any nonzero bBlocking asks for a blocking switch; the previous and next variants work the same
// way.
HRESULT JKVMonitorManagerCtrl2::SwitchToSource(LONG lSourceIndex, LONG bBlocking, LONG* plStatus) {
  *plStatus = controller ? controller->switchToSource(lSourceIndex, bBlocking != 0) : MonitorController2::kFailed;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SwitchToPreviousSource(LONG bBlocking, LONG* plStatus) {
  *plStatus = controller ? controller->switchToPreviousSource(bBlocking != 0) : MonitorController2::kFailed;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SwitchToNextSource(LONG bBlocking, LONG* plStatus) {
  *plStatus = controller ? controller->switchToNextSource(bBlocking != 0) : MonitorController2::kFailed;
  return S_OK;
}

// The controller's result code is not handed on. The caller sees a failure only as an empty text,
// made by answerText.
HRESULT JKVMonitorManagerCtrl2::GetCycleItemInfo(LONG lSourceIndex, BSTR* pbstrCycleItem) {
  char* text = nullptr;
  const int32_t result = controller ? controller->getCycleItemInfo(lSourceIndex, text) : MonitorController2::kFailed;
  *pbstrCycleItem = answerText(result, text);
  return S_OK;
}

// The main source is chosen by exactly 1. Any other value, -1 included, is passed as false, unlike
// the bBlocking flags, where any nonzero value is true.
HRESULT JKVMonitorManagerCtrl2::ClearSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG* plError) {
  *plError =
      controller ? controller->clearSourceOsdAtIndex(lSourceIndex, bMainSource == 1) : MonitorController2::kFailed;
  return S_OK;
}

// Placement, colours and transparency go to the controller without the range check that
// SetOSDFormat makes. A null text becomes an empty one, and bMainSource must be exactly 1 to
// select the main source.
HRESULT JKVMonitorManagerCtrl2::AddSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG lX, LONG lY,
                                                    BSTR bstrText, LONG lTextColor, LONG lBackColor,
                                                    LONG lBackTransparency, LONG lTextSize, LONG* plError) {
  *plError = controller
                 ? controller->addSourceOsdAtIndex(lSourceIndex, bMainSource == 1, lX, lY, bstrText ? bstrText : u"",
                                                   lTextColor, lBackColor, lBackTransparency, lTextSize)
                 : MonitorController2::kFailed;
  return S_OK;
}
