// host-app: creates the display control, sites it as a container does, connects it to a video
// server and shows its live video until the control has decoded fields for a while.
//
//   host-app PORT      PORT: the one kvvideoserver prints ("listening 127.0.0.1 PORT")
//
// The control's library must be registered (kvhost register-all). Prints the rate of the
// pictures the control decoded and shown; exits 0 when it showed live video, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvactivexctrl/pictor/IKVActiveXComponent.h"
#include "platform/com/SitedControl.h"
#include "platform/com/automation/bstr.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/apartment.h"
#include "platform/kernel/systime.h"
#include "platform/user/messages.h"

namespace {

constexpr SHORT kVideo = 2;
constexpr DWORD kConnectBoundMs = 10000;
constexpr DWORD kShowMs = 2000;

// Dispatches the thread's messages for `ms` milliseconds.
void pumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

float shownRate(IKVActiveXComponent* control) {
  float rate = 0;
  control->GetRealFPS(&rate);
  return rate;
}

// Connects the control to the server at `port` and starts its display; false with the reason
// printed when a step fails.
bool startLiveVideo(IKVActiveXComponent* control, const std::string& port) {
  control->put_DecoderMode(0);  // the best decoder of this processor
  control->LoadWinSock2();
  const std::string url = "udp://127.0.0.1:" + port;
  BSTR address = SysAllocString(std::u16string(url.begin(), url.end()).c_str());
  LONG source = -1;
  control->AddSource(address, &source);
  SysFreeString(address);
  LONG error = -1;
  if (source != -1) control->SetActiveSourceId(source, &error);
  if (error == 0) control->Start(kVideo, &error);
  if (error != 0) std::fprintf(stderr, "host-app: cannot start the video of %s: error %ld\n", url.c_str(), long(error));
  return error == 0;
}

int showLiveVideo(const std::string& port) {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_KVActiveXComponent, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    std::fprintf(stderr, "host-app: no display control (is its library registered?): hr = 0x%.8X\n", unsigned(hr));
    return 1;
  }
  SitedControl sited;
  hr = sited.site(object, nullptr, ContainerSite::kDefaultWidth, ContainerSite::kDefaultHeight);
  IKVActiveXComponent* control = nullptr;
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IKVActiveXComponent, reinterpret_cast<void**>(&control));
  object->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "host-app: the display control does not site: hr = 0x%.8X\n", unsigned(hr));
    return 1;
  }
  bool shown = false;
  if (startLiveVideo(control, port)) {
    const DWORD start = GetTickCount();
    while (shownRate(control) <= 0 && GetTickCount() - start < kConnectBoundMs) pumpFor(100);
    pumpFor(kShowMs);
    const float rate = shownRate(control);
    shown = rate > 0;
    std::printf("decoded live fields: %s, %.1f pictures/s\n", shown ? "yes" : "no", double(rate));
    LONG error = 0;
    control->Stop(kVideo, &error);
  }
  control->Release();
  sited.release();
  return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: host-app PORT\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int status = showLiveVideo(argv[1]);
  CoUninitialize();
  return status;
}
