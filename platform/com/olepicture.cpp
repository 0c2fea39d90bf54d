// olepicture.cpp - bitmap pictures loaded from BMP bytes.
#include "platform/com/olepicture.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/com/PictureBmp.h"
#include "platform/com/base/comerror.h"
#include "platform/files/fileapi.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"

namespace {

// Turns BMP bytes from a stream or a file into reference-counted picture objects that own a GDI
// bitmap. Both load functions collect the bytes in a vector and pass them to pictureFromBytes,
// which decodes them, lets Picture::assign build the bitmap and asks the new object for the wanted
// interface. Picture::Load goes through readStream and assign too, but refills an existing object.
// A Picture keeps the decoded pixels beside the bitmap: sizes and saving work from the pixels,
// get_Handle from the bitmap, and assign replaces both together.
constexpr LONG kHiMetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;
// Files larger than this are not pictures the layer loads.
constexpr DWORD kMaxFileBytes = 256u << 20;

// Adding half the divisor rounds to the nearest unit where plain division would cut off: 2 pixels
// give (5080 + 48) / 96 = 53, not 52, and 96 pixels give exactly 2540.
LONG toHiMetric(int pixels) { return (pixels * kHiMetricPerInch + kPixelsPerInch / 2) / kPixelsPerInch; }

// A GDI bitmap holding `picture`'s pixels; 0 when GDI refuses.
HBITMAP makeBitmap(const kvcom::PicturePixels& picture) {
  const HDC memory = CreateCompatibleDC(0);
  if (memory == 0) return 0;
  const HBITMAP bitmap = CreateCompatibleBitmap(memory, picture.width, picture.height);
  if (bitmap != 0) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    // A negative height tells GDI that the rows run top-down; with a positive one the first row
    // would land at the bottom.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(memory, 0, 0, picture.width, picture.height, 0, 0, picture.width, picture.height,
                  picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    // The bitmap has to leave the memory DC before it is handed out, since GDI does not let a
    // bitmap be selected into two DCs at once.
    SelectObject(memory, previous);
  }
  DeleteDC(memory);
  return bitmap;
}

class Picture final : public IPicture, public IPictureDisp, public IPersistStream {
 public:
  ~Picture() {
    if (bitmap != 0) DeleteObject(bitmap);
  }

  // Takes `decoded` as the picture; false when no bitmap can be made.
  bool assign(kvcom::PicturePixels decoded) {
    // The new bitmap is made before anything is given up, so a failure leaves the old bitmap and
    // pixels as they were. On success the old handle is deleted, and a copy of it fetched earlier
    // through get_Handle is no longer valid.
    const HBITMAP made = makeBitmap(decoded);
    if (made == 0) return false;
    if (bitmap != 0) DeleteObject(bitmap);
    bitmap = made;
    pixels = std::move(decoded);
    return true;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown has to resolve to the same base every time, because COM compares IUnknown pointers
    // to tell whether two interfaces belong to one object. The casts are needed as well: the three
    // bases sit at different addresses inside the object, and a void pointer loses that
    // adjustment.
    if (iid == IID_IUnknown || iid == IID_IPicture)
      *object = static_cast<IPicture*>(this);
    else if (iid == IID_IPictureDisp || iid == IID_IDispatch)
      *object = static_cast<IPictureDisp*>(this);
    else if (iid == IID_IPersistStream || iid == IID_IPersist)
      *object = static_cast<IPersistStream*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the counter is gone once the object deletes itself.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) override { return give(handle, bitmap); }
  HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) override { return give(palette, 0u); }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) override { return give(type, PICTYPE_BITMAP); }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) override {
    return give(width, toHiMetric(pixels.width));
  }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) override {
    return give(height, toHiMetric(pixels.height));
  }
  HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) override { return give(attributes, DWORD{0}); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return give(count, 0u); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override { return give(clsid, IID_IPicture); }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override {
    if (stream == nullptr) return E_POINTER;
    const std::vector<uint8_t> bytes = kvcom::encodePictureBmp(pixels);
    return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    if (size == nullptr) return E_POINTER;
    // Both factors are widened to 64 bits before multiplying, so a large picture cannot overflow
    // 32-bit arithmetic. A 2 by 3 picture gives 54 + 4 * 2 * 3 = 78.
    size->QuadPart = 54 + uint64_t{4} * static_cast<uint64_t>(pixels.width) * static_cast<uint64_t>(pixels.height);
    return S_OK;
  }

 private:
  template <class T, class V>
  static HRESULT give(T* out, V value) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
  }

  // Starts at 1 for whoever made the object; pictureFromBytes gives that reference back once
  // QueryInterface has added the caller's.
  std::atomic<ULONG> references{1};
  HBITMAP bitmap = 0;
  kvcom::PicturePixels pixels;
};

