// messagefile.cpp - the table of data-file modules, the message file reader and the formatter.
#include "platform/eventlog/messagefile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/widetext.h"

namespace {

// Data-file modules are kept apart from the kernel's module keys.
constexpr HMODULE kFirstModule = 0x7D000001;

using MessageTable = std::map<DWORD, std::u16string>;

// The lock guards both the map and the counter. A message table is filled before it enters the map
// and is only read from then on, until its module is freed.
struct ModuleTable {
  std::mutex lock;
  std::map<HMODULE, MessageTable> loaded;
  HMODULE next = kFirstModule;
};

ModuleTable& modules() {
  static ModuleTable table;
  return table;
}

// The 0 returned serves as the null module as well as the zero length of a failed format.
DWORD fail(DWORD code) {
  SetLastError(code);
  return 0;
}

bool parseId(const std::string& text, DWORD& id) {
  try {
    size_t used = 0;
    // Base 0 lets the prefix choose the radix, so 0x10 gives 16. Text without digits or beyond
    // unsigned long throws and ends as false.
    const unsigned long value = std::stoul(text, &used, 0);
    // Rejects trailing characters, as in "12x", and values that the cast to 32 bits would cut
    // where unsigned long is wider. `id` stays untouched on failure.
    if (used != text.size() || value > UINT32_MAX) return false;
    id = static_cast<DWORD>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Lines outside a message that are not "MessageId=" lines are skipped.
MessageTable parseMessageFile(std::istream& in) {
  MessageTable table;
  std::string line;
  constexpr std::string_view kIdKey = "MessageId=";
  while (std::getline(in, line)) {
    // The stream is binary, so a CR LF file leaves the CR on the line; it would keep the "."
    // terminator from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    DWORD id = 0;
    if (line.compare(0, kIdKey.size(), kIdKey) != 0 || !parseId(line.substr(kIdKey.size()), id)) continue;
    std::string text;
    // Within a message even a "MessageId=" line is text. A message without a closing "." runs to
    // the end of the file.
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == ".") break;
      text += line + "\r\n";
    }
    // When an id occurs twice, the later text replaces the earlier one.
    table[id] = kvkernel::utf16FromUtf8(text);
  }
  return table;
}

// The text with its inserts filled from `arguments` (null: inserts left as written).
std::u16string expand(const std::u16string& text, const LPCWSTR* arguments) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A percent sign that ends the text has nothing to escape and is copied as it is.
    if (unit != u'%' || i + 1 == text.size()) {
      out += unit;
      continue;
    }
    const char16_t next = text[i + 1];
    if (next >= u'1' && next <= u'9') {
      size_t end = i + 2;
      int number = next - u'0';
      // At most two digits belong to the number: "%12" is insert 12, and "%123" is insert 12
      // followed by a plain 3.
      if (end < text.size() && text[end] >= u'0' && text[end] <= u'9') number = number * 10 + (text[end++] - u'0');
      // For "%2!d!" at i = 0, end moves from 2 to 5, past the second "!". Without a closing "!"
      // the first one stays ordinary text.
      if (end < text.size() && text[end] == u'!') {
        const size_t close = text.find(u'!', end + 1);
        if (close != std::u16string::npos) end = close + 1;
      }
      if (arguments && arguments[number - 1])
        out += arguments[number - 1];
      else
        out += text.substr(i, end - i);
      // The loop's ++i then lands on `end`. Inserted text is not scanned again, so a percent sign
      // inside an argument stays literal.
      i = end - 1;
      continue;
    }
    ++i;
    switch (next) {
      case u'0':
        // The line end is cut from the output built so far: "Hello\r\n%0\r\n" gives "Hello", and
        // whatever follows %0 is dropped.
        if (out.size() >= 2 && out.compare(out.size() - 2, 2, u"\r\n") == 0) out.resize(out.size() - 2);
        return out;
      case u'n': out += u"\r\n"; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      default: out += next; break;
    }
  }
  return out;
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD flags) {
  if (flags != LOAD_LIBRARY_AS_DATAFILE || path == nullptr) return fail(ERROR_INVALID_PARAMETER);
  std::ifstream in(kvkernel::utf8FromUtf16(path), std::ios::binary);
  if (!in) return fail(ERROR_MOD_NOT_FOUND);
  // Parsing happens before the lock is taken, so a slow file does not hold up other threads.
  MessageTable table = parseMessageFile(in);
  ModuleTable& all = modules();
  std::lock_guard hold(all.lock);
  const HMODULE module = all.next++;
  all.loaded.emplace(module, std::move(table));
  return module;
}

BOOL kvFreeDataFile(HMODULE module) {
  ModuleTable& table = modules();
  std::lock_guard hold(table.lock);
  if (table.loaded.erase(module) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                     va_list* arguments) {
  const DWORD kind = flags & ~FORMAT_MESSAGE_MAX_WIDTH_MASK;
  // The flags must equal one of two combinations once the width bits are masked off; any further
  // flag, or both modes together, is refused.
  const bool ignoreInserts = kind == (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS);
  const bool argumentArray = kind == (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY);
  if ((!ignoreInserts && !argumentArray) || (argumentArray && arguments == nullptr) || buffer == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  const auto module = static_cast<HMODULE>(reinterpret_cast<uintptr_t>(source));
  std::u16string text;
  {
    ModuleTable& table = modules();
    std::lock_guard hold(table.lock);
    auto found = table.loaded.find(module);
    if (found == table.loaded.end()) return fail(ERROR_INVALID_HANDLE);
    auto message = found->second.find(messageId);
    if (message == found->second.end()) return fail(ERROR_MR_MID_NOT_FOUND);
    // The text is copied under the lock, so another thread may free the module while this one
    // expands and writes it.
    text = message->second;
  }
  // With inserts ignored the stored text goes out untouched, so %n, %t and %0 stay as written too.
  if (argumentArray) text = expand(text, reinterpret_cast<const LPCWSTR*>(arguments));
  // `size` counts UTF-16 units with the terminator: a text of 5 units needs 6. On failure the
  // buffer is not written.
  if (text.size() + 1 > size) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(text.size());
}
