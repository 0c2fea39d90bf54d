/*
 * Hands an interface pointer from one apartment to another through a marshalling stream, which can
 * also be found by a numeric id. The first test marshals on the test thread, redeems the id in
 * another apartment and checks that the call comes back to this thread. The second covers
 * unmarshalling at home, a stream that did not come from marshalling, and one released unused.
 * Both end by checking the object's reference count, so a reference left behind by a stream or
 * proxy shows.
 */
#include "platform/com/runtime/marshal.h"

#include <gtest/gtest.h>

#include "tests/platform/com/runtime/ApartmentObjects.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

using MarshalTest = ComTest;

TEST_F(MarshalTest, AStreamServesExactlyOneReceiverByItsId) {
  ThreadDispatch* const object = new ThreadDispatch;
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &stream));
  const DWORD id = kvcom::marshalStreamId(stream);
  EXPECT_NE(0u, id);
  EXPECT_EQ(stream, kvcom::streamFromMarshalId(id));

  // The starting values are the opposite of the expected ones, so a lambda that never gets this
  // far cannot pass.
  HRESULT first = E_FAIL;
  HRESULT second = S_OK;
  HRESULT called = E_FAIL;
  EXPECT_TRUE(runInOtherApartment([&] {
    IDispatch* proxy = nullptr;
    first =
        CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(id), IID_IDispatch, reinterpret_cast<void**>(&proxy));
    if (proxy == nullptr) return;
    DISPPARAMS none{};
    called = proxy->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    proxy->Release();
    void* again = nullptr;
    second = CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(id), IID_IDispatch, &again);
  }));
  EXPECT_EQ(S_OK, first);
  EXPECT_EQ(S_OK, called);
  EXPECT_EQ(GetCurrentThreadId(), object->lastThread.load());
  EXPECT_EQ(E_INVALIDARG, second) << "a second use finds no stream";
  EXPECT_EQ(nullptr, kvcom::streamFromMarshalId(id));
  // The proxy's reference may go only once this thread handles messages, so it pumps until the
  // test's own reference is the last.
  kvtest::pumpMessagesUntil([&] { return object->references() == 1; }, 1000);
  EXPECT_EQ(1u, object->references());
  object->Release();
}

TEST_F(MarshalTest, UnmarshallingAtHomeGivesTheObjectAndForeignStreamsAreRefused) {
  ThreadDispatch* const object = new ThreadDispatch;
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(kTestEventsIid, object, &stream));
  void* unmarshalled = nullptr;
  EXPECT_EQ(S_OK, CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, &unmarshalled));
  EXPECT_EQ(static_cast<IDispatch*>(object), unmarshalled);
  static_cast<IUnknown*>(unmarshalled)->Release();

  IStream* memory = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KvMemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream,
                                   reinterpret_cast<void**>(&memory)));
  EXPECT_EQ(0u, kvcom::marshalStreamId(memory));
  EXPECT_EQ(E_INVALIDARG, CoGetInterfaceAndReleaseStream(memory, IID_IDispatch, &unmarshalled))
      << "and the stream is released";

  ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &stream));
  stream->Release();  // never unmarshalled: its reference goes with it
  EXPECT_EQ(1u, object->references());
  // The variable still holds the address released above, so the null checked next must be written
  // by the failing call.
  EXPECT_EQ(E_NOINTERFACE, CoMarshalInterThreadInterfaceInStream(IID_IStream, object, &stream));
  EXPECT_EQ(nullptr, stream);
  object->Release();
}

}  // namespace
