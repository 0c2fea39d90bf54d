// safearray.cpp - SAFEARRAY records, element storage and element copies.
//
// A record is allocated as [ArrayHeader][SAFEARRAY with cDims bounds]; the elements are a
// separate zeroed block.
#include "platform/com/automation/safearray.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/com/automation/ValueSlot.h"

namespace {

// Creates, copies and frees arrays of one element type and moves single elements in and out. A
// header in front of each record holds the type code, which decides through retainSlot and
// clearSlot how elements are copied and freed. SafeArrayCreate is where that header is made, so
// the other functions need arrays that come from it. Bounds are stored rightmost dimension first
// while callers give bounds and indices leftmost first; boundsOf, indexOf and boundOf translate. A
// nonzero lock count stops SafeArrayDestroy.
struct ArrayHeader {
  VARTYPE vt;
  // Pads the header to 8 bytes.
  WORD reserved[3];
};
// The SAFEARRAY starts right after the header, so a header size that is no multiple of its
// alignment would misplace it.
static_assert(sizeof(ArrayHeader) % alignof(SAFEARRAY) == 0);

ArrayHeader* headerOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayHeader*>(reinterpret_cast<BYTE*>(array) - sizeof(ArrayHeader));
}

VARTYPE elementType(SAFEARRAY* array) { return headerOf(array)->vt; }

USHORT featuresOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

// One empty dimension makes the count 0. The product stays within bounds because SafeArrayCreate
// limits the total bytes to 32 bits.
size_t elementCount(const SAFEARRAY* array) {
  size_t count = 1;
  for (USHORT i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
  return count;
}

BYTE* elementAt(SAFEARRAY* array, size_t index) {
  return static_cast<BYTE*>(array->pvData) + index * array->cbElements;
}

// The bounds leftmost first, as SafeArrayCreate takes them.
std::vector<SAFEARRAYBOUND> boundsOf(const SAFEARRAY* array) {
  std::vector<SAFEARRAYBOUND> bounds(array->cDims);
  // The last stored bound is the leftmost dimension, so the order is reversed.
  for (USHORT i = 0; i < array->cDims; ++i) bounds[i] = array->rgsabound[array->cDims - 1 - i];
  return bounds;
}

// The element index of `indices` (leftmost dimension first), or nothing when one is out of bounds.
std::optional<size_t> indexOf(const SAFEARRAY* array, const LONG* indices) {
  size_t index = 0;
  for (USHORT i = 0; i < array->cDims; ++i) {
    const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - i];
    // Computed in 64 bits, since the difference of two LONGs can overflow 32. With lower bound 5
    // and 3 elements, indices 5 to 7 give offsets 0 to 2, and 4 gives -1 and is refused.
    const int64_t offset = int64_t{indices[i]} - bound.lLbound;
    if (offset < 0 || offset >= int64_t{bound.cElements}) return std::nullopt;
    index = index * bound.cElements + static_cast<size_t>(offset);
  }
  return index;
}

// `dim` counts from 1 at the leftmost dimension, which is stored last: in a two-dimensional array,
// dim 1 is rgsabound[1] and dim 2 is rgsabound[0].
const SAFEARRAYBOUND* boundOf(SAFEARRAY* array, UINT dim) {
  if (dim < 1 || dim > array->cDims) return nullptr;
  return &array->rgsabound[array->cDims - dim];
}

