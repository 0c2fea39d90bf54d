// CSource.cpp - the common state of every source part and its background connect.
#include "kvactivexctrl/pictor/internal/sources/CSource.h"

#include <cstdlib>

#include "kvactivexctrl/pictor/internal/sources/CAsyncConnect.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

std::string CFileSource::getProperties(int) { return std::string(); }

CSource::~CSource() {
  // A pending connect may still run the part's connect: wait for it before the part goes.
  delete asyncConnect;
}

void CSource::freeText(char* text) { std::free(text); }

void CSource::connectAsync(HWND window, LONG id, SHORT partType) {
  try {
    delete asyncConnect;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  asyncConnect = nullptr;
  targetWindow = window;
  asyncSourceId = id;
  asyncPartType = partType;
  // The flag is up before the thread runs so that an early failure is reported.
  connectPending = true;
  try {
    asyncConnect = new CAsyncConnect(this);
  } catch (JError* error) {
    connectPending = false;
    logCatch(error, __FILE__, __LINE__);
  }
}

void CSource::endAsync() {
  if (asyncConnect == nullptr || !connectPending) return;
  connectPending = false;
  delete asyncConnect;
  asyncConnect = nullptr;
}
