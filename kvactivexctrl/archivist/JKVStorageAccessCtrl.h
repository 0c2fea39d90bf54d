// JKVStorageAccessCtrl.h - the control class of KVStorageAccessCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVStorageAccessCtrlEvents.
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
#include "kvactivexctrl/archivist/CProxy__IKVStorageAccessCtrlEvents.h"
#include "kvactivexctrl/archivist/IKVStorageAccessCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVStorageAccessCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVStorageAccessCtrl, IKVStorageAccessCtrl, &IID_IKVStorageAccessCtrl,
                             &LIBID_ARCHIVISTLib>,
      public IKVControlEventsLog<JKVStorageAccessCtrl, &DIID__IKVStorageAccessCtrlEvents, &LIBID_ARCHIVISTLib>,
      public CComCoClass<JKVStorageAccessCtrl, &CLSID_KVStorageAccessCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVStorageAccessCtrl, &DIID__IKVStorageAccessCtrlEvents, &LIBID_ARCHIVISTLib>,
      public CProxy__IKVStorageAccessCtrlEvents<JKVStorageAccessCtrl>,
      public IConnectionPointContainerImpl<JKVStorageAccessCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVStorageAccessCtrl, IKVStorageAccessCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVStorageAccessCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVStorageAccessCtrlEvents<JKVStorageAccessCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
