// atlbase.h - the root of every object of the control framework: its reference count, its lock,
// its thread model and its interface map.
//
// An object class T derives from CComObjectRootEx<ThreadModel> and from the interfaces it
// implements, and lists the interfaces that QueryInterface answers in its interface map:
//
//   class CLink : public CComObjectRootEx<CComSingleThreadModel>, public ILink, public IPersist {
//    public:
//     using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_ILink, ILink>, kvcom::ComEntry<IID_IDispatch, ILink>,
//                                  kvcom::ComEntry<IID_IPersist, IPersist>>;
//   };
//
// Each entry answers its IID with T converted to its interface; IUnknown is answered with the
// first entry, which is the object's identity. The class is abstract: CComObject<T> (atlcom.h)
// adds IUnknown's three methods and makes it creatable.
//
// Thread models: CComSingleThreadModel counts references with plain arithmetic and its lock does
// nothing (the object is used in its apartment only); CComMultiThreadModel counts atomically and
// its lock is a re-entrant critical section.
//
// Thread safety: as the thread model says.
#pragma once

#include "platform/com/base/unknown.h"
#include "platform/kernel/critsec.h"
#include "platform/kernel/interlocked.h"

// A critical section that is set up by Init and torn down by Term.
class CComCriticalSection {
 public:
  CComCriticalSection() = default;
  CComCriticalSection(const CComCriticalSection&) = delete;
  CComCriticalSection& operator=(const CComCriticalSection&) = delete;
  HRESULT Init() {
    InitializeCriticalSection(&section);
    return S_OK;
  }
  HRESULT Term() {
    DeleteCriticalSection(&section);
    return S_OK;
  }
  HRESULT Lock() {
    EnterCriticalSection(&section);
    return S_OK;
  }
  HRESULT Unlock() {
    LeaveCriticalSection(&section);
    return S_OK;
  }

 private:
  CRITICAL_SECTION section{};
};

// A critical section that lives exactly as long as its owner.
class CComAutoCriticalSection : private CComCriticalSection {
 public:
  CComAutoCriticalSection() { Init(); }
  ~CComAutoCriticalSection() { Term(); }
  using CComCriticalSection::Lock;
  using CComCriticalSection::Unlock;
};

// The lock of an object used in one apartment only: every call does nothing.
class CComFakeCriticalSection {
 public:
  HRESULT Init() { return S_OK; }
  HRESULT Term() { return S_OK; }
  HRESULT Lock() { return S_OK; }
  HRESULT Unlock() { return S_OK; }
};

class CComSingleThreadModel {
 public:
  static ULONG Increment(LONG* value) { return static_cast<ULONG>(++*value); }
  static ULONG Decrement(LONG* value) { return static_cast<ULONG>(--*value); }
  using AutoCriticalSection = CComFakeCriticalSection;
  using CriticalSection = CComFakeCriticalSection;
  using ThreadModelNoCS = CComSingleThreadModel;
};

class CComMultiThreadModel {
 public:
  static ULONG Increment(LONG* value) { return static_cast<ULONG>(InterlockedIncrement(value)); }
  static ULONG Decrement(LONG* value) { return static_cast<ULONG>(InterlockedDecrement(value)); }
  using AutoCriticalSection = CComAutoCriticalSection;
  using CriticalSection = CComCriticalSection;
  using ThreadModelNoCS = CComMultiThreadModel;
};

namespace kvcom {

// One entry of an interface map: QueryInterface answers `iid` with the object as `Interface`.
template <const IID& iid, class Interface>
struct ComEntry {};

template <class... Entries>
struct ComMap;

template <const IID&... iids, class... Interfaces>
struct ComMap<ComEntry<iids, Interfaces>...> {
  static_assert(sizeof...(iids) > 0, "an interface map lists at least one interface");

  // The object's IUnknown: its first interface.
  template <class T>
  static IUnknown* identity(T* self) {
    return first<T, Interfaces...>(self);
  }

  // The interface `iid` of `self` without a reference added, or null.
  template <class T>
  static void* find(T* self, REFIID iid) {
    if (iid == IID_IUnknown) return identity(self);
    void* found = nullptr;
    (void)((iid == iids ? (found = static_cast<void*>(static_cast<Interfaces*>(self)), true) : false) || ...);
    return found;
  }

 private:
  template <class T, class First, class... Rest>
  static IUnknown* first(T* self) {
    return static_cast<First*>(self);
  }
};

}  // namespace kvcom

// What every object root has whatever its thread model: the reference count and the steps of
// construction and final release that a class may override.
class CComObjectRootBase {
 public:
  // Runs once the object is complete, before anyone holds it, with one reference held for its
  // duration. A failure destroys the object and fails its creation.
  HRESULT FinalConstruct() { return S_OK; }
  // Runs when the last reference goes, before the destructor.
  void FinalRelease() {}

  // QueryInterface through `Map`: *object gets the interface with a reference added (through
  // `unknown`), or null with E_NOINTERFACE. E_POINTER for a null `object`.
  template <class Map, class T>
  static HRESULT InternalQueryInterface(T* self, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = Map::find(self, iid);
    if (*object == nullptr) return E_NOINTERFACE;
    Map::identity(self)->AddRef();
    return S_OK;
  }

 protected:
  LONG refCount = 0;
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  using _ThreadModel = ThreadModel;
  using _CritSec = typename ThreadModel::AutoCriticalSection;

  ULONG InternalAddRef() { return ThreadModel::Increment(&refCount); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&refCount); }
  // The object's lock; re-entrant in the multithreaded model, nothing in the single-threaded.
  void Lock() { section.Lock(); }
  void Unlock() { section.Unlock(); }

 private:
  _CritSec section;
};

// Holds an object's lock for a scope.
template <class T>
class CComObjectLock {
 public:
  explicit CComObjectLock(T& object) : object(object) { object.Lock(); }
  ~CComObjectLock() { object.Unlock(); }
  CComObjectLock(const CComObjectLock&) = delete;
  CComObjectLock& operator=(const CComObjectLock&) = delete;

 private:
  T& object;
};
