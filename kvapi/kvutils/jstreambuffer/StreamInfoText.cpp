// StreamInfoText.cpp - the attribute form and the log form of a stream descriptor.
#include <cstring>
#include <string>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfoNames.h"

namespace {

// Appends "name value<separator>" items; a quoted value goes between double quotes.
class ItemWriter {
 public:
  // Keeps a reference to the string and the bare separator pointer, so both must outlive the
  // writer. Text already in the string stays in front of the new items.
  ItemWriter(std::string& out, const char* separator) : out(out), separator(separator) {}

  // int64_t holds both the unsigned 32-bit fields and the signed bitmap fields unchanged, so
  // 4294967295 stays positive and a negative biHeight keeps its sign.
  void number(const char* name, int64_t value) { text(name, std::to_string(value)); }
  // The name carries its own "=", which lets opening reuse this method with an empty value.
  void text(const char* name, const std::string& value) {
    out += name;
    out += value;
    out += separator;
  }
  void quoted(const char* name, const std::string& value) { text(name, '"' + value + '"'); }
  // A name piece that is followed by the separator only, as "bmi={".
  void opening(const char* piece) { text(piece, ""); }
  // Adds no separator, for pieces that the next output must follow directly or that end the text.
  void raw(const char* piece) { out += piece; }
  // Bytes as decimal numbers separated by ",".
  void byteList(const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      // The comma goes before each byte but the first, so the list has no trailing comma and a
      // count of 0 writes nothing.
      if (i > 0) out += ',';
      out += std::to_string(bytes[i]);
    }
  }

 private:
  std::string& out;
  const char* separator;
};

// Adapts the append functions, which write to a string, to the value parameter that text and
// quoted expect.
std::string named(void (*append)(std::string&, uint32_t), uint32_t code) {
  std::string text;
  append(text, code);
  return text;
}

// numerator / denominator as "25.0" or "29.97": the integer part, ".", then the hundredths
// without a leading zero. A denominator of 0 reads as rate 0.
std::string rateText(uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return "0.0";
  // The product is widened because numerator x 100 leaves 32 bits above 42949672. For 5994 over
  // 100 the parts are 59 and 599400 / 100 % 100 = 94, giving "59.94"; 2905 over 100 gives "29.5",
  // as the hundredths are not padded.
  return std::to_string(numerator / denominator) + "." + std::to_string(uint64_t{numerator} * 100 / denominator % 100);
}

// Both forms write the same four fields in the same order; the attribute form differs in its
// capitalised names and in quoting even infoSize.
void writeCommon(ItemWriter& w, const StreamInfo* info, bool attributes) {
  if (attributes) {
    w.quoted("Type=", named(appendTypeName, info->type));
    w.quoted("SubType=", named(appendSubtypeName, info->subtype));
    w.quoted("Content=", named(appendContentName, info->content));
    w.quoted("InfoSize=", std::to_string(info->infoSize));
  } else {
    w.text("type=", named(appendTypeName, info->type));
    w.text("subtype=", named(appendSubtypeName, info->subtype));
    w.text("content=", named(appendContentName, info->content));
    w.number("infoSize=", info->infoSize);
  }
}

// The first word after the bitmap header; 0 when the header has no extra bytes to hold it.
uint32_t temporalLevel(const StreamInfo* info) {
  uint32_t level = 0;
  // Needs a biSize of at least 44. The bytes are copied out because videoExtra is only a byte
  // pointer.
  if (info->videoExtraLength() >= sizeof level) std::memcpy(&level, info->videoExtra(), sizeof level);
  return level;
}

void writeVideoAttributes(ItemWriter& w, const StreamInfo* info) {
  const StreamVideoPart& v = info->video;
  w.number("Vidx=", v.vidx);
  w.number("Vidy=", v.vidy);
  w.quoted("VideoFormat=", named(appendVideoFormatName, v.videoFormat));
  w.text("Fps=", rateText(v.fpsNumerator, v.fpsDenominator));
  // Fps is cut to two decimals, so the exact rate is carried by these two items.
  w.number("FpsNumerator=", v.fpsNumerator);
  w.number("FpsDenominator=", v.fpsDenominator);
  w.quoted("Scale=", named(appendScaleName, v.scale));
  w.quoted("Compression=", v.bmi.biCompression == kCodecKvv1 ? "comp_kvv1" : "comp_kvv2");
  w.number("TemporalLevel=", temporalLevel(info));
}

