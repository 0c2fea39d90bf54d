// IKVTimeLine.h - the dual interface of KVTimeLine and its member table.
//
// Every member returns S_OK; outcomes travel in the out-retval value (CHRONOS_ERRORS, the
// value asked for, or an empty text). Times are month-first date-time texts, UTC.
#pragma once

#include "kvactivexctrl/chronos/ChronosIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// The declaration order is the binary contract, because compiled callers reach a member by its
// vtable slot. The seven slots of IUnknown and IDispatch come first, so get_GUI is slot 7 counting
// from 0 and LocalToUtc is slot 58. Inserting, removing or reordering a member shifts every later
// slot and breaks such callers. In each member the inputs come first and the out value, if there
// is one, is last.
struct IKVTimeLine : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_GUI(LONG* pVal) = 0;
  // A property takes two slots but one dispatch id, so slots and ids drift apart: SetGUIParams has
  // id 2 and slot 9, while Zoom, after two more properties, has id 44 and slot 53.
  virtual HRESULT STDMETHODCALLTYPE put_GUI(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGUIParams(BSTR Parameters, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfSources(LONG* NumberOfSources) = 0;
  // The input is called Source here and SourceId in the members that look up one source; the table
  // keeps the two names apart as well.
  virtual HRESULT STDMETHODCALLTYPE GetSourceId(LONG Source, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddQueryResults(BSTR Host, LONG Port, LONG QueryId, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddQueryTimeSpan(BSTR Host, LONG Port, BSTR Name, LONG FPS, BSTR Start, BSTR End,
                                                     LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveQueryTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Error) = 0;
  // Flags such as Resume cross as LONG, not as VARIANT_BOOL, and the table describes them as VT_I4
  // to match.
  virtual HRESULT STDMETHODCALLTYPE Play(LONG Resume, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause(LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPaused(LONG* Paused) = 0;
  virtual HRESULT STDMETHODCALLTYPE Step(LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE Seek(BSTR Position, LONG* Error) = 0;
  // Both inputs are LONG, so swapping them compiles; the numerator comes first here and in kRate.
  virtual HRESULT STDMETHODCALLTYPE SetPlayRate(LONG Numerator, LONG Denominator, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLatency(LONG Latency, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStream(LONG SourceId, LONG* Stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHost(LONG SourceId, BSTR* Host) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPort(LONG SourceId, LONG* Port) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(LONG SourceId, BSTR* Name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetType(LONG SourceId, LONG* Type) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFPS(LONG SourceId, LONG* FPS) = 0;
  // The parameter is plain Id, unlike the SourceId and TimeSpanId of the neighbouring members.
  virtual HRESULT STDMETHODCALLTYPE GetStart(LONG Id, BSTR* Start) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnd(LONG Id, BSTR* End) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFirstTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsProtected(LONG TimeSpanId, LONG* Protected) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsHighlighted(LONG TimeSpanId, LONG* Highlighted) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfAlarms(LONG TimeSpanId, LONG* NumberOfAlarms) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAlarmName(LONG TimeSpanId, LONG AlarmNumber, BSTR* AlarmName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNextTimeSpan(LONG TimeSpanId, LONG* Error) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMinStart(BSTR* MinStart) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxEnd(BSTR* MaxEnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLeftMarker(BSTR* LeftMarker) = 0;
  // There is no out value, so a caller learns nothing from the call itself about whether the text
  // was accepted; GetLeftMarker reads the marker back.
  virtual HRESULT STDMETHODCALLTYPE SetLeftMarker(BSTR LeftMarker) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRightMarker(BSTR* RightMarker) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRightMarker(BSTR RightMarker) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(BSTR* CurrentPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeOut(LONG TimeOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRangeLeft(BSTR* VisibleRangeLeft) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRangeRight(BSTR* VisibleRangeRight) = 0;
  // Like the marker setters this returns no outcome; GetVisibleRangeLeft and GetVisibleRangeRight
  // give the range in effect.
  virtual HRESULT STDMETHODCALLTYPE SetVisibleRange(BSTR Start, BSTR End) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SyncPlayback(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SyncPlayback(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LoopPlayback(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_LoopPlayback(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Zoom(LONG ZoomFactor) = 0;
  // Has the same signature as GetType, so exchanging the two in the table would compile without a
  // complaint.
  virtual HRESULT STDMETHODCALLTYPE GetTypeEx(LONG SourceId, LONG* Type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeZone(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeZone(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE UtcToLocal(BSTR UtcTime, BSTR* LocalTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE LocalToUtc(BSTR LocalTime, BSTR* UtcTime) = 0;
};

namespace time_line_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using P = kvcom::ParamEntry;

// Each array below lists only a member's inputs, in declaration order, with LONG as VT_I4 and BSTR
// as VT_BSTR; the out value is described in the member's row instead. An array may serve several
// rows, so an edit reaches all of them: this one serves the puts of GUI, SyncPlayback and
// LoopPlayback.
inline constexpr P kNewLong[] = {{u"newVal", VT_I4}};
inline constexpr P kNewText[] = {{u"newVal", VT_BSTR}};
inline constexpr P kParameters[] = {{u"Parameters", VT_BSTR}};
inline constexpr P kSource[] = {{u"Source", VT_I4}};
inline constexpr P kQueryResults[] = {{u"Host", VT_BSTR}, {u"Port", VT_I4}, {u"QueryId", VT_I4}};
// Six inputs for the seven parameters of AddQueryTimeSpan; the seventh, Result, is the VT_I4 in
// its row.
inline constexpr P kQueryTimeSpan[] = {{u"Host", VT_BSTR}, {u"Port", VT_I4},    {u"Name", VT_BSTR},
                                       {u"FPS", VT_I4},    {u"Start", VT_BSTR}, {u"End", VT_BSTR}};
// Shared by RemoveQueryTimeSpan and GetFirstTimeSpan, which must therefore keep the same inputs.
inline constexpr P kSourceSpan[] = {{u"SourceId", VT_I4}, {u"Start", VT_BSTR}, {u"End", VT_BSTR}};
inline constexpr P kResume[] = {{u"Resume", VT_I4}};
inline constexpr P kPosition[] = {{u"Position", VT_BSTR}};
inline constexpr P kRate[] = {{u"Numerator", VT_I4}, {u"Denominator", VT_I4}};
inline constexpr P kLatency[] = {{u"Latency", VT_I4}};
// Serves seven rows, GetStream to GetFPS and GetTypeEx, whose return types differ but whose single
// input is the same.
inline constexpr P kSourceId[] = {{u"SourceId", VT_I4}};
// Used by GetStart and GetEnd only; merging it with kSourceId would change the parameter name that
// callers see.
inline constexpr P kId[] = {{u"Id", VT_I4}};
// Serves IsProtected, IsHighlighted, GetNumberOfAlarms and GetNextTimeSpan.
inline constexpr P kTimeSpanId[] = {{u"TimeSpanId", VT_I4}};
inline constexpr P kAlarm[] = {{u"TimeSpanId", VT_I4}, {u"AlarmNumber", VT_I4}};
inline constexpr P kLeftMarker[] = {{u"LeftMarker", VT_BSTR}};
inline constexpr P kRightMarker[] = {{u"RightMarker", VT_BSTR}};
inline constexpr P kTimeOut[] = {{u"TimeOut", VT_I4}};
// SetVisibleRange is not tied to a source, so this is kSourceSpan without its first entry.
inline constexpr P kRange[] = {{u"Start", VT_BSTR}, {u"End", VT_BSTR}};
inline constexpr P kZoom[] = {{u"ZoomFactor", VT_I4}};
inline constexpr P kUtcTime[] = {{u"UtcTime", VT_BSTR}};
inline constexpr P kLocalTime[] = {{u"LocalTime", VT_BSTR}};

using I = IKVTimeLine;
// One row for each virtual member, in vtable order: dispatch id, name, kind, inputs, type of the
// out value, and the thunk that calls the member. AddQueryResults, for example, has id 5, takes a
// text and two integers, and its final LONG* appears as the VT_I4 after kQueryResults; VT_VOID
// marks a member without an out value. The two rows of a property share id and name and differ in
// kind. Late-bound callers may keep the ids, so an existing id must not be reused or renumbered.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"GUI", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_GUI>},
    {1, u"GUI", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr, thunk<&I::put_GUI>},
    {2, u"SetGUIParams", MemberKind::Method, kParameters, VT_I4, nullptr, thunk<&I::SetGUIParams>},
    {3, u"GetNumberOfSources", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetNumberOfSources>},
    {4, u"GetSourceId", MemberKind::Method, kSource, VT_I4, nullptr, thunk<&I::GetSourceId>},
    {5, u"AddQueryResults", MemberKind::Method, kQueryResults, VT_I4, nullptr, thunk<&I::AddQueryResults>},
    {6, u"AddQueryTimeSpan", MemberKind::Method, kQueryTimeSpan, VT_I4, nullptr, thunk<&I::AddQueryTimeSpan>},
    {7, u"RemoveQueryTimeSpan", MemberKind::Method, kSourceSpan, VT_I4, nullptr, thunk<&I::RemoveQueryTimeSpan>},
    {8, u"Play", MemberKind::Method, kResume, VT_I4, nullptr, thunk<&I::Play>},
    {9, u"Pause", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Pause>},
    {10, u"IsPaused", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::IsPaused>},
    {11, u"Step", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Step>},
    {12, u"Seek", MemberKind::Method, kPosition, VT_I4, nullptr, thunk<&I::Seek>},
    {13, u"SetPlayRate", MemberKind::Method, kRate, VT_I4, nullptr, thunk<&I::SetPlayRate>},
    {14, u"SetLatency", MemberKind::Method, kLatency, VT_I4, nullptr, thunk<&I::SetLatency>},
    {15, u"GetStream", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&I::GetStream>},
    {16, u"GetHost", MemberKind::Method, kSourceId, VT_BSTR, nullptr, thunk<&I::GetHost>},
    {17, u"GetPort", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&I::GetPort>},
    {18, u"GetName", MemberKind::Method, kSourceId, VT_BSTR, nullptr, thunk<&I::GetName>},
    {19, u"GetType", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&I::GetType>},
    {20, u"GetFPS", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&I::GetFPS>},
    {21, u"GetStart", MemberKind::Method, kId, VT_BSTR, nullptr, thunk<&I::GetStart>},
    {22, u"GetEnd", MemberKind::Method, kId, VT_BSTR, nullptr, thunk<&I::GetEnd>},
    {23, u"GetFirstTimeSpan", MemberKind::Method, kSourceSpan, VT_I4, nullptr, thunk<&I::GetFirstTimeSpan>},
    {24, u"IsProtected", MemberKind::Method, kTimeSpanId, VT_I4, nullptr, thunk<&I::IsProtected>},
    {25, u"IsHighlighted", MemberKind::Method, kTimeSpanId, VT_I4, nullptr, thunk<&I::IsHighlighted>},
    {26, u"GetNumberOfAlarms", MemberKind::Method, kTimeSpanId, VT_I4, nullptr, thunk<&I::GetNumberOfAlarms>},
    {27, u"GetAlarmName", MemberKind::Method, kAlarm, VT_BSTR, nullptr, thunk<&I::GetAlarmName>},
    {28, u"GetNextTimeSpan", MemberKind::Method, kTimeSpanId, VT_I4, nullptr, thunk<&I::GetNextTimeSpan>},
    {29, u"GetMinStart", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetMinStart>},
    {30, u"GetMaxEnd", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetMaxEnd>},
    {31, u"GetLeftMarker", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetLeftMarker>},
    {32, u"SetLeftMarker", MemberKind::Method, kLeftMarker, VT_VOID, nullptr, thunk<&I::SetLeftMarker>},
    {33, u"GetRightMarker", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetRightMarker>},
    {34, u"SetRightMarker", MemberKind::Method, kRightMarker, VT_VOID, nullptr, thunk<&I::SetRightMarker>},
    {35, u"GetCurrentPosition", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetCurrentPosition>},
    {36, u"SetTimeOut", MemberKind::Method, kTimeOut, VT_VOID, nullptr, thunk<&I::SetTimeOut>},
    {37, u"Refresh", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Refresh>},
    {38, u"Clear", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Clear>},
    {39, u"GetVisibleRangeLeft", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetVisibleRangeLeft>},
    {40, u"GetVisibleRangeRight", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetVisibleRangeRight>},
    {41, u"SetVisibleRange", MemberKind::Method, kRange, VT_VOID, nullptr, thunk<&I::SetVisibleRange>},
    {42, u"SyncPlayback", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_SyncPlayback>},
    {42, u"SyncPlayback", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr, thunk<&I::put_SyncPlayback>},
    {43, u"LoopPlayback", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_LoopPlayback>},
    {43, u"LoopPlayback", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr, thunk<&I::put_LoopPlayback>},
    {44, u"Zoom", MemberKind::Method, kZoom, VT_VOID, nullptr, thunk<&I::Zoom>},
    {45, u"GetTypeEx", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&I::GetTypeEx>},
    {46, u"TimeZone", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_TimeZone>},
    {46, u"TimeZone", MemberKind::PropertyPut, kNewText, VT_VOID, nullptr, thunk<&I::put_TimeZone>},
    {47, u"UtcToLocal", MemberKind::Method, kUtcTime, VT_BSTR, nullptr, thunk<&I::UtcToLocal>},
    {48, u"LocalToUtc", MemberKind::Method, kLocalTime, VT_BSTR, nullptr, thunk<&I::LocalToUtc>},
};
// The ids run from 1 to 48, and the four properties GUI, SyncPlayback, LoopPlayback and TimeZone
// each add a second row: 48 + 4 = 52. The check counts rows only, so a row in the wrong place,
// with the wrong inputs or with another member's thunk still passes, and so does a new virtual
// member that was given no row.
static_assert(sizeof kMembers / sizeof kMembers[0] == 52, "IKVTimeLine has 52 members");

}  // namespace time_line_tables

// Dual means that callers can use either the vtable or IDispatch, so the rows carry thunks, while
// those of the event interface, which is Dispatch, have none. Being inline, the entry is one
// object in the whole program, and the type library can refer to it by address.
inline constexpr kvcom::InterfaceEntry kIKVTimeLine = {IID_IKVTimeLine, u"IKVTimeLine", u"IKVTimeLine Interface",
                                                       kvcom::InterfaceKind::Dual, time_line_tables::kMembers};
