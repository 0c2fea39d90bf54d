// MarshalStream.cpp - one-shot marshal streams and their 32-bit ids.
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/com/base/LayerObject.h"
#include "platform/com/runtime/ComApartment.h"
#include "platform/com/runtime/Proxies.h"
#include "platform/com/runtime/marshal.h"
#include "platform/kernel/keytable_internal.h"

namespace kvcom {

namespace {

// Asked of a stream to tell a marshal stream; answered by no public interface.
constexpr IID kIidMarshalStream = guidOf("{5E0C1A7D-93B4-4C2E-8F61-2D7B3A9C0E14}");

// Carries one interface from the marshalling apartment to the one that unmarshals it, as a stream
// whose only content is a DWORD id. CoMarshalInterThreadInterfaceInStream wraps the interface in
// an Exported, and enter() lists the stream under an id before it is handed out.
// CoGetInterfaceAndReleaseStream recognises the stream by a private IID, takes the Exported out
// and releases the stream. The table of ids and its lock are shared by all streams;
// marshalStreamId and streamFromMarshalId convert between stream and id.
class MarshalStream;

// byId holds plain pointers without references, so a stream has to leave the table before it is
// gone; its destructor sees to that through take().
struct Streams {
  std::mutex mutex;
  kvkernel::KeyTable<MarshalStream*> byId{0x1000, 1, 0xFFFFFF00u, size_t{1} << 20};
};

Streams& streams() {
  static Streams* const state = new Streams;  // streams may go during exit
  return *state;
}

class MarshalStream final : public LayerObject<IStream> {
 public:
  explicit MarshalStream(std::shared_ptr<Exported> entry) : entry(std::move(entry)) {}

  // 0 when the table is full.
  DWORD enter() {
    std::lock_guard hold(streams().mutex);
    id = streams().byId.insert(this);
    return id;
  }
  DWORD marshalId() const { return id; }
  // The marshalled interface, once; null afterwards.
  std::shared_ptr<Exported> take() {
    // Removing the id and emptying entry under one lock means only the first of several callers
    // gets the interface, and the id stops resolving then even if the stream lives on.
    std::lock_guard hold(streams().mutex);
    streams().byId.remove(id);
    return std::move(entry);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return answer(iid, {IID_ISequentialStream, IID_IStream, kIidMarshalStream}, object);
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // Serves the id's bytes in memory order from position on: after a read of 3, a read of 8
    // yields the last byte and count 1. At or past the end it yields 0 with S_OK.
    ULONG count = 0;
    if (position < sizeof id) {
      count = std::min<ULONG>(size, static_cast<ULONG>(sizeof id - position));
      std::memcpy(buffer, reinterpret_cast<const BYTE*>(&id) + position, count);
      position += count;
    }
    if (read != nullptr) *read = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    // An unknown origin also gets a base here, but the next line rejects it before position
    // changes. From the end, a move of -1 gives 4 - 1 = 3, leaving one byte to read.
    const LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? position : LONGLONG{sizeof id};
    if (origin > STREAM_SEEK_END || base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
    position = static_cast<ULONGLONG>(base + move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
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
    stat->cbSize.QuadPart = sizeof id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~MarshalStream() override { take(); }

  std::shared_ptr<Exported> entry;
  DWORD id = 0;
  ULONGLONG position = 0;
};

MarshalStream* asMarshalStream(IStream* stream) {
  void* found = nullptr;
  if (stream == nullptr || FAILED(stream->QueryInterface(kIidMarshalStream, &found))) return nullptr;
  IStream* const same = static_cast<IStream*>(found);
  // The caller's own reference keeps the stream alive, so the one from QueryInterface can go at
  // once.
  same->Release();
  return static_cast<MarshalStream*>(same);
}

}  // namespace

DWORD marshalStreamId(IStream* stream) {
  const MarshalStream* const marshal = asMarshalStream(stream);
  return marshal == nullptr ? 0 : marshal->marshalId();
}

IStream* streamFromMarshalId(DWORD id) {
  std::lock_guard hold(streams().mutex);
  // The result carries no reference of its own; 0, an unknown id or one already taken gives null.
  MarshalStream* const* const found = id == 0 ? nullptr : streams().byId.find(id);
  return found == nullptr ? nullptr : *found;
}

}  // namespace kvcom

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (object == nullptr) return E_INVALIDARG;
  const std::shared_ptr<kvcom::ComApartment> home = kvcom::currentApartmentObject();
  if (!home) return CO_E_NOTINITIALIZED;
  void* pointer = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &pointer);
  if (FAILED(hr)) return hr;
  auto* const marshal = new kvcom::MarshalStream(std::make_shared<kvcom::Exported>(home, pointer, iid));
  if (marshal->enter() == 0) {
    marshal->Release();
    return E_OUTOFMEMORY;
  }
  *stream = marshal;
  return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object) {
  if (object != nullptr) *object = nullptr;
  if (stream == nullptr) return E_INVALIDARG;
  kvcom::MarshalStream* const marshal = kvcom::asMarshalStream(stream);
  // A non-null stream is released on each path, even when object is null or the stream is of
  // another kind.
  if (marshal == nullptr || object == nullptr) {
    stream->Release();
    return E_INVALIDARG;
  }
  // Taken before the Release, which may destroy the stream. A null entry means the interface was
  // already unmarshalled once.
  const std::shared_ptr<kvcom::Exported> entry = marshal->take();
  stream->Release();
  return entry ? kvcom::interfaceInCallerApartment(entry, iid, object) : CO_E_OBJNOTCONNECTED;
}