void writeAudioAttributes(ItemWriter& w, const StreamInfo* info) {
  const StreamWaveFormat& f = info->audio.wfx;
  // Members of the packed audio part are handed over by value, which avoids binding a reference to
  // a misaligned field.
  w.number("Chunk=", info->audio.chunk);
  w.quoted("Compression=", named(appendFormatTagName, f.wFormatTag));
  w.number("Channels=", f.nChannels);
  w.number("BitsPerSamples=", f.wBitsPerSample);
  w.number("SamplesPerSec=", f.nSamplesPerSec);
}

void writeBitmapHeaderLog(ItemWriter& w, const StreamInfo* info) {
  const StreamBitmapHeader& b = info->video.bmi;
  w.opening("bmi={");
  w.number("biSize=", b.biSize);
  w.number("biWidth=", b.biWidth);
  w.number("biHeight=", b.biHeight);
  w.number("biPlanes=", b.biPlanes);
  w.number("biBitCount=", b.biBitCount);
  w.text("biCompression=", named(appendCodecName, b.biCompression));
  w.number("biSizeImage=", b.biSizeImage);
  w.number("biXPelsPerMeter=", b.biXPelsPerMeter);
  w.number("biYPelsPerMeter=", b.biYPelsPerMeter);
  w.number("biClrUsed=", b.biClrUsed);
  w.number("biClrImportant=", b.biClrImportant);
  if (info->videoExtraLength() > 0) {
    w.raw("additional bytes = {");
    // The list is as long as biSize says, so a wrong biSize would make this read past the block.
    w.byteList(info->videoExtra(), info->videoExtraLength());
  }
  w.raw("}");
}

void writeWaveFormatLog(ItemWriter& w, const StreamInfo* info) {
  const StreamWaveFormat& f = info->audio.wfx;
  w.opening("si={");
  w.text("wFormatTag=", named(appendFormatTagName, f.wFormatTag));
  w.number("nChannels=", f.nChannels);
  w.number("nSamplesPerSec=", f.nSamplesPerSec);
  w.number("nAvgBytesPerSec=", f.nAvgBytesPerSec);
  w.number("nBlockAlign=", f.nBlockAlign);
  w.number("wBitsPerSample=", f.wBitsPerSample);
  // PCM ends at wBitsPerSample, and its cbSize is not written even when it is not 0.
  if (f.wFormatTag != kWaveFormatPcm) {
    w.number("cbSize=", f.cbSize);
    if (f.wFormatTag == kWaveFormatMp3) {
      StreamMp3Format mp3;
      // Reads 12 bytes from offset 38 without looking at cbSize. That ends at offset 50, within
      // the 84 bytes that the builders allocate as a minimum.
      std::memcpy(&mp3, info->audioExtra(), sizeof mp3);
      w.text("wId=", named(appendMp3IdName, mp3.wID));
      w.text("fdwFlags=", named(appendMp3PaddingName, mp3.fdwFlags));
      w.number("nBlockSize=", mp3.nBlockSize);
      w.number("nFramesPerBlock=", mp3.nFramesPerBlock);
      w.number("nCodecDelay=", mp3.nCodecDelay);
    } else {
      w.opening("Extra bytes={");
      // The bytes of other formats are not interpreted; cbSize alone sets how many are listed.
      w.byteList(info->audioExtra(), f.cbSize);
      w.opening("}");
    }
  }
  // The log form of audio ends without a separator, so a caller that appends more text has to add
  // its own line break, as reject does.
  w.raw("}");
}

}  // namespace

void StreamInfo::writeAttributes(const StreamInfo* info, std::string& out, const char* separator) {
  ItemWriter w(out, separator);
  writeCommon(w, info, true);
  // Types other than video and audio get the common items only, since the union has no member for
  // them.
  if (info->type == kStreamTypeVideo) writeVideoAttributes(w, info);
  if (info->type == kStreamTypeAudio) writeAudioAttributes(w, info);
}

void StreamInfo::writeLog(const StreamInfo* info, std::string& out, const char* separator) {
  ItemWriter w(out, separator);
  writeCommon(w, info, false);
  if (info->type == kStreamTypeVideo) {
    const StreamVideoPart& v = info->video;
    w.number("vidx=", v.vidx);
    w.number("vidy=", v.vidy);
    w.text("vf=", named(appendVideoFormatName, v.videoFormat));
    w.text("fps=", rateText(v.fpsNumerator, v.fpsDenominator));
    w.text("scale=", named(appendScaleName, v.scale));
    // The bitmap header goes last because its closing brace is not followed by a separator.
    writeBitmapHeaderLog(w, info);
  } else if (info->type == kStreamTypeAudio) {
    w.number("chunk=", info->audio.chunk);
    writeWaveFormatLog(w, info);
  }
}
