#pragma once
// The small value objects of word-processing formatting: borders and border sets, shading,
// indentation, line spacing, margins, tab stops, run fonts, hyperlinks and numbering references,
// and the colour records inside them. Each is a counted object read from its element, copied,
// merged (the given values of the source over the target) and compared.
//
// Values are kept in the document's units and converted to points when read out: twips x 0.05,
// eighths of a point x 0.125, hundredths of a character or line x 0.12, 240ths of a line / 240.
// A value not given is -1, or kSignedNotGiven where negative values are valid; optional getters
// answer std::nullopt for it.

#include <climits>
#include <cstdint>
#include <optional>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Node;
}

namespace OOXML::DOCX {

inline constexpr int32_t kNotGiven = -1;
inline constexpr int32_t kSignedNotGiven = INT32_MIN;

enum WordColorKind : uint8_t {
  ColorRgb = 0,
  ColorAuto = 1,
  ColorAccent1 = 2,  // … accent6 = 7
  ColorBackground1 = 8,
  ColorBackground2 = 9,
  ColorDark1 = 10,
  ColorDark2 = 11,
  ColorFollowedHyperlink = 12,
  ColorHyperlink = 13,
  ColorLight1 = 14,
  ColorLight2 = 15,
  ColorText1 = 16,
  ColorText2 = 17,
  ColorNotGiven = 0xFF,
};

// Red, green, blue and a kind; all four bytes 0xFF when no colour is given.
struct WordColor {
  uint8_t Red = 0xFF;
  uint8_t Green = 0xFF;
  uint8_t Blue = 0xFF;
  uint8_t Kind = ColorNotGiven;

  // The record as one value: red in the low byte, the kind in the high one.
  uint32_t Value() const { return Red | uint32_t{Green} << 8 | uint32_t{Blue} << 16 | uint32_t{Kind} << 24; }
  bool IsGiven() const { return Value() != 0xFFFFFFFFu; }
  bool operator==(const WordColor&) const = default;
  static WordColor FromValue(uint32_t value);
  // Black, kind auto: what a colour that is not given stands for.
  static WordColor Default() { return {0, 0, 0, ColorAuto}; }
};

// The kind of a theme colour word; 1 for a word that names none.
uint8_t ThemeColorKind(const char16_t* word);

enum ColorAttribute : uint8_t {
  ColorFromVal = 0,    // run colours
  ColorFromColor = 1,  // borders, shading, underline
};
// The colour attribute and themeColor of an element into the record.
void ReadColor(const XML::Node* element, WordColor& record, ColorAttribute mode);
// The highlight word of "val"; an element without "val" leaves the record as it is.
void ReadHighlight(const XML::Node* element, WordColor& record);

enum BorderStyle : int32_t {
  BorderNone = 0,
  BorderSingle = 1,
  BorderDotted = 2,
  BorderDashed = 3,
  BorderDotDash = 4,
  BorderDotDotDash = 5,
  BorderThick = 6,
  BorderDouble = 7,
  BorderWave = 8,
};

class CBorder final : public CRefCounter<IRefObject> {
 public:
  CBorder() = default;
  explicit CBorder(const XML::Node* element);
  CBorder(const CBorder& other);

  std::optional<int32_t> GetStyle() const;
  std::optional<int32_t> GetSpaceValue() const;
  double GetSpace() const;
  std::optional<int32_t> GetWidthValue() const;
  double GetWidth(double fallback) const;
  std::optional<uint32_t> GetColorValue() const;
  WordColor GetColor() const;

  void Merge(const CBorder& source);
  bool Equals(const CBorder& other) const;

