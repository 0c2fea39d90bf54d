// AtlTestControl.h - a full test control on the framework templates: ITestLink's dispatch with
// the stock AutoSize, the OLE bases, the three persistence bases over a property map
// (_cx, _cy, Port, Name), class information, events and property-change points, object
// safety. Property puts are recorded in order.
#pragma once

#include <vector>

#include "platform/com/atlclassinfo.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"
#include "platform/com/atlstockprop.h"
#include "tests/platform/com/AtlTestLink.h"

// Named as the page of the Port property in the property map.
inline constexpr CLSID CLSID_TestPortPage = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34C09}");

// Declared ahead so that the connection point type can be named before the class that lists it as
// a base.
class CAtlControl;
using AtlControlEventsCP = IConnectionPointImpl<CAtlControl, &DIID_ITestLinkEvents>;

// The bases call back into this class through their template argument, so the members they use,
// such as the maps and the property methods, must stay accessible and keep their names.
class CAtlControl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CAtlControl, &CLSID_TestLink>,
      public CStockPropImpl<CAtlControl, ITestLink, &IID_ITestLink, &LIBID_TestLink>,
      public CComControl<CAtlControl>,
      public IOleObjectImpl<CAtlControl>,
      public IOleInPlaceObjectWindowlessImpl<CAtlControl>,
      public IOleInPlaceActiveObjectImpl<CAtlControl>,
      public IViewObjectExImpl<CAtlControl>,
      public IOleControlImpl<CAtlControl>,
      public IQuickActivateImpl<CAtlControl>,
      public IDataObjectImpl<CAtlControl>,
      public ISpecifyPropertyPagesImpl<CAtlControl>,
      public IPersistStreamInitImpl<CAtlControl>,
      public IPersistPropertyBagImpl<CAtlControl>,
      public IPersistStorageImpl<CAtlControl>,
      public IProvideClassInfo2Impl<&CLSID_TestLink, &DIID_ITestLinkEvents, &LIBID_TestLink>,
      public IConnectionPointContainerImpl<CAtlControl>,
      public AtlControlEventsCP,
      public IPropertyNotifySinkCP<CAtlControl>,
      public IObjectSafetyImpl<CAtlControl, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA> {
 public:
  // Several bases inherit the same interface, so each entry names the base that answers for it.
  // IDispatch goes through ITestLink, IPersist through IPersistStreamInit and IOleWindow through
  // the windowless in-place object; a direct cast from the class would be ambiguous.
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap =
      kvcom::ComMap<E<IID_ITestLink, ITestLink>, E<IID_IDispatch, ITestLink>, E<IID_IViewObjectEx, IViewObjectEx>,
                    E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
                    E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>,
                    E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
                    E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>,
                    E<IID_IPersist, IPersistStreamInit>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
                    E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>, E<IID_IQuickActivate, IQuickActivate>,
                    E<IID_IPersistStorage, IPersistStorage>, E<IID_IPersistPropertyBag, IPersistPropertyBag>,
                    E<IID_IDataObject, IDataObject>, E<IID_IProvideClassInfo, IProvideClassInfo2>,
                    E<IID_IProvideClassInfo2, IProvideClassInfo2>, E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<AtlControlEventsCP, IPropertyNotifySinkCP<CAtlControl>>;

  // The ids 2 and 3 are the ones that put_Port and put_Name record, so a load through this map
  // shows up in puts. The array is static because the returned span only points at it.
  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
    static constexpr kvcom::PropertyMapEntry map[] = {
        kvcom::extentWidthProperty<CAtlControl>(), kvcom::extentHeightProperty<CAtlControl>(),
        kvcom::dispatchProperty(u"Port", 2, &CLSID_TestPortPage), kvcom::dispatchProperty(u"Name", 3)};
    return map;
  }
  // Reports success without writing to the registry.
  static HRESULT UpdateRegistry(BOOL) { return S_OK; }

  CAtlControl() {
    // Makes the control create a window of its own rather than activate windowless.
    windowOnly = true;
    // The extents are kept in units of 0.01 mm. At 96 pixels an inch, 25 pixels are 25 * 2540 /
    // 96, about 661 units.
    const SIZEL pixels = {25, 25};
    AtlPixelToHiMetric(&pixels, &sizeExtent);
    // The natural size must be copied after the conversion, or it would miss the converted extent.
    sizeNatural = sizeExtent;
  }

  // The property puts in the order they ran.
  std::vector<DISPID> puts;
  // The messages the control window received.
  std::vector<UINT> messages;

  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD map) {
    // Recorded before the base handles the message, so messages that nothing handles are listed
    // too.
    messages.push_back(message);
    return CComControl<CAtlControl>::ProcessWindowMessage(hwnd, message, wParam, lParam, result, map);
  }

  HRESULT STDMETHODCALLTYPE Connect(BSTR, LONG, LONG* result) override {
    *result = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Port(LONG* value) override {
    *value = port;
    return S_OK;
  }
  // The value is stored before the change is announced, so a sink that reads Port during the
  // notification gets the new one. A put of the same value is recorded and announced as well.
  HRESULT STDMETHODCALLTYPE put_Port(LONG value) override {
    puts.push_back(2);
    port = value;
    // Marks the control as changed since it was last saved, which the persistence bases report.
    SetDirty(true);
    FireOnChanged(2);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) override {
    *value = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return S_OK;
  }
  // Records the put and stores the text, but unlike put_Port it neither sets the dirty state nor
  // fires a change.
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override {
    puts.push_back(3);
    // The length comes from the BSTR itself, so embedded null characters are kept.
    name.assign(value, SysStringLen(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* value) override {
    *value = VARIANT_TRUE;
    return S_OK;
  }
  // This and the three methods below only complete ITestLink so that the class can be
  // instantiated.
  HRESULT STDMETHODCALLTYPE Twice(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Echo(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Fail() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Throw(LONG) override { return E_NOTIMPL; }

  // Public so that a test can set or read the state without adding an entry to puts.
  LONG port = 0;
  std::u16string name;
};
