// The display control's event proxy over the plain connection point: the event block it sends,
// and Fire_Error's record per sink.
#include "kvactivexctrl/pictor/CProxy__IKVActiveXComponentEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ValueText.h"
#include "platform/com/atlcom.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/apartment.h"
#include "tests/support/LogCapture.h"

namespace {

// A control with nothing but the display control's event connection point.
class EventSource : public CComObjectRootEx<CComSingleThreadModel>,
                    public CProxy__IKVActiveXComponentEvents<EventSource>,
                    public IConnectionPointContainerImpl<EventSource> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVActiveXComponentEvents<EventSource>>;
};

// A sink that answers every event with `answer` and keeps "<dispid>(<values>)" of each.
class Sink final : public IDispatch {
 public:
  explicit Sink(HRESULT answer) : answer(answer) {}
  std::vector<std::string> received;

  // Only IUnknown and the event interface are answered. Any other identifier, IID_IDispatch
  // included, sets the pointer to null and gets E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == DIID__IKVActiveXComponentEvents ? static_cast<IDispatch*>(this) : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count never deletes the sink, which is a member of the fixture; it exists so that TearDown
  // can check that every reference was given back.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
    EXPECT_EQ(IID_NULL, iid);
    // 0x400 is LOCALE_USER_DEFAULT.
    EXPECT_EQ(0x400u, lcid);
    EXPECT_EQ(DISPATCH_METHOD, flags);
    EXPECT_EQ(0u, params->cNamedArgs);
    // Events are sent without asking for a result, exception details or an argument index, so the
    // HRESULT is all a sink can answer.
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(nullptr, excepInfo);
    EXPECT_EQ(nullptr, argErr);
    std::string text = std::to_string(member) + "(";
    // rgvarg holds the arguments last first, so counting down restores declaration order. For
    // Fire_MouseWheel(4, 7, 8, -120) rgvarg[3] is 4 and rgvarg[0] is -120. Without arguments the
    // loop is skipped and the text is "17()".
    for (UINT k = params->cArgs; k > 0; --k) {
      const VARIANT& value = params->rgvarg[k - 1];
      // The variant type follows each value, so a wrong width shows too: 2 is VT_I2, 3 is VT_I4
      // and 8 is VT_BSTR.
      text += (k == params->cArgs ? "" : ",") + kvcom::toUtf8(valueText(value)) + ":" + std::to_string(value.vt);
    }
    received.push_back(text + ")");
    // The event is recorded before this, so a failing sink keeps its record as well.
    return answer;
  }
  int refs = 0;

 private:
  const HRESULT answer;
};

class DisplayEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_EQ(S_OK, CComObject<EventSource>::CreateInstance(&source));
    // CreateInstance hands out an object with no references; this one is the fixture's own and is
    // dropped in TearDown.
    source->AddRef();
    // The failing sink is advised first, so a proxy that stopped at the first failure would leave
    // the succeeding one without events. The log test also relies on this order.
    ASSERT_EQ(S_OK, source->Advise(&failing, &failingCookie));
    ASSERT_EQ(S_OK, source->Advise(&succeeding, &succeedingCookie));
  }
  void TearDown() override {
    // Both sinks are disconnected before the source is released, and their counts must then be
    // back at zero. COM is closed last, once the source has been released.
    EXPECT_EQ(S_OK, source->Unadvise(failingCookie));
    EXPECT_EQ(S_OK, source->Unadvise(succeedingCookie));
    source->Release();
    EXPECT_EQ(0, failing.refs);
    EXPECT_EQ(0, succeeding.refs);
    CoUninitialize();
  }

  CComObject<EventSource>* source = nullptr;
  Sink failing{E_FAIL};
  Sink succeeding{S_OK};
  DWORD failingCookie = 0;
  DWORD succeedingCookie = 0;
};

TEST_F(DisplayEventsTest, EventsCarryTheirArgumentsInDeclarationOrderToEverySink) {
  source->Fire_DropFiles(2, 1, const_cast<BSTR>(u"c:\\clip.avi"), 10, -1);
  source->Fire_EraseBkgnd();
  source->Fire_MouseWheel(4, 7, 8, -120);
  const std::vector<std::string> expected = {"21(2:3,1:3,c:\\clip.avi:8,10:3,-1:3)", "17()", "15(4:2,7:3,8:3,-120:2)"};
  EXPECT_EQ(expected, failing.received) << "a failing sink still gets every event";
  EXPECT_EQ(expected, succeeding.received);
}

TEST_F(DisplayEventsTest, ErrorWritesOneDebugRecordPerSink) {
  // Capturing has to begin before the event is fired, as the records are written during
  // Fire_Error.
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  source->Fire_Error(203, 5, 0);
  EXPECT_EQ(std::vector<std::string>{"2(203:3,5:3,0:2)"}, succeeding.received);
  // Filtering by name keeps other log output from upsetting the count of one record per sink.
  const std::vector<LoggedLine> lines = capture->linesContaining("Fire_Error");
  ASSERT_EQ(2u, lines.size());
  // Records follow the order of advising: E_FAIL from the first sink, then S_OK from the second.
  EXPECT_EQ("Fire_Error: FAILED!  ", lines[0].line);
  EXPECT_EQ("Fire_Error: S_OK  ", lines[1].line);
  EXPECT_EQ(3, lines[0].level);
}

}  // namespace
