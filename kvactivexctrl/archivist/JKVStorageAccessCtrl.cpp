// JKVStorageAccessCtrl.cpp - the storage members of the storage access control, each one
// controller operation.
#include "kvactivexctrl/archivist/JKVStorageAccessCtrl.h"

#include <string>

#include "common/RPCControlTeardown.h"
#include "kvactivexctrl/archivist/ArchivistPicture.h"

namespace {

// The UTF-8 form of a BSTR argument, "" for a null one.
struct Text {
  // The converted text is held by value, so the BSTR is only read here and stays the caller's to
  // free.
  explicit Text(BSTR text) : utf8(RPCControlMembers::utf8FromBstr(text)) {}
  // The pointer is good only while this Text lives. The members below build each Text as a
  // temporary inside the call expression, and C++ keeps such temporaries until the whole return
  // expression ends, so the controller call and answer() both finish before any text is freed.
  // Storing the pointer in a variable for a later statement would leave it dangling.
  const char* c_str() const { return utf8.c_str(); }
  std::string utf8;
};

// Callers evaluate the controller call as the first argument, so the operation has already run by
// the time a null `out` is noticed; a null pointer loses the result but does not cancel the work.
HRESULT answer(LONG value, LONG* out) {
  if (out) *out = value;
  return S_OK;
}

// The new BSTR passes to the caller, who frees it under the usual COM rule. It is built only when
// there is somewhere to put it, so a null `out` leaks nothing. The text goes through c_str(), so
// an embedded NUL would end it early.
HRESULT answer(const std::string& text, BSTR* out) {
  if (out) *out = RPCControlMembers::bstrFromUtf8(text.c_str());
  return S_OK;
}

}  // namespace

// The controller receives this object as its notification sink while the control is still being
// constructed. The cast picks the JRPCNotifyWithContext base, whose address may differ from that
// of the control. The pointer does not own the control, so the controller must be gone before the
// control is.
JKVStorageAccessCtrl::JKVStorageAccessCtrl()
    : controller(std::make_unique<StorageAccessController>(static_cast<JRPCNotifyWithContext*>(this))) {}

JKVStorageAccessCtrl::~JKVStorageAccessCtrl() {
  // The controller is destroyed here rather than by the member's own destructor, because in this
  // body the object is still a complete JKVStorageAccessCtrl and can be called back.
  // unique_ptr::reset clears the pointer before it deletes, so code that runs during the teardown
  // must not go through `controller`.
  runRetrievingMessages([this] { controller.reset(); });
}

HRESULT JKVStorageAccessCtrl::OnDraw(ATL_DRAWINFO& info) {
  const RECTL& b = *info.prcBounds;
  // The picture takes a position and a size, while the bounds hold edges: left 10, top 20, right
  // 110, bottom 70 becomes 100 wide and 50 high at (10, 20).
  drawArchivistPicture(info.hdcDraw, b.left, b.top, b.right - b.left, b.bottom - b.top);
  return S_OK;
}

HRESULT JKVStorageAccessCtrl::DatabaseQuery(BSTR Criteria, LONG* QueryId) {
  return answer(controller->databaseQuery(Text(Criteria).c_str()), QueryId);
}

HRESULT JKVStorageAccessCtrl::AlarmNamesQuery(LONG* QueryId) { return answer(controller->alarmNamesQuery(), QueryId); }

HRESULT JKVStorageAccessCtrl::SourcesQuery(LONG* QueryId) { return answer(controller->sourcesQuery(), QueryId); }

// Fps goes to the controller as given; no range is checked at this level.
HRESULT JKVStorageAccessCtrl::AlarmLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) {
  return answer(controller->alarmLogQuery(Text(SourceName).c_str(), Fps), QueryId);
}

HRESULT JKVStorageAccessCtrl::ProtectedLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) {
  return answer(controller->protectedLogQuery(Text(SourceName).c_str(), Fps), QueryId);
}

// The controller is asked for the item even when Item is null, and that text is then dropped.
HRESULT JKVStorageAccessCtrl::GetNext(LONG QueryId, BSTR* Item) { return answer(controller->getNext(QueryId), Item); }

// There is no out value, so a caller cannot tell from the S_OK whether the id was known.
HRESULT JKVStorageAccessCtrl::ReleaseQuery(LONG QueryId) {
  controller->releaseQuery(QueryId);
  return S_OK;
}

