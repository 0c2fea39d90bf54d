// RPCControlBases.h - the bases of a windowed, invisible-at-run-time RPC-backed control: the
// framework's logging dispatch with the shared members (RPCControlDispatch.h), event logging,
// the OLE control, in-place, view, quick-activation, data-object, property-page, stream and
// storage persistence, error information, class information, its event connection point
// (Proxy<T>, on IConnectionPointImplMT) and the property-notification point, object safety with
// both options supported and reported, and the link sink (RPCControlLinkSink.h).
//
// T derives from RPCControlBases<T, ...> alone and provides rpcController(), onLinkUp() and
// onLinkDown(BSTR) and its own members. The bases set up the control as windowed only and
// auto-sized at 25 x 25 pixels (extent and natural extent, in HIMETRIC units) and persist _cx, _cy,
// then Server (1), Port (2), TimeOut (3) and Blocking (4) through the dispatch interface. The
// event-logging sink is advised as the last step of the final construction and unadvised at the
// final release.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces; the link sink runs on the
// controller's queue thread.
#pragma once

#include <span>

#include "common/IKVControlEventsLog.h"
#include "common/RPCControlDispatch.h"
#include "common/RPCControlLinkSink.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

template <class T, class I, const IID* piid, const GUID* plibid, const CLSID* pclsid, const IID* pdiid,
          template <class> class Proxy, class... Connector>
class RPCControlBases
    : public CComObjectRootEx<CComSingleThreadModel>,
      public RPCControlDispatch<T, I, piid, plibid, Connector...>,
      public IKVControlEventsLog<T, pdiid, plibid>,
      public CComCoClass<T, pclsid>,
      public CComControl<T>,
      public IOleObjectImpl<T>,
      public IOleInPlaceObjectWindowlessImpl<T>,
      public IOleInPlaceActiveObjectImpl<T>,
      public IViewObjectExImpl<T>,
      public IOleControlImpl<T>,
      public IQuickActivateImpl<T>,
      public IDataObjectImpl<T>,
      public ISpecifyPropertyPagesImpl<T>,
      public IPersistStreamInitImpl<T>,
      public IPersistStorageImpl<T>,
      public ISupportErrorInfoImpl<piid>,
      public IProvideClassInfo2Impl<pclsid, pdiid, plibid>,
      public IConnectionPointContainerImpl<T>,
      public Proxy<T>,
      public IPropertyNotifySinkCP<T>,
      public IObjectSafetyImpl<T, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public RPCControlLinkSink<T> {
 public:
  template <const IID& iid, class Face>
  using E = kvcom::ComEntry<iid, Face>;
  using ComMap = kvcom::ComMap<
      E<*piid, I>, E<IID_IDispatch, I>, E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>,
      E<IID_IViewObject, IViewObjectEx>, E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_ISupportErrorInfo, ISupportErrorInfo>,
      E<IID_IConnectionPointContainer, IConnectionPointContainer>, E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>,
      E<IID_IQuickActivate, IQuickActivate>, E<IID_IDataObject, IDataObject>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<Proxy<T>, IPropertyNotifySinkCP<T>>;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
    static constexpr kvcom::PropertyMapEntry map[] = {
        kvcom::extentWidthProperty<T>(),        kvcom::extentHeightProperty<T>(),
        kvcom::dispatchProperty(u"Server", 1),  kvcom::dispatchProperty(u"Port", 2),
        kvcom::dispatchProperty(u"TimeOut", 3), kvcom::dispatchProperty(u"Blocking", 4)};
    return map;
  }

  RPCControlBases() {
    this->windowOnly = true;
    this->autoSize = true;
    const SIZEL pixels = {25, 25};
    AtlPixelToHiMetric(&pixels, &this->sizeExtent);
    this->sizeNatural = this->sizeExtent;
  }

  HRESULT FinalConstruct() {
    this->adviseSelf();
    return S_OK;
  }
  void FinalRelease() { this->unadviseSelf(); }
};
