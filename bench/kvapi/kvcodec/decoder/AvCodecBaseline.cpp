// AvCodecBaseline.cpp - libavcodec encode and decode of the test sequence.
#include "bench/kvapi/kvcodec/decoder/AvCodecBaseline.h"

#include <cstring>
#include <stdexcept>

#include "bench/kvapi/kvcodec/decoder/TestSequence.h"

#if KV_BENCH_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}
#endif

#if KV_BENCH_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace kvbench {

#if KV_BENCH_AVCODEC

namespace {

// Throws on failure, so a codec problem ends the call at once instead of yielding a short or empty
// result.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Takes packets until the encoder asks for more input or, after the null frame, reports its end.
// One picture sent may give no packet or several.
void drain(AVCodecContext* context, AVPacket* packet, AvStream& stream) {
  while (avcodec_receive_packet(context, packet) == 0) {
    // The zeroed tail is the padding libavcodec's readers may overrun into. stream.bytes leaves it
    // out, so it counts coded data only.
    std::vector<uint8_t> bytes(static_cast<size_t>(packet->size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(bytes.data(), packet->data, static_cast<size_t>(packet->size));
    stream.bytes += static_cast<size_t>(packet->size);
    stream.packets.push_back(std::move(bytes));
    av_packet_unref(packet);
  }
}

// Copies 4:2:2 planes into `frame`, halving chroma vertically for 4:2:0.
void fill(AVFrame* frame, const YuvPlanes& yuv, bool yuv420) {
  const int32_t w = kPictureWidth, h = kPictureHeight;
  // Copied row by row because linesize may exceed the picture width.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(frame->data[0] + y * frame->linesize[0], &yuv.y[static_cast<size_t>(y) * w], w);
  const int32_t cw = w / 2, ch = yuv420 ? h / 2 : h;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      // For 4:2:0, output row 1 averages source rows 2 and 3: with cw = 360, a = 720 + x and b =
      // 1080 + x. For 4:2:2, b equals a and (2v + 1) / 2 gives v back unchanged.
      const size_t a = static_cast<size_t>(yuv420 ? 2 * y : y) * cw + x;
      const size_t b = yuv420 ? a + cw : a;
      frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>((yuv.cb[a] + yuv.cb[b] + 1) / 2);
      frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>((yuv.cr[a] + yuv.cr[b] + 1) / 2);
    }
}

}  // namespace

bool avAvailable() {
  av_log_set_level(AV_LOG_ERROR);
  return true;
}

AvStream avEncode(AvKind kind, Pattern pattern, int q, int count) {
  const bool mjpeg = kind == AvKind::kMjpeg;
  const AVCodec* codec = mjpeg ? avcodec_find_encoder(AV_CODEC_ID_MJPEG) : avcodec_find_encoder_by_name("libx264");
  check(codec != nullptr, "encoder missing");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = kPictureWidth;
  context->height = kPictureHeight;
  context->time_base = AVRational{1, 25};
  context->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV420P;
  AVDictionary* options = nullptr;
  if (mjpeg) {
    // The flag selects constant-quantiser coding, with global_quality in lambda units, hence the
    // FF_QP2LAMBDA factor. Equal qmin and qmax leave the encoder no room to move away from q.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * q;
    context->qmin = context->qmax = q;
  } else {
    av_dict_set(&options, "preset", "medium", 0);
    av_dict_set_int(&options, "qp", q, 0);
  }
  check(avcodec_open2(context, codec, &options) == 0, "encoder open");
  // avcodec_open2 leaves the options it did not consume in the dictionary, which the caller still
  // owns.
  av_dict_free(&options);
  AVFrame* frame = av_frame_alloc();
  frame->format = context->pix_fmt;
  frame->width = kPictureWidth;
  frame->height = kPictureHeight;
  check(av_frame_get_buffer(frame, 0) == 0, "frame buffer");
  AVPacket* packet = av_packet_alloc();
  AvStream stream{kind, {}, 0};
  std::vector<uint8_t> bgr;
  for (int i = 0; i < count; ++i) {
    makePicture(pattern, i, bgr);
    // The encoder may still hold a reference to the previous picture's buffer. This must come
    // before fill, which would otherwise overwrite a picture not yet coded.
    check(av_frame_make_writable(frame) == 0, "frame writable");
    fill(frame, toYuv422(bgr, kPictureWidth, kPictureHeight), !mjpeg);
    frame->pts = i;
    if (mjpeg) frame->quality = context->global_quality;
    check(avcodec_send_frame(context, frame) == 0, "encode");
    drain(context, packet, stream);
  }
  // A null frame starts draining. Pictures held back for lookahead or reordering come out only
  // now, so without it the stream would lose its tail.
  avcodec_send_frame(context, nullptr);
  drain(context, packet, stream);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return stream;
}

// The packet and frame are reused for every call; decoded runs on across calls and supplies the
// picture index.
struct AvDecoder::State {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int decoded = 0;

