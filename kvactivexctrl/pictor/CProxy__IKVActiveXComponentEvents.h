// CProxy__IKVActiveXComponentEvents.h - the event dispinterface _IKVActiveXComponentEvents of KVActiveXComponent and
// its event proxy: one Fire_ operation per event, on the plain connection point (fired on the control's window thread).
// Frame (18) is declared and never fired.
#pragma once

#include "common/EventFiring.h"
#include "kvactivexctrl/pictor/PictorIdentifiers.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/typeinfo/TypeTable.h"

// Describes the control's outgoing events twice: as data giving dispids, names and parameter
// types, and as a class template that fires them. The parameter arrays feed the member table, and
// the member table feeds the interface entry. A Fire_ operation hands fireEvent the proxy itself,
// a dispid written as a literal, and its arguments in the order of the table. Dispid, argument
// order and argument width are therefore stated in two places, and a change to an event has to be
// made in both.
inline constexpr kvcom::ParamEntry kConnectParams[] = {{u"lSourceId", VT_I4}, {u"sType", VT_I2}};
inline constexpr kvcom::ParamEntry kErrorParams[] = {{u"lCode", VT_I4}, {u"lSourceId", VT_I4}, {u"sType", VT_I2}};
// The five key events, Char, KeyDown, KeyUp, SysKeyDown and SysKeyUp, have the same single 16-bit
// parameter but an array each, so one of them can change without altering the signature of the
// others.
inline constexpr kvcom::ParamEntry kCharParams[] = {{u"cKey", VT_I2}};
inline constexpr kvcom::ParamEntry kKeyDownParams[] = {{u"cKey", VT_I2}};
inline constexpr kvcom::ParamEntry kKeyUpParams[] = {{u"cKey", VT_I2}};
// The nine button events and MouseMove use this layout: a 16-bit flag, then two 32-bit positions.
// MouseWheel appends its extra value after them, which leaves the places of the first three as
// they are.
inline constexpr kvcom::ParamEntry kLButtonDblClkParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kLButtonDownParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kLButtonUpParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kMButtonDblClkParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kMButtonDownParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kMButtonUpParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kRButtonDblClkParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kRButtonDownParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kRButtonUpParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kMouseWheelParams[] = {
    {u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}, {u"sRot", VT_I2}};
