// RegistrarScript.cpp - the registrar's tokenizer and parser.
#include "platform/com/runtime/RegistrarScript.h"

#include <optional>

#include "platform/com/base/comerror.h"

namespace kvcom {

namespace {

// Turns a registry script into a tree of roots, keys and values, which it only describes and does
// not write to the registry. parseRegistrarScript runs a Parser, whose parse() reads the roots and
// whose parseKeys() recurses through the braces below them. Both draw on next(), which advances
// the one shared position, splits off a token and fills in %name% replacements. A failure at any
// depth passes up as false and ends the parse, leaving the caller an empty list and
// DISP_E_EXCEPTION.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool equalsWord(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

struct Token {
  enum Kind { End, Open, Close, Equals, Word, Text } kind = End;
  std::u16string text;  // replacements made
};

class Parser {
 public:
  Parser(std::u16string_view script, std::span<const RegistrarReplacement> replacements)
      : script(script), replacements(replacements) {}

  bool parse(std::vector<RegistrarRoot>& roots) {
    for (;;) {
      Token token;
      if (!next(token)) return false;
      // End is accepted only here, between roots, so an empty script is valid and yields none.
      if (token.kind == Token::End) return true;
      RegistrarRoot root{};
      if (token.kind != Token::Word || !rootOf(token.text, root.root) || !expect(Token::Open) ||
          !parseKeys(root.keys, false))
        return false;
      roots.push_back(std::move(root));
    }
  }

 private:
  // Keys (and, inside a key, values) up to the closing brace.
  bool parseKeys(std::vector<RegistrarKey>& keys, bool valuesAllowed, std::vector<RegistrarValue>* values = nullptr) {
    // values is dereferenced only when valuesAllowed is true, so the root level may leave it null.
    for (;;) {
      Token token;
      if (!next(token)) return false;
      if (token.kind == Token::Close) return true;
      if (token.kind != Token::Word && token.kind != Token::Text) return false;
      // Unquoted val introduces a named value, but only inside a key; directly under a root, or
      // quoted as 'val', it is an ordinary key name.
      if (valuesAllowed && token.kind == Token::Word && equalsWord(token.text, u"val")) {
        RegistrarValue value;
        Token name;
        if (!next(name) || (name.kind != Token::Word && name.kind != Token::Text) || !expect(Token::Equals) ||
            !parseValue(value))
          return false;
        value.name = name.text;
        values->push_back(std::move(value));
        continue;
      }
      RegistrarKey key;
      // A flag counts only when unquoted and must be followed by the key's name, so a key called
      // Delete has to be written 'Delete'.
      if (token.kind == Token::Word) {
        const std::optional<RegistrarFlag> flag = flagOf(token.text);
        if (flag) {
          key.flag = *flag;
          if (!next(token) || (token.kind != Token::Word && token.kind != Token::Text)) return false;
        }
      }
      key.name = token.text;
      if (key.name.empty()) return false;
      // One token of lookahead: = gives the key an unnamed value, { opens its contents, anything
      // else belongs to what follows. mark remembers where that token starts; after a value it
      // moves on, so the value is not read twice.
      size_t mark = position;
      Token after;
      if (!next(after)) return false;
      if (after.kind == Token::Equals) {
        RegistrarValue value;
        if (!parseValue(value)) return false;
        key.values.push_back(std::move(value));
        mark = position;
        if (!next(after)) return false;
      }
      if (after.kind == Token::Open) {
        if (!parseKeys(key.keys, true, &key.values)) return false;
      } else {
        position = mark;  // the next key or the closing brace: read again by the caller's loop
      }
      keys.push_back(std::move(key));
    }
  }

  bool parseValue(RegistrarValue& value) {
    Token type;
    Token data;
    // The type letter must be unquoted, in either case; the data may be quoted or not, so d 31 and
    // d '31' mean the same.
    if (!next(type) || type.kind != Token::Word || !next(data) ||
        (data.kind != Token::Word && data.kind != Token::Text))
      return false;
    if (equalsWord(type.text, u"s")) {
      value.type = REG_SZ;
      value.text = data.text;
      return true;
    }
    if (equalsWord(type.text, u"d")) {
      value.type = REG_DWORD;
      return numberOf(data.text, value.number);
    }
    if (equalsWord(type.text, u"b")) {
      value.type = REG_BINARY;
      return bytesOf(data.text, value.bytes);
    }
    return false;
  }

  bool expect(Token::Kind kind) {
    Token token;
    return next(token) && token.kind == kind;
  }

