/*
 * Turns stored query answers into one text per call, each call moving the cursor on, with "" once
 * the items run out.
 */
#include "controls/StorageAccessManagerCtrl/Internal/StorageResultHolders.h"

std::string StorageAccessController::DbQueryResult::next() {
  if (cursor >= set->size()) return "";
  const StorageSearchItem& item = *(*set)[cursor++];
  return "Sourcename=\"" + item.SourceName + "\",FileType=" + std::to_string(item.Type) +
         ",Fps=" + std::to_string(item.FPS) + ",StartDate=\"" + item.m_startDate.toString() + "\",EndDate=\"" +
         item.m_endDate.toString() + "\"";
}

std::string StorageAccessController::ListAlarmNamesResult::next() {
  if (cursor == names->end()) return "";
  return *cursor++;
}

std::string StorageAccessController::ListSourcesResult::next() {
  if (cursor == sources->end()) return "";
  std::string rates;
  // A comma precedes each rate but the first: 25 and 5 give Fps="25,5", and a source without rates
  // gives Fps="".
  for (const int32_t fps : cursor->second) rates += (rates.empty() ? "" : ",") + std::to_string(fps);
  std::string item = "SourceName=\"" + cursor->first + "\",Fps=\"" + rates + "\"";
  ++cursor;
  return item;
}
