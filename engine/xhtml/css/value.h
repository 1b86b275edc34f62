#pragma once
// A reader of one CSS value text, token by token: keywords of the system's vocabulary, numbers,
// dimensions, percentages, colours, url() and format(), and plain text. CValueTokens reads a text
// once and keeps the reader's states, so that a value applied to many elements is read once.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::CSS {

enum ValueKind : int32_t {
  ValueEnd = 0,
  ValueNotRead = 1,
  ValueListStart = 2,
  ValueListEnd = 3,
  ValueText = 4,
  ValueKeyword = 5,
  ValueNumber = 6,
  ValueDimension = 7,
  ValuePercentage = 8,
  ValueColor = 9,
  ValueFormat = 10,
  ValueUrl = 11,
};

class CValueTokens;

class CValue {
 public:
  // A reader of no text: the next token is the end.
  CValue() = default;
  // Reads the first token at once.
  explicit CValue(std::string_view text);
  // Replays the states `tokens` keeps, then reads on from its text; the same tokens, kinds and
  // numbers as a reader of the text itself. `tokens` must outlive the reader.
  explicit CValue(const CValueTokens& tokens);

  // Reads the next token; false at the end.
  bool Next();
  // The number in points: cm, mm, in and pc converted; px, pt, em, ex and the rest as they are.
  double GetPoints() const;
  // The token with each byte widened (ASCII text).
  WString GetText() const;
  WString GetTextUtf8() const;

  bool IsNormal() const { return IsKeyword(0, 0); }
  bool IsAuto() const { return IsKeyword(0, 1); }
  bool IsNone() const { return IsKeyword(0, 2); }
  bool IsInherit() const { return IsKeyword(0, 3); }
  bool IsInitial() const { return IsKeyword(0, 4); }
  bool IsMedium() const { return IsKeyword(0, 6); }
  bool IsKeyword() const { return m_kind == ValueKeyword; }
  bool IsText() const { return m_kind == ValueText; }
  bool IsValue() const { return m_kind >= ValueText; }
  bool IsHorizontalAlign() const { return m_kind == ValueKeyword && m_group == 20; }
  bool IsVerticalAlign() const { return m_kind == ValueKeyword && m_group == 21; }

  int32_t m_kind = ValueNotRead;
  int32_t m_group = 0;
  int32_t m_id = 0;
  double m_number = 0;
  ColorRecord m_color{};
  AString m_token;
  AString m_source;
  uint32_t m_position = 0;
  bool m_inList = false;
  uint32_t m_listCount = 0;

 private:
  friend class CValueTokens;
  bool IsKeyword(int32_t group, int32_t id) const {
    return m_kind == ValueKeyword && m_group == group && m_id == id;
  }
  bool Read();
  // Takes over a kept state: everything but the text and the replay position.
  void TakeState(const CValue& state);

  const CValueTokens* m_replay = nullptr;
  uint32_t m_replayIndex = 0;
};

// The states of a reader after each token of one text, up to kKept of them; a reader made over
// it reads any tokens past those from the text.
class CValueTokens {
 public:
  static constexpr uint32_t kKept = 32;

  explicit CValueTokens(std::string_view text);
  CValueTokens(CValueTokens&&) noexcept = default;
  CValueTokens& operator=(CValueTokens&&) noexcept = default;

  // The kind of the first token: ValueEnd for a blank text.
  int32_t GetFirstKind() const { return m_states.front().m_kind; }

 private:
  friend class CValue;
  AString m_text;
  tq_vector<CValue> m_states;
};

// (group, id) of the lower-cased token.
std::optional<std::pair<int32_t, int32_t>> FindKeyword(std::string_view token);
bool ParseNumber(CValue& value, std::string_view token);
bool ParseColor(CValue& value, std::string_view token);
bool ParseUrl(CValue& value, std::string_view token);
bool ParseFormat(CValue& value, std::string_view token);

}  // namespace TQ::CSS
