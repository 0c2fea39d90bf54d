// CKVActiveXComponent_Recording.cpp - recording sources, snapshots, printing and the control's
// picture.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/HostText.h"
#include "kvactivexctrl/pictor/internal/presentation/PictureBackground.h"
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSourceStandards.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/com/atlextent.h"
#include "platform/com/olepicture.h"
#include "platform/com/runtime/MemoryStream.h"
#include "platform/files/specialdirs.h"
#include "platform/gdi/print.h"

namespace {

// Both picture setters report their change under this id, and propertyChanged reloads the
// background when it sees it.
constexpr DISPID kPictureDispid = -523;
// Leaves out the terminator, hence the extra element in the array that uses it.
constexpr DWORD kTempPathCapacity = 260;

// What a recording start is asked to attach.
enum class RecordWhat { kAudio = 1, kVideo = 2, kBoth = 3 };

bool equalsNoCase(const std::string& text, const char* wanted) {
  const std::string w(wanted);
  // Comparing sizes first keeps std::equal from reading past the shorter text. The unsigned char
  // casts are needed because std::tolower is undefined for negative values.
  return text.size() == w.size() && std::equal(text.begin(), text.end(), w.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The HRESULT of a failed picture load as LoadPicture reports it.
LONG pictureLoadError(HRESULT hr) {
  if (hr == E_FAIL) return KVERR_FILECORRUPTED;
  uint32_t code = static_cast<uint32_t>(hr);
  // Brings codes of different shapes to one form before comparing. A plain positive system code
  // gets the Win32 prefix, so 5 becomes 0x80070005 and counts as access denied. Zero, which
  // arrives when loading succeeded but gave no picture, stays zero and ends as an unknown error.
  if ((code & 0xE0000000u) == 0xE0000000u)
    code = 0x800F0000u | (code & 0xFFFFu);
  else if (static_cast<int32_t>(code) > 0)
    code = 0x80070000u | (code & 0xFFFFu);
  if (code == 0x80070005u) return KVERR_ACCESSDENIED;
  if (code == 0x80070006u) return KVERR_FILENOTFOUND;
  return KVERR_UNKNOWNERROR;
}

// A private copy of `picture` through its persistence, or null when it cannot be saved or loaded.
IDispatch* copyPicture(IDispatch* picture) {
  // Saves the picture into a memory stream and loads a new object from it, so later changes to the
  // caller's picture don't reach the copy. The caller owns the reference returned.
  IPersistStream* persist = nullptr;
  if (picture == nullptr || FAILED(picture->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))))
    return nullptr;
  IDispatch* copy = nullptr;
  IStream* stream = nullptr;
  ULARGE_INTEGER size{};
  if (SUCCEEDED(persist->GetSizeMax(&size)) &&
      SUCCEEDED(kvcom::createMemoryStream(IID_IStream, reinterpret_cast<void**>(&stream))) &&
      SUCCEEDED(persist->Save(stream, FALSE))) {
    // Saving leaves the position at the end of the data; without this rewind the load would find
    // nothing to read.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    OleLoadPicture(stream, static_cast<LONG>(size.QuadPart), FALSE, IID_IPictureDisp, reinterpret_cast<void**>(&copy));
  }
  if (stream != nullptr) stream->Release();
  persist->Release();
  return copy;
}

}  // namespace

// --- Recording ---

