// MemoryStream.cpp - IStream over a growable byte vector.
#include "platform/com/runtime/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/com/base/LayerObject.h"
#include "platform/com/runtime/stream.h"

namespace kvcom {

namespace {

// Implements a read-write IStream whose content is one byte vector, with one position shared by
// reading, writing, seeking and copying. The position may lie beyond the end: reading there yields
// nothing, and a write first grows the vector, filling the gap with zero bytes. Growth and SetSize
// both go through resize, which turns an allocation failure into an HRESULT.
class MemoryStream final : public LayerObject<IStream> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return answer(iid, {IID_ISequentialStream, IID_IStream}, object);
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr && size != 0) return E_POINTER;
    // The comparison comes first because the subtraction is unsigned: with 10 bytes and position
    // 12 it would wrap to a huge count instead of giving 0.
    const ULONGLONG available = position < bytes.size() ? bytes.size() - position : 0;
    const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(size, available));
    if (count != 0) std::memcpy(buffer, bytes.data() + position, count);
    position += count;
    if (read != nullptr) *read = count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override {
    if (buffer == nullptr && size != 0) return E_POINTER;
    // Cleared before growing, so that it reads 0 when resize fails; content and position are then
    // unchanged.
    if (written != nullptr) *written = 0;
    if (position + size > bytes.size()) {
      const HRESULT hr = resize(position + size);
      if (FAILED(hr)) return hr;
    }
    if (size != 0) std::memcpy(bytes.data() + position, buffer, size);
    position += size;
    if (written != nullptr) *written = size;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // Rejects a target before the start without forming the sum: with base 10, a move of -10 lands
    // on 0 and -11 fails. A target past the end is accepted.
    if (move.QuadPart < -base) return STG_E_INVALIDFUNCTION;
    position = static_cast<ULONGLONG>(base + move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = position;
    return S_OK;
  }

  // Shrinking leaves position where it was, possibly beyond the new end; growing adds zero bytes.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return resize(size.QuadPart); }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (target == nullptr) return E_POINTER;
    const ULONGLONG available = position < bytes.size() ? bytes.size() - position : 0;
    // Write takes a ULONG, so one call copies at most 0xFFFFFFFF bytes even when more is asked for
    // and available.
    const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>({size.QuadPart, available, ULONG{0xFFFFFFFF}}));
    ULONG copied = 0;
    const HRESULT hr = target->Write(bytes.data() + position, count, &copied);
    position += count;
    if (read != nullptr) read->QuadPart = count;
    if (written != nullptr) written->QuadPart = copied;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  HRESULT resize(ULONGLONG size) {
    // Refusing sizes above half the range of size_t also keeps the cast below from truncating
    // where size_t is 32 bits wide.
    if (size > std::numeric_limits<size_t>::max() / 2) return E_OUTOFMEMORY;
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  std::vector<BYTE> bytes;
  ULONGLONG position = 0;
};

}  // namespace

HRESULT createMemoryStream(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  MemoryStream* const stream = new MemoryStream;
  // QueryInterface adds the caller's reference; the Release gives up the one from creation, which
  // destroys the stream if iid was refused.
  const HRESULT hr = stream->QueryInterface(iid, object);
  stream->Release();
  return hr;
}

}  // namespace kvcom
