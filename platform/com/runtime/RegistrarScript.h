// RegistrarScript.h - registrar scripts parsed into a tree of keys and values.
//
// The text:
//   script := (root '{' key* '}')*         root: HKCR HKCU HKLM HKU or their HKEY_ names
//   key    := [ForceRemove | NoRemove | Delete] name ['=' value] ['{' (key | 'val' name '=' value)* '}']
//   value  := 's' text | 'd' number | 'b' hex digits
// Tokens stand apart by blanks: '{', '}' and '=' alone are structure; a word is any other run
// without a blank or a quote (a braced class identifier is one word), and a text stands between
// single quotes, in which '' stands for one quote. A name or a value is a word or a text. %NAME% in either is replaced
// by the text given for NAME; %% is one percent sign. Keywords and value types ignore case. Replacements are made
// inside a word or text after it is cut out, so a replacement text never changes the script's structure. The parser
// rejects (DISP_E_EXCEPTION) an unknown root, keyword or value type, an unbalanced brace, an unterminated quote, a 'd'
// value that is no 32-bit number, a 'b' value of odd length or with a non-hexadecimal digit, and a %NAME% without a
// replacement.
//
// Thread safety: pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/base/comtypes.h"
#include "platform/registry/registry.h"

namespace kvcom {

struct RegistrarReplacement {
  const OLECHAR* key;  // without the percent signs
  const OLECHAR* text;
};

struct RegistrarValue {
  std::u16string name;      // empty: the key's default value
  DWORD type;               // REG_SZ, REG_DWORD or REG_BINARY
  std::u16string text;      // REG_SZ
  DWORD number = 0;         // REG_DWORD
  std::vector<BYTE> bytes;  // REG_BINARY
};

enum class RegistrarFlag { None, ForceRemove, NoRemove, Delete };

struct RegistrarKey {
  std::u16string name;
  RegistrarFlag flag = RegistrarFlag::None;
  std::vector<RegistrarValue> values;
  std::vector<RegistrarKey> keys;
};

struct RegistrarRoot {
  HKEY root;
  std::vector<RegistrarKey> keys;
};

// The roots of `script` in order; DISP_E_EXCEPTION when it does not parse.
HRESULT parseRegistrarScript(std::u16string_view script, std::span<const RegistrarReplacement> replacements,
                             std::vector<RegistrarRoot>& roots);

}  // namespace kvcom
