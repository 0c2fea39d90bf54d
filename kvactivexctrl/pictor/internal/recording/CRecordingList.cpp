// CRecordingList.cpp - the recordings of a control.
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"

#include "common/KVErrorCodes.h"

// Keeps a control's recordings in a singly linked list threaded through CRecording::next, which
// owns its records. Each start makes a fresh record, and keep links it at the head or deletes it,
// so a failed start leaves no trace in the list. The queries look the record up with find and fall
// back to idle values when there is none. Deleting a record finishes its file, both here and in
// stop, so next has to be read before the delete.
CRecordingList::~CRecordingList() {
  while (head != nullptr) {
    CRecording* const next = head->next;
    delete head;
    head = next;
  }
}

CRecording* CRecordingList::find(int32_t sourceId) const {
  for (CRecording* record = head; record != nullptr; record = record->next)
    if (record->getSourceId() == sourceId) return record;
  return nullptr;
}

// Takes over the record in either case, so the caller must not use it after a failure.
int32_t CRecordingList::keep(CRecording* record, int32_t result) {
  if (result != KVERR_NOERROR) {
    delete record;
    return result;
  }
  record->next = head;
  head = record;
  return result;
}

int32_t CRecordingList::startAudio(int32_t sourceId, JStream* audio, const RecordingTarget& target) {
  auto* record = new CRecording;
  // The start runs while the arguments are evaluated, so the record is linked only after its
  // result is known.
  return keep(record, record->startAudio(sourceId, audio, target));
}

int32_t CRecordingList::startVideo(int32_t sourceId, JStream* video, const RecordingDecimation& decimation,
                                   const RecordingTarget& target) {
  auto* record = new CRecording;
  return keep(record, record->startVideo(sourceId, video, decimation, target));
}

int32_t CRecordingList::startAudioVideo(int32_t sourceId, JStream* audio, JStream* video,
                                        const RecordingDecimation& decimation, const RecordingTarget& target) {
  auto* record = new CRecording;
  return keep(record, record->startAudioVideo(sourceId, audio, video, decimation, target));
}

int32_t CRecordingList::stop(int32_t sourceId) {
  // Walks the links rather than the records, so the same assignment unlinks the head and a later
  // record without a special case.
  for (CRecording** link = &head; *link != nullptr; link = &(*link)->next) {
    CRecording* const record = *link;
    if (record->getSourceId() != sourceId) continue;
    // The result has to be saved because the record is deleted before returning.
    const int32_t result = record->stop();
    *link = record->next;
    delete record;
    return result;
  }
  return KVERR_NOTPLAYING;
}

int32_t CRecordingList::recordingState(int32_t sourceId) const {
  const CRecording* record = find(sourceId);
  return record ? record->recordingState() : 0;
}

double CRecordingList::recordedBytes(int32_t sourceId) const {
  const CRecording* record = find(sourceId);
  return record ? record->recordedBytes() : -1.0;
}

void CRecordingList::skippedFields(int32_t sourceId, int32_t* video, int32_t* audio) const {
  *video = 0;
  *audio = 0;
  // Without a record the zeros set above stand.
  if (const CRecording* record = find(sourceId)) record->skippedFields(video, audio);
}

uint32_t CRecordingList::recordedFrames(int32_t sourceId) const {
  const CRecording* record = find(sourceId);
  return record ? record->recordedFrames() : 0;
}
