// JKVMonitorManagerCtrl.h - the control class of KVMonitorManagerCtrl: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVMonitorManagerCtrlEvents.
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
#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrlEvents.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVMonitorManagerCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVMonitorManagerCtrl, IKVMonitorManagerCtrl, &IID_IKVMonitorManagerCtrl,
                             &LIBID_MOSAICLib>,
      public IKVControlEventsLog<JKVMonitorManagerCtrl, &DIID__IKVMonitorManagerCtrlEvents, &LIBID_MOSAICLib>,
      public CComCoClass<JKVMonitorManagerCtrl, &CLSID_KVMonitorManagerCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVMonitorManagerCtrl, &DIID__IKVMonitorManagerCtrlEvents, &LIBID_MOSAICLib>,
      public CProxy__IKVMonitorManagerCtrlEvents<JKVMonitorManagerCtrl>,
      public IConnectionPointContainerImpl<JKVMonitorManagerCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVMonitorManagerCtrl, IKVMonitorManagerCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVMonitorManagerCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVMonitorManagerCtrlEvents<JKVMonitorManagerCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
