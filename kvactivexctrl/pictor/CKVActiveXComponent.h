// CKVActiveXComponent.h - the control class of KVActiveXComponent: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVActiveXComponentEvents.
//
// The sink is advised as the last step of the final construction and unadvised at the final
// release, so every event the control fires is logged first. The control's members, its
// window and its persistence come with the subsystem that implements them.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include "common/IKVControlEventsLog.h"
#include "common/KVCStockPropImpl.h"
#include "kvactivexctrl/pictor/CProxy__IKVActiveXComponentEvents.h"
#include "kvactivexctrl/pictor/IKVActiveXComponent.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class CKVActiveXComponent
    : public CComObjectRootEx<CComSingleThreadModel>,
      public KVCStockPropImpl<CKVActiveXComponent, IKVActiveXComponent, &IID_IKVActiveXComponent, &LIBID_PICTORLib>,
      public IKVControlEventsLog<CKVActiveXComponent, &DIID__IKVActiveXComponentEvents, &LIBID_PICTORLib>,
      public CComCoClass<CKVActiveXComponent, &CLSID_KVActiveXComponent>,
      public IProvideClassInfo2Impl<&CLSID_KVActiveXComponent, &DIID__IKVActiveXComponentEvents, &LIBID_PICTORLib>,
      public CProxy__IKVActiveXComponentEvents<CKVActiveXComponent>,
      public IConnectionPointContainerImpl<CKVActiveXComponent> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVActiveXComponent, IKVActiveXComponent>,
                               kvcom::ComEntry<IID_IDispatch, IKVActiveXComponent>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVActiveXComponentEvents<CKVActiveXComponent>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