void clearElements(SAFEARRAY* array) {
  const VARTYPE vt = elementType(array);
  for (size_t i = 0, count = elementCount(array); i < count; ++i) kvcom::clearSlot(vt, elementAt(array, i));
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  // The upper limit on `dims` is what the 16-bit cDims can hold.
  if (!kvcom::isArrayElementType(vt) || dims == 0 || dims > 0xFFFF || bounds == nullptr) return nullptr;
  const size_t elementSize = kvcom::valueSize(vt);
  uint64_t bytes = elementSize;
  for (UINT i = 0; i < dims; ++i) {
    bytes *= bounds[i].cElements;
    // Checked after each factor: a product within 32 bits times a 32-bit count still fits 64 bits,
    // so `bytes` cannot wrap before the test sees it.
    if (bytes > UINT32_MAX) return nullptr;
  }
  // SAFEARRAY already contains one bound, so just the others are added.
  const size_t recordSize = sizeof(ArrayHeader) + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  BYTE* const block = static_cast<BYTE*>(std::calloc(1, recordSize));
  if (block == nullptr) return nullptr;
  // An empty array still gets one byte, so a null result here means failure. Zeroed elements read
  // as null strings, null interfaces or VT_EMPTY, so elements that were never set can be cleared
  // like the rest.
  void* const data = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (data == nullptr) {
    std::free(block);
    return nullptr;
  }
  reinterpret_cast<ArrayHeader*>(block)->vt = vt;
  SAFEARRAY* const array = reinterpret_cast<SAFEARRAY*>(block + sizeof(ArrayHeader));
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = featuresOf(vt);
  array->cbElements = static_cast<ULONG>(elementSize);
  array->pvData = data;
  for (UINT i = 0; i < dims; ++i) array->rgsabound[dims - 1 - i] = bounds[i];
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
  SAFEARRAYBOUND bound = {count, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // The lock test comes before anything is freed, so a refused array is still whole.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  // Elements are cleared first, while their block and the type code in the header still exist.
  clearElements(array);
  std::free(array->pvData);
  std::free(headerOf(array));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  if (array == nullptr) return S_OK;
  // The bounds are turned back to leftmost first because SafeArrayCreate reverses them again. The
  // copy starts with a lock count of 0, whatever the source has.
  std::vector<SAFEARRAYBOUND> bounds = boundsOf(array);
  SAFEARRAY* const fresh = SafeArrayCreate(elementType(array), array->cDims, bounds.data());
  if (fresh == nullptr) return E_OUTOFMEMORY;
  const size_t count = elementCount(array);
  // The bits are copied first, then each element is given its own string, reference or VARIANT
  // copy. Until that step an element of `fresh` still refers to what the source owns.
  std::memcpy(fresh->pvData, array->pvData, count * array->cbElements);
  for (size_t i = 0; i < count; ++i) {
    if (FAILED(kvcom::retainSlot(elementType(fresh), elementAt(fresh, i)))) {
      // The elements from `i` on hold no copies of their own, so they are zeroed before the
      // destroy, which would otherwise free the source's values. If element 2 of 5 fails, elements
      // 2 to 4 are zeroed and 0 and 1 are freed.
      std::memset(elementAt(fresh, i), 0, (count - i) * fresh->cbElements);
      SafeArrayDestroy(fresh);
      return E_OUTOFMEMORY;
    }
  }
  *copy = fresh;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  const SAFEARRAYBOUND* const found = boundOf(array, dim);
  if (found == nullptr) return DISP_E_BADINDEX;
  *bound = found->lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  const SAFEARRAYBOUND* const found = boundOf(array, dim);
  // Lower bound 1 with 3 elements gives 3. An empty dimension gives one less than its lower bound,
  // so 0 becomes -1.
  if (found == nullptr) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(int64_t{found->lLbound} + found->cElements - 1);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  // Each successful call needs one SafeArrayUnaccessData; until the count is back at 0 the array
  // cannot be destroyed.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // Refuses an unmatched call, which would wrap the unsigned count and leave the array locked.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  const std::optional<size_t> index = indexOf(array, indices);
  if (!index) return DISP_E_BADINDEX;
  const VARTYPE vt = elementType(array);
  const BYTE* const element = elementAt(array, *index);
  // VariantCopy clears its target first, so `value` must be an initialised VARIANT. For the other
  // types the target is overwritten and its old content is not freed.
  if (vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(value), reinterpret_cast<const VARIANT*>(element));
  std::memcpy(value, element, array->cbElements);
  return kvcom::retainSlot(vt, value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  const std::optional<size_t> index = indexOf(array, indices);
  if (!index) return DISP_E_BADINDEX;
  const VARTYPE vt = elementType(array);
  BYTE* const element = elementAt(array, *index);
  if (vt == VT_VARIANT) {
    if (value == nullptr) return E_INVALIDARG;
    return VariantCopy(reinterpret_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
  }
  // For strings and interfaces `value` is the pointer to store, not the address of one, so null is
  // a legal value and stores a null element.
  const bool byPointer = vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN;
  if (!byPointer && value == nullptr) return E_INVALIDARG;
  // The buffer holds the largest element other than a VARIANT, which was handled above.
  alignas(16) BYTE fresh[sizeof(DECIMAL)];
  std::memcpy(fresh, byPointer ? static_cast<const void*>(&value) : value, array->cbElements);
  // The new value gets its own copy before the old one is freed. A failure leaves the element
  // unchanged, and an element may be replaced by its own current value.
  const HRESULT hr = kvcom::retainSlot(vt, fresh);
  if (FAILED(hr)) return hr;
  kvcom::clearSlot(vt, element);
  std::memcpy(element, fresh, array->cbElements);
  return S_OK;
}