  // Hands out each picture that is ready. The planes belong to the frame and are released right
  // after the callback, so a sink must copy what it wants to keep.
  int receive(const PictureSink& onPicture) {
    int count = 0;
    while (avcodec_receive_frame(context, frame) == 0) {
      if (onPicture)
        onPicture(decoded, AvPicture{{frame->data[0], frame->data[1], frame->data[2]},
                                     {frame->linesize[0], frame->linesize[1], frame->linesize[2]}});
      ++decoded;
      ++count;
      av_frame_unref(frame);
    }
    return count;
  }
};

AvDecoder::AvDecoder(AvKind kind) : m_state(std::make_unique<State>()) {
  const AVCodec* codec = avcodec_find_decoder(kind == AvKind::kMjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_H264);
  check(codec != nullptr, "decoder missing");
  m_state->context = avcodec_alloc_context3(codec);
  // One thread keeps all decoding on the caller's thread, where a thread CPU clock can see it.
  m_state->context->thread_count = 1;
  m_state->context->thread_type = 0;
  check(avcodec_open2(m_state->context, codec, nullptr) == 0, "decoder open");
  m_state->packet = av_packet_alloc();
  m_state->frame = av_frame_alloc();
}

AvDecoder::~AvDecoder() {
  av_frame_free(&m_state->frame);
  av_packet_free(&m_state->packet);
  avcodec_free_context(&m_state->context);
}

// The count can be below end - first, since H.264 reordering holds pictures back until later
// packets or flush.
int AvDecoder::decode(const AvStream& stream, size_t first, size_t end, const PictureSink& onPicture) {
  int count = 0;
  AVPacket* packet = m_state->packet;
  for (size_t i = first; i < end; ++i) {
    const std::vector<uint8_t>& bytes = stream.packets[i];
    packet->data = const_cast<uint8_t*>(bytes.data());
    // The stored vector includes the padding, which must not be passed off as coded data.
    packet->size = static_cast<int>(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    check(avcodec_send_packet(m_state->context, packet) == 0, "decode");
    count += m_state->receive(onPicture);
  }
  // The packet only borrowed the stream's bytes, so the pointer is dropped before the stream can
  // go away.
  packet->data = nullptr;
  packet->size = 0;
  return count;
}

// The null packet puts the decoder into draining, after which it accepts no further packets; call
// this last.
int AvDecoder::flush(const PictureSink& onPicture) {
  avcodec_send_packet(m_state->context, nullptr);
  return m_state->receive(onPicture);
}

#else

bool avAvailable() { return false; }
AvStream avEncode(AvKind kind, Pattern, int, int) { return AvStream{kind, {}, 0}; }

// Completes the type, which unique_ptr needs in order to destroy it.
struct AvDecoder::State {};
AvDecoder::AvDecoder(AvKind) {}
AvDecoder::~AvDecoder() = default;
int AvDecoder::decode(const AvStream&, size_t, size_t, const PictureSink&) { return 0; }
int AvDecoder::flush(const PictureSink&) { return 0; }

#endif

int avDecode(const AvStream& stream, const PictureSink& onPicture) {
  AvDecoder decoder(stream.kind);
  const int count = decoder.decode(stream, 0, stream.packets.size(), onPicture);
  // Without the flush, pictures held for reordering would be missing from both the sink and the
  // count.
  return count + decoder.flush(onPicture);
}

#if KV_BENCH_LIBYUV

bool yuvAvailable() { return true; }

void i422ToBgr32(const AvPicture& p, uint8_t* bgr, int32_t pitch) {
  // libyuv takes strides in bytes: a pitch of 720 pixels becomes 2880. Its ARGB is stored as B, G,
  // R, A in memory.
  libyuv::I422ToARGB(p.planes[0], p.strides[0], p.planes[1], p.strides[1], p.planes[2], p.strides[2], bgr, pitch * 4,
                     kPictureWidth, kPictureHeight);
}

#else

bool yuvAvailable() { return false; }
// Leaves bgr untouched, so callers test yuvAvailable first.
void i422ToBgr32(const AvPicture&, uint8_t*, int32_t) {}

#endif

}  // namespace kvbench
