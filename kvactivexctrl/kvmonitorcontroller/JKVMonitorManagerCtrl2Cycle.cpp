// JKVMonitorManagerCtrl2Cycle.cpp - the members that load, build and save cycles.
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl2.h"

#include <string>

#include "kvapi/kvutils/core/JUTF8Codec.h"

namespace {

// Forwards the building, loading and saving of a cycle of sources from COM calls to the
// controller. Each method does nothing without a controller and still returns S_OK, so a caller
// cannot tell a skipped call from a delivered one; AddSourceOSD3 is the one that also hands back a
// result. Text goes out as UTF-8 except in AddSourceOSD3, which passes the UTF-16 text itself. No
// call order is checked or remembered here: begin, add, end and load calls are passed on as they
// come.
constexpr int32_t kTextSize = 18;

// The result is a temporary at the call sites, so the c_str() taken from it is valid only until
// the end of that controller call.
std::string utf8(BSTR text) { return JUTF8Codec::toUTF8String(text); }

}  // namespace

// All four bounds are inclusive: x 1, y 100 and colours 0 and 2 pass, while y 101 fails.
// AddSourceOSD3 and SetOSDFormat both use it to refuse a text before the controller sees it.
bool JKVMonitorManagerCtrl2::placementInRange(LONG x, LONG y, LONG textColor, LONG backColor) {
  return x >= 0 && x <= 2 && y >= 0 && y <= 100 && textColor >= 0 && textColor <= 2 && backColor >= 0 && backColor <= 2;
}

HRESULT JKVMonitorManagerCtrl2::LoadCycle(BSTR bstrCycleName) {
  if (controller) controller->loadCycleByName(utf8(bstrCycleName).c_str());
  return S_OK;
}

// Any nonzero lNoAutoSwitch counts as true, so 1 and -1 mean the same.
HRESULT JKVMonitorManagerCtrl2::BeginCustomCycle(BSTR bstrCycleMode, LONG lNoAutoSwitch) {
  if (controller) controller->beginCustomCycle(utf8(bstrCycleMode).c_str(), lNoAutoSwitch != 0);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddSourceId(LONG lId, LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller) controller->addSourceId(lId, lTimeAlive, lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddNetworkSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut,
                                                 LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller)
    controller->addNetworkSource(utf8(bstrProto).c_str(), utf8(bstrHost).c_str(), lPort, lTimeOut, lTimeAlive,
                                 lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddHardSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller) controller->addHardSource(lCard, lVideoFormat, lTimeAlive, lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddHardSourceEx(LONG lCard, BSTR bstrVideoFormat, LONG lTimeAlive,
                                                LONG lSwitchingTime) {
  if (controller) controller->addHardSourceByName(lCard, utf8(bstrVideoFormat).c_str(), lTimeAlive, lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddFileSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller) controller->addFileSource(utf8(bstrFileName).c_str(), lTimeAlive, lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SetBackupSourceId(LONG lId) {
  if (controller) controller->setBackupSourceId(lId);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SetNetworkBackupSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut,
                                                       LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller)
    controller->setNetworkBackupSource(utf8(bstrProto).c_str(), utf8(bstrHost).c_str(), lPort, lTimeOut, lTimeAlive,
                                       lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SetHardBackupSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive,
                                                    LONG lSwitchingTime) {
  if (controller) controller->setHardBackupSource(lCard, lVideoFormat, lTimeAlive, lSwitchingTime);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SetFileBackupSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller) controller->setFileBackupSource(utf8(bstrFileName).c_str(), lTimeAlive, lSwitchingTime);
  return S_OK;
}

// The priority threshold comes before the time-out here but is the last argument of setDynamicOsd.
// All of these are plain numbers, so a mix-up of the order would still compile.
HRESULT JKVMonitorManagerCtrl2::SetDynamicOSD(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lPriorityThreshold,
                                              LONG lTimeOut, LONG lTimeAlive, LONG lSwitchingTime) {
  if (controller)
    controller->setDynamicOsd(utf8(bstrProto).c_str(), utf8(bstrHost).c_str(), lPort, lTimeOut, lTimeAlive,
                              lSwitchingTime, lPriorityThreshold);
  return S_OK;
}

// Takes the path of AddSourceOSD2 with the default text size of 18.
HRESULT JKVMonitorManagerCtrl2::AddSourceOSD(BSTR bstrText, LONG bAlert) {
  return AddSourceOSD2(bstrText, bAlert, kTextSize);
}

HRESULT JKVMonitorManagerCtrl2::AddSourceOSD2(BSTR bstrText, LONG bAlert, LONG lTextSize) {
  if (controller) controller->addSourceOsd(utf8(bstrText).c_str(), bAlert != 0, lTextSize);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::AddSourceOSDEx(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lTextFlags) {
  return AddSourceOSDEx2(lX, lY, bstrText, lTextColor, lTextFlags, kTextSize);
}

// Position, colour and flags are passed on unchecked; placementInRange guards only the variant
// that returns a result.
HRESULT JKVMonitorManagerCtrl2::AddSourceOSDEx2(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lTextFlags,
                                                LONG lTextSize) {
  if (controller) controller->addSourceOsdEx(lX, lY, utf8(bstrText).c_str(), lTextColor, lTextFlags, lTextSize);
  return S_OK;
}

// The result is set to -1 first and stays so when there is no controller or the placement is out
// of range, for example with lX 3. A null text is replaced by an empty one before the call.
HRESULT JKVMonitorManagerCtrl2::AddSourceOSD3(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lBackgroundColor,
                                              LONG lTextSize, LONG* plResult) {
  *plResult = -1;
  if (controller && placementInRange(lX, lY, lTextColor, lBackgroundColor))
    *plResult = controller->addSourceOsd3(lX, lY, bstrText ? bstrText : u"", lTextColor, lBackgroundColor, lTextSize);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::ClearSourceOSD() {
  if (controller) controller->clearSourceOsd();
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::EndCustomCycle() {
  if (controller) controller->endCustomCycle();
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::LoadCustomCycle() {
  if (controller) controller->loadCustomCycle();
  return S_OK;
}

// Saves only while get_Status reports a nonzero status. The local starts at 0, so a status that is
// not filled in also means no save, and the caller still gets S_OK.
HRESULT JKVMonitorManagerCtrl2::SaveCycle(BSTR bstrCycleName, LONG lAsDefault) {
  LONG status = 0;
  get_Status(&status);
  if (controller && status != 0) controller->saveCycle(utf8(bstrCycleName).c_str(), lAsDefault != 0);
  return S_OK;
}
