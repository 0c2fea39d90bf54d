// IProviderClient.cpp - the client that asks a remote provider for a UDP data channel.
#include "surveillance/KVService/SecurityProvider/Common/IProviderClient.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace kvsec_provider {

namespace {

constexpr int32_t kKeepAliveMs = 20000;

// A null host becomes empty text, since adding a null char pointer to a std::string is undefined.
std::string clientName(const char* host, int32_t port) {
  return std::string("IProviderClient(JRPCClient) - host=") + (host != nullptr ? host : "") +
         ", port=" + std::to_string(port);
}

}  // namespace

IProviderClient::IProviderClient(const char* host, int32_t port, int32_t timeoutMs, bool retry, bool connectNow)
    : JRPCClient(host, port, timeoutMs, timeoutMs, retry, connectNow, 0, kKeepAliveMs, false, true, nullptr,
                 clientName(host, port).c_str()),
      callTimeoutMs(timeoutMs) {
  // Started last, so that the base and callTimeoutMs are set before the thread runs.
  JThread::start(0, 0);
}

IProviderClient::~IProviderClient() {
  // Destructors are noexcept by default, so an error that escaped here would end the process.
  try {
    shutdown();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

JUDPSocket* IProviderClient::addUDPClient(int32_t interfaceNumber, int32_t receiveBufferBytes,
                                          StreamInfo** streamInfo) {
  std::unique_ptr<JUDPSocket> socket;
  std::unique_ptr<JParams> answer;
  try {
    const std::string ip = JInetAddr(interfaceNumber == 0 ? 1 : interfaceNumber, 0).getDottedAddress();
    socket = std::make_unique<JUDPSocket>(nullptr, "IProviderClient - data channel");
    // Binding comes before the request: port 0 lets the system pick a free port, and getLocalPort
    // can report it only afterwards.
    socket->bind(0);
    socket->setReceiveBufferSize(receiveBufferBytes);
    // portValue links to ipValue by address, so ipValue must stay alive until the call returns.
    JVariant ipValue = JVariant::fromString("ip", ip);
    const JVariant portValue = JVariant::fromInt64("port", socket->getLocalPort(), &ipValue);
    answer.reset(callVariants("addUDPClient", &portValue, callTimeoutMs));
    if (streamInfo != nullptr) {
      uint8_t* bytes = nullptr;
      uint32_t length = 0;
      answer->getBinary("StreamInfo", bytes, &length, true);
      // Allocates at least a whole zero-filled StreamInfo, so fields that a shorter answer lacks
      // read as 0, while a longer answer keeps its extra bytes.
      auto* copy = static_cast<StreamInfo*>(std::calloc(1, length < sizeof(StreamInfo) ? sizeof(StreamInfo) : length));
      std::memcpy(copy, bytes, length);
      delete[] bytes;
      *streamInfo = copy;
    }
  } catch (JError* error) {
    // The same error object goes on to the caller, so it is not deleted here; the unique_ptrs free
    // the socket and the answer.
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
  return socket.release();
}

}  // namespace kvsec_provider
