/*
 * Saves a source control's state and loads it into a second control, through a stream, a property
 * bag and a storage, and checks that the target ends up like the source. The fixture gives the
 * source known values and leaves the target as created. A test fetches the persistence interface
 * it needs with as<>, saves, rewinds if it works on a stream, and loads. Other cases load damaged
 * or incomplete data and check the error code or what the target keeps.
 */
#include "platform/com/atlpersist.h"

#include <gtest/gtest.h>

#include "platform/com/atlstorage.h"
#include "tests/platform/com/AtlTest.h"
#include "tests/platform/com/AtlTestControl.h"
#include "tests/platform/com/automation/VariantValues.h"
#include "tests/support/AtlTestSinks.h"

namespace {

using namespace testvalues;

class AtlPersistTest : public AtlTest {
 protected:
  void SetUp() override {
    AtlTest::SetUp();
    source = newControl();
    target = newControl();
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, target);
    source->port = 8001;
    source->name = u"video.example";
    source->sizeExtent = {9525, 7620};
  }
  void TearDown() override {
    source->Release();
    target->Release();
    AtlTest::TearDown();
  }

  static CComObject<CAtlControl>* newControl() {
    CComObject<CAtlControl>* control = nullptr;
    if (FAILED(CComObject<CAtlControl>::CreateInstance(&control))) return nullptr;
    // The fixture lives on this one reference, which TearDown gives back.
    control->AddRef();
    return control;
  }
  template <class I>
  static I* as(CComObject<CAtlControl>* control, REFIID iid) {
    return static_cast<I*>(CAtlControl::ComMap::find(static_cast<CAtlControl*>(control), iid));
  }
  static IStream* newStream() {
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, kvcom::createMemoryStream(IID_IStream, reinterpret_cast<void**>(&stream)));
    return stream;
  }
  // A stream has a single position for reading and writing, so after a save it stands at the end
  // and a load would find nothing to read.
  static void rewind(IStream* stream) {
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  // The whole list of setter calls is compared, so the target must have been loaded just once
  // since puts was last empty.
  void expectTargetLikeSource() {
    EXPECT_EQ(8001, target->port);
    EXPECT_EQ(u"video.example", target->name);
    EXPECT_EQ(9525, target->sizeExtent.cx);
    EXPECT_EQ(7620, target->sizeExtent.cy);
    EXPECT_EQ((std::vector<DISPID>{2, 3}), target->puts) << "each property through its setter, in map order";
    EXPECT_EQ(S_FALSE, as<IPersistStreamInit>(target, IID_IPersistStreamInit)->IsDirty());
  }

  CComObject<CAtlControl>* source = nullptr;
  CComObject<CAtlControl>* target = nullptr;
};

TEST_F(AtlPersistTest, StreamRoundTripPutsEachPropertyInMapOrder) {
  IPersistStreamInit* saving = as<IPersistStreamInit>(source, IID_IPersistStreamInit);
  source->SetDirty(true);
  EXPECT_EQ(S_OK, saving->IsDirty());
  IStream* stream = newStream();
  // TRUE asks Save to clear the dirty flag, which the next check relies on.
  ASSERT_EQ(S_OK, saving->Save(stream, TRUE));
  EXPECT_EQ(S_FALSE, saving->IsDirty());
  ULARGE_INTEGER size = {};
  ASSERT_EQ(S_OK, saving->GetSizeMax(&size));
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, size.QuadPart);
  // version, _cx, _cy, Port (type + 4), Name (type + count + 13 units)
  EXPECT_EQ(4u + 4 + 4 + 6 + 6 + 26, size.QuadPart);

  rewind(stream);
  // Set beforehand so that the later IsDirty check proves that Load clears the flag.
  target->SetDirty(true);
  ASSERT_EQ(S_OK, as<IPersistStreamInit>(target, IID_IPersistStreamInit)->Load(stream));
  expectTargetLikeSource();
  stream->Release();
}

