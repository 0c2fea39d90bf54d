// JKVMonitorManagerCtrl2.h - the control class of KVMonitorManagerCtrl2: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVMonitorManagerCtrl2Events.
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
#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrl2Events.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl2.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVMonitorManagerCtrl2
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVMonitorManagerCtrl2, IKVMonitorManagerCtrl2, &IID_IKVMonitorManagerCtrl2,
                             &LIBID_MOSAICLib>,
      public IKVControlEventsLog<JKVMonitorManagerCtrl2, &DIID__IKVMonitorManagerCtrl2Events, &LIBID_MOSAICLib>,
      public CComCoClass<JKVMonitorManagerCtrl2, &CLSID_KVMonitorManagerCtrl2>,
      public IProvideClassInfo2Impl<&CLSID_KVMonitorManagerCtrl2, &DIID__IKVMonitorManagerCtrl2Events,
                                    &LIBID_MOSAICLib>,
      public CProxy__IKVMonitorManagerCtrl2Events<JKVMonitorManagerCtrl2>,
      public IConnectionPointContainerImpl<JKVMonitorManagerCtrl2> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVMonitorManagerCtrl2, IKVMonitorManagerCtrl2>,
                               kvcom::ComEntry<IID_IDispatch, IKVMonitorManagerCtrl2>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVMonitorManagerCtrl2Events<JKVMonitorManagerCtrl2>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
