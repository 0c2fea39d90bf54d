// CKVEventCtrl.h - the control class of KVEventCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVEventCtrlEvents.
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
#include "kvactivexctrl/herald/CProxy__IKVEventCtrlEvents.h"
#include "kvactivexctrl/herald/IKVEventCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class CKVEventCtrl : public CComObjectRootEx<CComSingleThreadModel>,
                     public IKVDispatchImpl<CKVEventCtrl, IKVEventCtrl, &IID_IKVEventCtrl, &LIBID_HERALDLib>,
                     public IKVControlEventsLog<CKVEventCtrl, &DIID__IKVEventCtrlEvents, &LIBID_HERALDLib>,
                     public CComCoClass<CKVEventCtrl, &CLSID_KVEventCtrl>,
                     public IProvideClassInfo2Impl<&CLSID_KVEventCtrl, &DIID__IKVEventCtrlEvents, &LIBID_HERALDLib>,
                     public CProxy__IKVEventCtrlEvents<CKVEventCtrl>,
                     public IConnectionPointContainerImpl<CKVEventCtrl> {
 public:
  using ComMap =
      kvcom::ComMap<kvcom::ComEntry<IID_IKVEventCtrl, IKVEventCtrl>, kvcom::ComEntry<IID_IDispatch, IKVEventCtrl>,
                    kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVEventCtrlEvents<CKVEventCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