 private:
  ~CBorder() override = default;
  int32_t m_style = kNotGiven;
  int32_t m_width = kNotGiven;
  int32_t m_space = kNotGiven;
  WordColor m_color;
};

enum BorderSide : uint32_t {
  SideLeft = 0,
  SideRight,
  SideTop,
  SideBottom,
  SideBetween,
  SideBar,
  kBorderSides
};

// Six sides, each null when not given; paragraph and table sets differ in their element names.
class CBorderSet : public CRefCounter<IRefObject> {
 public:
  ISmartPtr<CBorder> GetLeft() const { return m_sides[SideLeft]; }
  ISmartPtr<CBorder> GetRight() const { return m_sides[SideRight]; }
  ISmartPtr<CBorder> GetTop() const { return m_sides[SideTop]; }
  ISmartPtr<CBorder> GetBottom() const { return m_sides[SideBottom]; }
  // Paragraphs: between; tables: insideH.
  ISmartPtr<CBorder> GetBetween() const { return m_sides[SideBetween]; }
  // Paragraphs: bar; tables: insideV.
  ISmartPtr<CBorder> GetBar() const { return m_sides[SideBar]; }
  ISmartPtr<CBorder> GetSide(BorderSide side) const { return m_sides[side]; }

  void Merge(const CBorderSet& source);
  bool Equals(const CBorderSet* other) const;

 protected:
  CBorderSet() = default;
  CBorderSet(const CBorderSet& other);
  ~CBorderSet() override = default;
  // The children of `element` named by `names` (one per side, in side order).
  void ReadSides(const XML::Node* element, const char16_t* const* names);

  ISmartPtr<CBorder> m_sides[kBorderSides];
};

class CBorders final : public CBorderSet {
 public:
  CBorders() = default;
  explicit CBorders(const XML::Node* element);
  CBorders(const CBorders& other) = default;

 private:
  ~CBorders() override = default;
};

class CTableBorders final : public CBorderSet {
 public:
  CTableBorders() = default;
  explicit CTableBorders(const XML::Node* element);
  CTableBorders(const CTableBorders& other) = default;

 private:
  ~CTableBorders() override = default;
};

enum ShadingPattern : int32_t {
  ShadingClear = 0,
  ShadingSolid = 100,
  ShadingNil = 101,
  ShadingVertStripe = 102,
  ShadingHorzCross = 103,
  ShadingHorzStripe = 104,
  ShadingDiagCross = 105,
  ShadingDiagStripe = 106,
  ShadingReverseDiagStripe = 107,
  ShadingThinVertStripe = 108,
  ShadingThinHorzCross = 109,
  ShadingThinHorzStripe = 110,
  ShadingThinDiagCross = 111,
  ShadingThinDiagStripe = 112,
  ShadingThinReverseDiagStripe = 113,
};

class CShading final : public CRefCounter<IRefObject> {
 public:
  CShading() = default;
  explicit CShading(const XML::Node* element);
  CShading(const CShading& other);

  std::optional<uint32_t> GetFillValue() const;
  WordColor GetFill() const { return m_fill; }
  std::optional<uint32_t> GetColorValue() const;
  WordColor GetColor() const { return m_color; }
  std::optional<int32_t> GetPattern() const;
  // Clear, a percentage or solid.
  bool HasShading() const;
  // The colour the pattern mixes from colour and fill.
  WordColor GetEffectiveColor() const;

  void Merge(const CShading& source);
  bool Equals(const CShading& other) const;

 private:
  ~CShading() override = default;
  WordColor m_fill;
  WordColor m_color;
  mutable WordColor m_result;
  int32_t m_pattern = kNotGiven;
};

class CIndentation final : public CRefCounter<IRefObject> {
 public:
  CIndentation() = default;
  explicit CIndentation(const XML::Node* element);
  CIndentation(const CIndentation& other);

  std::optional<int32_t> GetFirstLineValue() const { return Given(m_firstLine); }
  std::optional<int32_t> GetFirstLineChars() const { return Given(m_firstLineChars); }
  std::optional<int32_t> GetHangingValue() const { return Given(m_hanging); }
  std::optional<int32_t> GetHangingChars() const { return Given(m_hangingChars); }
  std::optional<int32_t> GetLeftValue() const { return Given(m_left); }
  std::optional<int32_t> GetLeftChars() const { return Given(m_leftChars); }
  std::optional<int32_t> GetRightValue() const { return Given(m_right); }
  std::optional<int32_t> GetRightChars() const { return Given(m_rightChars); }
  // Points; a hanging indent is negative.
  double GetFirstLineIndent() const;
  double GetLeftIndent(double fallback) const;
  double GetRightIndent(double fallback) const;

  void Merge(const CIndentation& source);
  bool Equals(const CIndentation& other) const;