HRESULT JKVStorageAccessCtrl::Protect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart, BSTR ProtectedIntervalEnd,
                                      BSTR ValidityIntervalStart, BSTR ValidityIntervalEnd, BSTR Details, LONG* Res) {
  // Five texts and intervals of the same type follow one another here, so the compiler cannot
  // catch a swap: the protected interval comes first, then the validity interval, then the
  // details.
  return answer(controller->protect(Text(SourceName).c_str(), Fps, Text(ProtectedIntervalStart).c_str(),
                                    Text(ProtectedIntervalEnd).c_str(), Text(ValidityIntervalStart).c_str(),
                                    Text(ValidityIntervalEnd).c_str(), Text(Details).c_str()),
                Res);
}

HRESULT JKVStorageAccessCtrl::Unprotect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart,
                                        BSTR ProtectedIntervalEnd, LONG* Res) {
  return answer(controller->unprotect(Text(SourceName).c_str(), Fps, Text(ProtectedIntervalStart).c_str(),
                                      Text(ProtectedIntervalEnd).c_str()),
                Res);
}

HRESULT JKVStorageAccessCtrl::LocalCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                        BSTR BackupEndDate, LONG* Result) {
  // The argument order is the same as in RemoteCopy; only the controller operation differs.
  return answer(controller->localCopy(Text(SourceName).c_str(), Fps, Text(BackupPath).c_str(),
                                      Text(BackupStartDate).c_str(), Text(BackupEndDate).c_str()),
                Result);
}

HRESULT JKVStorageAccessCtrl::RemoteCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                         BSTR BackupEndDate, LONG* Result) {
  return answer(controller->remoteCopy(Text(SourceName).c_str(), Fps, Text(BackupPath).c_str(),
                                       Text(BackupStartDate).c_str(), Text(BackupEndDate).c_str()),
                Result);
}

// Inside this class the unqualified name GetLastError finds this member and hides the Windows
// function, which has to be written ::GetLastError.
HRESULT JKVStorageAccessCtrl::GetLastError(BSTR* LastError) { return answer(controller->getLastError(), LastError); }

HRESULT JKVStorageAccessCtrl::Alarm(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                    BSTR AlarmIntervalStart, BSTR AlarmIntervalEnd, LONG* Res) {
  // The incident date precedes the interval, and all three cross as plain texts, so their order is
  // the only thing that tells them apart.
  return answer(
      controller->alarm(Text(SourceName).c_str(), Fps, Text(AlarmName).c_str(), Text(AlarmIncidentDate).c_str(),
                        Text(AlarmIntervalStart).c_str(), Text(AlarmIntervalEnd).c_str()),
      Res);
}

HRESULT JKVStorageAccessCtrl::Erase(BSTR SourceName, LONG Fps, BSTR EraseIntervalStart, BSTR EraseIntervalEnd,
                                    LONG* Res) {
  return answer(controller->erase(Text(SourceName).c_str(), Fps, Text(EraseIntervalStart).c_str(),
                                  Text(EraseIntervalEnd).c_str()),
                Res);
}

HRESULT JKVStorageAccessCtrl::AddFile(BSTR FileName, BSTR DiskSpaceName, BSTR SourceName, BSTR AlarmName,
                                      BSTR StartDate, LONG* ErrorCode) {
  return answer(controller->addFile(Text(FileName).c_str(), Text(DiskSpaceName).c_str(), Text(SourceName).c_str(),
                                    Text(AlarmName).c_str(), Text(StartDate).c_str()),
                ErrorCode);
}

HRESULT JKVStorageAccessCtrl::RemoveAlarmByInterval(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIntervalStart,
                                                    BSTR AlarmIntervalEnd, LONG* Res) {
  // Selects by a start and an end, where RemoveAlarmByDate passes the single incident date
  // instead.
  return answer(controller->removeAlarmByInterval(Text(SourceName).c_str(), Fps, Text(AlarmName).c_str(),
                                                  Text(AlarmIntervalStart).c_str(), Text(AlarmIntervalEnd).c_str()),
                Res);
}

HRESULT JKVStorageAccessCtrl::RemoveAlarmByDate(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                                LONG* Res) {
  return answer(controller->removeAlarmByDate(Text(SourceName).c_str(), Fps, Text(AlarmName).c_str(),
                                              Text(AlarmIncidentDate).c_str()),
                Res);
}
