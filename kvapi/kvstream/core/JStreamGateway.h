// JStreamGateway.h - a pump that converts every frame of one stream into another on its own thread.
//
// The pump reads the source through its own reader and writes the sink through the JStream
// writer operations; a subclass says what the conversion does. The pump idles while source or
// sink is missing, blocks in its reader's wait while the source has nothing new, and otherwise
// converts frame by frame. A conversion error loses that pass's output chunk (given back
// unpublished) and the input frame, is logged, and the pump goes on. A sink without a free chunk
// is retried every 10 ms.
//
// Lifetime: the pump runs from construction to stopPump. The pump may call convert as soon as
// source and sink are both set, so a subclass sets them once it is constructed, and the most
// derived class with a convert calls stopPump first thing in its destructor.
//
// Thread safety: the setters may run on any thread and serialise with the pump through the
// gateway lock; they raise the changing flag so that the pump leaves a wait for input or for a
// free sink chunk at once. Only the pump writes the sink.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JStream;

class JStreamGateway : public JThread {
 public:
  // No source, no sink; the pump thread starts at once with `priority`.
  explicit JStreamGateway(int priority);
  // The same, then setSourceAndSink(source, sink).
  JStreamGateway(JStream* source, JStream* sink, int priority);
  // stopPump.
  ~JStreamGateway() override;

  // The pump loop.
  void run() override;
  // Converts from the frame `input` (frame header and payload) into the chunk `output` of the
  // sink. Sets `*inputDone` when the input frame needs no further call and `*outputDone` when the
  // output chunk is complete and is to be published. May throw a JError*.
  virtual void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) = 0;

  // Reads `stream` (null: none) from its newest frame on; interrupts a wait for input at once.
  void setSource(JStream* stream);
  // Writes into `stream` (null: none) from the next pass on; the old sink gives back the chunk
  // it held for the pump.
  void setSink(JStream* stream);
  // Both under one hold of the lock.
  void setSourceAndSink(JStream* source, JStream* sink);

 protected:
  // Stops and joins the pump, gives back a partly written sink chunk and disconnects the reader.
  // Later calls do nothing.
  void stopPump();

 private:
  void assignSource(JStream* stream);
  void assignSink(JStream* stream);
  // One pass over the frame `input`; returns when it is used up or a setter is working.
  void pumpFrame(uint8_t* input);

  JStream* source = nullptr;
  JStream* sink = nullptr;
  StreamClient reader;
  JMutex lock;
  std::atomic<bool> stop{false};
  std::atomic<bool> changing{false};
  JFlag wake{false, false};
  // Pump state, under the lock: the frame at hand needs no further call; the output chunk
  // (of the sink) is complete, so the next pass takes a new one.
  bool inputDone = true;
  bool outputDone = true;
  uint8_t* output = nullptr;
  bool stopped = false;
};