  // The next token; false on a lexical error.
  bool next(Token& token) {
    while (position < script.size() && isBlank(script[position])) ++position;
    // Callers reuse tokens and replace() appends to the text, so old contents have to go first.
    token = Token{};
    // Running out of script is no lexical error: the token stays End, which parseKeys rejects as a
    // missing closing brace.
    if (position == script.size()) return true;
    const char16_t c = script[position];
    std::u16string raw;
    if (c == u'\'') {
      token.kind = Token::Text;
      for (++position;; ++position) {
        if (position == script.size()) return false;
        if (script[position] == u'\'') {
          // A doubled quote stands for one quote, so 'it''s' gives it's; a single one closes the
          // text.
          if (position + 1 < script.size() && script[position + 1] == u'\'') {
            raw += u'\'';
            ++position;
            continue;
          }
          ++position;
          break;
        }
        raw += script[position];
      }
    } else {
      // Only a blank or a quote ends a word, so braces and = must be set off: a{ is one word with
      // the brace in it.
      while (position < script.size() && !isBlank(script[position]) && script[position] != u'\'')
        raw += script[position++];
      if (raw == u"{" || raw == u"}" || raw == u"=") {
        token.kind = raw == u"{" ? Token::Open : raw == u"}" ? Token::Close : Token::Equals;
        return true;
      }
      token.kind = Token::Word;
    }
    return replace(raw, token.text);
  }

  bool replace(std::u16string_view raw, std::u16string& out) const {
    // One pass: %% gives %, and %name% gives that name's text, matched without regard to ASCII
    // case. Inserted text is not scanned again; an unpaired % or an unknown name fails.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != u'%') {
        out += raw[i];
        continue;
      }
      const size_t end = raw.find(u'%', i + 1);
      if (end == std::u16string_view::npos) return false;
      const std::u16string_view name = raw.substr(i + 1, end - i - 1);
      if (name.empty()) {
        out += u'%';
      } else {
        const RegistrarReplacement* found = nullptr;
        // The search does not stop at a match, so the last of several entries with the same name
        // wins.
        for (const RegistrarReplacement& r : replacements)
          if (r.key != nullptr && equalsWord(r.key, name)) found = &r;
        if (found == nullptr) return false;
        out += found->text != nullptr ? found->text : u"";
      }
      i = end;
    }
    return true;
  }

  static bool rootOf(std::u16string_view name, HKEY& root) {
    const struct {
      const char16_t* shortName;
      const char16_t* longName;
      HKEY key;
    } roots[] = {{u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {u"HKU", u"HKEY_USERS", HKEY_USERS}};
    for (const auto& candidate : roots) {
      if (equalsWord(name, candidate.shortName) || equalsWord(name, candidate.longName)) {
        root = candidate.key;
        return true;
      }
    }
    return false;
  }

  static std::optional<RegistrarFlag> flagOf(std::u16string_view word) {
    if (equalsWord(word, u"ForceRemove")) return RegistrarFlag::ForceRemove;
    if (equalsWord(word, u"NoRemove")) return RegistrarFlag::NoRemove;
    if (equalsWord(word, u"Delete")) return RegistrarFlag::Delete;
    return std::nullopt;
  }

  static int digitOf(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  static bool numberOf(std::u16string_view text, DWORD& number) {
    unsigned base = 10;
    // More than two characters are required, so 0x alone stays decimal and fails on the x. For
    // 0x1F the loop computes 1, then 1 * 16 + 15 = 31.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
      base = 16;
      text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t value = 0;
    for (const char16_t c : text) {
      const int digit = digitOf(c);
      if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
      value = value * base + static_cast<unsigned>(digit);
      // Checked after each digit, so value is at most 0xFFFFFFFF before the next step and the
      // 64-bit product cannot overflow. 4294967295 passes, 4294967296 fails.
      if (value > 0xFFFFFFFFu) return false;
    }
    number = static_cast<DWORD>(value);
    return true;
  }

  static bool bytesOf(std::u16string_view text, std::vector<BYTE>& bytes) {
    // An even length also keeps text[i + 1] in range. 0aFF gives the bytes 10 and 255; empty text
    // gives none.
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
      const int high = digitOf(text[i]);
      const int low = digitOf(text[i + 1]);
      if (high < 0 || low < 0) return false;
      bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
  }

  const std::u16string_view script;
  const std::span<const RegistrarReplacement> replacements;
  size_t position = 0;
};

}  // namespace

HRESULT parseRegistrarScript(std::u16string_view script, std::span<const RegistrarReplacement> replacements,
                             std::vector<RegistrarRoot>& roots) {
  roots.clear();
  if (Parser(script, replacements).parse(roots)) return S_OK;
  // Roots parsed before the error are dropped, so the caller does not see part of a script.
  roots.clear();
  return DISP_E_EXCEPTION;
}

}  // namespace kvcom