 private:
  ~CIndentation() override = default;
  static std::optional<int32_t> Given(int32_t v) {
    return v == kSignedNotGiven ? std::nullopt : std::optional<int32_t>(v);
  }
  int32_t m_firstLine = kSignedNotGiven;
  int32_t m_firstLineChars = kSignedNotGiven;
  int32_t m_hanging = kSignedNotGiven;
  int32_t m_hangingChars = kSignedNotGiven;
  int32_t m_left = kSignedNotGiven;
  int32_t m_leftChars = kSignedNotGiven;
  int32_t m_right = kSignedNotGiven;
  int32_t m_rightChars = kSignedNotGiven;
};

enum LineRule : int32_t { LineRuleAuto = 0, LineRuleExact = 1, LineRuleAtLeast = 2 };

class CLineSpacing final : public CRefCounter<IRefObject> {
 public:
  CLineSpacing() = default;
  CLineSpacing(const CLineSpacing& other);
  static ISmartPtr<CLineSpacing> Load(const XML::Node* element);

  std::optional<int32_t> GetLineRule() const;
  bool IsAutoRule() const { return m_rule == kNotGiven || m_rule == LineRuleAuto; }
  std::optional<int32_t> GetLineValue() const;
  // A multiple of the single line under the automatic rule, points otherwise; 1 when not given.
  double GetLine() const;
  std::optional<int32_t> GetBeforeLines() const;
  std::optional<int32_t> GetBeforeTwips() const;
  std::optional<bool> GetBeforeAutospacing() const;
  std::optional<int32_t> GetAfterLines() const;
  std::optional<int32_t> GetAfterTwips() const;
  std::optional<bool> GetAfterAutospacing() const;
  double GetSpaceBefore(double fallback) const;
  double GetSpaceAfter(double fallback) const;

  void Merge(const CLineSpacing& source);
  bool Equals(const CLineSpacing& other) const;

 private:
  ~CLineSpacing() override = default;
  int32_t m_line = kSignedNotGiven;
  int32_t m_after = kNotGiven;
  int32_t m_before = kNotGiven;
  int32_t m_rule = kNotGiven;
  int32_t m_beforeLines = kNotGiven;
  int32_t m_afterLines = kNotGiven;
  int32_t m_beforeAuto = kSignedNotGiven;
  int32_t m_afterAuto = kSignedNotGiven;
};

// Four values in the order top, left, bottom, right; no reader fills them.
class CMargins final : public CRefCounter<IRefObject> {
 public:
  CMargins() = default;
  CMargins(const CMargins& other)
      : CRefCounter(other),
        m_values{other.m_values[0], other.m_values[1], other.m_values[2], other.m_values[3]} {}

  std::optional<int32_t> GetTop() const { return Given(m_values[0]); }
  std::optional<int32_t> GetLeft() const { return Given(m_values[1]); }
  std::optional<int32_t> GetBottom() const { return Given(m_values[2]); }
  std::optional<int32_t> GetRight() const { return Given(m_values[3]); }

 private:
  ~CMargins() override = default;
  static std::optional<int32_t> Given(int32_t v) {
    return v == kSignedNotGiven ? std::nullopt : std::optional<int32_t>(v);
  }
  int32_t m_values[4] = {kSignedNotGiven, kSignedNotGiven, kSignedNotGiven, kSignedNotGiven};
};

enum TabAlignment : int32_t { TabLeft = 0, TabCenter = 1, TabRight = 2, TabDecimal = 3, TabClear = 4 };
enum TabLeader : int32_t {
  LeaderNone = 0,
  LeaderDot = 1,
  LeaderHyphen = 2,
  LeaderUnderscore = 3,
  LeaderHeavy = 4,
  LeaderMiddleDot = 5,
};

class CTabStop final : public CRefCounter<IRefObject> {
 public:
  CTabStop(int32_t positionTwips, int32_t alignment, int32_t leader)
      : m_position(positionTwips), m_alignment(alignment), m_leader(leader) {}
  explicit CTabStop(const XML::Node* element);
  CTabStop(const CTabStop& other);

