// JKVMonitorManagerCtrl2Compat.cpp - the members of the version-1 interface: deprecation lines,
// fixed results, and the five that map onto version-2 members.
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl2.h"

#include <string>

#include "common/AnsiText.h"
#include "kvactivexctrl/kvmonitorcontroller/Ctrl2Text.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/com/automation/bstr.h"

namespace {

// A host text for a log line only, in the system's code page.
std::string logged(BSTR text) { return ansiText(text ? std::u16string(text) : std::u16string()); }

}  // namespace

// Answers 0 without reading an argument or reaching the controller. SetSource, by contrast, still
// leads to a source being added.
HRESULT JKVMonitorManagerCtrl2::AddSource(BSTR, SHORT, LONG, BSTR, BSTR, LONG, SHORT* pnRet) {
  logDebugf("KVMonitorManagerCtrl2 - AddSource(...) has been deprecated.\n");
  *pnRet = 0;
  return S_OK;
}

// Replaces the version-1 call with a custom cycle holding a single network source. With nCard 3
// and lTime 10, both numbers appear in the log line and nowhere else: the source gets the fixed
// times used below.
HRESULT JKVMonitorManagerCtrl2::SetSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                          LONG lPort, SHORT* pnRet) {
  // The first six arguments echo the call itself; the last four fill the calls made from it, where
  // the name comes last because it becomes the on-screen text. The strings from logged() are
  // temporaries that live until this statement ends, so their c_str() pointers must not be kept
  // beyond it.
  logDebugf(
      "KVMonitorManagerCtrl2 - SetSource(...) has been deprecated. Please use BeginCustomCycle(), "
      "AddNetworkSource(), AddSourceOSD(), EndCustomCycle() and LoadCustomCycle() instead. Adding the source "
      "ANYWAYS! SetSource(\"%s\", %d, %d, \"%s\", \"%s\", %d) calls BeginCustomCycle(\"SEQUENTIAL\", 0), "
      "AddNetworkSource(\"%s\", \"%s\", %d, 5000, 5000, 0), AddSourceOSD(\"%s\", 0), EndCustomCycle(), "
      "LoadCustomCycle()\n",
      logged(bstrProto).c_str(), nCard, lTime, logged(bstrName).c_str(), logged(bstrServer).c_str(), lPort,
      logged(bstrProto).c_str(), logged(bstrServer).c_str(), lPort, logged(bstrName).c_str());
  // The member takes a BSTR, which carries its length in front of the text, so a plain literal
  // will not do. It stays ours to free after the call.
  BSTR sequential = SysAllocString(u"SEQUENTIAL");
  BeginCustomCycle(sequential, 0);
  SysFreeString(sequential);
  // The two 5000s are the time-out and the time alive, the 0 is the switching time. The source has
  // to be added between the begin and the end of the cycle, and its text after it.
  AddNetworkSource(bstrProto, bstrServer, lPort, 5000, 5000, 0);
  AddSourceOSD(bstrName, 0);
  EndCustomCycle();
  // The HRESULTs of these steps are not examined, so the 0 given to the host says nothing about
  // how they went.
  LoadCustomCycle();
  *pnRet = 0;
  return S_OK;
}

// The card number is ignored because the control drives a single output. The result is 1 even when
// resetOutput finds Status 0 and resets nothing.
HRESULT JKVMonitorManagerCtrl2::ResetCard(SHORT, SHORT* pnRet) {
  resetOutput();
  *pnRet = 1;
  return S_OK;
}

// One output per control, hence a constant 1 with no request sent.
HRESULT JKVMonitorManagerCtrl2::GetCardsCount(SHORT* pnCount) {
  logDebugf("KVMonitorManagerCtrl2 - GetCardsCount(...) has been deprecated.\n");
  *pnCount = 1;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::GetSourcesList(SHORT, SHORT* pnRet) {
  logDebugf("KVMonitorManagerCtrl2 - GetSourcesList(...) has been deprecated.\n");
  *pnRet = 0;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SaveConfig(BSTR bstrName, SHORT* pnRet) {
  logDebugf("KVMonitorManagerCtrl2 - SaveConfig(...) has been deprecated. Use SaveCycle instead.\n");
  logDebugf("KVMonitorManagerCtrl2 - SaveConfig(\"%s\") calls SaveCycle(\"%s\", 0)\n", logged(bstrName).c_str(),
            logged(bstrName).c_str());
  // The 0 is lAsDefault, so the cycle is not saved as the default one. SaveCycle has no out
  // argument, which leaves the fixed 1 below to mean only that the call was made.
  SaveCycle(bstrName, 0);
  *pnRet = 1;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::LoadConfig(BSTR bstrName, SHORT* pnRet) {
  logDebugf("KVMonitorManagerCtrl2 - LoadConfig(...) has been deprecated. Use LoadCycle instead.\n");
  logDebugf("KVMonitorManagerCtrl2 - LoadConfig(\"%s\") calls LoadCycle(\"%s\")\n", logged(bstrName).c_str(),
            logged(bstrName).c_str());
  // As with SaveConfig, there is no outcome to pass on, and the host receives 1 in every case.
  LoadCycle(bstrName);
  *pnRet = 1;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::GetConfigsList(BSTR* pbstrCfgs) {
  logDebugf("KVMonitorManagerCtrl2 - GetConfigsList(...) has been deprecated.\n");
  *pbstrCfgs = newBstrFromUtf8(nullptr);
  return S_OK;
}

// No error is stored in this version: after SetLastError(5) this still gives 0.
HRESULT JKVMonitorManagerCtrl2::GetLastError(LONG* plLastError) {
  logDebugf("KVMonitorManagerCtrl2 - GetLastError(...) has been deprecated.\n");
  *plLastError = 0;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::SetLastError(LONG) {
  logDebugf("KVMonitorManagerCtrl2 - SetLastError(...) has been deprecated.\n");
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::GetOSD(SHORT, BSTR* pbstrOSD) {
  logDebugf("KVMonitorManagerCtrl2 - GetOSD(...) been deprecated.\n");
  *pbstrOSD = newBstrFromUtf8(nullptr);
  return S_OK;
}

// Neither the position, the colours nor the text is used. ResetCardAndSetOSD is the version-1 text
// member that still passes its text on.
HRESULT JKVMonitorManagerCtrl2::SetOSD(SHORT, LONG, LONG, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, BSTR,
                                       LONG* plLastError) {
  logDebugf("KVMonitorManagerCtrl2 - SetOSD(...) been deprecated.\n");
  *plLastError = 0;
  return S_OK;
}

// Unlike SetSource, this builds no cycle from its arguments.
HRESULT JKVMonitorManagerCtrl2::SetSourceEx(SHORT, LONG, BSTR, BSTR, BSTR, LONG, BSTR, BSTR, LONG, SHORT* pnRet) {
  logDebugf("KVMonitorManagerCtrl2 - SetSourceEx(...) been deprecated.\n");
  *pnRet = 0;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl2::ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* plError) {
  logDebugf(
      "KVMonitorManagerCtrl2 - ResetCardAndSetOSD(...) has been deprecated. It calls ResetCard(%d) and "
      "AddSourceOSD(\"%s\", 0)\n",
      nCard, logged(bstrText).c_str());
  // ResetCard writes through its pointer without testing it, so it needs a real variable; the
  // value is a constant and can be dropped.
  SHORT ignored = 0;
  ResetCard(nCard, &ignored);
  // Added after the reset, so that the reset does not follow the new text. The 0 means no alert.
  AddSourceOSD(bstrText, 0);
  *plError = 0;
  return S_OK;
}