TEST_F(AtlPersistTest, StreamLoadRejectsAnotherVersionAndAShortStream) {
  IPersistStreamInit* loading = as<IPersistStreamInit>(target, IID_IPersistStreamInit);
  IStream* stream = newStream();
  const DWORD otherVersion = 0x00020000;
  stream->Write(&otherVersion, sizeof otherVersion, nullptr);
  rewind(stream);
  EXPECT_EQ(E_FAIL, loading->Load(stream));
  stream->Release();

  stream = newStream();
  ASSERT_EQ(S_OK, as<IPersistStreamInit>(source, IID_IPersistStreamInit)->Save(stream, FALSE));
  ULARGE_INTEGER cut = {};
  // That is 34 bytes: 24 up to the start of the text, then 5 of its 13 characters. Version,
  // extents and Port are intact, so the read fails only inside Name.
  cut.QuadPart = 4 + 4 + 4 + 6 + 6 + 10;  // within Name's text
  stream->SetSize(cut);
  rewind(stream);
  EXPECT_EQ(STG_E_READFAULT, loading->Load(stream));
  EXPECT_TRUE(target->name.empty()) << "a text cut short is not put";
  stream->Release();
}

TEST_F(AtlPersistTest, PropertyBagRoundTripAndMissingProperties) {
  auto* bag = new MemoryPropertyBag;
  ASSERT_EQ(S_OK, as<IPersistPropertyBag>(source, IID_IPersistPropertyBag)->Save(bag, TRUE, TRUE));
  ASSERT_NE(nullptr, bag->find(u"_cx"));
  EXPECT_EQ("VT_UI4 9525", describe(*bag->find(u"_cx")));
  EXPECT_EQ("VT_I4 8001", describe(*bag->find(u"Port")));
  EXPECT_EQ("VT_BSTR 'video.example'", describe(*bag->find(u"Name")));

  IPersistPropertyBag* loading = as<IPersistPropertyBag>(target, IID_IPersistPropertyBag);
  ASSERT_EQ(S_OK, loading->Load(bag, nullptr));
  expectTargetLikeSource();

  // A bag holding text for Port and no Name: Port is read as the property's type, Name kept.
  bag->erase(u"Name");
  Owned text(testvalues::text(u"31337"));
  bag->Write(u"Port", &text.v);
  // The first load left {2, 3} here. Without clearing, the check below could not show that just
  // Port was put this time.
  target->puts.clear();
  ASSERT_EQ(S_OK, loading->Load(bag, nullptr));
  EXPECT_EQ(31337, target->port);
  EXPECT_EQ(u"video.example", target->name);
  EXPECT_EQ((std::vector<DISPID>{2}), target->puts);
  bag->Release();
}

TEST_F(AtlPersistTest, StorageRoundTripThroughTheContentsStream) {
  IStorage* storage = nullptr;
  ASSERT_EQ(S_OK, kvcom::createMemoryStorage(&storage));
  IPersistStorage* loading = as<IPersistStorage>(target, IID_IPersistStorage);
  // An empty storage has no stream to load from. The failed attempt must leave both objects
  // usable, because the same pair is used again below.
  EXPECT_EQ(STG_E_FILENOTFOUND, loading->Load(storage));
  ASSERT_EQ(S_OK, as<IPersistStorage>(source, IID_IPersistStorage)->Save(storage, TRUE));
  IStream* contents = nullptr;
  ASSERT_EQ(S_OK, storage->OpenStream(u"Contents", nullptr, STGM_READ, 0, &contents));
  // Opening it only proved that Save created it under this name.
  contents->Release();
  ASSERT_EQ(S_OK, loading->Load(storage));
  expectTargetLikeSource();
  CLSID clsid = CLSID_NULL;
  EXPECT_EQ(S_OK, loading->GetClassID(&clsid));
  EXPECT_EQ(CLSID_TestLink, clsid);
  storage->Release();
}

}  // namespace
