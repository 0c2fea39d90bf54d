// TestControl.h - the test control: a control of the framework with the dual interface
// ITestControl and the event interface _ITestControlEvents (TestControlTypes.h), whose calls are
// logged by IKVDispatchImpl, whose events are logged by IKVControlEventsLog and fired through
// IConnectionPointImplMT from the calling thread or from a worker thread.
//
// Add returns lValue + sStep; Fail fails with error information "The test control refuses.";
// FireLinkUp and FireMessage fire on the calling thread; FireFromWorker starts a worker that
// enters a single-threaded apartment and fires LinkUp(1, 1) ... LinkUp(lCount, 1), then
// LinkDown. The control's final release waits for its worker, dispatching the calls it
// marshals into this thread meanwhile.
#pragma once

#include <atomic>
#include <thread>

#include "common/ControlRegistration.h"
#include "common/kv_atlcom_ext.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "tests/common/testcontrol/TestControlTypes.h"

template <class T>
class CProxy_ITestControlEvents : public IConnectionPointImplMT<T, &DIID__ITestControlEvents> {
 public:
  void Fire_LinkUp(LONG lSourceId, SHORT sType) { fireEvent(*this, 1, {lSourceId, sType}); }
  void Fire_LinkDown() { fireEvent(*this, 2, {}); }
  void Fire_Message(BSTR bstrText) { fireEvent(*this, 3, {bstrText}); }
};

inline constexpr ControlRegistration kTestControlRegistration = {kTestControlProgId,
                                                                 u"TestControl Class",
                                                                 u"TestControl Class",
                                                                 &CLSID_TestControl,
                                                                 &LIBID_TestControlLib,
                                                                 101,
                                                                 131473,
                                                                 false,
                                                                 true};

class CTestControl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<CTestControl, ITestControl, &IID_ITestControl, &LIBID_TestControlLib>,
      public IKVControlEventsLog<CTestControl, &DIID__ITestControlEvents, &LIBID_TestControlLib>,
      public CComCoClass<CTestControl, &CLSID_TestControl>,
      public IProvideClassInfo2Impl<&CLSID_TestControl, &DIID__ITestControlEvents, &LIBID_TestControlLib>,
      public CProxy_ITestControlEvents<CTestControl>,
      public IConnectionPointContainerImpl<CTestControl> {
 public:
  using ComMap =
      kvcom::ComMap<kvcom::ComEntry<IID_ITestControl, ITestControl>, kvcom::ComEntry<IID_IDispatch, ITestControl>,
                    kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy_ITestControlEvents<CTestControl>>;

  // Writes or removes the keys of kTestControlRegistration (defined by the library that holds
  // the class, TestControlLibrary.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct();
  void FinalRelease();

  HRESULT STDMETHODCALLTYPE get_Port(LONG* value) override;
  HRESULT STDMETHODCALLTYPE put_Port(LONG value) override;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override;
  HRESULT STDMETHODCALLTYPE Add(LONG lValue, SHORT sStep, LONG* plResult) override;
  HRESULT STDMETHODCALLTYPE Fail() override;
  HRESULT STDMETHODCALLTYPE FireLinkUp(LONG lSourceId, SHORT sType) override;
  HRESULT STDMETHODCALLTYPE FireMessage(BSTR bstrText) override;
  HRESULT STDMETHODCALLTYPE FireFromWorker(LONG lCount) override;
  HRESULT STDMETHODCALLTYPE Describe(LONG lValue, SHORT* psHalf, BSTR* pbstrText) override;

 private:
  // Waits for the worker, dispatching this thread's messages meanwhile.
  void joinWorker();

  LONG port = 0;
  BSTR name = nullptr;
  std::thread worker;
  std::atomic<bool> workerDone{true};
};
