// AvFormatBaseline.cpp - libavformat demuxing and ASF muxing.
#include "bench/kvapi/kviofilters/AvFormatBaseline.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace kvbench {

namespace {

// Counts the packets and bytes libavformat reads from a file, and muxes a frame script into an ASF
// file for it to read. Failures of the library's open and write calls become exceptions naming the
// call. Writing keeps the order the library needs: streams, open file, header, packets, trailer,
// close.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

AVStream* addStream(AVFormatContext* context, bool video) {
  AVStream* stream = avformat_new_stream(context, nullptr);
  check(stream != nullptr, "avformat_new_stream");
  AVCodecParameters* p = stream->codecpar;
  // Only a request: the muxer may set its own time base when the header is written, so avWriteAsf
  // rescales with the stream's current value.
  stream->time_base = {1, 1000};
  if (video) {
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_MJPEG;
    p->width = 720;
    p->height = 576;
  } else {
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = 8000;
    av_channel_layout_default(&p->ch_layout, 1);
    p->bits_per_coded_sample = 16;
    p->block_align = 2;
    p->bit_rate = 128000;
  }
  return stream;
}

}  // namespace

Demuxed avDemux(const std::string& path) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* context = nullptr;
  check(avformat_open_input(&context, path.c_str(), nullptr, nullptr) == 0, "avformat_open_input");
  AVPacket* packet = av_packet_alloc();
  Demuxed result;
  // End of file and a read error both end the loop, so a file cut short shows as a lower packet
  // count.
  while (av_read_frame(context, packet) == 0) {
    ++result.packets;
    result.bytes += static_cast<uint64_t>(packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&context);
  return result;
}

void avWriteAsf(const std::string& path, const std::vector<ScriptFrame>& script) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* context = nullptr;
  check(avformat_alloc_output_context2(&context, nullptr, "asf", path.c_str()) >= 0, "avformat_alloc_output_context2");
  AVStream* streams[2] = {addStream(context, true), addStream(context, false)};
  check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0, "avio_open");
  check(avformat_write_header(context, nullptr) >= 0, "avformat_write_header");
  AVPacket* packet = av_packet_alloc();
  for (const ScriptFrame& f : script) {
    check(av_new_packet(packet, static_cast<int>(f.size)) == 0, "av_new_packet");
    std::copy(framePayload(), framePayload() + f.size, packet->data);
    // Script streams count from 1: video 1 is streams[0], audio 2 is streams[1].
    AVStream* stream = streams[f.stream - 1];
    packet->stream_index = stream->index;
    // Microseconds to stream units: at 1/1000 the frame at 40000 gets 40.
    packet->pts = packet->dts = av_rescale_q(static_cast<int64_t>(f.time), {1, 1000000}, stream->time_base);
    packet->duration = av_rescale_q(40000, {1, 1000000}, stream->time_base);
    if (f.key) packet->flags |= AV_PKT_FLAG_KEY;
    // No interleaving happens here, so packets go out in script order; the packet's reference
    // stays with the caller.
    check(av_write_frame(context, packet) >= 0, "av_write_frame");
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  // The trailer still goes through pb, so it must precede the close.
  check(av_write_trailer(context) == 0, "av_write_trailer");
  avio_closep(&context->pb);
  avformat_free_context(context);
}

}  // namespace kvbench
