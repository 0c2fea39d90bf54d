// comerror.h - HRESULT values and the tests on them.
//
// An HRESULT is 32 bits: the sign bit set means failure; FACILITY_WIN32 carries a Win32 code in the
// low 16 bits.
#pragma once

#include "platform/kernel/base/types.h"

// Treats COM result codes as signed 32-bit integers, so success or failure is read from the sign
// alone. SUCCEEDED and FAILED split the range at zero: S_OK (0) and S_FALSE (1) both succeed,
// while 0x80004005 is negative as an HRESULT and fails. The named failure codes go through
// kvcom::hresult at compile time, and HRESULT_FROM_WIN32 folds a Win32 code into the same form, so
// the same two tests serve both kinds.
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Shifted left by 16 this becomes 0x00070000, the facility field of the codes that
// HRESULT_FROM_WIN32 builds.
inline constexpr int FACILITY_WIN32 = 7;
// A Win32 error code as an HRESULT; 0 stays S_OK.
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  // A value that is zero or already negative passes through, so converting twice does no harm.
  // Win32 code 5 is positive and becomes 0x5 | 0x70000 | 0x80000000 = 0x80070005, which is
  // E_ACCESSDENIED.
  return static_cast<HRESULT>(code) <= 0
             ? static_cast<HRESULT>(code)
             : static_cast<HRESULT>((code & 0xFFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

namespace kvcom {
// Literals such as 0x80004001 do not fit a signed 32-bit integer, so they are taken as unsigned
// and cast here to the negative value.
constexpr HRESULT hresult(uint32_t value) { return static_cast<HRESULT>(value); }
}  // namespace kvcom

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT NOERROR = 0;
// A success code: SUCCEEDED accepts it, so a caller that must tell it from S_OK has to compare the
// value itself.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = kvcom::hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = kvcom::hresult(0x80004002);
inline constexpr HRESULT E_POINTER = kvcom::hresult(0x80004003);
inline constexpr HRESULT E_ABORT = kvcom::hresult(0x80004004);
inline constexpr HRESULT E_FAIL = kvcom::hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = kvcom::hresult(0x8000FFFF);
// This code and the next two are Win32 codes 5, 14 and 87 in FACILITY_WIN32 form, equal to what
// HRESULT_FROM_WIN32 returns for them.
inline constexpr HRESULT E_ACCESSDENIED = kvcom::hresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = kvcom::hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = kvcom::hresult(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = kvcom::hresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = kvcom::hresult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = kvcom::hresult(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = kvcom::hresult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = kvcom::hresult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = kvcom::hresult(0x80040202);

inline constexpr HRESULT CO_E_NOTINITIALIZED = kvcom::hresult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = kvcom::hresult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = kvcom::hresult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = kvcom::hresult(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTCONNECTED = kvcom::hresult(0x800401FD);
inline constexpr HRESULT RPC_E_CHANGED_MODE = kvcom::hresult(0x80010106);
inline constexpr HRESULT RPC_E_DISCONNECTED = kvcom::hresult(0x80010108);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = kvcom::hresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = kvcom::hresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = kvcom::hresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = kvcom::hresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = kvcom::hresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = kvcom::hresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = kvcom::hresult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = kvcom::hresult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = kvcom::hresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = kvcom::hresult(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = kvcom::hresult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = kvcom::hresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = kvcom::hresult(0x8002000F);

inline constexpr HRESULT TYPE_E_REGISTRYACCESS = kvcom::hresult(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = kvcom::hresult(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = kvcom::hresult(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = kvcom::hresult(0x80029C4A);

inline constexpr HRESULT STG_E_INVALIDFUNCTION = kvcom::hresult(0x80030001);
