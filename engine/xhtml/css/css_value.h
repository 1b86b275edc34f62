#pragma once
// CValue: reads a CSS value text token by token and classifies each token as a keyword of the
// system's CSS vocabulary, a number, a dimension, a percentage, a colour, a url(), a format() or
// plain text.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace CSS {

enum ValueKind : int32_t {
  ValueEnd = 0,
  ValueNothing = 1,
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

struct Keyword {
  int32_t group;
  int32_t id;
};

// (group, id) of the token, compared without regard to ASCII case; false when it is no keyword.
bool FindKeyword(std::string_view token, Keyword& found);

class CValue {
 public:
  // Reads the first token at once.
  explicit CValue(std::string_view text);

  // False at the end.
  bool Next();
  // Centimetres, millimetres, inches and picas in points; every other number as it stands, so a
  // pixel counts as a point and em and ex are left to the caller.
  double GetPoints() const;
  // Each byte widened to one code unit: for ASCII tokens.
  WString GetText() const;
  WString GetTextUtf8() const;

  int32_t GetKind() const { return m_kind; }
  int32_t GetGroup() const { return m_group; }
  int32_t GetId() const { return m_id; }
  double GetNumber() const { return m_number; }
  const ColorRecord& GetColor() const { return m_color; }
  std::string_view GetToken() const { return m_token; }

  bool IsNormal() const { return IsGeneral(0); }
  bool IsAuto() const { return IsGeneral(1); }
  bool IsNone() const { return IsGeneral(2); }
  bool IsInherit() const { return IsGeneral(3); }
  bool IsInitial() const { return IsGeneral(4); }
  bool IsMedium() const { return IsGeneral(6); }
  bool IsKeyword() const { return m_kind == ValueKeyword; }
  bool IsText() const { return m_kind == ValueText; }
  // A real token, not an end or list mark.
  bool IsValue() const { return m_kind >= ValueText; }
  bool IsHorizontalAlign() const { return m_kind == ValueKeyword && m_group == 20; }
  bool IsVerticalAlign() const { return m_kind == ValueKeyword && m_group == 21; }

  // True when the token has that form; they set the kind and the fields.
  static bool ParseNumber(CValue& value, std::string_view token);
  static bool ParseColor(CValue& value, std::string_view token);
  static bool ParseUrl(CValue& value, std::string_view token);
  static bool ParseFormat(CValue& value, std::string_view token);

 private:
  bool IsGeneral(int32_t id) const { return m_kind == ValueKeyword && m_group == 0 && m_id == id; }
  void Classify(std::string_view token);

  int32_t m_kind = ValueNothing;
  int32_t m_group = 0;
  int32_t m_id = 0;
  double m_number = 0;
  ColorRecord m_color{};
  AString m_token;
  AString m_source;
  size_t m_position = 0;
  bool m_inList = false;
  int32_t m_listCount = 0;
};

}  // namespace CSS
}  // namespace TQ
