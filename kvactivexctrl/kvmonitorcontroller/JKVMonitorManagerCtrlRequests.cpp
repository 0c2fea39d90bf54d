// JKVMonitorManagerCtrlRequests.cpp - the version-1 control's request members: the status, card
// and text checks, the client calls, the failures that tear the link down, and the last error.
#include <string_view>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl.h"
#include "kvactivexctrl/kvmonitorcontroller/MonitorRequestText.h"
#include "kvactivexctrl/kvmonitorcontroller/OsdColour.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Carries out the control's requests to the monitor manager over one client link. A typical
// request narrows its texts, takes controlLock, checks status, card and text, calls the client and
// turns a thrown JError into an error code through requestFailed. Most requests record that code
// in lastError, while the two that set an OSD text hand it straight to the caller. When a failure
// costs the link, some requests tear it down at once and fire TimedOut after the lock is released;
// the others only post a message to the control's window.
constexpr const char* kFile = "kvactivexctrl\\kvmonitorcontroller\\JKVMonitorManagerCtrlRequests.cpp";
// The time field of every source command.
constexpr int kSourceTime = 5;
// The argument of the TimedOut event. It is a separate value from the status member, where 2 is
// the state that lets requests through.
constexpr LONG kLinkLostStatus = 2;

// A text handed back by the client, freed at the end of the scope.
struct ClientText {
  // Null until the client fills it through a pointer to this member. An object must not be copied,
  // since both copies would free the same text.
  char* text = nullptr;
  // The array form matches the new char[] with which the protocol client makes its texts.
  ~ClientText() { delete[] text; }
  std::string value() const { return text != nullptr ? text : ""; }
};

// The non-empty pieces of a source list, separated by '|' or '$'.
std::vector<std::string_view> sourceEntries(std::string_view list) {
  // The pieces are views into the list, so the list's text must outlive them. With "a|b$$c" the
  // pieces are a, b and c: the empty piece between the two '$' is dropped.
  std::vector<std::string_view> entries;
  size_t start = 0;
  // A start equal to the size is allowed, as after a closing separator; it gives an empty last
  // piece, which is skipped, and the search then ends the loop.
  while (start <= list.size()) {
    const size_t end = list.find_first_of("|$", start);
    const std::string_view piece = list.substr(start, end == std::string_view::npos ? end : end - start);
    if (!piece.empty()) entries.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return entries;
}

// The numbers must agree with the protocol codes of the client, which parseSourceEntry stores.
// Code 0, left when an entry's protocol is not recognised, gives "unknown".
const char* protocolText(int code) {
  switch (code) {
    case 1: return "udp";
    case 2: return "svc";
    case 3: return "pvc";
    case 4: return "ipm";
    case 5: return "svu";
    default: return "unknown";
  }
}

}  // namespace

// Gives 0 when a request may go out, so callers can test the value directly as a refusal. Status 1
// means an operation is still in progress, and any other value is treated as not connected.
int32_t JKVMonitorManagerCtrl::refusalForStatus() const {
  if (status == 2) return 0;
  if (status == 1) return KVERR_OPINPROGRESS;
  return KVERR_SOURCENOTCONNECTED;
}

// Cards are numbered from 1: with a count of 4, cards 1 to 4 pass and 0 and 5 fail. While the
// count is zero or negative every card is refused.
bool JKVMonitorManagerCtrl::cardInRange(int card) const { return cardsCount > 0 && card >= 1 && card <= cardsCount; }

// Maps a caught error to an error code and decides whether the link is lost. A system error brings
// its own socket code; a text error for invalid parameters leaves the link up; other errors take
// the thread's last socket error, or keep lastError if the caller asks for that. Callers hold
// controlLock, as lastError and the link are touched here.
int32_t JKVMonitorManagerCtrl::requestFailed(JError* error, LossReport report, bool* lost, bool keepsLastError) {
  int32_t code = 0;
  bool linkLost = true;
  if (const auto* sysError = dynamic_cast<const JSysError*>(error)) {
    code = mapSocketError(sysError->code);
  } else if (const auto* textError = dynamic_cast<const JTextError*>(error)) {
    linkLost = !isInvalidParamsText(textError->text);
    // WSAGetLastError is read before the logging and tear-down below, because socket calls made
    // there could replace its value.
    code = linkLost ? mapSocketError(static_cast<uint32_t>(WSAGetLastError()) | kSocketErrorMark) : KVERR_INVALIDPARAMS;
  } else {
    code = keepsLastError ? lastError : mapSocketError(static_cast<uint32_t>(WSAGetLastError()) | kSocketErrorMark);
  }
  logCatch(error, kFile, __LINE__);
  if (!linkLost) return code;
  // The synchronous way sets *lost so that the caller can fire TimedOut once it has let go of the
  // lock. The message way leaves *lost untouched and does no tear-down here.
  if (report == LossReport::Synchronous) {
    tearDownLink();
    *lost = true;
  } else {
    JInvisibleWindow::postMessage(kLinkLostMessage, 0, 0);
  }
  return code;
}

