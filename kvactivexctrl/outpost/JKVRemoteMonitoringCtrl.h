// JKVRemoteMonitoringCtrl.h - the control class of KVRemoteMonitoringCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVRemoteMonitoringCtrlEvents.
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
#include "kvactivexctrl/outpost/CProxy__IKVRemoteMonitoringCtrlEvents.h"
#include "kvactivexctrl/outpost/IKVRemoteMonitoringCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVRemoteMonitoringCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVRemoteMonitoringCtrl, IKVRemoteMonitoringCtrl, &IID_IKVRemoteMonitoringCtrl,
                             &LIBID_OUTPOSTLib>,
      public IKVControlEventsLog<JKVRemoteMonitoringCtrl, &DIID__IKVRemoteMonitoringCtrlEvents, &LIBID_OUTPOSTLib>,
      public CComCoClass<JKVRemoteMonitoringCtrl, &CLSID_KVRemoteMonitoringCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVRemoteMonitoringCtrl, &DIID__IKVRemoteMonitoringCtrlEvents,
                                    &LIBID_OUTPOSTLib>,
      public CProxy__IKVRemoteMonitoringCtrlEvents<JKVRemoteMonitoringCtrl>,
      public IConnectionPointContainerImpl<JKVRemoteMonitoringCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVRemoteMonitoringCtrl, IKVRemoteMonitoringCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVRemoteMonitoringCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVRemoteMonitoringCtrlEvents<JKVRemoteMonitoringCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
