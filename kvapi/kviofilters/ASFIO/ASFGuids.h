// ASFGuids.h - the object and type identifiers of the ASF files this system writes and reads.
//
// The header objects and stream types of ASF 2.0 end in 35DA-11D1-9034-00A0C90349BE; the
// system's own data, index, padding and parameter objects end in 11D3-09B9-E000-D8A0E11C1081.
// A GUID is stored as Data1 (u32), Data2 and Data3 (u16), then the eight bytes of Data4, all
// little-endian.
//
// Thread safety: constants and a pure function; any thread.
#pragma once

#include <cstddef>

#include "platform/winsock/guiddef.h"

namespace asfguid {

constexpr GUID v2(uint32_t data1) {
  return GUID{data1, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}};
}
constexpr GUID own(uint32_t data1) {
  return GUID{data1, 0x11D3, 0x09B9, {0xE0, 0x00, 0xD8, 0xA0, 0xE1, 0x1C, 0x10, 0x81}};
}

}  // namespace asfguid

// Top-level objects.
// Every object begins with its GUID and its 64-bit size, both counted in that size.
inline constexpr size_t kAsfObjectHead = 24;

inline constexpr GUID kAsfHeaderObject = asfguid::v2(0xD6E229D1);
inline constexpr GUID kAsfV2DataObject = asfguid::v2(0xD6E229D2);  // 12-byte frame records
inline constexpr GUID kAsfDataObject = asfguid::own(0x6F71882F);   // 32-byte frame records
inline constexpr GUID kAsfTimedIndexObject = asfguid::own(0x6F71882E);
inline constexpr GUID kAsfVideoIndexObject = asfguid::own(0x6F3F76CA);
inline constexpr GUID kAsfAudioIndexObject = asfguid::own(0x6F71882C);
inline constexpr GUID kAsfPaddingObject = asfguid::own(0x6F718830);
// Header sub-object and stream extension kind alike.
inline constexpr GUID kAsfParameterText = asfguid::own(0x6F718831);

// Header sub-objects.
inline constexpr GUID kAsfFileProperties = asfguid::v2(0xD6E229D0);
inline constexpr GUID kAsfStreamProperties = asfguid::v2(0xD6E229D4);
inline constexpr GUID kAsfContentDescription = asfguid::v2(0xD6E229D5);
inline constexpr GUID kAsfScriptCommand = asfguid::v2(0xD6E229D6);
inline constexpr GUID kAsfMarker = asfguid::v2(0xD6E229D7);
inline constexpr GUID kAsfComponentDownload = asfguid::v2(0xD6E229D8);
inline constexpr GUID kAsfStreamGroup = asfguid::v2(0xD6E229D9);
inline constexpr GUID kAsfScalable = asfguid::v2(0xD6E229DA);
inline constexpr GUID kAsfPrioritization = asfguid::v2(0xD6E229DB);
inline constexpr GUID kAsfMutualExclusion = asfguid::v2(0xD6E229DC);
inline constexpr GUID kAsfInterMediaDependency = asfguid::v2(0xD6E229DD);
inline constexpr GUID kAsfRating = asfguid::v2(0xD6E229DE);
inline constexpr GUID kAsfIndexParameters = asfguid::v2(0xD6E229DF);
inline constexpr GUID kAsfColorTable = asfguid::v2(0xD6E229E0);
inline constexpr GUID kAsfLanguageList = asfguid::v2(0xD6E229E1);
inline constexpr GUID kAsfStreamExtension = asfguid::v2(0xD6E22A0F);

// Stream types and the second identifiers of the type-specific data.
inline constexpr GUID kAsfAudioStream = asfguid::v2(0xD6E229E2);
inline constexpr GUID kAsfVideoStream = asfguid::v2(0xD6E229E3);
inline constexpr GUID kAsfOtherStream = asfguid::v2(0xD6E229E6);
inline constexpr GUID kAsfAudioMedia = asfguid::v2(0xD6E229EA);
inline constexpr GUID kAsfVideoMedia = asfguid::v2(0xD6E229EC);

// Codecs.
inline constexpr GUID kAsfWaveletCodec = {0x0E19B072, 0x11D3, 0x09AA, {0xE0, 0x00, 0xD8, 0xA0, 0xE1, 0x1C, 0x10, 0x81}};
inline constexpr GUID kAsfPcmCodec = {0x00000001, 0x0010, 0x0000, {0xAA, 0x00, 0x00, 0x80, 0x71, 0x9B, 0x38, 0x00}};

// The header object of published ASF files, which the reader factory refuses.
inline constexpr GUID kAsfPublishedHeaderObject = {
    0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};

// All 16 bytes equal.
inline bool asfGuidEquals(const GUID& a, const GUID& b) { return a == b; }
