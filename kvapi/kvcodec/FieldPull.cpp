// FieldPull.cpp - frames pulled from the provider, field selection and interleaving.
#include <string>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/SingleFrameDecoder.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/base/FrameProvider.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TypeName.h"

namespace {

// Pulls frames from the provider until one of the wanted field decodes, then reports its type. The
// four public decode calls differ only in two flags passed to pullAndDecode: whether to use
// getFrame or waitFrame, and whether to interleave. Interleaving works by changing the output
// pointer and line pitch for the length of one decodeFrame call. Every frame obtained is released
// exactly once, whether it is skipped, decoded or fails.
constexpr const char* kSourceFile = "kvapi/kvcodec/Decoder";

// Bytes per unit of line pitch of a frame-buffer type.
int32_t pitchUnit(uint32_t frameBufferType) {
  switch (frameBufferType) {
    case FRAMEBUF_RGB:
    case FRAMEBUF_BGR:
    case FRAMEBUF_RGB24:
    case FRAMEBUF_BGR24: return 4;
    case FRAMEBUF_YUY2: return 2;
    default: return 1;
  }
}

}  // namespace

int32_t SingleFrameDecoder::decodeNext(const std::atomic<bool>* abort) { return pullAndDecode(abort, false, false); }
int32_t SingleFrameDecoder::decodeNextInterleaved(const std::atomic<bool>* abort) {
  return pullAndDecode(abort, false, true);
}
int32_t SingleFrameDecoder::decodeAvailable(const std::atomic<bool>* argument) {
  return pullAndDecode(argument, true, false);
}
int32_t SingleFrameDecoder::decodeAvailableInterleaved(const std::atomic<bool>* argument) {
  return pullAndDecode(argument, true, true);
}

uint32_t* SingleFrameDecoder::encodeNext() { return nullptr; }

int32_t SingleFrameDecoder::pullAndDecode(const std::atomic<bool>* argument, bool noWait, bool interleave) {
  for (;;) {
    // Parity 0 and 3 ask for no particular field and pass 0.
    const uint32_t wanted = m_parity == 1 ? kFrameFirstField : m_parity == 2 ? kFrameSecondField : 0;
    int32_t sequence = 0;
    uint8_t* chunk = nullptr;
    if (m_provider != nullptr)
      chunk = noWait ? m_provider->getFrame(argument, &sequence, wanted)
                     : m_provider->waitFrame(argument, &sequence, wanted);
    // Without a provider, or when it has no frame, there is nothing to release.
    if (chunk == nullptr) {
      currentFrame = nullptr;
      return -1;
    }
    currentFrame = reinterpret_cast<uint32_t*>(reinterpret_cast<FrameHeader*>(chunk)->payload());
    const uint32_t type = currentFrame[1];
    // The type is checked again here even though the provider was told which field is wanted; a
    // frame of the opposite field is given back before the next is pulled.
    if ((m_parity == 1 && type == kFrameSecondField) || (m_parity == 2 && type == kFrameFirstField)) {
      m_provider->releaseFrame();
      continue;
    }

    const int32_t pitch = m_linePitch;
    int32_t shift = 0;
    if (interleave) {
      // The field order bits decide which field starts one line lower. With a pitch of 720 and
      // FRAMEBUF_YUY2 the shift is 720 * 2 = 1440; if neither bit matches, the field starts on the
      // first line.
      if (((m_fieldOrder & 0x1000) && type == kFrameSecondField) ||
          ((m_fieldOrder & 0x2000) && type == kFrameFirstField))
        shift = pitch * pitchUnit(m_frameBufferType);
      // Doubling the pitch makes the decoder skip the lines that belong to the other field.
      m_linePitch = pitch * 2;
    }
    m_outputBuffer += shift;
    bool failed = false;
    try {
      decodeFrame(0);
    } catch (JError* error) {
      logCatch(error, kSourceFile, __LINE__);
      log(9, "An error occured during the decoding. Trying with another field.", kSourceFile, __LINE__,
          typeNameOf(*this).c_str(), this);
      // A JError does not reach the caller: the loop releases this frame and tries the next.
      failed = true;
    } catch (...) {
      // Any other exception is passed on, but the pointer and pitch are restored first, as the
      // next call would otherwise start from shifted values.
      m_outputBuffer -= shift;
      m_linePitch = pitch;
      m_provider->releaseFrame();
      throw;
    }
    m_outputBuffer -= shift;
    m_linePitch = pitch;
    // The type word lies inside the provider's chunk, so it is copied before the frame is
    // released.
    const uint32_t kept = currentFrame[1];
    m_provider->releaseFrame();
    if (!failed) return static_cast<int32_t>(kept & 3);
  }
}
