/*
 * Runs create and close requests against storage managers over RPC clients held in a map keyed by
 * "host:port". A create reuses the stored client or makes one, and stores a new one only once the
 * manager has answered a usable port. A close only looks a client up, so it does nothing after
 * remove or clear has dropped that client; neither of these sends a close request itself.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerManagers.h"

#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageManagerInterface.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"

namespace {

std::string clientKey(const std::string& host, int32_t port) { return host + ":" + std::to_string(port); }

}  // namespace

// Constructor and destructor are defaulted here, where JRPCClient is a complete type; the header
// only declares it, and the unique_ptr values in the map need the full type to delete it.
ArchiveServerManagers::ArchiveServerManagers() = default;

ArchiveServerManagers::~ArchiveServerManagers() = default;

int32_t ArchiveServerManagers::createArchiveServer(const std::string& host, int32_t port, int32_t timeoutMs,
                                                   const std::string& sourceName, int32_t fps) {
  const std::string key = clientKey(host, port);
  // Owns a new client until the create succeeds; each failing return, and the catch, destroys it,
  // so the next create for this key connects afresh.
  std::unique_ptr<JRPCClient> made;
  try {
    JRPCClient* client = nullptr;
    const auto found = clients.find(key);
    if (found != clients.end()) {
      client = found->second.get();
    } else {
      made =
          std::make_unique<JRPCClient>(host.c_str(), port, timeoutMs, -1, false, true, 0, -1, true, true, nullptr, "");
      client = made.get();
    }
    // A stored client that has lost its link is not replaced here: it stays in the map until
    // remove or clear.
    if (!client->isConnected()) return KV_RPC_CALL_ERROR;
    const int32_t archivePort = StorageManagerInterface(*client, timeoutMs).createArchiveServer(sourceName, fps);
    if (archivePort < 1) return KV_COULD_NOT_CREATE_SERVER;
    // `made` is null when the client came from the map, which then needs no change.
    if (made) clients[key] = std::move(made);
    return archivePort;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return KV_RPC_CALL_ERROR;
  }
}

void ArchiveServerManagers::closeArchiveServer(const std::string& host, int32_t port, int32_t archivePort,
                                               int32_t timeoutMs, const std::string& sourceName, int32_t fps) {
  const auto found = clients.find(clientKey(host, port));
  if (found == clients.end() || !found->second->isConnected()) return;
  try {
    StorageManagerInterface(*found->second, timeoutMs).closeArchiveServer(sourceName, fps, archivePort);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void ArchiveServerManagers::remove(const std::string& host, int32_t port) { clients.erase(clientKey(host, port)); }

void ArchiveServerManagers::clear() { clients.clear(); }
