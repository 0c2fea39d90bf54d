// IConnectionPointImplMT.h - the connection point for firing events from any thread: every sink
// is registered in the process's global interface table and fetched anew, in the firing thread's
// apartment, for every event, so a call from another thread is marshalled into the sink's own
// apartment while the firing thread waits.
//
// Fields in order: the cookie array (a CComDynamicUnkArray whose slots hold the table's cookies,
// which are also the cookies handed to the advising parties), the table, and the critical
// section guarding the array. The point joins its control's connection-point map like the plain
// point (atlconnpoint.h): connectionIid(), connectionPoint(), and an IConnectionPoint face whose
// references are the control's.
//
// - Advise(sink, cookie): E_POINTER for a null sink or cookie place; CONNECT_E_CANNOTCONNECT
//   (cookie 0) for a sink without the event interface; the table's failure; CONNECT_E_ADVISELIMIT
//   (the registration revoked at once) when the array cannot grow.
// - Unadvise(cookie): CONNECT_E_NOCONNECTION for a cookie not in the array; else the table's
//   result of revoking it.
// - getAt(i): the sink of slot i from the table, valid in the calling thread, with a reference
//   for the caller; null for an empty slot and for a sink the table no longer hands out (revoked,
//   or its apartment has gone).
// - EnumConnections: a snapshot of every sink the table hands out, with its cookie.
// - Destruction revokes every cookie still in the array.
// Without a table (it could not be created) Advise fails with the creation's result and getAt
// and EnumConnections see no sink.
//
// Thread safety: any thread that entered an apartment. The critical section is held only around
// the array and the table call that goes with it; no lock is held while a sink is called, so a
// sink may advise or unadvise from inside an event.
#pragma once

#include <vector>

#include "platform/com/atlconnpoint.h"
#include "platform/com/atlunkarray.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/git.h"

template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImplMT {
 public:
  IConnectionPointImplMT() : face(*this) {
    section.Init();
    tableResult = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
    if (FAILED(tableResult)) table = nullptr;
  }
  ~IConnectionPointImplMT() {
    if (table != nullptr) {
      for (int i = 0; i < cookies.GetSize(); ++i)
        if (const DWORD cookie = cookieAt(i)) table->RevokeInterfaceFromGlobal(cookie);
      table->Release();
    }
    section.Term();
    cookies.clear();
  }
  IConnectionPointImplMT(const IConnectionPointImplMT&) = delete;
  IConnectionPointImplMT& operator=(const IConnectionPointImplMT&) = delete;

  static const IID& connectionIid() { return *piid; }
  IConnectionPoint* connectionPoint() { return &face; }
  IUnknown* containerUnknown() { return T::ComMap::identity(static_cast<T*>(this)); }

  IUnknown* getAt(int index) {
    IUnknown* sink = nullptr;
    section.Lock();
    const DWORD cookie = cookieAt(index);
    if (cookie != 0 && table != nullptr &&
        FAILED(table->GetInterfaceFromGlobal(cookie, *piid, reinterpret_cast<void**>(&sink))))
      sink = nullptr;
    section.Unlock();
    return sink;
  }
  // The number of slots, filled or empty, as the firing loop reads it once.
  int sinkSlotCount() {
    section.Lock();
    const int size = cookies.GetSize();
    section.Unlock();
    return size;
  }

  HRESULT GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = *piid;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) return E_POINTER;
    return containerUnknown()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
  }

  HRESULT Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    IID iid = IID_NULL;
    GetConnectionInterface(&iid);
    IUnknown* events = nullptr;
    HRESULT hr = sink->QueryInterface(iid, reinterpret_cast<void**>(&events));
    if (FAILED(hr)) {
      *cookie = 0;
      return hr == E_NOINTERFACE ? CONNECT_E_CANNOTCONNECT : hr;
    }
    DWORD registered = 0;
    section.Lock();
    hr = table == nullptr ? tableResult : table->RegisterInterfaceInGlobal(events, iid, &registered);
    if (SUCCEEDED(hr)) {
      if (cookies.Add(asSlotValue(registered)) == 0) {
        table->RevokeInterfaceFromGlobal(registered);
        hr = CONNECT_E_ADVISELIMIT;
      }
    }
    section.Unlock();
    events->Release();
    *cookie = SUCCEEDED(hr) ? registered : 0;
    return hr;
  }

  HRESULT Unadvise(DWORD cookie) {
    bool found = false;
    section.Lock();
    for (int i = 0; cookie != 0 && i < cookies.GetSize() && !found; ++i) {
      if (cookieAt(i) == cookie) {
        cookies.Remove(cookies.GetCookie(i));
        found = true;
      }
    }
    section.Unlock();
    if (!found) return CONNECT_E_NOCONNECTION;
    return table->RevokeInterfaceFromGlobal(cookie);
  }

  HRESULT EnumConnections(IEnumConnections** connections) {
    if (connections == nullptr) return E_POINTER;
    *connections = nullptr;
    std::vector<CONNECTDATA> records;
    section.Lock();
    for (int i = 0; table != nullptr && i < cookies.GetSize(); ++i) {
      const DWORD cookie = cookieAt(i);
      IUnknown* sink = nullptr;
      if (cookie != 0 && table->GetInterfaceFromGlobal(cookie, *piid, reinterpret_cast<void**>(&sink)) == S_OK)
        records.push_back({sink, cookie});
    }
    section.Unlock();
    return kvcom::createConnectionEnumerator(std::move(records), connections);
  }

 private:
  // The array holds values of the interface-pointer width; a table cookie is stored as one.
  static IUnknown* asSlotValue(DWORD cookie) { return reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(cookie)); }
  DWORD cookieAt(int index) const { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(cookies.GetAt(index))); }

  CDV cookies;
  IGlobalInterfaceTable* table = nullptr;
  CComCriticalSection section;
  HRESULT tableResult = S_OK;
  kvcom::ConnectionPointFace<IConnectionPointImplMT> face;
};
