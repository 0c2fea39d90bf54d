/*
 * Drives a SitedControl against a fake control and checks the exact order of the container calls
 * that the control receives. The fake appends each call of interest to a list of strings, and
 * during its activation verb it questions the site as a real control would. Each case sites the
 * control, compares the list, clears it, then resizes, changes an ambient property and releases,
 * and compares again. The fake also counts its references, so a container that keeps one after
 * release is caught at the end.
 */
#include "platform/com/SitedControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/olectl.h"
#include "platform/user/window.h"

namespace {

// A control that records, in order, the container calls it receives, and what the site answers
// it during in-place activation.
class RecordingControl final : public IOleObject,
                               public IOleInPlaceObject,
                               public IPersistStreamInit,
                               public IPersistPropertyBag,
                               public IOleControl {
 public:
  // The status bits are fixed at construction because the container reads them while siting, to
  // decide whether the site or the initialisation comes first.
  explicit RecordingControl(DWORD miscStatus) : miscStatus(miscStatus) {}

  std::vector<std::string> calls;
  // Starts at 1 for the test itself, which owns the object on its stack.
  ULONG references = 1;
  // Holds a counted reference from SetClientSite until a null site replaces it.
  IOleClientSite* site = nullptr;
  RECT place = {};
  bool userMode = false;

  // Each interface is a different base with its own address, so the cast has to name the right
  // one. IUnknown is answered with the IOleObject base every time, since COM compares objects by
  // that pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) *object = static_cast<IOleObject*>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) *object = static_cast<IOleInPlaceObject*>(this);
    if (iid == IID_IPersistStreamInit) *object = static_cast<IPersistStreamInit*>(this);
    if (iid == IID_IPersistPropertyBag) *object = static_cast<IPersistPropertyBag*>(this);
    if (iid == IID_IOleControl) *object = static_cast<IOleControl*>(this);
    if (*object == nullptr) return E_NOINTERFACE;
    ++references;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Does not delete at zero, because the object lives on the test's stack; the count is only
  // evidence for the final check.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* newSite) override {
    // A null site gets its own text, so the list tells siting from unsiting.
    calls.push_back(newSite != nullptr ? "SetClientSite" : "SetClientSite(null)");
    if (site != nullptr) site->Release();
    site = newSite;
    if (site != nullptr) site->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD option) override {
    calls.push_back("Close " + std::to_string(option));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Plays a control's in-place activation: finds the in-place site, checks its window and consent,
  // announces the activation, takes the position, then reads the ambient UserMode.
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG*, IOleClientSite* active, LONG, HWND parent,
                                   const RECT* position) override {
    calls.push_back("DoVerb " + std::to_string(verb));
    IOleInPlaceSite* inPlace = nullptr;
    // Without a site, or with one that cannot host in place, the verb fails before anything else
    // is asked.
    if (active == nullptr || FAILED(active->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
      return E_FAIL;
    HWND window = 0;
    inPlace->GetWindow(&window);
    // A mismatch is added to the list instead of being asserted here, so the comparison in the
    // test fails and shows at which step it happened.
    if (window != parent || inPlace->CanInPlaceActivate() != S_OK) calls.push_back("wrong site");
    inPlace->OnInPlaceActivate();
    // Copied by value, since the rectangle belongs to the caller and is only good during the call.
    place = *position;
    inPlace->Release();
    IDispatch* ambient = nullptr;
    // Ambient properties are optional: if the site has no IDispatch, userMode stays false and the
    // verb still succeeds.
    if (SUCCEEDED(active->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) {
      VARIANT value;
      VariantInit(&value);
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      // Only a VT_BOOL counts as an answer. The value is compared with VARIANT_FALSE because true
      // is -1 in a variant.
      if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                    nullptr)))
        userMode = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
      ambient->Release();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    *status = miscStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    *hwnd = 0;
    // Reports that the control has no window, which makes SitedControl::window fall back to the
    // site's.
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    calls.push_back("InPlaceDeactivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT*) override {
    // Writes the right and bottom edges, which equal width and height only for a rectangle that
    // starts at 0,0. A resize to 200 by 100 must therefore give "200x100".
    calls.push_back("SetObjectRects " + std::to_string(position->right) + "x" + std::to_string(position->bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IPersistStreamInit and IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // Expected only when no bag is given; with a bag, the load below takes its place.
  HRESULT STDMETHODCALLTYPE InitNew() override {
    calls.push_back("InitNew");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag*, IErrorLog*) override {
    calls.push_back("Load bag");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID dispid) override {
    // The id is part of the text, so the test can tell which property was announced: -709 is
    // UserMode.
    calls.push_back("OnAmbientPropertyChange " + std::to_string(dispid));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

 private:
  const DWORD miscStatus;
};

// A bag that holds nothing; the control under test only records that it was loaded from it.
struct EmptyBag final : IPropertyBag {
  // The counts are constants because the bag lives on the test's stack and nothing checks its
  // references.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // E_INVALIDARG is how a property bag says that it does not hold the named property.
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return S_OK; }
};

TEST(SitedControl, SitesActivatesResizesTellsAndReleasesInAContainersOrder) {
  // The status bits decide whether SetClientSite comes before or after the initialisation, and the
  // bag decides between "Load bag" and "InitNew". In each case activation comes last, as verb -5,
  // OLEIVERB_INPLACEACTIVATE.
  const struct {
    const char* what;
    DWORD miscStatus;
    bool withBag;
    std::vector<std::string> siting;
  } cases[] = {
      {"initialised, then sited", 0, false, {"InitNew", "SetClientSite", "DoVerb -5"}},
      {"sited first when it asks", OLEMISC_SETCLIENTSITEFIRST, false, {"SetClientSite", "InitNew", "DoVerb -5"}},
      {"loaded from a bag", 0, true, {"Load bag", "SetClientSite", "DoVerb -5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the inner block so that it outlives the SitedControl and its list and count
    // can be read afterwards.
    RecordingControl control(c.miscStatus);
    EmptyBag bag;
    {
      SitedControl sited;
      // The cast picks one base, because the control reaches IUnknown through several and the
      // conversion would be ambiguous.
      ASSERT_EQ(S_OK, sited.site(static_cast<IOleObject*>(&control), c.withBag ? &bag : nullptr, 360, 288));
      EXPECT_EQ(c.siting, control.calls);
      EXPECT_TRUE(control.userMode) << "UserMode is true unless changed";
      EXPECT_EQ(360, control.place.right);
      EXPECT_EQ(288, control.place.bottom);
      EXPECT_EQ(sited.site()->containerWindow(), sited.window()) << "a control without a window: the site's";
      RECT client = {};
      GetClientRect(sited.site()->containerWindow(), &client);
      // The site's window must have been fitted to the requested size, not left at the size it was
      // created with.
      EXPECT_EQ(360, client.right);

      // Drops the siting calls, so the list compared below starts with the resize.
      control.calls.clear();
      ASSERT_EQ(S_OK, sited.resize(200, 100));
      VARIANT off;
      VariantInit(&off);
      off.vt = VT_BOOL;
      off.boolVal = VARIANT_FALSE;
      // The name is matched without regard to case. The site's value changes and the control is
      // told, which shows up as the -709 entry.
      ASSERT_EQ(S_OK, sited.changeAmbient("usermode", off));
      EXPECT_FALSE(sited.site()->userMode);
      // An unknown name must fail without notifying the control; the expected list has just one
      // ambient change.
      EXPECT_EQ(DISP_E_UNKNOWNNAME, sited.changeAmbient("Colour", off));
      // Released explicitly, then the destructor runs at the end of the block. The closing calls
      // may appear only once, so the destructor must not repeat them.
      sited.release();
    }
    // Deactivation precedes closing, and the site is taken away last, so the control can still
    // reach it while it shuts down. Close 1 is OLECLOSE_NOSAVE.
    const std::vector<std::string> after = {"SetObjectRects 200x100", "OnAmbientPropertyChange -709",
                                            "InPlaceDeactivate", "Close 1", "SetClientSite(null)"};
    EXPECT_EQ(after, control.calls);
    EXPECT_EQ(nullptr, control.site);
    // The 1 that is left is the test's own initial reference.
    EXPECT_EQ(1u, control.references) << "every reference the container took is released";
  }
}

}  // namespace
