// JKVStorageAccessCtrl.h - the control class of KVStorageAccessCtrl: a windowed control, invisible at
// run time, that searches, protects, copies and erases archived recordings through its
// StorageAccessController.
//
// The bases are those of RPCControlBases.h; the shared members (RPCControlDispatch.h) also form
// the object's JConnectorInterface. Texts cross as UTF-16 BSTRs and reach the controller as
// UTF-8 (a null BSTR is an empty text). Every member returns S_OK; failures show only in the
// results (QueryId 0, -1, an empty item) and in GetLastError. Query results are read by QueryId
// with GetNext until an empty item; a QueryId that the control did not hand out, or has freed,
// finds nothing.
//
// Link events: a link coming up fires LinkUp, a link going down LinkDown with the error's text,
// on the controller's queue thread (RPCControlLinkSink.h). The control draws bitmap 103.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include <memory>

#include "common/JConnectorInterface.h"
#include "common/RPCControlBases.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"
#include "kvactivexctrl/archivist/CProxy__IKVStorageAccessCtrlEvents.h"
#include "kvactivexctrl/archivist/IKVStorageAccessCtrl.h"

class JKVStorageAccessCtrl
    : public RPCControlBases<JKVStorageAccessCtrl, IKVStorageAccessCtrl, &IID_IKVStorageAccessCtrl, &LIBID_ARCHIVISTLib,
                             &CLSID_KVStorageAccessCtrl, &DIID__IKVStorageAccessCtrlEvents,
                             CProxy__IKVStorageAccessCtrlEvents, JConnectorInterface> {
 public:
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVStorageAccessCtrl();
  ~JKVStorageAccessCtrl() override;

  JRPCControllerInterface& rpcController() { return *controller; }
  void onLinkUp() { Fire_LinkUp(); }
  void onLinkDown(BSTR text) { Fire_LinkDown(text); }
  HRESULT OnDraw(ATL_DRAWINFO& info);

  HRESULT STDMETHODCALLTYPE DatabaseQuery(BSTR Criteria, LONG* QueryId) override;
  HRESULT STDMETHODCALLTYPE AlarmNamesQuery(LONG* QueryId) override;
  HRESULT STDMETHODCALLTYPE SourcesQuery(LONG* QueryId) override;
  HRESULT STDMETHODCALLTYPE AlarmLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) override;
  HRESULT STDMETHODCALLTYPE ProtectedLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) override;
  HRESULT STDMETHODCALLTYPE GetNext(LONG QueryId, BSTR* Item) override;
  HRESULT STDMETHODCALLTYPE ReleaseQuery(LONG QueryId) override;
  HRESULT STDMETHODCALLTYPE Protect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart, BSTR ProtectedIntervalEnd,
                                    BSTR ValidityIntervalStart, BSTR ValidityIntervalEnd, BSTR Details,
                                    LONG* Res) override;
  HRESULT STDMETHODCALLTYPE Unprotect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart, BSTR ProtectedIntervalEnd,
                                      LONG* Res) override;
  HRESULT STDMETHODCALLTYPE LocalCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                      BSTR BackupEndDate, LONG* Result) override;
  // Returns when the copy has ended.
  HRESULT STDMETHODCALLTYPE RemoteCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                       BSTR BackupEndDate, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetLastError(BSTR* LastError) override;
  HRESULT STDMETHODCALLTYPE Alarm(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                  BSTR AlarmIntervalStart, BSTR AlarmIntervalEnd, LONG* Res) override;
  HRESULT STDMETHODCALLTYPE Erase(BSTR SourceName, LONG Fps, BSTR EraseIntervalStart, BSTR EraseIntervalEnd,
                                  LONG* Res) override;
  HRESULT STDMETHODCALLTYPE AddFile(BSTR FileName, BSTR DiskSpaceName, BSTR SourceName, BSTR AlarmName, BSTR StartDate,
                                    LONG* ErrorCode) override;
  HRESULT STDMETHODCALLTYPE RemoveAlarmByInterval(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIntervalStart,
                                                  BSTR AlarmIntervalEnd, LONG* Res) override;
  HRESULT STDMETHODCALLTYPE RemoveAlarmByDate(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                              LONG* Res) override;

 private:
  std::unique_ptr<StorageAccessController> controller;
};
