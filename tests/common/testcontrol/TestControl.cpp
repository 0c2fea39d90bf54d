// TestControl.cpp - the test control's members, its firing worker and its registration.
#include "tests/common/testcontrol/TestControl.h"

#include "platform/com/runtime/apartment.h"
#include "platform/kernel/systime.h"
#include "platform/user/messages.h"

HRESULT CTestControl::FinalConstruct() {
  adviseSelf();
  return S_OK;
}

// The worker is joined first because it fires through this object; only then are the self-advise
// and the name taken away.
void CTestControl::FinalRelease() {
  joinWorker();
  unadviseSelf();
  SysFreeString(name);
}

HRESULT CTestControl::get_Port(LONG* value) {
  *value = port;
  return S_OK;
}

HRESULT CTestControl::put_Port(LONG value) {
  port = value;
  return S_OK;
}

// The caller gets its own copy. A name never set has length 0 and reads back as an empty string,
// not null.
HRESULT CTestControl::get_Name(BSTR* value) {
  *value = SysAllocStringLen(name, SysStringLen(name));
  return S_OK;
}

HRESULT CTestControl::put_Name(BSTR value) {
  return SysReAllocStringLen(&name, value, SysStringLen(value)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTestControl::Add(LONG lValue, SHORT sStep, LONG* plResult) {
  *plResult = lValue + sStep;
  return S_OK;
}

HRESULT CTestControl::Fail() { return Error(u"The test control refuses.", IID_ITestControl, E_FAIL); }

HRESULT CTestControl::FireLinkUp(LONG lSourceId, SHORT sType) {
  Fire_LinkUp(lSourceId, sType);
  return S_OK;
}

HRESULT CTestControl::FireMessage(BSTR bstrText) {
  Fire_Message(bstrText);
  return S_OK;
}

HRESULT CTestControl::Describe(LONG lValue, SHORT* psHalf, BSTR* pbstrText) {
  *psHalf = static_cast<SHORT>(lValue / 2);
  const std::string text = std::to_string(lValue);
  // Frees the incoming string before replacing it, so the caller must pass null or a valid BSTR,
  // never an uninitialised pointer.
  SysFreeString(*pbstrText);
  *pbstrText = SysAllocStringLen(std::u16string(text.begin(), text.end()).c_str(), static_cast<UINT>(text.size()));
  return S_OK;
}

HRESULT CTestControl::FireFromWorker(LONG lCount) {
  // Assigning to a std::thread that is still joinable would terminate the program.
  joinWorker();
  // Cleared before the thread starts, so that a quick worker's true is not overwritten.
  workerDone = false;
  worker = std::thread([this, lCount] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (LONG i = 1; i <= lCount; ++i) Fire_LinkUp(i, 1);
    Fire_LinkDown();
    CoUninitialize();
    workerDone = true;
  });
  return S_OK;
}

// Events fired by the worker are marshalled to this thread, so it must dispatch messages while
// waiting. Once the flag is set or 10 seconds have passed, it joins without dispatching.
void CTestControl::joinWorker() {
  constexpr DWORD kBoundMs = 10000;
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
  while (!workerDone && GetTickCount() - start < kBoundMs) {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (worker.joinable()) worker.join();
}
