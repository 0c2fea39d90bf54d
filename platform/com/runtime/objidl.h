// objidl.h - persistence of objects: IPersist, IPersistStream, storages (IStorage) and
// IPersistStorage.
//
// The layer's storage is a memory storage of named streams (atlstorage.h); it offers
// CreateStream, OpenStream, DestroyElement, Commit, Revert, Stat and SetClass, and answers
// E_NOTIMPL for nested storages, copying, moving, renaming and enumeration.
#pragma once

#include "platform/com/runtime/stream.h"

// Declares the contracts by which an object saves and restores its state, either in one stream or
// in a storage of named streams. Both persistence interfaces derive from IPersist, so a container
// can record the class identifier beside the data and later create the right object before calling
// Load. The interfaces hold no code, and the order of their methods is the binary layout that
// callers rely on, so methods must not be reordered or inserted.
inline constexpr IID IID_IPersist = kvcom::guidOf("{0000010C-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistStream = kvcom::guidOf("{00000109-0000-0000-C000-000000000046}");
inline constexpr IID IID_IStorage = kvcom::guidOf("{0000000B-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistStorage = kvcom::guidOf("{0000010A-0000-0000-C000-000000000046}");

// STGM_READ is zero and cannot be tested with a mask; reading only means that STGM_WRITE is
// absent. Modes are combined with or: create, exclusive and write give 0x1011.
inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_WRITE = 0x1;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;
inline constexpr DWORD STGTY_STORAGE = 1;

// The set top bit makes FAILED true for these codes, and the 3 in 0x8003 is the storage facility.
inline constexpr HRESULT STG_E_FILENOTFOUND = kvcom::hresult(0x80030002);
inline constexpr HRESULT STG_E_READFAULT = kvcom::hresult(0x8003001E);
inline constexpr HRESULT STG_E_MEDIUMFULL = kvcom::hresult(0x80030070);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = kvcom::hresult(0x80030050);

struct IPersist : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
  // S_OK when changed since the last save, S_FALSE when not.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  // A false `clearDirty` suits writing a copy: the object stays dirty with respect to its own
  // stream.
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
  // An upper bound in bytes, so a caller can reserve room before Save.
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// Declared only, since a pointer in EnumElements needs no complete type.
struct IEnumSTATSTG;
using SNB = OLECHAR**;

struct IStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                 IStream** stream) = 0;
  // The mode comes third here but second in CreateStream.
  virtual HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                                               IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                  IStorage** storage) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude,
                                                DWORD reserved, IStorage** storage) = 0;
  // The interface identifiers have a count, but the SNB has none: a null pointer ends its list of
  // names.
  virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID* exclude, SNB excludeNames,
                                           IStorage* target) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                 IEnumSTATSTG** elements) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME* accessed,
                                                    const FILETIME* modified) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  // Only bits set in `mask` change: state 0101 with mask 0011 and bits 0010 becomes 0110.
  virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;

// An object starts with either InitNew or Load, not both. After Save it must not write to its
// storage until SaveCompleted.
struct IPersistStorage : IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStorage* storage) = 0;
  // A true `sameAsLoad` means the storage is the one already in use, so unchanged parts may be
  // left as they are; otherwise everything must be written.
  virtual HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) = 0;
  // The object releases its storage and the streams it opened there, and gets a storage back
  // through SaveCompleted.
  virtual HRESULT STDMETHODCALLTYPE HandsOffStorage() = 0;
};
