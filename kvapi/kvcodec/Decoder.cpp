// Decoder.cpp - default bodies of the decoder interface.
#include "kvapi/kvcodec/Decoder.h"

// Supplies defaults that let a decoder with one output leave out the two-buffer calls.
Decoder::Decoder(uint32_t* traceMask, const char* traceName)
    : JTraceableObject(traceMask, traceName == nullptr || *traceName == '\0' ? "unnamed" : traceName) {}

Decoder::~Decoder() = default;

int32_t Decoder::control(const char*, char*, int32_t) { return kVideoCtlUnknown; }

void Decoder::enableSecondOutput(bool) {}

// The second buffer is ignored and the call goes to the virtual setOutput, so the derived class's
// own version receives the first one.
void Decoder::setOutputs(uint8_t* first, uint8_t*, int32_t linePitch, uint32_t frameBufferType) {
  setOutput(first, linePitch, frameBufferType);
}

void Decoder::setOutputBuffers(uint8_t* first, uint8_t*) { setOutputBuffer(first); }

int32_t Decoder::getCurrentOutput() { return 0; }

bool Decoder::supportsSecondOutput() { return false; }
