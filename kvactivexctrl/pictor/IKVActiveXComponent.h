// IKVActiveXComponent.h - the dual interface of KVActiveXComponent and its member table.
//
// Members are in dispid order (the stock properties Picture, -523, and AutoSize, -500, first),
// each property's get before its put (Picture's putref last). Every member returns S_OK to COM
// but for the stock property accessors; outcomes travel in the out value: an error number
// (tagKVGENERIC_ERRORS, tagKVFILE_ERRORS, tagKVNETWORK_ERRORS, common/KVErrorCodes.h), an id or
// a measurement, whose failure is then kept as the control's last error (GetLastError).
// Colours are OLE_COLOR; texts UTF-16 BSTRs that stay the caller's. The table gives no
// parameter defaults: every declared argument is passed.
#pragma once

#include "kvactivexctrl/pictor/PictorIdentifiers.h"
#include "platform/com/ocidl.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Defines the control's scripting and C++ interface and, below it, the table that lets IDispatch
// reach the same methods. A C++ client calls through the vtable, while a script's call goes by
// dispid to a row of kMembers, whose thunk calls the same virtual. Declaration order fixes the
// vtable: IDispatch fills slots 0 to 6, get_Picture is slot 7, and from GetInfo on the slot is the
// dispid plus 18, so TextOutEx (120) is slot 138. Inserting or moving a virtual shifts the later
// slots and breaks clients bound to them, even when the table still agrees.
struct IKVActiveXComponent : IDispatch {
  // By COM rules an interface pointer handed out this way carries a reference that the caller
  // releases.
  virtual HRESULT STDMETHODCALLTYPE get_Picture(IDispatch** ppPicture) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Picture(IDispatch* pPicture) = 0;
  // Automation tells assignment of a reference apart from assignment of a value: in Visual Basic,
  // Set x.Picture = p arrives here, and the form without Set arrives at put_Picture. Both take the
  // same argument type, so only the invocation kind separates them.
  virtual HRESULT STDMETHODCALLTYPE putref_Picture(IDispatch* pPicture) = 0;
  // The one VARIANT_BOOL property: true is VARIANT_TRUE, which is -1, and not 1. Other flags of
  // the interface travel as LONG or SHORT, so a comparison written for one kind should not be
  // copied to the other.
  virtual HRESULT STDMETHODCALLTYPE get_AutoSize(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AutoSize(VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DecoderSize(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DecoderSize(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoZoom(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_VideoZoom(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoMode(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_VideoMode(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DecoderMode(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DecoderMode(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DecoderColorMode(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DecoderColorMode(LONG newVal) = 0;
  // Running, VideoWidth and VideoHeight have a get and no put, so the table has one row for each
  // of them and an attempt to assign them finds no matching member.
  virtual HRESULT STDMETHODCALLTYPE get_Running(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoWidth(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoHeight(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DecoderParity(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DecoderParity(LONG newVal) = 0;
  // The general pattern of the methods: inputs first, and the last pointer is the out value. In
  // the table that pointer is not a parameter but the return type, so a script writes n =
  // GetInfo(cmd) where C++ passes &n.
  virtual HRESULT STDMETHODCALLTYPE GetInfo(BSTR bstrCommand, LONG* psInfo) = 0;
  // Neither this method nor its counterpart has an out value, so a script gets nothing back from
  // the call itself.
  virtual HRESULT STDMETHODCALLTYPE LoadWinSock2() = 0;
  virtual HRESULT STDMETHODCALLTYPE UnloadWinSock2() = 0;
  // The out value is the new source's id and not an error number. That id is what the methods with
  // an lSourceId parameter take.
  virtual HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrURL, LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveSourceId(LONG lSourceId, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE AttachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) = 0;
  // Detaching sound names both the video and the sound source, whereas DetachSourceOsdId below
  // takes a single id.
  virtual HRESULT STDMETHODCALLTYPE DetachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) = 0;
  // bBlocking is a LONG, as are the other flags passed to methods here, and not a VARIANT_BOOL. It
  // is described as VT_I4 in kConnectId, and widening or narrowing it on one side only would make
  // the vtable and the dispatch path disagree.
  virtual HRESULT STDMETHODCALLTYPE ConnectId(LONG lSourceId, SHORT sType, LONG bBlocking, LONG lTimeOut,
                                              LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisconnectId(LONG lSourceId, SHORT sType, LONG* plError) = 0;
  // Resume, Pause, Start and Stop take a type and no source id, so a caller cannot name the source
  // in the call; compare ConnectId and DisconnectId, which take both.
  virtual HRESULT STDMETHODCALLTYPE Resume(SHORT sType, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause(SHORT sType, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(SHORT sType, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop(SHORT sType, LONG* plError) = 0;
  // Gives back a source id, as PreviousSource and GetActiveSourceId do, so a caller must not read
  // the number as an error code the way it reads the result of Start or Stop.
  virtual HRESULT STDMETHODCALLTYPE NextSource(LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE PreviousSource(LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSourceType(LONG lSourceId, SHORT* psType) = 0;
  virtual HRESULT STDMETHODCALLTYPE FullScreenOn(SHORT sMode, LONG bSync, SHORT iWidth, SHORT iHeight, SHORT iFreq,
                                                 LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE FullScreenOff(LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Zoom(float fScale, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE CenterZoom(LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveZoom(LONG lxPos, LONG lyPos, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActiveSourceId(LONG* plSourceId) = 0;
  // A method and not a property put, although its argument is called newVal: the out value can
  // then report an error number. The pair GetActiveSourceId and SetActiveSourceId has two dispids,
  // 32 and 33, where a property would share one.
  virtual HRESULT STDMETHODCALLTYPE SetActiveSourceId(LONG newVal, LONG* plError) = 0;
  // By COM rules a BSTR handed back through an out parameter belongs to the caller, who frees it
  // with SysFreeString; a script engine does so by itself. The same holds for GetSourceURLEx,
  // GetErrorText and GetPropertyBag.
  virtual HRESULT STDMETHODCALLTYPE GetSourceURL(LONG lSourceId, BSTR* pbstrURL) = 0;
  // The value crosses the interface as a LONG, which is 32 bits on Windows in 64-bit builds too,
  // and ReleaseDC takes it back in the same type. Inside an implementing class these two names
  // hide the global Win32 functions, which then need the :: prefix.
  virtual HRESULT STDMETHODCALLTYPE GetDC(LONG* plDC) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(LONG lDC, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFPS(LONG lSourceId, SHORT* psFPS) = 0;
  // A float for the fractional rate, such as 29.97, while GetFPS has a SHORT and can express whole
  // numbers only.
  virtual HRESULT STDMETHODCALLTYPE GetRealFPS(float* pfFPS) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFramesLost(LONG* plFramesLost) = 0;
  // Hides the Win32 function of the same name within any class that implements the interface: an
  // unqualified GetLastError() there finds this member and does not compile without its argument,
  // so the system's error code must be read with ::GetLastError(). SetLastError is hidden in the
  // same way.
  virtual HRESULT STDMETHODCALLTYPE GetLastError(LONG* plLastError) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) = 0;
  // RealFPS is a double here and in RecordOnEx and BufferingRecordOn, described as VT_R8, although
  // GetRealFPS delivers a float. Passing the float on is a widening conversion and loses nothing.
  virtual HRESULT STDMETHODCALLTYPE RecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                             LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE RecordOff(LONG lSourceId, LONG* plError) = 0;
  // Flags come back in two widths. IsRecording, IsConnected and IsFullScreen use a SHORT;
  // IsAttached, IsLooping and IsValidId use a LONG. A C++ caller must supply a variable of the
  // right size, since the callee writes through the pointer.
  virtual HRESULT STDMETHODCALLTYPE IsRecording(LONG lSourceId, SHORT* piRecording) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsConnected(LONG lSourceId, SHORT* piConnected) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsFullScreen(SHORT* psFullScreen) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKVBoards(SHORT* psNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE OutputToKVBoardOn(LONG lSourceId, SHORT sNumber, LONG* plError) = 0;
  // Unlike OutputToKVBoardOn, whose out value is an error number, switching off yields a source
  // id. IsPlayingKVBoard does the same in spite of its Is prefix, so its result is an id to be
  // used and not just a yes or no.
  virtual HRESULT STDMETHODCALLTYPE OutputToKVBoardOff(SHORT sNumber, LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPlayingKVBoard(SHORT sNumber, LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  virtual HRESULT STDMETHODCALLTYPE FreezeEvents(LONG bFreeze, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsAttached(LONG lSourceId, LONG* plAttached) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTotalFrames(LONG* plFrames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTotalTime(float* pfTime) = 0;
  // Position can be given as a LONG frame or, in SeekTime, as a float time. A float holds whole
  // numbers exactly only up to 16,777,216 and has about seven significant digits, so long times
  // lose their finer fraction, while a frame number keeps its full 32 bits.
  virtual HRESULT STDMETHODCALLTYPE SeekFrame(LONG lFrame, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE SeekTime(float fTime, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Loop(LONG bLoop) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(LONG* plFrame) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTime(float* pfTime) = 0;
  // Takes a float, but GetRate and GetRateEx deliver a LONG. The types alone show that these are
  // no get and put pair, and a fraction such as 0.5 could not come back through them.
  virtual HRESULT STDMETHODCALLTYPE SetRate(float fRate, LONG* plError) = 0;
  // A LONG ends at 2,147,483,647, one byte short of 2 GiB, which is the largest count this
  // signature can express.
  virtual HRESULT STDMETHODCALLTYPE GetTotalBytes(LONG lSourceId, LONG* plBytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRate(LONG* plRate) = 0;
  // Here the type comes before the source id, the reverse of ConnectId, RecordOn and
  // GetPropertyBag. GetSourceProtocol, GetSourceURLEx and GetSourcePort share this order. Both
  // arguments are integers, so C++ accepts them swapped, and only the parameter names tell the
  // orders apart.
  virtual HRESULT STDMETHODCALLTYPE GetSourceCategory(SHORT sType, LONG lSourceId, SHORT* psCategory) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSourceProtocol(SHORT sType, LONG lSourceId, SHORT* psProtocol) = 0;
  virtual HRESULT STDMETHODCALLTYPE CaptureScreen(BSTR bstrPath, BSTR bstrName, BSTR bstrFormat, SHORT sQuality,
                                                  LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Synchronize(LONG bSync, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowCursor(LONG bShow) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(LONG lSourceId, SHORT sSource, LONG* plSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttachedCount(LONG lSourceId, LONG* plCount) = 0;
  // Five pointers before plError carry results, and plError alone is the return value for a
  // script. Since the five are ordinary parameters in the table, a dispatch caller has to pass
  // variables by reference for them; GetVidX, GetVidY, GetVideoFormat, GetFPS and GetFields each
  // need just a source id and return one value.
  virtual HRESULT STDMETHODCALLTYPE GetVideoInfo(LONG lSourceId, SHORT* psX, SHORT* psY, SHORT* psVideoFormat,
                                                 SHORT* psFPS, SHORT* psFields, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVidX(LONG lSourceId, SHORT* psVidX) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVidY(LONG lSourceId, SHORT* psVidY) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVideoFormat(LONG lSourceId, SHORT* psVideoFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFields(LONG lSourceId, SHORT* psFields) = 0;
  // Laid out like GetVideoInfo, with plSampleRate as a LONG and the other three results as SHORT.
  // The difference matters: a rate of 44100 or 48000 exceeds 32767, the largest value of a SHORT.
  // Script languages that lack by-reference arguments can use GetSampleRate, GetChannels,
  // GetBitsPerSample and GetChunk.
  virtual HRESULT STDMETHODCALLTYPE GetSoundInfo(LONG lSourceId, LONG* plSampleRate, SHORT* psChannels,
                                                 SHORT* psBitsPerSample, SHORT* psChunk, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSampleRate(LONG lSourceId, LONG* plSampleRate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChannels(LONG lSourceId, SHORT* psChannels) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBitsPerSample(LONG lSourceId, SHORT* psBitsPerSample) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChunk(LONG lSourceId, SHORT* psChunk) = 0;
  // The Ex forms of the counters take a source id that GetTotalFrames, GetTotalTime, GetRate and
  // GetFramesLost do not. They are separate members with their own dispids, because COM interfaces
  // have no overloading and the older signatures have to stay as they are.
  virtual HRESULT STDMETHODCALLTYPE GetTotalFramesEx(LONG lSourceId, LONG* plFrames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTotalTimeEx(LONG lSourceId, float* pfTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE OutputToKVBoardOnEx(LONG lSourceId, SHORT sNumber, SHORT nVideoFormat,
                                                        LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRateEx(LONG lSourceId, LONG* plRate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFramesLostEx(LONG lSourceId, LONG* plFramesLost) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetQuality(LONG lSourceId, SHORT* psQuality) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameSize(LONG lSourceId, SHORT* psFrameSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxFrameSize(LONG lSourceId, SHORT* psMaxFrameSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLooping(LONG* pbLooping) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsValidId(LONG lSourceId, LONG* plValid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSourceURLEx(SHORT sType, LONG lSourceId, BSTR* pBSTR) = 0;
  // The result is a signed 16-bit number. Port 40000 does not fit in it as a positive value: the
  // same 16 bits read as 40000 - 65536 = -25536, and a caller gets the port back by masking with
  // 0xFFFF.
  virtual HRESULT STDMETHODCALLTYPE GetSourcePort(SHORT sType, LONG lSourceId, SHORT* psPort) = 0;
  // Two LONG results go through pointers ahead of plError, so this is the third method, after
  // GetVideoInfo and GetSoundInfo, that needs by-reference arguments from a dispatch caller.
  virtual HRESULT STDMETHODCALLTYPE GetSkippedFields(LONG lSourceId, LONG* plVFields, LONG* plAFields,
                                                     LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetQuality(LONG lSourceId, SHORT nQuality, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxRate(LONG lSourceId, LONG* plMaxRate) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragAcceptFiles(LONG bAccept, LONG* pWasAccepted) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWindow(LONG* plWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetZoom(float* pfZoom) = 0;
  // RecordOn with bstrFormat added after bstrName. BufferingRecordOn extends this list again with
  // two LONGs, so the three methods agree in their first four arguments, and code that builds a
  // call can share that part.
  virtual HRESULT STDMETHODCALLTYPE RecordOnEx(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                               BSTR bstrFormat, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVideoFormat(LONG lSourceId, SHORT nVf, LONG* plError) = 0;
  // The background colour precedes the text colour here and in TextOutEx, whereas DisplayOsd and
  // UpdateOsd take the text colour first. All are OLE_COLOR, so the compiler accepts the wrong
  // order without a word. The out value is the id that RemoveText takes.
  virtual HRESULT STDMETHODCALLTYPE TextOut(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                            LONG* plTextId) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveText(LONG lTextId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetQueue(LONG lSourceId, SHORT sType, SHORT sQueue, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemporalLevel(LONG lSourceId, SHORT* psTemporalLevel) = 0;
  virtual HRESULT STDMETHODCALLTYPE BufferingRecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                                      BSTR bstrFormat, LONG lNBuffers, LONG lBuffersSize,
                                                      LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE HasSync(SHORT nNumber, SHORT* pnHasSync) = 0;
  virtual HRESULT STDMETHODCALLTYPE AttachSourceOsdId(LONG lVideoSourceId, LONG lOsdSourceId, LONG* plError) = 0;
  // Needs one id only and names it lSourceId, not lVideoSourceId or lOsdSourceId as in the attach
  // call, which is why its table row uses kSourceId.
  virtual HRESULT STDMETHODCALLTYPE DetachSourceOsdId(LONG lSourceId, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrintScreen(LONG lDisplaySetup, BSTR bstrDocName, LONG* plError) = 0;
  // The id it gives back is the lOsdId of UpdateOsd and RemoveOsd. Text ids from TextOut belong to
  // RemoveText and are passed under another name, so the two kinds should be kept apart by the
  // caller.
  virtual HRESULT STDMETHODCALLTYPE DisplayOsd(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR TextClr, OLE_COLOR BackClr,
                                               SHORT sAlpha, SHORT sNumber, LONG* plOsdId) = 0;
  // Takes text, colours and alpha, but neither a position nor sNumber, so an item cannot be moved
  // through this call. It has no out value, and neither do RemoveOsd and ClearOsd.
  virtual HRESULT STDMETHODCALLTYPE UpdateOsd(LONG lOsdId, BSTR bstrText, OLE_COLOR TextClr, OLE_COLOR BackClr,
                                              SHORT sAlpha) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveOsd(LONG lOsdId) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearOsd(SHORT sNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadPicture(BSTR bstrURL, LONG* plError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetErrorText(LONG lErrorCode, BSTR* pbstrText) = 0;
  // Begin, Next and End pass no cursor or handle, so the position of the enumeration has to live
  // on the control's side between calls. Two loops that overlap on one control cannot be told
  // apart by their arguments. Begin's out value is a count, Next's a source id.
  virtual HRESULT STDMETHODCALLTYPE EnumSourcesIdsBegin(LONG* plCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumSourcesIdsNext(LONG* plSourceId) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumSourcesIdsEnd() = 0;
  // Source id first and type second, unlike the GetSource... methods that also take both; its row
  // therefore uses kSourceAndType and not kTypeAndSource.
  virtual HRESULT STDMETHODCALLTYPE GetPropertyBag(LONG lSourceId, SHORT sType, BSTR* pbstrProperties) = 0;
  // TextOut with a font description appended: the first five arguments are the same, in the same
  // order. The four style flags are LONGs in the order bold, italic, underline, strikeout. As the
  // last virtual, it marks the end of the vtable.
  virtual HRESULT STDMETHODCALLTYPE TextOutEx(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                              BSTR bstrFontName, LONG lPointSize, LONG bBold, LONG bItalic,
                                              LONG bUnderline, LONG bStrikeOut, LONG* plTextId) = 0;
};

namespace pictor_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using P = kvcom::ParamEntry;

// Shared by the put and the putref row of Picture. The parameter arrays are inline constexpr, so
// the source files that include the header use one copy of each.
inline constexpr P kNewPicture[] = {{u"pPicture", VT_DISPATCH}};
// Used for AutoSize alone. VT_BOOL goes with VARIANT_BOOL; describing a LONG flag with it would
// give the wrong size and turn 1 into -1.
inline constexpr P kNewBool[] = {{u"newVal", VT_BOOL}};
// Serves the LONG property puts and also SetActiveSourceId, which is a method whose argument
// happens to have the same name and type. Renaming the parameter for one of them would rename it
// for all.
inline constexpr P kNewLong[] = {{u"newVal", VT_I4}};
// OLE_COLOR is an unsigned 32-bit type, hence VT_UI4 and not VT_I4, here and in the text and OSD
// arrays.
inline constexpr P kNewColor[] = {{u"newVal", VT_UI4}};
inline constexpr P kGetInfo[] = {{u"bstrCommand", VT_BSTR}};
// LoadPicture uses this array as well, as its argument too is a BSTR called bstrURL.
inline constexpr P kAddSource[] = {{u"bstrURL", VT_BSTR}};
// The most widely shared array: it fits every method whose only input is lSourceId, whatever the
// type of the out value, because the out value is stated in the member row.
inline constexpr P kSourceId[] = {{u"lSourceId", VT_I4}};
inline constexpr P kVideoAndSound[] = {{u"lVideoSourceId", VT_I4}, {u"lSoundSourceId", VT_I4}};
inline constexpr P kConnectId[] = {
    {u"lSourceId", VT_I4}, {u"sType", VT_I2}, {u"bBlocking", VT_I4}, {u"lTimeOut", VT_I4}};
// For methods declared with the source first: DisconnectId and GetPropertyBag. Compare
// kTypeAndSource below, which has the same two entries in the opposite order; choosing the wrong
// one would describe the arguments to a dispatch caller with their names and widths exchanged.
inline constexpr P kSourceAndType[] = {{u"lSourceId", VT_I4}, {u"sType", VT_I2}};
inline constexpr P kType[] = {{u"sType", VT_I2}};
inline constexpr P kFullScreenOn[] = {
    {u"sMode", VT_I2}, {u"bSync", VT_I4}, {u"iWidth", VT_I2}, {u"iHeight", VT_I2}, {u"iFreq", VT_I2}};
inline constexpr P kZoom[] = {{u"fScale", VT_R4}};
inline constexpr P kMoveZoom[] = {{u"lxPos", VT_I4}, {u"lyPos", VT_I4}};
inline constexpr P kReleaseDC[] = {{u"lDC", VT_I4}};
inline constexpr P kSetLastError[] = {{u"lLastError", VT_I4}};
inline constexpr P kRecordOn[] = {
    {u"lSourceId", VT_I4}, {u"sType", VT_I2}, {u"RealFPS", VT_R8}, {u"bstrName", VT_BSTR}};
inline constexpr P kOutputToKVBoardOn[] = {{u"lSourceId", VT_I4}, {u"sNumber", VT_I2}};
// Shared by OutputToKVBoardOff, IsPlayingKVBoard and ClearOsd. HasSync has its own array, since
// its parameter is called nNumber.
inline constexpr P kBoardNumber[] = {{u"sNumber", VT_I2}};
inline constexpr P kFreezeEvents[] = {{u"bFreeze", VT_I4}};
inline constexpr P kSeekFrame[] = {{u"lFrame", VT_I4}};
inline constexpr P kSeekTime[] = {{u"fTime", VT_R4}};
inline constexpr P kLoop[] = {{u"bLoop", VT_I4}};
inline constexpr P kSetRate[] = {{u"fRate", VT_R4}};
// Matches the declarations of GetSourceCategory, GetSourceProtocol, GetSourceURLEx and
// GetSourcePort, where the SHORT comes first. For type 1 of source 7 the arguments are 1, 7, while
// GetPropertyBag wants 7, 1.
inline constexpr P kTypeAndSource[] = {{u"sType", VT_I2}, {u"lSourceId", VT_I4}};
inline constexpr P kCaptureScreen[] = {
    {u"bstrPath", VT_BSTR}, {u"bstrName", VT_BSTR}, {u"bstrFormat", VT_BSTR}, {u"sQuality", VT_I2}};
inline constexpr P kSynchronize[] = {{u"bSync", VT_I4}};
inline constexpr P kShowCursor[] = {{u"bShow", VT_I4}};
inline constexpr P kGetSource[] = {{u"lSourceId", VT_I4}, {u"sSource", VT_I2}};
// VT_BYREF marks the parameters that the method writes to; the other half of the code gives the
// width behind the pointer, VT_I2 for SHORT*. The final plError is absent because it is the VT_I4
// result in the member row.
inline constexpr P kGetVideoInfo[] = {{u"lSourceId", VT_I4},        {u"psX", VT_BYREF | VT_I2},
                                      {u"psY", VT_BYREF | VT_I2},   {u"psVideoFormat", VT_BYREF | VT_I2},
                                      {u"psFPS", VT_BYREF | VT_I2}, {u"psFields", VT_BYREF | VT_I2}};
// The second entry is the only 32-bit one among the by-reference results, following LONG*
// plSampleRate in the declaration.
inline constexpr P kGetSoundInfo[] = {{u"lSourceId", VT_I4},
                                      {u"plSampleRate", VT_BYREF | VT_I4},
                                      {u"psChannels", VT_BYREF | VT_I2},
                                      {u"psBitsPerSample", VT_BYREF | VT_I2},
                                      {u"psChunk", VT_BYREF | VT_I2}};
inline constexpr P kOutputToKVBoardOnEx[] = {{u"lSourceId", VT_I4}, {u"sNumber", VT_I2}, {u"nVideoFormat", VT_I2}};
// Both counters are LONG*, hence VT_I4 behind VT_BYREF, not the VT_I2 used for most results of the
// two arrays above.
inline constexpr P kGetSkippedFields[] = {
    {u"lSourceId", VT_I4}, {u"plVFields", VT_BYREF | VT_I4}, {u"plAFields", VT_BYREF | VT_I4}};
inline constexpr P kSetQuality[] = {{u"lSourceId", VT_I4}, {u"nQuality", VT_I2}};
inline constexpr P kDragAcceptFiles[] = {{u"bAccept", VT_I4}};
inline constexpr P kRecordOnEx[] = {
    {u"lSourceId", VT_I4}, {u"sType", VT_I2}, {u"RealFPS", VT_R8}, {u"bstrName", VT_BSTR}, {u"bstrFormat", VT_BSTR}};
inline constexpr P kSetVideoFormat[] = {{u"lSourceId", VT_I4}, {u"nVf", VT_I2}};
// BackClr stands before TextClr, as in the virtual. The order has to follow the declaration,
// because both are VT_UI4 and a swap would show up only as exchanged colours.
inline constexpr P kTextOut[] = {
    {u"bstrText", VT_BSTR}, {u"lX", VT_I4}, {u"lY", VT_I4}, {u"BackClr", VT_UI4}, {u"TextClr", VT_UI4}};
inline constexpr P kRemoveText[] = {{u"lTextId", VT_I4}};
inline constexpr P kSetQueue[] = {{u"lSourceId", VT_I4}, {u"sType", VT_I2}, {u"sQueue", VT_I2}};
// Seven inputs for a virtual with eight parameters, the eighth being plError. Each array can be
// checked in this way: its length plus one for an out value equals the number of C++ parameters.
inline constexpr P kBufferingRecordOn[] = {{u"lSourceId", VT_I4},   {u"sType", VT_I2},        {u"RealFPS", VT_R8},
                                           {u"bstrName", VT_BSTR},  {u"bstrFormat", VT_BSTR}, {u"lNBuffers", VT_I4},
                                           {u"lBuffersSize", VT_I4}};
inline constexpr P kHasSync[] = {{u"nNumber", VT_I2}};
inline constexpr P kAttachSourceOsdId[] = {{u"lVideoSourceId", VT_I4}, {u"lOsdSourceId", VT_I4}};
inline constexpr P kPrintScreen[] = {{u"lDisplaySetup", VT_I4}, {u"bstrDocName", VT_BSTR}};
// TextClr stands before BackClr here, the reverse of kTextOut. The same holds for kUpdateOsd.
inline constexpr P kDisplayOsd[] = {{u"bstrText", VT_BSTR}, {u"lX", VT_I4},       {u"lY", VT_I4},
                                    {u"TextClr", VT_UI4},   {u"BackClr", VT_UI4}, {u"sAlpha", VT_I2},
                                    {u"sNumber", VT_I2}};
inline constexpr P kUpdateOsd[] = {
    {u"lOsdId", VT_I4}, {u"bstrText", VT_BSTR}, {u"TextClr", VT_UI4}, {u"BackClr", VT_UI4}, {u"sAlpha", VT_I2}};
inline constexpr P kRemoveOsd[] = {{u"lOsdId", VT_I4}};
inline constexpr P kGetErrorText[] = {{u"lErrorCode", VT_I4}};
// Repeats the five entries of kTextOut at its head and adds six for the font, so a change to the
// common part has to be made in both arrays.
inline constexpr P kTextOutEx[] = {{u"bstrText", VT_BSTR}, {u"lX", VT_I4},        {u"lY", VT_I4},
                                   {u"BackClr", VT_UI4},   {u"TextClr", VT_UI4},  {u"bstrFontName", VT_BSTR},
                                   {u"lPointSize", VT_I4}, {u"bBold", VT_I4},     {u"bItalic", VT_I4},
                                   {u"bUnderline", VT_I4}, {u"bStrikeOut", VT_I4}};

// A row gives dispid, name, kind, inputs, result type and the thunk that calls the virtual, so the
// call ends in the class that implements the interface. RecordOn shows the mapping: five C++
// parameters become the four of kRecordOn plus VT_I4 for plError. Members without an out value,
// property puts among them, have VT_VOID. Property rows share a dispid and differ by kind: -523
// occurs three times. There are 132 rows, one per virtual and in the same order; a new member
// needs the virtual, its row and, if no array fits, its parameters.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {-523, u"Picture", MemberKind::PropertyGet, {}, VT_DISPATCH, nullptr, thunk<&IKVActiveXComponent::get_Picture>},
    {-523, u"Picture", MemberKind::PropertyPut, kNewPicture, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::put_Picture>},
    {-523, u"Picture", MemberKind::PropertyPutRef, kNewPicture, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::putref_Picture>},
    {-500, u"AutoSize", MemberKind::PropertyGet, {}, VT_BOOL, nullptr, thunk<&IKVActiveXComponent::get_AutoSize>},
    {-500, u"AutoSize", MemberKind::PropertyPut, kNewBool, VT_VOID, nullptr, thunk<&IKVActiveXComponent::put_AutoSize>},
    {1, u"DecoderSize", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::get_DecoderSize>},
    {1, u"DecoderSize", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::put_DecoderSize>},
    {2, u"VideoZoom", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::get_VideoZoom>},
    {2, u"VideoZoom", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr, thunk<&IKVActiveXComponent::put_VideoZoom>},
    {3, u"VideoMode", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::get_VideoMode>},
    {3, u"VideoMode", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr, thunk<&IKVActiveXComponent::put_VideoMode>},
    {4, u"DecoderMode", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::get_DecoderMode>},
    {4, u"DecoderMode", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::put_DecoderMode>},
    {5,
     u"DecoderColorMode",
     MemberKind::PropertyGet,
     {},
     VT_I4,
     nullptr,
     thunk<&IKVActiveXComponent::get_DecoderColorMode>},
    {5, u"DecoderColorMode", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::put_DecoderColorMode>},
    {6, u"Running", MemberKind::PropertyGet, {}, VT_I2, nullptr, thunk<&IKVActiveXComponent::get_Running>},
    {7, u"VideoWidth", MemberKind::PropertyGet, {}, VT_I2, nullptr, thunk<&IKVActiveXComponent::get_VideoWidth>},
    {8, u"VideoHeight", MemberKind::PropertyGet, {}, VT_I2, nullptr, thunk<&IKVActiveXComponent::get_VideoHeight>},
    {9, u"BackColor", MemberKind::PropertyGet, {}, VT_UI4, nullptr, thunk<&IKVActiveXComponent::get_BackColor>},
    {9, u"BackColor", MemberKind::PropertyPut, kNewColor, VT_VOID, nullptr, thunk<&IKVActiveXComponent::put_BackColor>},
    {10, u"DecoderParity", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::get_DecoderParity>},
    {10, u"DecoderParity", MemberKind::PropertyPut, kNewLong, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::put_DecoderParity>},
    {11, u"GetInfo", MemberKind::Method, kGetInfo, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetInfo>},
    {12, u"LoadWinSock2", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&IKVActiveXComponent::LoadWinSock2>},
    {13, u"UnloadWinSock2", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&IKVActiveXComponent::UnloadWinSock2>},
    {14, u"AddSource", MemberKind::Method, kAddSource, VT_I4, nullptr, thunk<&IKVActiveXComponent::AddSource>},
    {15, u"RemoveSourceId", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::RemoveSourceId>},
    {16, u"AttachSoundSourceId", MemberKind::Method, kVideoAndSound, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::AttachSoundSourceId>},
    {17, u"DetachSoundSourceId", MemberKind::Method, kVideoAndSound, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::DetachSoundSourceId>},
    {18, u"ConnectId", MemberKind::Method, kConnectId, VT_I4, nullptr, thunk<&IKVActiveXComponent::ConnectId>},
    {19, u"DisconnectId", MemberKind::Method, kSourceAndType, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::DisconnectId>},
    {20, u"Resume", MemberKind::Method, kType, VT_I4, nullptr, thunk<&IKVActiveXComponent::Resume>},
    {21, u"Pause", MemberKind::Method, kType, VT_I4, nullptr, thunk<&IKVActiveXComponent::Pause>},
    {22, u"Start", MemberKind::Method, kType, VT_I4, nullptr, thunk<&IKVActiveXComponent::Start>},
    {23, u"Stop", MemberKind::Method, kType, VT_I4, nullptr, thunk<&IKVActiveXComponent::Stop>},
    {24, u"NextSource", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::NextSource>},
    {25, u"PreviousSource", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::PreviousSource>},
    {26, u"GetSourceType", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetSourceType>},
    {27, u"FullScreenOn", MemberKind::Method, kFullScreenOn, VT_I4, nullptr, thunk<&IKVActiveXComponent::FullScreenOn>},
    {28, u"FullScreenOff", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::FullScreenOff>},
    {29, u"Zoom", MemberKind::Method, kZoom, VT_I4, nullptr, thunk<&IKVActiveXComponent::Zoom>},
    {30, u"CenterZoom", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::CenterZoom>},
    {31, u"MoveZoom", MemberKind::Method, kMoveZoom, VT_I4, nullptr, thunk<&IKVActiveXComponent::MoveZoom>},
    {32, u"GetActiveSourceId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetActiveSourceId>},
    {33, u"SetActiveSourceId", MemberKind::Method, kNewLong, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::SetActiveSourceId>},
    {34, u"GetSourceURL", MemberKind::Method, kSourceId, VT_BSTR, nullptr, thunk<&IKVActiveXComponent::GetSourceURL>},
    {35, u"GetDC", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetDC>},
    {36, u"ReleaseDC", MemberKind::Method, kReleaseDC, VT_I4, nullptr, thunk<&IKVActiveXComponent::ReleaseDC>},
    {37, u"GetFPS", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetFPS>},
    {38, u"GetRealFPS", MemberKind::Method, {}, VT_R4, nullptr, thunk<&IKVActiveXComponent::GetRealFPS>},
    {39, u"GetFramesLost", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetFramesLost>},
    {40, u"GetLastError", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetLastError>},
    {41, u"SetLastError", MemberKind::Method, kSetLastError, VT_VOID, nullptr,
     thunk<&IKVActiveXComponent::SetLastError>},
    {42, u"RecordOn", MemberKind::Method, kRecordOn, VT_I4, nullptr, thunk<&IKVActiveXComponent::RecordOn>},
    {43, u"RecordOff", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::RecordOff>},
    {44, u"IsRecording", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::IsRecording>},
    {45, u"IsConnected", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::IsConnected>},
    {46, u"IsFullScreen", MemberKind::Method, {}, VT_I2, nullptr, thunk<&IKVActiveXComponent::IsFullScreen>},
    {47, u"GetKVBoards", MemberKind::Method, {}, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetKVBoards>},
    {48, u"OutputToKVBoardOn", MemberKind::Method, kOutputToKVBoardOn, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::OutputToKVBoardOn>},
    {49, u"OutputToKVBoardOff", MemberKind::Method, kBoardNumber, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::OutputToKVBoardOff>},
    {50, u"IsPlayingKVBoard", MemberKind::Method, kBoardNumber, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::IsPlayingKVBoard>},
    {51, u"Refresh", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&IKVActiveXComponent::Refresh>},
    {52, u"FreezeEvents", MemberKind::Method, kFreezeEvents, VT_I4, nullptr, thunk<&IKVActiveXComponent::FreezeEvents>},
    {53, u"IsAttached", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::IsAttached>},
    {54, u"GetTotalFrames", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetTotalFrames>},
    {55, u"GetTotalTime", MemberKind::Method, {}, VT_R4, nullptr, thunk<&IKVActiveXComponent::GetTotalTime>},
    {56, u"SeekFrame", MemberKind::Method, kSeekFrame, VT_I4, nullptr, thunk<&IKVActiveXComponent::SeekFrame>},
    {57, u"SeekTime", MemberKind::Method, kSeekTime, VT_I4, nullptr, thunk<&IKVActiveXComponent::SeekTime>},
    {58, u"Loop", MemberKind::Method, kLoop, VT_VOID, nullptr, thunk<&IKVActiveXComponent::Loop>},
    {59, u"GetFrame", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetFrame>},
    {60, u"GetTime", MemberKind::Method, {}, VT_R4, nullptr, thunk<&IKVActiveXComponent::GetTime>},
    {61, u"SetRate", MemberKind::Method, kSetRate, VT_I4, nullptr, thunk<&IKVActiveXComponent::SetRate>},
    {62, u"GetTotalBytes", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetTotalBytes>},
    {63, u"GetRate", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetRate>},
    {64, u"GetSourceCategory", MemberKind::Method, kTypeAndSource, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetSourceCategory>},
    {65, u"GetSourceProtocol", MemberKind::Method, kTypeAndSource, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetSourceProtocol>},
    {66, u"CaptureScreen", MemberKind::Method, kCaptureScreen, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::CaptureScreen>},
    {67, u"Synchronize", MemberKind::Method, kSynchronize, VT_I4, nullptr, thunk<&IKVActiveXComponent::Synchronize>},
    {68, u"ShowCursor", MemberKind::Method, kShowCursor, VT_VOID, nullptr, thunk<&IKVActiveXComponent::ShowCursor>},
    {69, u"GetSource", MemberKind::Method, kGetSource, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetSource>},
    {70, u"GetAttachedCount", MemberKind::Method, kSourceId, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::GetAttachedCount>},
    {71, u"GetVideoInfo", MemberKind::Method, kGetVideoInfo, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetVideoInfo>},
    {72, u"GetVidX", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetVidX>},
    {73, u"GetVidY", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetVidY>},
    {74, u"GetVideoFormat", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetVideoFormat>},
    {75, u"GetFields", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetFields>},
    {76, u"GetSoundInfo", MemberKind::Method, kGetSoundInfo, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetSoundInfo>},
    {77, u"GetSampleRate", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetSampleRate>},
    {78, u"GetChannels", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetChannels>},
    {79, u"GetBitsPerSample", MemberKind::Method, kSourceId, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetBitsPerSample>},
    {80, u"GetChunk", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetChunk>},
    {81, u"GetTotalFramesEx", MemberKind::Method, kSourceId, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::GetTotalFramesEx>},
    {82, u"GetTotalTimeEx", MemberKind::Method, kSourceId, VT_R4, nullptr, thunk<&IKVActiveXComponent::GetTotalTimeEx>},
    {83, u"OutputToKVBoardOnEx", MemberKind::Method, kOutputToKVBoardOnEx, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::OutputToKVBoardOnEx>},
    {84, u"GetRateEx", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetRateEx>},
    {85, u"GetFramesLostEx", MemberKind::Method, kSourceId, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::GetFramesLostEx>},
    {86, u"GetQuality", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetQuality>},
    {87, u"GetFrameSize", MemberKind::Method, kSourceId, VT_I2, nullptr, thunk<&IKVActiveXComponent::GetFrameSize>},
    {88, u"GetMaxFrameSize", MemberKind::Method, kSourceId, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetMaxFrameSize>},
    {89, u"IsLooping", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::IsLooping>},
    {90, u"IsValidId", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::IsValidId>},
    {91, u"GetSourceURLEx", MemberKind::Method, kTypeAndSource, VT_BSTR, nullptr,
     thunk<&IKVActiveXComponent::GetSourceURLEx>},
    {92, u"GetSourcePort", MemberKind::Method, kTypeAndSource, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetSourcePort>},
    {93, u"GetSkippedFields", MemberKind::Method, kGetSkippedFields, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::GetSkippedFields>},
    {94, u"SetQuality", MemberKind::Method, kSetQuality, VT_I4, nullptr, thunk<&IKVActiveXComponent::SetQuality>},
    {95, u"GetMaxRate", MemberKind::Method, kSourceId, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetMaxRate>},
    {96, u"DragAcceptFiles", MemberKind::Method, kDragAcceptFiles, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::DragAcceptFiles>},
    {97, u"GetWindow", MemberKind::Method, {}, VT_I4, nullptr, thunk<&IKVActiveXComponent::GetWindow>},
    {98, u"GetZoom", MemberKind::Method, {}, VT_R4, nullptr, thunk<&IKVActiveXComponent::GetZoom>},
    {99, u"RecordOnEx", MemberKind::Method, kRecordOnEx, VT_I4, nullptr, thunk<&IKVActiveXComponent::RecordOnEx>},
    {100, u"SetVideoFormat", MemberKind::Method, kSetVideoFormat, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::SetVideoFormat>},
    {101, u"TextOut", MemberKind::Method, kTextOut, VT_I4, nullptr, thunk<&IKVActiveXComponent::TextOut>},
    {102, u"RemoveText", MemberKind::Method, kRemoveText, VT_VOID, nullptr, thunk<&IKVActiveXComponent::RemoveText>},
    {103, u"SetQueue", MemberKind::Method, kSetQueue, VT_I4, nullptr, thunk<&IKVActiveXComponent::SetQueue>},
    {104, u"GetTemporalLevel", MemberKind::Method, kSourceId, VT_I2, nullptr,
     thunk<&IKVActiveXComponent::GetTemporalLevel>},
    {105, u"BufferingRecordOn", MemberKind::Method, kBufferingRecordOn, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::BufferingRecordOn>},
    {106, u"HasSync", MemberKind::Method, kHasSync, VT_I2, nullptr, thunk<&IKVActiveXComponent::HasSync>},
    {107, u"AttachSourceOsdId", MemberKind::Method, kAttachSourceOsdId, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::AttachSourceOsdId>},
    {108, u"DetachSourceOsdId", MemberKind::Method, kSourceId, VT_I4, nullptr,
     thunk<&IKVActiveXComponent::DetachSourceOsdId>},
    {109, u"PrintScreen", MemberKind::Method, kPrintScreen, VT_I4, nullptr, thunk<&IKVActiveXComponent::PrintScreen>},
    {110, u"DisplayOsd", MemberKind::Method, kDisplayOsd, VT_I4, nullptr, thunk<&IKVActiveXComponent::DisplayOsd>},
    {111, u"UpdateOsd", MemberKind::Method, kUpdateOsd, VT_VOID, nullptr, thunk<&IKVActiveXComponent::UpdateOsd>},
    {112, u"RemoveOsd", MemberKind::Method, kRemoveOsd, VT_VOID, nullptr, thunk<&IKVActiveXComponent::RemoveOsd>},
    {113, u"ClearOsd", MemberKind::Method, kBoardNumber, VT_VOID, nullptr, thunk<&IKVActiveXComponent::ClearOsd>},
    {114, u"LoadPicture", MemberKind::Method, kAddSource, VT_I4, nullptr, thunk<&IKVActiveXComponent::LoadPicture>},
    {115, u"GetErrorText", MemberKind::Method, kGetErrorText, VT_BSTR, nullptr,
     thunk<&IKVActiveXComponent::GetErrorText>},
    {116,
     u"EnumSourcesIdsBegin",
     MemberKind::Method,
     {},
     VT_I4,
     nullptr,
     thunk<&IKVActiveXComponent::EnumSourcesIdsBegin>},
    {117,
     u"EnumSourcesIdsNext",
     MemberKind::Method,
     {},
     VT_I4,
     nullptr,
     thunk<&IKVActiveXComponent::EnumSourcesIdsNext>},
    {118,
     u"EnumSourcesIdsEnd",
     MemberKind::Method,
     {},
     VT_VOID,
     nullptr,
     thunk<&IKVActiveXComponent::EnumSourcesIdsEnd>},
    {119, u"GetPropertyBag", MemberKind::Method, kSourceAndType, VT_BSTR, nullptr,
     thunk<&IKVActiveXComponent::GetPropertyBag>},
    {120, u"TextOutEx", MemberKind::Method, kTextOutEx, VT_I4, nullptr, thunk<&IKVActiveXComponent::TextOutEx>},
};

}  // namespace pictor_tables

// Ties the IID and the name to the member rows. The Dual kind states that clients may use the
// vtable or IDispatch, so both descriptions above have to stay in step: the struct for the first
// and kMembers for the second.
inline constexpr kvcom::InterfaceEntry kIKVActiveXComponent = {IID_IKVActiveXComponent, u"IKVActiveXComponent", nullptr,
                                                               kvcom::InterfaceKind::Dual, pictor_tables::kMembers};