// Reads `size` bytes of `stream` (0 or below: to its end).
HRESULT readStream(IStream* stream, LONG size, std::vector<uint8_t>* bytes) {
  if (size <= 0) {
    STATSTG stat{};
    ULARGE_INTEGER here{};
    // Seeking by zero from the current position moves nothing and only reports where the stream
    // stands.
    HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here);
    if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // The first test must come before the subtraction, which is unsigned and would wrap for a
    // position past the end. A 1000-byte stream standing at 200 leaves 800 bytes to read. The
    // limit also keeps the result within a LONG.
    if (stat.cbSize.QuadPart < here.QuadPart || stat.cbSize.QuadPart - here.QuadPart > kMaxFileBytes) return E_FAIL;
    size = static_cast<LONG>(stat.cbSize.QuadPart - here.QuadPart);
  }
  bytes->resize(static_cast<size_t>(size));
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes->data(), static_cast<ULONG>(size), &read);
  if (FAILED(hr)) return hr;
  // A stream may deliver less than was asked for; the zero bytes left over from the first resize
  // are cut off so that the decoder sees only what was read.
  bytes->resize(read);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Picture::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  std::vector<uint8_t> bytes;
  const HRESULT hr = readStream(stream, 0, &bytes);
  if (FAILED(hr)) return hr;
  std::optional<kvcom::PicturePixels> decoded = kvcom::decodePictureBmp(bytes.data(), bytes.size());
  // The decoded value is touched only after the check that it exists. Undecodable bytes and a
  // refused bitmap both end in E_FAIL, with the earlier picture kept.
  return decoded && assign(std::move(*decoded)) ? S_OK : E_FAIL;
}

HRESULT pictureFromBytes(const std::vector<uint8_t>& bytes, REFIID iid, void** picture) {
  std::optional<kvcom::PicturePixels> decoded = kvcom::decodePictureBmp(bytes.data(), bytes.size());
  if (!decoded) return E_FAIL;
  Picture* made = new Picture;
  if (!made->assign(std::move(*decoded))) {
    made->Release();
    return E_OUTOFMEMORY;
  }
  // On success the count goes from 1 to 2 and back to 1, which leaves the caller's reference. If
  // the interface is not supported it goes from 1 to 0 and the Release deletes the picture, so
  // both outcomes share these lines.
  const HRESULT hr = made->QueryInterface(iid, picture);
  made->Release();
  return hr;
}

// The file path of a path or "file://" URL.
std::u16string pathOf(const char16_t* url) {
  std::u16string path(url);
  const std::u16string scheme = u"file://";
  if (path.size() >= scheme.size()) {
    bool matches = true;
    for (size_t i = 0; i < scheme.size() && matches; ++i) {
      const char16_t c = path[i] >= u'A' && path[i] <= u'Z' ? static_cast<char16_t>(path[i] + 32) : path[i];
      matches = c == scheme[i];
    }
    if (matches)
      path.erase(0, path.size() > scheme.size() && path[scheme.size()] == u'/' ? scheme.size() + 1 : scheme.size());
  }
  return path;
}

}  // namespace

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, REFIID iid, void** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (stream == nullptr) return E_POINTER;
  std::vector<uint8_t> bytes;
  const HRESULT hr = readStream(stream, size, &bytes);
  return FAILED(hr) ? hr : pictureFromBytes(bytes, iid, picture);
}

HRESULT OleLoadPicturePath(LPOLESTR url, IUnknown*, DWORD, OLE_COLOR, REFIID iid, void** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (url == nullptr) return E_POINTER;
  const std::u16string path = pathOf(url);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE || size > kMaxFileBytes) {
    CloseHandle(file);
    return E_FAIL;
  }
  std::vector<uint8_t> bytes(size);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), size, &read, nullptr);
  // The error is fetched before CloseHandle, which may overwrite the thread's last error.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) return HRESULT_FROM_WIN32(error);
  bytes.resize(read);
  return pictureFromBytes(bytes, iid, picture);
}
