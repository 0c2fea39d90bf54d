// stream.h - IStream: a sequence of bytes with a seek pointer.
//
// The layer's stream is a growable memory stream, the built-in class CLSID_KvMemoryStream
// (activation.h creates it). It supports Read, Write, Seek, SetSize, CopyTo, Stat, and
// Commit/Revert (which have nothing to do); LockRegion and UnlockRegion give
// STG_E_INVALIDFUNCTION and Clone E_NOTIMPL.
//
// Thread safety: one thread at a time per stream.
#pragma once

#include "platform/com/base/unknown.h"
#include "platform/files/filesystem.h"  // ULARGE_INTEGER

inline constexpr IID IID_ISequentialStream = kvcom::guidOf("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
inline constexpr IID IID_IStream = kvcom::guidOf("{0000000C-0000-0000-C000-000000000046}");
inline constexpr CLSID CLSID_KvMemoryStream = kvcom::guidOf("{78F32650-972F-4E20-BC89-D79D1F51A663}");

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGM_READWRITE = 0x2;

struct STATSTG {
  LPOLESTR pwcsName;  // the layer's streams have no name: null
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  // Reads up to `size` bytes at the seek pointer; *read (may be null) gets the count, fewer at
  // the end.
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) = 0;
  // Writes at the seek pointer, growing the stream (a gap is zero-filled).
  virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  // STG_E_INVALIDFUNCTION for an unknown origin or a position before the start.
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                           ULARGE_INTEGER* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** clone) = 0;
};
using LPSTREAM = IStream*;