// Refuses every call without looking at the arguments or the link: the result is -1 and lastError
// becomes invalid parameters.
HRESULT JKVMonitorManagerCtrl::AddSource(BSTR, SHORT, LONG, BSTR, BSTR, LONG, SHORT* pResult) {
  JAutoLock hold(controlLock);
  lastError = KVERR_INVALIDPARAMS;
  *pResult = -1;
  return S_OK;
}

// The caller's time is ignored and kSourceTime is sent instead. The result is the id the client
// returns, or -1 when the request is refused or fails, with the reason for a refusal in lastError.
HRESULT JKVMonitorManagerCtrl::SetSource(BSTR bstrProto, SHORT nCard, LONG /*lTime*/, BSTR bstrName, BSTR bstrServer,
                                         LONG lPort, SHORT* pResult) {
  const std::string protocol = narrowText(bstrProto);
  const std::string name = narrowText(bstrName);
  const std::string host = narrowText(bstrServer);
  SHORT result = -1;
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      // The link status is checked before the arguments, so a bad card on a closed link is
      // reported as not connected.
      lastError = refusal;
    } else if (!cardInRange(nCard) || holdsTerminator(protocol) || holdsSeparator(name) || holdsSeparator(host)) {
      lastError = KVERR_INVALIDPARAMS;
    } else {
      // Code 0 stands for a protocol name that was not recognised; it is refused here and never
      // reaches the client.
      if (const int code = requestProtocolCode(protocol); code == 0) {
        lastError = KVERR_INVALIDPARAMS;
      } else {
        try {
          result = static_cast<SHORT>(
              client->setSource(code, nCard, kSourceTime, name.c_str(), host.c_str(), lPort, timeOut));
        } catch (JError* error) {
          // The last argument keeps the present lastError for an error that is neither a system
          // nor a text error. SetSource and SetSourceEx ask for this; the other requests do not.
          lastError = requestFailed(error, LossReport::Synchronous, &lost, true);
        }
      }
      // Also counts a request refused for its protocol name or parameters. Only a refusal by the
      // checks above or a lost link leaves the count alone.
      if (!lost) ++requestCount;
    }
  }
  // The lock was released at the end of the block above, so the host's event handler runs without
  // this call holding it.
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = result;
  return S_OK;
}

