// FakeArchivePeers.h - a fake archive server and a fake storage manager on loopback, for the
// time line's controller tests.
//
// The archive server answers its queries from a table that a test may change (posted player
// commands get no answer); the storage manager hands out the port registered for a source name
// and frame rate ("result=0" for others) and answers every other request "OK ". Both record
// every request line.
//
// Thread safety: the setters may run while the peers' threads answer.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "controls/ArchiveServerCtrl/internal/TimeSpanType.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"

// A JTime count of 2026-01-01 plus `seconds`.
inline JTime at(uint64_t seconds) { return JTime(13411699200000000ull + seconds * 1000000); }

inline TimeSpanType spanAttributes(std::vector<std::string> alarms, bool isProtected, bool highlighted = true) {
  TimeSpanType attributes;
  attributes.m_vecAlarmNames = std::move(alarms);
  attributes.m_bProtected = isProtected;
  attributes.m_bHighlighted = highlighted;  // the server's flag, never shown to the host
  return attributes;
}

class FakeArchiveServer {
 public:
  FakeArchiveServer()
      : answers{{"getSourceType", "OK lSourceType=1"},
                {"getSourceStart", "OK qwSourceStart=" + at(0).toDecimalString()},
                {"getSourceEnd", "OK qwSourceEnd=" + at(3600).toDecimalString()},
                {"getStreamPointer", "OK pStream=77"},
                {"getBufferDurationMs", "OK iDenominator=1, iNumerator=40"}},
        peer([this](const std::string& line) { return answer(line); }) {
    serveSpans(TimeSpanMap());
  }

  uint16_t port() const { return peer.port(); }
  // The answer to `function` from now on; none for nullopt.
  void answerWith(const std::string& function, std::optional<std::string> reply) {
    std::lock_guard guard(mutex);
    if (reply)
      answers[function] = *reply;
    else
      answers.erase(function);
  }
  void serveSpans(const TimeSpanMap& spans) {
    JRPCSerialisation serialisation;
    serialisation.writeObject("mapTimeSpans", spans);
    answerWith("getTimeSpans", "OK " + serialisation.rawText());
  }
  // The lines received whose function is `function`.
  std::vector<std::string> linesOf(const std::string& function) {
    std::vector<std::string> found;
    for (const std::string& line : peer.lines())
      if (line.compare(0, function.size() + 1, function + "(") == 0) found.push_back(line);
    return found;
  }

 private:
  std::optional<std::string> answer(const std::string& line) {
    std::lock_guard guard(mutex);
    const auto found = answers.find(line.substr(0, line.find('(')));
    if (found == answers.end()) return std::nullopt;
    return found->second;
  }

  std::mutex mutex;
  std::map<std::string, std::string> answers;

 public:
  LinePeer peer;  // built last: it answers from the fields above
};

class FakeStorageManager {
 public:
  FakeStorageManager() : peer([this](const std::string& line) { return answer(line); }) {}

  uint16_t port() const { return peer.port(); }
  // rpc_createArchiveServer for (name, fps) answers `archivePort` from now on.
  void serve(const std::string& name, int fps, int archivePort) {
    std::lock_guard guard(mutex);
    ports[name + ":" + std::to_string(fps)] = archivePort;
  }
  std::vector<std::string> lines() { return peer.lines(); }

 private:
  std::optional<std::string> answer(const std::string& line) {
    static const std::regex create(R"re(rpc_createArchiveServer\(sourceName="([^"]*)", fps=(-?\d+)\))re");
    std::smatch match;
    if (!std::regex_match(line, match, create)) return "OK ";
    std::lock_guard guard(mutex);
    const auto found = ports.find(match[1].str() + ":" + match[2].str());
    return "OK result=" + std::to_string(found == ports.end() ? 0 : found->second);
  }

  std::mutex mutex;
  std::map<std::string, int> ports;

 public:
  LinePeer peer;  // built last
};
