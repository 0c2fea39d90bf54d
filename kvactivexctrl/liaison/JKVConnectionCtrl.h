// JKVConnectionCtrl.h - the control class of KVConnectionCtrl: a connection panel (dialog 103,
// ConnectionDialog.h) that shows, edits, connects and disconnects another control of the suite
// bound through the handle its GetId gave, driving it only by member name.
//
// The dialog exists while the control window does (from in-place activation); the set members
// and the buttons act only then. Buttons reach the control window as WM_COMMAND BN_CLICKED with
// the item's id. Failures are texts in the dialog ("No Id Set!", the bound control's missing
// member, "Control has No Link Events!", "Connection Failed"); every member returns S_OK.
// SetId with a handle that does not unmarshal leaves the control unbound and shows nothing; a
// bound control without class information is bound without events. The bound control's LinkUp
// and LinkDown reach the sink (CSink.h) on this thread and refresh the status field.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include <optional>
#include <span>

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "kvactivexctrl/liaison/CProxy__IKVConnectionCtrlEvents.h"
#include "kvactivexctrl/liaison/CSink.h"
#include "kvactivexctrl/liaison/ConnectionDialog.h"
#include "kvactivexctrl/liaison/IKVConnectionCtrl.h"
#include "kvactivexctrl/liaison/JNotify.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JKVConnectionCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVConnectionCtrl, IKVConnectionCtrl, &IID_IKVConnectionCtrl, &LIBID_LIAISONLib>,
      public IKVControlEventsLog<JKVConnectionCtrl, &DIID__IKVConnectionCtrlEvents, &LIBID_LIAISONLib>,
      public CComCoClass<JKVConnectionCtrl, &CLSID_KVConnectionCtrl>,
      public CComControl<JKVConnectionCtrl>,
      public IOleObjectImpl<JKVConnectionCtrl>,
      public IOleInPlaceObjectWindowlessImpl<JKVConnectionCtrl>,
      public IOleInPlaceActiveObjectImpl<JKVConnectionCtrl>,
      public IViewObjectExImpl<JKVConnectionCtrl>,
      public IOleControlImpl<JKVConnectionCtrl>,
      public IPersistStreamInitImpl<JKVConnectionCtrl>,
      public IPersistStorageImpl<JKVConnectionCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVConnectionCtrl, &DIID__IKVConnectionCtrlEvents, &LIBID_LIAISONLib>,
      public IConnectionPointContainerImpl<JKVConnectionCtrl>,
      public CProxy__IKVConnectionCtrlEvents<JKVConnectionCtrl>,
      public IPropertyNotifySinkCP<JKVConnectionCtrl>,
      public IObjectSafetyImpl<JKVConnectionCtrl,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public JNotify {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVConnectionCtrl, IKVConnectionCtrl>, E<IID_IDispatch, IKVConnectionCtrl>,
      E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVConnectionCtrlEvents<JKVConnectionCtrl>,
                                                       IPropertyNotifySinkCP<JKVConnectionCtrl>>;

  // No persisted properties.
  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() { return {}; }
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVConnectionCtrl();

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease();

  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD map);

  HRESULT STDMETHODCALLTYPE SetId(LONG Id) override;
  HRESULT STDMETHODCALLTYPE UpdateStatus() override;
  HRESULT STDMETHODCALLTYPE SetServer(BSTR Server) override;
  HRESULT STDMETHODCALLTYPE SetPort(LONG Port) override;
  HRESULT STDMETHODCALLTYPE SetTimeout(LONG TimeOut) override;
  HRESULT STDMETHODCALLTYPE SetConnectionMode(LONG Blocking) override;
  HRESULT STDMETHODCALLTYPE ForbidBlocking() override;

  const IID* eventInterfaceId() override { return &eventIid; }
  void linkUp() override { UpdateStatus(); }
  void linkDown() override { UpdateStatus(); }

  // The dialog while it exists: what the container shows and the user edits.
  std::optional<ConnectionDialog>& panel() { return dialog; }

 private:
  // Ends the binding: the sink unadvised, the connection point and the bound control released.
  void unbind();
  // Shows `text` in field `id` while the dialog exists.
  void show(int id, const std::u16string& text);
  // Reads property `name` into field `id` (a text as it is, a number in decimal); `missing` when
  // the control lacks it.
  void readIntoField(const OLECHAR* name, int id, const char16_t* missing);
  void pressConnect();
  void pressDisconnect();

  IDispatch* bound = nullptr;
  IID eventIid = IID_NULL;
  IConnectionPoint* point = nullptr;
  CSink sink{*this};
  DWORD cookie = 0;
  bool blocking = false;
  std::optional<ConnectionDialog> dialog;
};
