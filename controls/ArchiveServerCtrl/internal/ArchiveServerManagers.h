// ArchiveServerManagers.h - the storage manager clients of an archive server group, one per
// host:port, used only to create and close archive servers.
//
// A client is made on the first create for its host:port (connect time-out = the call's
// time-out, no retry, no keep-alive) and kept only when that create succeeds. Errors are logged
// as caught and answered as codes; nothing is thrown.
//
// Thread safety: none; the group lock serialises every use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class JRPCClient;

class ArchiveServerManagers {
 public:
  ArchiveServerManagers();
  ~ArchiveServerManagers();
  ArchiveServerManagers(const ArchiveServerManagers&) = delete;
  ArchiveServerManagers& operator=(const ArchiveServerManagers&) = delete;

  // "rpc_createArchiveServer" at host:port: the new archive server's TCP port; -6 when the
  // manager answers a port below 1; -4 when it cannot be reached or called.
  int32_t createArchiveServer(const std::string& host, int32_t port, int32_t timeoutMs, const std::string& sourceName,
                              int32_t fps);
  // "rpc_closeArchiveServer" on the client of host:port when it exists and is connected.
  void closeArchiveServer(const std::string& host, int32_t port, int32_t archivePort, int32_t timeoutMs,
                          const std::string& sourceName, int32_t fps);
  // Deletes the client of host:port, if any.
  void remove(const std::string& host, int32_t port);
  // Deletes every client.
  void clear();

 private:
  std::map<std::string, std::unique_ptr<JRPCClient>> clients;
};