LONG CKVActiveXComponent::startRecording(LONG lSourceId, SHORT sType, double realFps, BSTR bstrName, const char* format,
                                         LONG bufferCount, LONG bufferBytes, bool checkBuffers) {
  // The shared path of the three recording calls: it finds the entry, works out which parts can be
  // recorded, checks the buffers if asked, and passes the streams to recordingList. Every refusal
  // is returned as an error code before anything is started.
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  if (recordingList == nullptr) return KVERR_UNKNOWNERROR;  // torn down with the window
  // An entry can have only one recording at a time.
  if (recordingList->contains(entry->id)) return KVERR_ALREADYPLAYING;
  const std::string name = hostTextUtf8(bstrName);
  CASource* const audio = entry->audioPart;
  CVSource* const video = entry->videoPart;
  const bool audioReady = audio != nullptr && audio->isConnected();
  const bool videoReady = video != nullptr && video->isConnected();
  RecordWhat what;
  switch (sType) {
    case 1:
      if (audio == nullptr) return KVERR_NOTAUDIOSOURCE;
      if (!audioReady) return KVERR_SOURCENOTCONNECTED;
      what = RecordWhat::kAudio;
      break;
    case 2:
      if (video == nullptr) return KVERR_NOTVIDEOSOURCE;
      if (!videoReady) return KVERR_SOURCENOTCONNECTED;
      what = RecordWhat::kVideo;
      break;
    case 3:
      // Asking for both needs only one connected part: with audio missing or disconnected, type 3
      // records video alone, and the other way round.
      if (!audioReady && !videoReady) return KVERR_SOURCENOTCONNECTED;
      what = audioReady && videoReady ? RecordWhat::kBoth : audioReady ? RecordWhat::kAudio : RecordWhat::kVideo;
      break;
    default: return KVERR_INVALIDPARAMS;
  }
  // Only BufferingRecordOn takes its buffer numbers from the host, so only that call asks for this
  // check.
  if (checkBuffers && (bufferCount < 1 || bufferBytes < 1)) return KVERR_INVALIDPARAMS;
  // The target merely points at the name and format texts. The name lives until this function
  // returns, and the format belongs to the caller's expression, which outlasts the call.
  const RecordingTarget target{name.c_str(), format, static_cast<uint32_t>(bufferCount),
                               static_cast<uint32_t>(bufferBytes)};
  const LONG id = entry->id;
  // Audio must leave here, because the video part may be null in this case and the decimation
  // below reads it.
  if (what == RecordWhat::kAudio) return recordingList->startAudio(id, audio->getStream(), target);
  const RecordingDecimation decimation = recordingDecimation(realFps, video->getTemporalLevel(), video->video.rate,
                                                             videoStandardLines(video->video.standard));
  if (what == RecordWhat::kVideo) return recordingList->startVideo(id, video->getStream(), decimation, target);
  return recordingList->startAudioVideo(id, audio->getStream(), video->getStream(), decimation, target);
}

HRESULT CKVActiveXComponent::RecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName, LONG* plError) {
  *plError = startRecording(lSourceId, sType, RealFPS, bstrName, hostTextUtf8(bstrName).c_str(),
                            CRecording::kDefaultBufferCount, CRecording::kDefaultBufferSize, false);
  return S_OK;
}

HRESULT CKVActiveXComponent::RecordOnEx(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName, BSTR bstrFormat,
                                        LONG* plError) {
  *plError = startRecording(lSourceId, sType, RealFPS, bstrName, hostTextUtf8(bstrFormat).c_str(),
                            CRecording::kDefaultBufferCount, CRecording::kDefaultBufferSize, false);
  return S_OK;
}

HRESULT CKVActiveXComponent::BufferingRecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                               BSTR bstrFormat, LONG lNBuffers, LONG lBuffersSize, LONG* plError) {
  // The size is given in units of 1024 bytes and multiplied in 64 bits, since the product can
  // exceed a LONG: 3,000,000 units are 3,072,000,000 bytes and are capped at 2,147,483,647. A size
  // of 0 stays 0 and is refused by startRecording.
  const int64_t bytes = int64_t{lBuffersSize} * 1024;
  *plError = startRecording(lSourceId, sType, RealFPS, bstrName, hostTextUtf8(bstrFormat).c_str(), lNBuffers,
                            static_cast<LONG>(std::min<int64_t>(bytes, INT32_MAX)), true);
  return S_OK;
}

HRESULT CKVActiveXComponent::RecordOff(LONG lSourceId, LONG* plError) {
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr)
    *plError = KVERR_SOURCENOTFOUND;
  else
    *plError = recordingList ? recordingList->stop(entry->id) : KVERR_NOTPLAYING;
  return S_OK;
}