inline constexpr kvcom::ParamEntry kMouseMoveParams[] = {{u"sFlag", VT_I2}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kDisplayModesParams[] = {{u"lMode", VT_I4}};
// The signature has room for one bstrFile per event, next to lCount and lIndex.
inline constexpr kvcom::ParamEntry kDropFilesParams[] = {
    {u"lCount", VT_I4}, {u"lIndex", VT_I4}, {u"bstrFile", VT_BSTR}, {u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr kvcom::ParamEntry kSysKeyDownParams[] = {{u"cKey", VT_I2}};
inline constexpr kvcom::ParamEntry kSysKeyUpParams[] = {{u"cKey", VT_I2}};

// Dispids run from 1 to 23 without a gap. A dispatch sink is told which event arrived by this
// number, so renumbering a row breaks sinks already written against it. Empty braces mean an event
// without parameters. The last field, a thunk in the table of the control's own interface, is null
// here because the sinks implement these members and there is no local method to call.
inline constexpr kvcom::MemberEntry k_IKVActiveXComponentEventsMembers[] = {
    {1, u"Connect", kvcom::MemberKind::Method, kConnectParams, VT_VOID, nullptr, nullptr},
    {2, u"Error", kvcom::MemberKind::Method, kErrorParams, VT_VOID, nullptr, nullptr},
    {3, u"Char", kvcom::MemberKind::Method, kCharParams, VT_VOID, nullptr, nullptr},
    {4, u"KeyDown", kvcom::MemberKind::Method, kKeyDownParams, VT_VOID, nullptr, nullptr},
    {5, u"KeyUp", kvcom::MemberKind::Method, kKeyUpParams, VT_VOID, nullptr, nullptr},
    {6, u"LButtonDblClk", kvcom::MemberKind::Method, kLButtonDblClkParams, VT_VOID, nullptr, nullptr},
    {7, u"LButtonDown", kvcom::MemberKind::Method, kLButtonDownParams, VT_VOID, nullptr, nullptr},
    {8, u"LButtonUp", kvcom::MemberKind::Method, kLButtonUpParams, VT_VOID, nullptr, nullptr},
    {9, u"MButtonDblClk", kvcom::MemberKind::Method, kMButtonDblClkParams, VT_VOID, nullptr, nullptr},
    {10, u"MButtonDown", kvcom::MemberKind::Method, kMButtonDownParams, VT_VOID, nullptr, nullptr},
    {11, u"MButtonUp", kvcom::MemberKind::Method, kMButtonUpParams, VT_VOID, nullptr, nullptr},
    {12, u"RButtonDblClk", kvcom::MemberKind::Method, kRButtonDblClkParams, VT_VOID, nullptr, nullptr},
    {13, u"RButtonDown", kvcom::MemberKind::Method, kRButtonDownParams, VT_VOID, nullptr, nullptr},
    {14, u"RButtonUp", kvcom::MemberKind::Method, kRButtonUpParams, VT_VOID, nullptr, nullptr},
    {15, u"MouseWheel", kvcom::MemberKind::Method, kMouseWheelParams, VT_VOID, nullptr, nullptr},
    {16, u"MouseMove", kvcom::MemberKind::Method, kMouseMoveParams, VT_VOID, nullptr, nullptr},
    {17, u"EraseBkgnd", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {18, u"Frame", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {19, u"Eof", kvcom::MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {20, u"DisplayModes", kvcom::MemberKind::Method, kDisplayModesParams, VT_VOID, nullptr, nullptr},
    {21, u"DropFiles", kvcom::MemberKind::Method, kDropFilesParams, VT_VOID, nullptr, nullptr},
    {22, u"SysKeyDown", kvcom::MemberKind::Method, kSysKeyDownParams, VT_VOID, nullptr, nullptr},
    {23, u"SysKeyUp", kvcom::MemberKind::Method, kSysKeyUpParams, VT_VOID, nullptr, nullptr},
};
// The Dispatch kind, unlike the Dual kind of IKVActiveXComponent, means that sinks are reached
// through IDispatch::Invoke and need no vtable entry per event. The DIID has to be the one the
// proxy's base is built on, as a client uses it to find the connection point.
inline constexpr kvcom::InterfaceEntry k_IKVActiveXComponentEvents = {
    DIID__IKVActiveXComponentEvents, u"_IKVActiveXComponentEvents", nullptr, kvcom::InterfaceKind::Dispatch,
    k_IKVActiveXComponentEventsMembers};

// T is the control class that derives from this proxy. The base takes the address of the DIID as a
// template argument, so the connection point is bound to this one interface at compile time.
template <class T>
class CProxy__IKVActiveXComponentEvents : public IConnectionPointImpl<T, &DIID__IKVActiveXComponentEvents> {
 public:
  // Fire_Connect(7, 1) sends dispid 1 with 7 as lSourceId and 1 as sType, the order of
  // kConnectParams.
  void Fire_Connect(LONG lSourceId, SHORT sType) { fireEvent(*this, 1, {lSourceId, sType}); }
  // Writes a debug record after every sink, "Fire_Error: S_OK\r\n" or "Fire_Error: FAILED!\r\n".
  void Fire_Error(LONG lCode, LONG lSourceId, SHORT sType) {
    // The callback receives a sink's HRESULT and compares it with S_OK itself, not with SUCCEEDED,
    // so S_FALSE is logged with the FAILED! text too. The other Fire_ operations pass no callback.
    fireEvent(*this, 2, {lCode, lSourceId, sType},
              [](HRESULT hr) { logDebugf(hr == S_OK ? "Fire_Error: S_OK\r\n" : "Fire_Error: FAILED!\r\n"); });
  }
  void Fire_Char(SHORT cKey) { fireEvent(*this, 3, {cKey}); }
  void Fire_KeyDown(SHORT cKey) { fireEvent(*this, 4, {cKey}); }
  void Fire_KeyUp(SHORT cKey) { fireEvent(*this, 5, {cKey}); }
  void Fire_LButtonDblClk(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 6, {sFlag, lxPos, lyPos}); }
  void Fire_LButtonDown(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 7, {sFlag, lxPos, lyPos}); }
  void Fire_LButtonUp(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 8, {sFlag, lxPos, lyPos}); }
  void Fire_MButtonDblClk(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 9, {sFlag, lxPos, lyPos}); }
  void Fire_MButtonDown(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 10, {sFlag, lxPos, lyPos}); }
  void Fire_MButtonUp(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 11, {sFlag, lxPos, lyPos}); }
  void Fire_RButtonDblClk(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 12, {sFlag, lxPos, lyPos}); }
  void Fire_RButtonDown(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 13, {sFlag, lxPos, lyPos}); }
  void Fire_RButtonUp(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 14, {sFlag, lxPos, lyPos}); }
  void Fire_MouseWheel(SHORT sFlag, LONG lxPos, LONG lyPos, SHORT sRot) {
    // The rotation goes last, as in kMouseWheelParams; it is signed, so both directions fit in the
    // SHORT.
    fireEvent(*this, 15, {sFlag, lxPos, lyPos, sRot});
  }
  void Fire_MouseMove(SHORT sFlag, LONG lxPos, LONG lyPos) { fireEvent(*this, 16, {sFlag, lxPos, lyPos}); }
  void Fire_EraseBkgnd() { fireEvent(*this, 17, {}); }
  // Uses 19 because the table gives 18 to Frame.
  void Fire_Eof() { fireEvent(*this, 19, {}); }
  void Fire_DisplayModes(LONG lMode) { fireEvent(*this, 20, {lMode}); }
  void Fire_DropFiles(LONG lCount, LONG lIndex, BSTR bstrFile, LONG lxPos, LONG lyPos) {
    // Five arguments in table order: the BSTR stands third, between the two counters and the two
    // positions.
    fireEvent(*this, 21, {lCount, lIndex, bstrFile, lxPos, lyPos});
  }
  void Fire_SysKeyDown(SHORT cKey) { fireEvent(*this, 22, {cKey}); }
  void Fire_SysKeyUp(SHORT cKey) { fireEvent(*this, 23, {cKey}); }
};
