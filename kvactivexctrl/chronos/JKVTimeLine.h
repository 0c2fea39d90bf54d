// JKVTimeLine.h - the control class of KVTimeLine: its logging dispatch, its event-logging
// sink, its class information and its connection point for _IKVTimeLineEvents.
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
#include "kvactivexctrl/chronos/CProxy__IKVTimeLineEvents.h"
#include "kvactivexctrl/chronos/IKVTimeLine.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVTimeLine : public CComObjectRootEx<CComSingleThreadModel>,
                    public IKVDispatchImpl<JKVTimeLine, IKVTimeLine, &IID_IKVTimeLine, &LIBID_CHRONOSLib>,
                    public IKVControlEventsLog<JKVTimeLine, &DIID__IKVTimeLineEvents, &LIBID_CHRONOSLib>,
                    public CComCoClass<JKVTimeLine, &CLSID_KVTimeLine>,
                    public IProvideClassInfo2Impl<&CLSID_KVTimeLine, &DIID__IKVTimeLineEvents, &LIBID_CHRONOSLib>,
                    public CProxy__IKVTimeLineEvents<JKVTimeLine>,
                    public IConnectionPointContainerImpl<JKVTimeLine> {
 public:
  using ComMap =
      kvcom::ComMap<kvcom::ComEntry<IID_IKVTimeLine, IKVTimeLine>, kvcom::ComEntry<IID_IDispatch, IKVTimeLine>,
                    kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                    kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVTimeLineEvents<JKVTimeLine>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
