// JKVConnectionCtrl.h - the control class of KVConnectionCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVConnectionCtrlEvents.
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
#include "kvactivexctrl/liaison/CProxy__IKVConnectionCtrlEvents.h"
#include "kvactivexctrl/liaison/IKVConnectionCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVConnectionCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVConnectionCtrl, IKVConnectionCtrl, &IID_IKVConnectionCtrl, &LIBID_LIAISONLib>,
      public IKVControlEventsLog<JKVConnectionCtrl, &DIID__IKVConnectionCtrlEvents, &LIBID_LIAISONLib>,
      public CComCoClass<JKVConnectionCtrl, &CLSID_KVConnectionCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVConnectionCtrl, &DIID__IKVConnectionCtrlEvents, &LIBID_LIAISONLib>,
      public CProxy__IKVConnectionCtrlEvents<JKVConnectionCtrl>,
      public IConnectionPointContainerImpl<JKVConnectionCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVConnectionCtrl, IKVConnectionCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVConnectionCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVConnectionCtrlEvents<JKVConnectionCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
