// JKVAudioOutputCtrl.h - the control class of KVAudioOutputCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVAudioOutputCtrlEvents.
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
#include "kvactivexctrl/sonar/CProxy__IKVAudioOutputCtrlEvents.h"
#include "kvactivexctrl/sonar/IKVAudioOutputCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVAudioOutputCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVAudioOutputCtrl, IKVAudioOutputCtrl, &IID_IKVAudioOutputCtrl, &LIBID_SONARLib>,
      public IKVControlEventsLog<JKVAudioOutputCtrl, &DIID__IKVAudioOutputCtrlEvents, &LIBID_SONARLib>,
      public CComCoClass<JKVAudioOutputCtrl, &CLSID_KVAudioOutputCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVAudioOutputCtrl, &DIID__IKVAudioOutputCtrlEvents, &LIBID_SONARLib>,
      public CProxy__IKVAudioOutputCtrlEvents<JKVAudioOutputCtrl>,
      public IConnectionPointContainerImpl<JKVAudioOutputCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVAudioOutputCtrl, IKVAudioOutputCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVAudioOutputCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVAudioOutputCtrlEvents<JKVAudioOutputCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
