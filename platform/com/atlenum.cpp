// atlenum.cpp - snapshot enumerators of connections and connection points.
#include "platform/com/atlenum.h"

#include <new>
#include <utility>

#include "platform/com/base/LayerObject.h"

namespace kvcom {
namespace {

// How an item's reference is taken and dropped.
struct ConnectionItem {
  static void addRef(const CONNECTDATA& item) {
    if (item.pUnk != nullptr) item.pUnk->AddRef();
  }
  static void release(const CONNECTDATA& item) {
    if (item.pUnk != nullptr) item.pUnk->Release();
  }
};
struct PointItem {
  // Unlike a connection record, a point is never tested for null, so the snapshot must not contain
  // one.
  static void addRef(IConnectionPoint* item) { item->AddRef(); }
  static void release(IConnectionPoint* item) { item->Release(); }
};

// Walks a fixed vector of items; Policy says how one item's reference is counted. The vector owns
// one reference per item from construction to destruction, whatever the position, and position
// never exceeds items.size().
template <class Interface, class Item, class Policy>
class SnapshotEnumerator final : public LayerObject<Interface> {
 public:
  SnapshotEnumerator(std::vector<Item> items, size_t position) : items(std::move(items)), position(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return this->answer(iid, {interfaceId()}, object);
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    // Without `fetched` the caller could not tell how many items arrived, so it may be null only
    // when one item is asked for.
    if (out == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG done = 0;
    while (done < count && position < items.size()) {
      out[done] = items[position++];
      // The caller gets its own reference and the snapshot keeps its own, so items stay valid
      // after Reset. With 5 items at position 3, asking for 4 returns 2 and S_FALSE.
      Policy::addRef(out[done]);
      ++done;
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const size_t left = items.size() - position;
    // Stops at the end: with 5 items at position 3, Skip(4) moves to 5 and returns S_FALSE, while
    // Skip(2) also reaches 5 but returns S_OK.
    position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** clone) override {
    if (clone == nullptr) return E_POINTER;
    // The references for the copy are added before create, which takes them over and drops them
    // itself if it fails.
    for (const Item& item : items) Policy::addRef(item);
    *clone = create(items, position);
    return *clone == nullptr ? E_OUTOFMEMORY : S_OK;
  }

  // A new enumerator taking over the references of `snapshot`; null (the references dropped)
  // when memory runs out.
  static Interface* create(std::vector<Item> snapshot, size_t at) {
    auto* made = new (std::nothrow) SnapshotEnumerator(std::move(snapshot), at);
    if (made == nullptr) {
      // A failed nothrow new constructs nothing: `snapshot` was not moved from.
      for (const Item& item : snapshot) Policy::release(item);  // NOLINT(bugprone-use-after-move)
    }
    return made;
  }

 private:
  ~SnapshotEnumerator() override {
    for (const Item& item : items) Policy::release(item);
  }
  static const IID& interfaceId();

  std::vector<Item> items;
  size_t position;
};

using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, ConnectionItem>;
using PointEnumerator = SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, PointItem>;

template <>
const IID& ConnectionEnumerator::interfaceId() {
  return IID_IEnumConnections;
}
template <>
const IID& PointEnumerator::interfaceId() {
  return IID_IEnumConnectionPoints;
}

}  // namespace

// The records' references are consumed on every path, so the caller must not release them
// afterwards, even on E_POINTER.
HRESULT createConnectionEnumerator(std::vector<CONNECTDATA> records, IEnumConnections** enumerator) {
  if (enumerator == nullptr) {
    for (const CONNECTDATA& record : records) ConnectionItem::release(record);
    return E_POINTER;
  }
  *enumerator = ConnectionEnumerator::create(std::move(records), 0);
  return *enumerator == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT createConnectionPointEnumerator(std::vector<IConnectionPoint*> points, IEnumConnectionPoints** enumerator) {
  if (enumerator == nullptr) {
    for (IConnectionPoint* point : points) PointItem::release(point);
    return E_POINTER;
  }
  *enumerator = PointEnumerator::create(std::move(points), 0);
  return *enumerator == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace kvcom
