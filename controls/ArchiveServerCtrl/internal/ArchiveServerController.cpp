/*
 * Answers questions about one source over its player's connection and turns failures into result
 * codes. The simple queries share one template that checks the connection, asks and catches;
 * getTimeSpans does the same by hand because it also merges the archived spans with those added by
 * the host. Errors are thrown as pointers and end here in the log, except in the constructor,
 * which has no result to return and throws a typed error instead.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerController.h"

#include "controls/ArchiveServerCtrl/internal/ArchiveServerInterface.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/ArchiveServerCtrl/internal/MultiFilePlayerController.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"

ArchiveServerController::ArchiveServerController(const std::string& host, int32_t managerPort, int32_t archivePort,
                                                 const std::string& sourceName, int32_t fps)
    : host(host), managerPort(managerPort), archivePort(archivePort), sourceName(sourceName), fps(fps) {
  try {
    player = std::make_unique<MultiFilePlayerController>(host, archivePort, -1, true, true, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    auto* failure = new JGenericError<int, 0>("cannot reach the archive server", "ArchiveServerController",
                                              sourceName.c_str(), __FILE__, __LINE__);
    // The original error is already logged; the replacement carries a numeric code, which the
    // group can return to its own caller.
    failure->code = KV_RPC_CALL_ERROR;
    throw failure;
  }
}

// The player (declared last) goes first, then the added spans.
ArchiveServerController::~ArchiveServerController() = default;

void ArchiveServerController::addTimeSpan(const JTime& start, const JTime& end) {
  // The set treats overlapping spans as equal, so an overlapping insert changes nothing: with 10
  // to 20 stored, 15 to 30 is dropped, not merged.
  addedSpans.insert(TimeSpan(start, end));
}

void ArchiveServerController::removeTimeSpan(const JTime& start, const JTime& end) {
  const TimeSpan span(start, end);
  // One range can overlap several stored spans, so the search repeats until none is left. With 0
  // to 10 and 20 to 30 stored, removing 5 to 25 erases both whole; nothing is trimmed.
  for (auto found = addedSpans.find(span); found != addedSpans.end(); found = addedSpans.find(span))
    addedSpans.erase(found);
}

IMultiFilePlayer* ArchiveServerController::getPlayer() { return player.get(); }

template <class Value, class Query>
int32_t ArchiveServerController::query(Value& out, Query ask) {
  if (!player->isConnected()) return KV_RPC_CALL_ERROR;
  try {
    // Built anew for each query, so a timeout set by setTimeOut applies from the next query on.
    ArchiveServerInterface server(*player, timeoutMs);
    out = ask(server);
    return KV_NO_ERROR;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return KV_RPC_CALL_ERROR;
  }
}

int32_t ArchiveServerController::getSourceType(int32_t& type) {
  return query(type, [](ArchiveServerInterface& server) { return server.getSourceType(); });
}

int32_t ArchiveServerController::getSourceStart(JTime& start) {
  return query(start, [](ArchiveServerInterface& server) { return server.getSourceStart(); });
}

int32_t ArchiveServerController::getSourceEnd(JTime& end) {
  return query(end, [](ArchiveServerInterface& server) { return server.getSourceEnd(); });
}

int32_t ArchiveServerController::getStreamPointer(int32_t& stream) {
  return query(stream, [](ArchiveServerInterface& server) { return server.getStreamPointer(); });
}

int32_t ArchiveServerController::getTimeSpans(const JTime& start, const JTime& end, TimeSpanMap& spans) {
  spans.clear();
  if (!player->isConnected()) return KV_RPC_CALL_ERROR;
  // The answer is read into a local map, so one that breaks off halfway leaves nothing in `spans`.
  TimeSpanMap fetched;
  try {
    ArchiveServerInterface(*player, timeoutMs).getTimeSpans(start, end, fetched);
  } catch (JDeserialisationError* error) {
    logCatch(error, __FILE__, __LINE__);
    const std::string line = "ArchiveServerController::getTimeSpans(" + sourceName + " @ " + std::to_string(fps) +
                             "): reading the time spans failed";
    log(9, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
    return KV_RPC_CALL_ERROR;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return KV_RPC_CALL_ERROR;
  }
  SpanList archived, added, pieces;
  for (const auto& entry : fetched) archived.push_back(entry.first);
  added.assign(addedSpans.begin(), addedSpans.end());
  // An archived span from 0 to 100 with an added one from 20 to 40 gives a piece before, a piece
  // inside and a piece after the added one.
  splitTimeSpans(archived, added, 1, pieces);
  for (const TimeSpan& piece : pieces) {
    // Lookup by overlap finds the archived span that a piece was cut from. A piece without one
    // lies where nothing is archived and is skipped.
    const auto container = fetched.find(piece);
    if (container == fetched.end()) continue;
    // A copy, because several pieces can come from the same archived span and each needs its own
    // highlight flag.
    TimeSpanType attributes = container->second;
    attributes.m_bHighlighted = addedSpans.find(piece) != addedSpans.end();
    spans[piece] = attributes;
  }
  return KV_NO_ERROR;
}
