// activation.h - creating objects by class identifier, and the identifiers of the registry.
//
// A class is found first among the layer's built-in classes (the memory stream,
// CLSID_KvMemoryStream; the global interface table, CLSID_StdGlobalInterfaceTable), then in the registry:
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the in-process server, which is loaded (LoadLibraryA) once and
// asked for the class object through its export DllGetClassObject. CoFreeUnusedLibraries frees each loaded server whose
// DllCanUnloadNow answers S_OK. The class's ThreadingModel is not read: an object lives where its creator does.
//
// Thread safety: any thread. The loaded-server table's lock is held while a server is loaded,
// asked for a class object or asked whether it can unload; a server may call back into these
// functions from its DllGetClassObject on the same thread.
#pragma once

#include "platform/com/base/unknown.h"

struct COSERVERINFO;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// The exports of an in-process server.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();

// The class object of `clsid`, asked for `iid`. *object is null on failure:
// CO_E_NOTINITIALIZED on a thread outside an apartment; REGDB_E_CLASSNOTREG when `context` lacks
// CLSCTX_INPROC_SERVER or the class has no in-process server; CO_E_DLLNOTFOUND when the server
// does not load; CO_E_ERRORINDLL when it lacks DllGetClassObject; else what DllGetClassObject
// returns. E_INVALIDARG for a null `object` or a `serverInfo` (no remote servers).
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* serverInfo, REFIID iid, void** object);
// A new object of `clsid` through its class object's IClassFactory::CreateInstance. Errors as
// CoGetClassObject and CreateInstance; E_POINTER for a null `object`.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Frees each loaded server that exports DllCanUnloadNow and answers S_OK.
void CoFreeUnusedLibraries();

// The class of a programmatic identifier (HKEY_CLASSES_ROOT\<progId>\CLSID). CO_E_CLASSSTRING
// when it is not registered or its class identifier does not read; E_INVALIDARG for null.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// The programmatic identifier of a class (HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID), allocated
// with CoTaskMemAlloc. REGDB_E_CLASSNOTREG when there is none; E_INVALIDARG for null.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