// An unknown id gives -1 and sets lastError; a known entry gives 0 when there is no recording
// list.
HRESULT CKVActiveXComponent::IsRecording(LONG lSourceId, SHORT* piRecording) {
  *piRecording = -1;
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  *piRecording = static_cast<SHORT>(recordingList ? recordingList->recordingState(entry->id) : 0);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTotalBytes(LONG lSourceId, LONG* plBytes) {
  *plBytes = -1;
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
  } else if (recordingList == nullptr || !recordingList->contains(entry->id)) {
    lastError = KVERR_NOTPLAYING;
  } else {
    *plBytes = static_cast<LONG>(std::lround(recordingList->recordedBytes(entry->id) * 0.0009765625));
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::GetSkippedFields(LONG lSourceId, LONG* plVFields, LONG* plAFields, LONG* plError) {
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) {
    *plError = KVERR_SOURCENOTFOUND;
  } else if (recordingList == nullptr || !recordingList->contains(entry->id)) {
    *plError = KVERR_NOTPLAYING;
  } else {
    // The two counts reach the caller only on this path; after an error the caller's variables
    // keep their old contents.
    int32_t video = 0, audio = 0;
    recordingList->skippedFields(entry->id, &video, &audio);
    *plVFields = video;
    *plAFields = audio;
    *plError = KVERR_NOERROR;
  }
  return S_OK;
}

// --- Snapshots and printing ---

HRESULT CKVActiveXComponent::CaptureScreen(BSTR bstrPath, BSTR bstrName, BSTR bstrFormat, SHORT sQuality,
                                           LONG* plError) {
  const std::string path = hostTextUtf8(bstrPath);
  const std::string name = hostTextUtf8(bstrName);
  const std::string format = hostTextUtf8(bstrFormat);
  *plError = KVERR_NOERROR;
  if (activeEntry == nullptr) {
    *plError = KVERR_NOSOURCESELECTED;
    return S_OK;
  }
  CVSource* const video = activeEntry->videoPart;
  // Without video the error depends on the quality argument: 0 gives "not a video source", other
  // values give "invalid parameters".
  if (video == nullptr) {
    *plError = sQuality == 0 ? KVERR_NOTVIDEOSOURCE : KVERR_INVALIDPARAMS;
    return S_OK;
  }
  std::string folder = path;
  if (folder.empty()) {
    WCHAR temp[kTempPathCapacity + 1] = {};
    // Zero means failure, and the system's error must be read at once, before another call can
    // replace it.
    if (GetTempPathW(kTempPathCapacity, temp) == 0) {
      *plError = KVErrorFromSystemCode(::GetLastError());
      return S_OK;
    }
    folder = hostTextUtf8(temp);
  }
  std::string file;
  if (name.empty()) {
    const char* streamName = video->makeStreamName();
    file = folder + (streamName ? streamName : "");
  } else {
    file = folder + "\\" + name;
  }
  // Only "bmp" is accepted, in any case, so "BMP" works too; the file still gets the lower-case
  // extension.
  if (!equalsNoCase(format, "bmp")) {
    *plError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  file += ".bmp";
  *plError = widget ? widget->snapshot(file.c_str(), sQuality) : KVERR_UNKNOWNERROR;
  return S_OK;
}

HRESULT CKVActiveXComponent::PrintScreen(LONG lDisplaySetup, BSTR bstrDocName, LONG* plError) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  // In full screen the dialog belongs to the full-screen window, since that is the one the user is
  // looking at.
  dialog.hwndOwner = widget != nullptr && widget->GetFullScreenState() != 0 ? fullScreenWindow : controlWindow;
  // With lDisplaySetup at 0 no dialog appears, and the default printer's device context is
  // returned directly.
  dialog.Flags = PD_RETURNDC | (lDisplaySetup == 0 ? PD_RETURNDEFAULT : 0);
  // A cancelled dialog, a missing device context and a missing widget share one error. A context
  // that was obtained is still deleted, because it belongs to this function.
  if (!PrintDlgA(&dialog) || dialog.hDC == 0 || widget == nullptr) {
    if (dialog.hDC != 0) DeleteDC(dialog.hDC);
    *plError = KVERR_UNKNOWNERROR;
    return S_OK;
  }
  const char16_t* const docName = bstrDocName ? bstrDocName : u"";
  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = docName;
  // GDI needs this nesting: the document encloses the page, the page encloses the drawing, and the
  // context goes last.
  StartDocW(dialog.hDC, &document);
  StartPage(dialog.hDC);
  widget->printPicture(dialog.hDC, docName);
  EndPage(dialog.hDC);
  EndDoc(dialog.hDC);
  DeleteDC(dialog.hDC);
  *plError = KVERR_NOERROR;
  return S_OK;
}

// --- The picture ---

HRESULT CKVActiveXComponent::get_Picture(IDispatch** ppPicture) {
  if (ppPicture == nullptr) return E_POINTER;
  *ppPicture = picture;
  // The caller gets a reference of its own and has to release it; an unset picture is returned as
  // null with S_OK.
  if (picture != nullptr) picture->AddRef();
  return S_OK;
}

HRESULT CKVActiveXComponent::putref_Picture(IDispatch* pPicture) {
  // Adding the new reference before releasing the old one matters when both are the same object,
  // which could otherwise be destroyed in between.
  if (pPicture != nullptr) pPicture->AddRef();
  if (picture != nullptr) picture->Release();
  // The field must be set before propertyChanged, which builds the background from it.
  picture = pPicture;
  SetDirty(true);
  propertyChanged(kPictureDispid);
  return S_OK;
}

HRESULT CKVActiveXComponent::put_Picture(IDispatch* pPicture) {
  // Unlike putref_Picture, this keeps a copy instead of the caller's object. It is made before the
  // old picture is released, so passing the current picture works. A null or uncopyable picture
  // clears the property. The copy already carries the reference kept here, so no AddRef follows.
  IDispatch* const copy = copyPicture(pPicture);
  if (picture != nullptr) picture->Release();
  picture = copy;
  SetDirty(true);
  propertyChanged(kPictureDispid);
  return S_OK;
}

HRESULT CKVActiveXComponent::LoadPicture(BSTR bstrURL, LONG* plError) {
  IDispatch* loaded = nullptr;
  // A local copy supplies the writable text pointer that OleLoadPicturePath takes, and turns a
  // null name into an empty one.
  std::u16string url = bstrURL ? bstrURL : u"";
  const HRESULT hr = OleLoadPicturePath(url.data(), nullptr, 0, 0, IID_IPictureDisp, reinterpret_cast<void**>(&loaded));
  if (FAILED(hr) || loaded == nullptr) {
    *plError = pictureLoadError(hr);
    return S_OK;
  }
  // put_Picture makes its own copy, so the loaded object is released straight after.
  put_Picture(loaded);
  loaded->Release();
  *plError = KVERR_NOERROR;
  return S_OK;
}

void CKVActiveXComponent::loadBackgroundBitmap() {
  // Only a bitmap made here is deleted; one taken from the picture is destroyed by the picture
  // itself.
  if (!backgroundBitmap.ownedByPicture && backgroundBitmap.handle != 0) DeleteObject(backgroundBitmap.handle);
  backgroundBitmap = {};
  IPicture* bitmapPicture = nullptr;
  if (picture != nullptr) picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&bitmapPicture));
  if (bitmapPicture != nullptr) {
    DWORD attributes = 0;
    bitmapPicture->get_Attributes(&attributes);
    logDebugf("Attributes: %u\n", attributes);
    OLE_HANDLE handle = 0;
    // Only a picture without attributes is used, which leaves out scalable and transparent ones.
    // Those, like a picture without a handle, end with the built-in bitmap.
    if (attributes == 0 && SUCCEEDED(bitmapPicture->get_Handle(&handle)) && handle != 0) {
      SIZEL himetric{};
      bitmapPicture->get_Width(&himetric.cx);
      bitmapPicture->get_Height(&himetric.cy);
      SIZEL pixels{};
      // OLE gives the size in hundredths of a millimetre, so it's converted for the screen: 2540
      // units are one inch, or 96 pixels at 96 dpi.
      AtlHiMetricToPixel(&himetric, &pixels);
      // The handle is borrowed and lasts only while `picture` is held, which is why each change of
      // picture has to come back through here. Height goes before width in this structure.
      backgroundBitmap = {handle, true, static_cast<int>(pixels.cy), static_cast<int>(pixels.cx)};
    }
    // This drops only the interface queried above; the reference in `picture` keeps the bitmap
    // alive.
    bitmapPicture->Release();
  }
  if (backgroundBitmap.handle == 0)
    backgroundBitmap = {makeBuiltInBackground(), false, kBuiltInBackgroundHeight, kBuiltInBackgroundWidth};
}

void CKVActiveXComponent::propertyChanged(DISPID dispid) {
  // A cleared picture takes the built-in bitmap back: the released picture's bitmap is gone.
  if (dispid == kPictureDispid) {
    loadBackgroundBitmap();
    Refresh();
  }
  // Listeners are told last, when the new background is already in place.
  FireOnChanged(dispid);
}
