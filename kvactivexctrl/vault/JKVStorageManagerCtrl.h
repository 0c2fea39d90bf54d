// JKVStorageManagerCtrl.h - the control class of KVStorageManagerCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVStorageManagerCtrlEvents.
//
// The sink is advised as the last step of the final construction and unadvised at the final
// release, so every event the control fires is logged first. The control's members, its
// window and its persistence come with the subsystem that implements them.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "kvactivexctrl/vault/CProxy__IKVStorageManagerCtrlEvents.h"
#include "kvactivexctrl/vault/IKVStorageManagerCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVStorageManagerCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVStorageManagerCtrl, IKVStorageManagerCtrl, &IID_IKVStorageManagerCtrl, &LIBID_VAULTLib>,
      public IKVControlEventsLog<JKVStorageManagerCtrl, &DIID__IKVStorageManagerCtrlEvents, &LIBID_VAULTLib>,
      public CComCoClass<JKVStorageManagerCtrl, &CLSID_KVStorageManagerCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVStorageManagerCtrl, &DIID__IKVStorageManagerCtrlEvents, &LIBID_VAULTLib>,
      public CProxy__IKVStorageManagerCtrlEvents<JKVStorageManagerCtrl>,
      public IConnectionPointContainerImpl<JKVStorageManagerCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVStorageManagerCtrl, IKVStorageManagerCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVStorageManagerCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVStorageManagerCtrlEvents<JKVStorageManagerCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
