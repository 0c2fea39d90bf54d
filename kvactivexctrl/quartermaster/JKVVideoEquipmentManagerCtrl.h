// JKVVideoEquipmentManagerCtrl.h - the control class of KVVideoEquipmentManagerCtrl: its logging dispatch, its
// event-logging sink, its class information and its connection point for _IKVVideoEquipmentManagerCtrlEvents.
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
#include "kvactivexctrl/quartermaster/CProxy__IKVVideoEquipmentManagerCtrlEvents.h"
#include "kvactivexctrl/quartermaster/IKVVideoEquipmentManagerCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"

class JKVVideoEquipmentManagerCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVVideoEquipmentManagerCtrl, IKVVideoEquipmentManagerCtrl,
                             &IID_IKVVideoEquipmentManagerCtrl, &LIBID_QUARTERMASTERLib>,
      public IKVControlEventsLog<JKVVideoEquipmentManagerCtrl, &DIID__IKVVideoEquipmentManagerCtrlEvents,
                                 &LIBID_QUARTERMASTERLib>,
      public CComCoClass<JKVVideoEquipmentManagerCtrl, &CLSID_KVVideoEquipmentManagerCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVVideoEquipmentManagerCtrl, &DIID__IKVVideoEquipmentManagerCtrlEvents,
                                    &LIBID_QUARTERMASTERLib>,
      public CProxy__IKVVideoEquipmentManagerCtrlEvents<JKVVideoEquipmentManagerCtrl>,
      public IConnectionPointContainerImpl<JKVVideoEquipmentManagerCtrl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IKVVideoEquipmentManagerCtrl, IKVVideoEquipmentManagerCtrl>,
                               kvcom::ComEntry<IID_IDispatch, IKVVideoEquipmentManagerCtrl>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap =
      kvcom::ConnectionPointMap<CProxy__IKVVideoEquipmentManagerCtrlEvents<JKVVideoEquipmentManagerCtrl>>;

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
};