  int32_t GetPositionTwips() const { return m_position; }
  std::optional<int32_t> GetAlignment() const;
  std::optional<int32_t> GetLeader() const;
  double GetPosition() const { return m_position * 0.05; }
  bool Equals(const CTabStop& other) const;

 private:
  ~CTabStop() override = default;
  int32_t m_position = 0;
  int32_t m_alignment = kNotGiven;
  int32_t m_leader = kNotGiven;
};

// Tab stops in ascending position; a stop at a position already held replaces the one there.
class CTabStops final : public CRefCounter<IRefObject> {
 public:
  CTabStops() = default;
  explicit CTabStops(const XML::Node* element);
  CTabStops(const CTabStops& other);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_stops.size()); }
  // ErrorOutOfRange at or past the count.
  ISmartPtr<CTabStop> GetAt(uint32_t index) const;
  // The first stop that is no clear stop after a position in points, or null.
  ISmartPtr<CTabStop> FindNext(double position) const;
  // Every stop clears (also with none).
  bool AllCleared() const;
  void Insert(const ISmartPtr<CTabStop>& stop);

  void Merge(const CTabStops& source);
  bool Equals(const CTabStops& other) const;

 private:
  ~CTabStops() override = default;
  tq_vector<ISmartPtr<CTabStop>> m_stops;
};

// Four font names (ASCII, complex script, East Asian, high ANSI), each explicit or a theme name.
class CRunFonts final : public CRefCounter<IRefObject> {
 public:
  enum Slot : uint32_t { SlotAscii = 0, SlotComplexScript, SlotEastAsia, SlotHighAnsi, kSlots };

  CRunFonts() = default;
  explicit CRunFonts(const XML::Node* element);
  CRunFonts(const CRunFonts& other);

  const char16_t* GetAscii() const { return Name(SlotAscii, false); }
  const char16_t* GetAsciiTheme() const { return Name(SlotAscii, true); }
  const char16_t* GetComplexScript() const { return Name(SlotComplexScript, false); }
  const char16_t* GetComplexScriptTheme() const { return Name(SlotComplexScript, true); }
  const char16_t* GetEastAsia() const { return Name(SlotEastAsia, false); }
  const char16_t* GetEastAsiaTheme() const { return Name(SlotEastAsia, true); }
  const char16_t* GetHighAnsi() const { return Name(SlotHighAnsi, false); }
  const char16_t* GetHighAnsiTheme() const { return Name(SlotHighAnsi, true); }
  // The slot's text when it holds that kind of name (explicit or theme), else null.
  const char16_t* Name(Slot slot, bool theme) const;

  void Merge(const CRunFonts& source);
  bool Equals(const CRunFonts& other) const;

 private:
  ~CRunFonts() override = default;
  void Set(Slot slot, const char16_t* text, bool theme);
  struct Entry {
    WString Text;
    bool Theme = false;
  };
  Entry m_slots[kSlots];
};

class CHyperlink final : public CRefCounter<IRefObject> {
 public:
  CHyperlink(const char16_t* target, bool anchor) : m_target(target ? target : u""), m_anchor(anchor) {}
  explicit CHyperlink(const XML::Node* element);
  CHyperlink(const CHyperlink& other)
      : CRefCounter(other), m_target(other.m_target), m_anchor(other.m_anchor) {}

  // The target when it is an anchor inside the document, else null.
  const char16_t* GetAnchor() const { return m_anchor ? m_target.c_str() : nullptr; }
  // The target when it is a relationship id, else null.
  const char16_t* GetRelationshipId() const { return m_anchor ? nullptr : m_target.c_str(); }

 private:
  ~CHyperlink() override = default;
  WString m_target;
  bool m_anchor = false;
};

class CNumberingProperties final : public CRefCounter<IRefObject> {
 public:
  CNumberingProperties() = default;
  explicit CNumberingProperties(const XML::Node* element);
  CNumberingProperties(const CNumberingProperties& other)
      : CRefCounter(other), m_level(other.m_level), m_numId(other.m_numId) {}

  std::optional<int32_t> GetLevel() const;
  std::optional<int32_t> GetNumId() const;
  void Merge(const CNumberingProperties& source);

 private:
  ~CNumberingProperties() override = default;
  int32_t m_level = kNotGiven;
  int32_t m_numId = kNotGiven;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
