// CRecordingList.h - the recordings of one display control: at most one CRecording per source
// entry, found by the entry's source id, the newest first.
//
// Results are the display control's error numbers (KVErrorCodes.h). A start makes a record,
// starts it and keeps it only when it records.
//
// Thread safety: the host's thread only.
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/recording/CRecording.h"

class CRecordingList {
 public:
  CRecordingList() = default;
  // Stops and deletes every record (which finishes their files).
  ~CRecordingList();
  CRecordingList(const CRecordingList&) = delete;
  CRecordingList& operator=(const CRecordingList&) = delete;

  // A new record of `sourceId` started on the stream(s); its start's result (kept on 0).
  int32_t startAudio(int32_t sourceId, JStream* audio, const RecordingTarget& target);
  int32_t startVideo(int32_t sourceId, JStream* video, const RecordingDecimation& decimation,
                     const RecordingTarget& target);
  int32_t startAudioVideo(int32_t sourceId, JStream* audio, JStream* video, const RecordingDecimation& decimation,
                          const RecordingTarget& target);
  // 17 when `sourceId` has no record; else the record stops (17 if it was not recording, else 0)
  // and is deleted.
  int32_t stop(int32_t sourceId);

  bool contains(int32_t sourceId) const { return find(sourceId) != nullptr; }
  // 0 without a record, else CRecording::recordingState.
  int32_t recordingState(int32_t sourceId) const;
  // -1.0 without a record, else CRecording::recordedBytes.
  double recordedBytes(int32_t sourceId) const;
  // Both 0 without a record.
  void skippedFields(int32_t sourceId, int32_t* video, int32_t* audio) const;
  // Video frames in the file being written; 0 without a record (GetFrame of live sources).
  uint32_t recordedFrames(int32_t sourceId) const;

 private:
  CRecording* find(int32_t sourceId) const;
  // Keeps `record` when `result` is 0, else deletes it; returns `result`.
  int32_t keep(CRecording* record, int32_t result);

  CRecording* head = nullptr;
};
