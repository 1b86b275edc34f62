#pragma once
// A reader of the small JSON descriptions the host takes as input: the whole text becomes a tree
// of values, object members in the order written. Nesting deeper than kMaxDepth, trailing text
// and broken tokens are refused.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "samples/json_text.h"

namespace TQ {
namespace Sample {

struct JsonValue {
  enum Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  // The items of an array, or the member values of an object with their names in `keys`.
  std::vector<JsonValue> items;
  std::vector<std::string> keys;

  // The member of that name, or null.
  const JsonValue* Find(const char* name) const {
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
      if (keys[i] == name) return &items[i];
    return nullptr;
  }
  double NumberOr(const char* name, double fallback) const {
    const JsonValue* value = Find(name);
    return value && value->kind == Number ? value->number : fallback;
  }
  const char* TextOr(const char* name, const char* fallback) const {
    const JsonValue* value = Find(name);
    return value && value->kind == String ? value->text.c_str() : fallback;
  }
};

class CJsonReader {
 public:
  static constexpr uint32_t kMaxDepth = 64;

  // False for text that is no single JSON value.
  static bool Parse(const std::string& text, JsonValue& value) {
    CJsonReader reader(text);
    if (!reader.Value(value, 0)) return false;
    reader.Blanks();
    return reader.m_at == text.size();
  }

 private:
  explicit CJsonReader(const std::string& text) : m_text(text) {}

  void Blanks() {
    while (m_at < m_text.size() &&
           (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
      ++m_at;
  }
  bool Word(const char* word) {
    const std::string w(word);
    if (m_text.compare(m_at, w.size(), w) != 0) return false;
    m_at += w.size();
    return true;
  }
  bool StringToken(std::string& out) {
    // The string reader of the reports resolves the escapes; it is given the token alone.
    const size_t start = m_at;
    for (++m_at; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at)
      if (m_text[m_at] == '\\') ++m_at;
    if (m_at >= m_text.size()) return false;
    ++m_at;
    std::vector<JsonToken> tokens;
    if (!ReadJsonStrings(m_text.substr(start, m_at - start), tokens) || tokens.size() != 1) return false;
    out = std::move(tokens[0].text);
    return true;
  }
  bool Value(JsonValue& value, uint32_t depth) {
    if (depth > kMaxDepth) return false;
    Blanks();
    if (m_at >= m_text.size()) return false;
    const char c = m_text[m_at];
    if (c == '"') {
      value.kind = JsonValue::String;
      return StringToken(value.text);
    }
    if (c == '[' || c == '{') {
      const bool object = c == '{';
      value.kind = object ? JsonValue::Object : JsonValue::Array;
      ++m_at;
      Blanks();
      if (m_at < m_text.size() && m_text[m_at] == (object ? '}' : ']')) {
        ++m_at;
        return true;
      }
      for (;;) {
        JsonValue item;
        if (object) {
          Blanks();
          std::string key;
          if (m_at >= m_text.size() || m_text[m_at] != '"' || !StringToken(key)) return false;
          Blanks();
          if (m_at >= m_text.size() || m_text[m_at] != ':') return false;
          ++m_at;
          if (!Value(item, depth + 1)) return false;
          value.keys.push_back(std::move(key));
        } else if (!Value(item, depth + 1)) {
          return false;
        }
        value.items.push_back(std::move(item));
        Blanks();
        if (m_at >= m_text.size()) return false;
        if (m_text[m_at] == ',') {
          ++m_at;
          continue;
        }
        if (m_text[m_at] != (object ? '}' : ']')) return false;
        ++m_at;
        return true;
      }
    }
    if (Word("true") || Word("false")) {
      value.kind = JsonValue::Boolean;
      value.boolean = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
      return true;
    }
    if (Word("null")) return true;
    const char* begin = m_text.c_str() + m_at;
    char* end = nullptr;
    value.number = std::strtod(begin, &end);
    if (end == begin) return false;
    value.kind = JsonValue::Number;
    m_at += static_cast<size_t>(end - begin);
    return true;
  }

  const std::string& m_text;
  size_t m_at = 0;
};

}  // namespace Sample
}  // namespace TQ
