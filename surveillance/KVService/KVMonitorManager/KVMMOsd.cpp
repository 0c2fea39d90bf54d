// KVMMOsd.cpp - construction, text comparison and the descriptors of one on-screen text line.
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

#include <cstring>
#include <string>

#include "surveillance/KVService/Common/TextField.h"

namespace {

// These four values are shared by fromText and setDefaults, so a change here affects both.
constexpr uint32_t kDefaultSize = 18;
constexpr uint32_t kDefaultTransparency = 75;
constexpr uint32_t kDefaultTextColor = 3;
constexpr uint32_t kDefaultBackColor = 6;

}  // namespace

// The text buffer starts zero-filled, so a null or empty text simply leaves it empty. The
// descriptors are built last and hold the addresses of this object's members.
KVMMOsd::KVMMOsd(int32_t iX, int32_t iY, const char* text, uint32_t textColor, uint32_t backColor,
                 uint32_t transparency, uint32_t size)
    : iX(iX),
      iY(iY),
      uTextSize(size),
      uBackTransparency(transparency),
      eTextColor(textColor),
      eBackColor(backColor),
      szOsd{} {
  if (text != nullptr && text[0] != '\0') copyTextField(szOsd, sizeof szOsd, text);
  describeFields();
}

KVMMOsd KVMMOsd::fromText(const char* text) {
  return KVMMOsd(kLeft, kTop, text, kDefaultTextColor, kDefaultBackColor, kDefaultTransparency, kDefaultSize);
}

// Built once on the first call and shared by reference afterwards. It differs from setDefaults in
// its position, -1 and -1 instead of left and top, and in its transparency, 0 instead of 75.
const KVMMOsd& KVMMOsd::emptyOsd() {
  static const KVMMOsd empty(-1, -1, "", kDefaultTextColor, kDefaultBackColor, 0, kDefaultSize);
  return empty;
}

// The descriptors are rebuilt instead of taken from the other object: they hold member addresses,
// and copied ones would read and write the source's fields.
KVMMOsd::KVMMOsd(const KVMMOsd& other)
    : JSerializableObject(other),
      iX(other.iX),
      iY(other.iY),
      uTextSize(other.uTextSize),
      uBackTransparency(other.uBackTransparency),
      eTextColor(other.eTextColor),
      eBackColor(other.eBackColor),
      szOsd{} {
  std::memcpy(szOsd, other.szOsd, sizeof szOsd);
  describeFields();
}

void KVMMOsd::appendText(const KVMMOsd& other) { copyTextField(szOsd, sizeof szOsd, other.szOsd, true); }

// Compares the text alone: "Alarm" at the top equals "ALARM" at the bottom in another colour.
bool KVMMOsd::sameText(const KVMMOsd& other) const { return sameTextIgnoringCase(szOsd, other.szOsd); }

// Sets the values in place, so the descriptors stay valid and need no rebuilding. Ending the text
// at its first character is enough to empty it.
void KVMMOsd::setDefaults() {
  iX = kLeft;
  iY = kTop;
  uTextSize = kDefaultSize;
  uBackTransparency = kDefaultTransparency;
  szOsd[0] = '\0';
  eTextColor = kDefaultTextColor;
  eBackColor = kDefaultBackColor;
}

// Puts the prefix before each member name, so several lines can be described side by side: with
// "a_" the field iX is named "a_iX".
void KVMMOsd::describeFieldsWithPrefix(const char* prefix) {
  struct Member {
    const char* name;
    uint32_t kind;
    void* field;
  };
  const Member members[] = {
      {"iX", FieldDescriptor::kInteger, &iX},
      {"iY", FieldDescriptor::kInteger, &iY},
      {"szOsd", FieldDescriptor::kString, szOsd},
      {"eTextColor", FieldDescriptor::kInteger, &eTextColor},
      {"eBackColor", FieldDescriptor::kInteger, &eBackColor},
      {"uBackTransparency", FieldDescriptor::kInteger, &uBackTransparency},
      {"uTextSize", FieldDescriptor::kInteger, &uTextSize},
  };
  // The constructors have already described the fields without a prefix; clearing first replaces
  // those seven entries instead of adding seven more.
  clearFields();
  for (const Member& member : members) {
    const std::string name = std::string(prefix) + member.name;
    // Integers are given length 4, the size of the 32-bit members the table points to, so a member
    // of another width would need its own length. The text gets 0.
    addField(FieldDescriptor(name.c_str(), member.kind, member.field, true,
                             member.kind == FieldDescriptor::kInteger ? 4 : 0));
  }
}

void KVMMOsd::describeFields() { describeFieldsWithPrefix(""); }