// Works like SetSource, with separate protocol, host and port for video and audio under one source
// name.
HRESULT JKVMonitorManagerCtrl::SetSourceEx(SHORT nCard, LONG /*lTime*/, BSTR bstrName, BSTR bstrVideoProto,
                                           BSTR bstrVideoServer, LONG lVideoPort, BSTR bstrAudioProto,
                                           BSTR bstrAudioServer, LONG lAudioPort, SHORT* pResult) {
  const std::string name = narrowText(bstrName);
  const std::string videoProtocol = narrowText(bstrVideoProto);
  const std::string videoHost = narrowText(bstrVideoServer);
  const std::string audioProtocol = narrowText(bstrAudioProto);
  const std::string audioHost = narrowText(bstrAudioServer);
  SHORT result = -1;
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else if (!cardInRange(nCard) || holdsSeparator(name) || holdsTerminator(videoProtocol) ||
               holdsSeparator(videoHost) || holdsTerminator(audioProtocol) || holdsSeparator(audioHost)) {
      lastError = KVERR_INVALIDPARAMS;
    } else {
      const int videoCode = requestProtocolCode(videoProtocol);
      const int audioCode = requestProtocolCode(audioProtocol);
      // Both names must be known; one unknown protocol refuses the whole request before anything
      // is sent.
      if (videoCode == 0 || audioCode == 0) {
        lastError = KVERR_INVALIDPARAMS;
      } else {
        try {
          result =
              static_cast<SHORT>(client->setSourceEx(nCard, kSourceTime, name.c_str(), videoCode, videoHost.c_str(),
                                                     lVideoPort, audioCode, audioHost.c_str(), lAudioPort, timeOut));
        } catch (JError* error) {
          lastError = requestFailed(error, LossReport::Synchronous, &lost, true);
        }
      }
      if (!lost) ++requestCount;
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = result;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::ResetCard(SHORT nCard, SHORT* pResult) {
  SHORT result = -1;
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else if (!cardInRange(nCard)) {
      lastError = KVERR_INVALIDPARAMS;
    } else {
      try {
        result = static_cast<SHORT>(client->resetCard(nCard, timeOut));
        // A reply of -1 is an answer and not a link failure, so the link stays up and only
        // lastError records the refusal.
        if (result == -1) lastError = KVERR_INVALIDPARAMS;
        // Reached only when the client call returns, so a request that throws is not counted,
        // whether or not the link survives.
        ++requestCount;
      } catch (JError* error) {
        lastError = requestFailed(error, LossReport::Synchronous, &lost, false);
      }
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = result;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::GetCardsCount(SHORT* pResult) {
  SHORT result = -1;
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else {
      try {
        // The server is asked only while no positive count is known; later calls answer from
        // cardsCount and do not raise requestCount. The client writes the count only when it can
        // read a number in the reply.
        if (cardsCount < 1) {
          client->getCardsCount(&cardsCount, timeOut);
          ++requestCount;
        }
        result = static_cast<SHORT>(cardsCount);
      } catch (JError* error) {
        lastError = requestFailed(error, LossReport::Synchronous, &lost, false);
      }
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = result;
  return S_OK;
}

// Fetches the list under the lock, then fires one SourcesList event per entry after releasing it.
// The result is the number of entries, 0 for an empty list, or -1 on refusal or failure. The card
// number itself is not range-checked; only a known card count is required.
HRESULT JKVMonitorManagerCtrl::GetSourcesList(SHORT nCard, SHORT* pResult) {
  ClientText list;
  SHORT result = -1;
  bool lost = false;
  bool listed = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else if (cardsCount <= 0) {
      lastError = KVERR_INVALIDPARAMS;
    } else {
      try {
        client->getSourcesList(&list.text, nCard, timeOut);
        ++requestCount;
        // Tells a request that succeeded with no list, which gives 0, from one that failed, which
        // keeps -1.
        listed = true;
      } catch (JError* error) {
        lastError = requestFailed(error, LossReport::Synchronous, &lost, false);
      }
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  if (listed) {
    result = 0;
    if (list.text != nullptr) {
      const std::vector<std::string_view> entries = sourceEntries(list.text);
      const LONG count = static_cast<LONG>(entries.size());
      for (LONG index = 0; index < count; ++index) {
        const std::string entry(entries[static_cast<size_t>(index)]);
        // The parser writes only the fields it finds, so these zeros and the null texts are what a
        // shortened entry reports.
        int protocol = 0, card = 0, time = 0, sourcePort = 0;
        // Declared inside the loop so that both texts are freed before the next entry is parsed
        // into new ones.
        ClientText name, host;
        MonitorController::parseSourceEntry(entry.c_str(), &protocol, &card, &time, &name.text, &host.text,
                                            &sourcePort);
        BSTR protocolName = allocText(protocolText(protocol));
        BSTR sourceName = allocText(name.value());
        BSTR sourceHost = allocText(host.value());
        Fire_SourcesList(count, index, protocolName, static_cast<SHORT>(card), time, sourceName, sourceHost,
                         sourcePort);
        // The event's text arguments still belong to this method after the call and are released
        // for each entry.
        SysFreeString(protocolName);
        SysFreeString(sourceName);
        SysFreeString(sourceHost);
      }
      result = static_cast<SHORT>(count);
    }
  }
  *pResult = result;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::GetConfigsList(BSTR* pResult) {
  // This word is the answer for a refused or failed request. A successful request without any
  // names gives an empty text, so the two can be told apart.
  std::string result = "Error";
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else {
      try {
        ClientText names;
        client->listScripts(&names.text, timeOut);
        ++requestCount;
        result = names.value();
      } catch (JError* error) {
        lastError = requestFailed(error, LossReport::Synchronous, &lost, false);
      }
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = allocText(result);
  return S_OK;
}

// On success the result is what the client read from the reply: 1 when saved, -1 when the reply
// reports no file.
HRESULT JKVMonitorManagerCtrl::SaveConfig(BSTR bstrName, SHORT* pResult) {
  const std::string name = narrowText(bstrName);
  SHORT result = -1;
  bool lost = false;
  {
    JAutoLock hold(controlLock);
    if (const int32_t refusal = refusalForStatus()) {
      lastError = refusal;
    } else if (holdsTerminator(name)) {
      lastError = KVERR_INVALIDPARAMS;
    } else {
      try {
        result = static_cast<SHORT>(client->saveConfig(name.c_str(), timeOut));
        ++requestCount;
      } catch (JError* error) {
        lastError = requestFailed(error, LossReport::Synchronous, &lost, false);
      }
    }
  }
  if (lost) Fire_TimedOut(kLinkLostStatus);
  *pResult = result;
  return S_OK;
}

// Holds the lock to the end, unlike SaveConfig. That works because a lost link is only posted as a
// message, so no event is fired from here.
HRESULT JKVMonitorManagerCtrl::LoadConfig(BSTR bstrName, SHORT* pResult) {
  const std::string name = narrowText(bstrName);
  JAutoLock hold(controlLock);
  *pResult = -1;
  if (const int32_t refusal = refusalForStatus()) {
    lastError = refusal;
  } else if (holdsTerminator(name)) {
    lastError = KVERR_INVALIDPARAMS;
  } else {
    try {
      *pResult = static_cast<SHORT>(client->loadConfig(name.c_str(), timeOut));
      ++requestCount;
    } catch (JError* error) {
      // Needed only to fill the parameter; with ByMessage it is never set, and nothing reads it.
      bool lost = false;
      lastError = requestFailed(error, LossReport::ByMessage, &lost, false);
    }
  }
  return S_OK;
}

// Reading does not clear the value, and a successful request does not reset it either, so it may
// stem from an earlier call.
HRESULT JKVMonitorManagerCtrl::GetLastError(LONG* pResult) {
  JAutoLock hold(controlLock);
  *pResult = lastError;
  return S_OK;
}

// Accepts no error, the general codes and the network codes; anything else is dropped without
// notice and S_OK is still returned. The two tests depend on the numeric order of the constants
// that bound each range.
HRESULT JKVMonitorManagerCtrl::SetLastError(LONG lLastError) {
  const bool generic =
      lLastError == KVERR_NOERROR || (lLastError >= KVERR_UNKNOWNERROR && lLastError <= KVERR_INVALIDMODE);
  const bool network = lLastError >= KVERR_WINSOCKNOTLOADED && lLastError <= KVERR_IPMNOTAVAIL;
  JAutoLock hold(controlLock);
  if (generic || network) lastError = lLastError;
  return S_OK;
}

// Sends no request: the answer is an empty but allocated BSTR, which the caller must free.
HRESULT JKVMonitorManagerCtrl::GetOSD(SHORT, BSTR* pResult) {
  *pResult = SysAllocStringLen(u"", 0);
  return S_OK;
}

// The error code goes to the caller through pResult, and lastError is left as it was. The card
// number is passed on without a check against cardsCount.
HRESULT JKVMonitorManagerCtrl::SetOSD(SHORT nCard, LONG lXPos, LONG lYPos, SHORT lfR, SHORT lfG, SHORT lfB, SHORT lbR,
                                      SHORT lbG, SHORT lbB, BSTR bstrText, LONG* pResult) {
  const std::string text = narrowText(bstrText);
  JAutoLock hold(controlLock);
  *pResult = KVERR_NOERROR;
  if (const int32_t refusal = refusalForStatus()) {
    *pResult = refusal;
  } else if (holdsTerminator(text)) {
    *pResult = KVERR_INVALIDPARAMS;
  } else {
    // The host gives red, green and blue, but the command carries luma and two chroma values, so
    // both colours are converted before sending.
    const OsdColour front = osdColourFromRgb(lfR, lfG, lfB);
    const OsdColour back = osdColourFromRgb(lbR, lbG, lbB);
    try {
      client->setOsd(nCard, lXPos, lYPos, front.y, front.cb, front.cr, back.y, back.cb, back.cr, text.c_str(), timeOut);
      ++requestCount;
    } catch (JError* error) {
      bool lost = false;
      *pResult = requestFailed(error, LossReport::ByMessage, &lost, false);
    }
  }
  return S_OK;
}

// Reports errors through pResult as SetOSD does, and leaves the tear-down of a lost link to the
// posted message.
HRESULT JKVMonitorManagerCtrl::ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* pResult) {
  const std::string text = narrowText(bstrText);
  JAutoLock hold(controlLock);
  *pResult = KVERR_NOERROR;
  if (const int32_t refusal = refusalForStatus()) {
    *pResult = refusal;
  } else if (holdsTerminator(text)) {
    *pResult = KVERR_INVALIDPARAMS;
  } else {
    try {
      client->resetCardAndSetOsd(nCard, text.c_str(), timeOut);
      ++requestCount;
    } catch (JError* error) {
      bool lost = false;
      *pResult = requestFailed(error, LossReport::ByMessage, &lost, false);
    }
  }
  return S_OK;
}
