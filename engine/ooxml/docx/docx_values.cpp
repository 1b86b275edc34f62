/*
 * Turns the attribute words and numbers of WordprocessingML elements into value objects for
 * colours, borders, shading, indentation, spacing, tab stops, fonts and numbering. Constructors
 * and loaders walk an element's attributes or children, recognise a name by a few letters or its
 * length, and store raw integers, with a sentinel marking what was not given. Getters convert the
 * raw integers on demand, mostly to points, and either report a missing value or put a fallback in
 * its place. The merge methods lay a more specific source over the object and skip what the source
 * leaves at the sentinel, so formatting can be layered. Objects that hold others by reference copy
 * them when copied or merged, which keeps a change away from other holders.
 */
#include "engine/ooxml/docx/docx_values.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {

namespace {

// Two sentinels are in use, kNotGiven and kSignedNotGiven, so the caller has to pass the one its
// field is initialised with; with the other one, a missing value would come out as a real number.
std::optional<int32_t> Given(int32_t value, int32_t notGiven) {
  return value == notGiven ? std::nullopt : std::optional<int32_t>(value);
}

std::optional<uint32_t> GivenColor(const WordColor& color) {
  return color.IsGiven() ? std::optional<uint32_t>(color.Value()) : std::nullopt;
}

const char16_t* LocalName(const XML::Attribute* a) { return a ? a->GetLocalName() : nullptr; }

// A missing attribute or value becomes an empty string, so callers can read the first character
// without a null test.
const char16_t* ValueOf(const XML::Attribute* a) {
  const char16_t* value = a ? a->GetValue() : nullptr;
  return value ? value : u"";
}

// Up to two hexadecimal digits; false when there is none.
bool ReadHexByte(const char16_t*& at, uint8_t& out) {
  // At most two digits are taken and the pointer moves past them, so successive calls walk along a
  // colour text. A terminator is no digit and ends the loop, which keeps the read inside the
  // string. "F" alone gives 15 and "1G" gives 1, with the pointer left on the G.
  uint32_t value = 0, digits = 0;
  for (; digits < 2; ++digits, ++at) {
    const char16_t c = *at;
    uint32_t d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      break;
    }
    value = value * 16 + d;
  }
  // Without a digit the output keeps its earlier value, which the caller has set to 0.
  if (!digits) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

// A colour text into a record: "auto" only where no kind is given yet, else six hex digits.
void ReadColorText(const char16_t* text, WordColor& record) {
  // Two letters are enough to tell "auto" from hex, since u is not a hexadecimal digit. A theme
  // kind that is already set survives, so "auto" beside a theme colour does not displace it.
  if (XmlTextStarts(text, u"au")) {
    if (record.Kind == ColorNotGiven) record = WordColor::Default();
    return;
  }
  // A theme kind stays in place here too: the record then holds the theme reference together with
  // the literal channels.
  if (record.Kind == ColorNotGiven) record.Kind = ColorRgb;
  record.Red = record.Green = record.Blue = 0;
  const char16_t* at = text;
  // Reading stops at the first channel without digits and the rest stay 0. "FF8000" gives 255,
  // 128, 0, while "1234" gives 18, 52, 0.
  if (ReadHexByte(at, record.Red) && ReadHexByte(at, record.Green)) ReadHexByte(at, record.Blue);
}

void MergeValue(int32_t& target, int32_t source, int32_t notGiven) {
  if (source != notGiven) target = source;
}

// The record is taken over whole, channels and kind together, so a theme kind of the target is not
// mixed with the source's channels.
void MergeColor(WordColor& target, const WordColor& source) {
  if (source.IsGiven()) target = source;
}

int32_t BorderStyleOf(const char16_t* word) {
  struct Entry {
    const char16_t* Word;
    int32_t Style;
  };
  static constexpr Entry kStyles[] = {
      {u"none", BorderNone},
      {u"nil", BorderNone},
      {u"single", BorderSingle},
      {u"dotted", BorderDotted},
      {u"dashed", BorderDashed},
      {u"dotDash", BorderDotDash},
      {u"dotDotDash", BorderDotDotDash},
      {u"thick", BorderThick},
      {u"double", BorderDouble},
      {u"wave", BorderWave},
  };
  // Words are compared in full because several share a beginning, such as "dotted", "dotDash" and
  // "dotDotDash". A word outside the table, an empty one included, falls through to a single line.
  for (const Entry& e : kStyles)
    if (XmlTextEquals(word, e.Word)) return e.Style;
  return BorderSingle;
}

// Tells the patterns apart by the first letter and, where that is shared, by the character at a
// fixed offset. A length test guards the offsets beyond the first letter, so a truncated word gets
// a default and is not read past its end.
int32_t ShadingPatternOf(const char16_t* w) {
  const uint32_t n = XmlTextLength(w);
  if (!n) return ShadingClear;
  switch (w[0]) {
    case u'p': {
      int32_t value = 0;
      // The digits after "pct" are the pattern value itself, two at most: "pct5" gives 5 and
      // "pct12" gives 12. Without digits the result is 0.
      for (uint32_t i = 3; i < 5 && i < n && w[i] >= u'0' && w[i] <= u'9'; ++i)
        value = value * 10 + (w[i] - u'0');
      return value;
    }
    case u's':
      return ShadingSolid;
    case u'n':
      return ShadingNil;
    case u'v':
      return ShadingVertStripe;
    case u'h':
      // Offset 4 is the first letter after "horz", so C picks "horzCross" and anything else counts
      // as the stripe.
      return n >= 5 && w[4] == u'C' ? ShadingHorzCross : ShadingHorzStripe;
    case u'd':
      return n >= 5 && w[4] == u'S' ? ShadingDiagStripe : ShadingDiagCross;
    case u'r':
      return ShadingReverseDiagStripe;
    case u't':
      // Nine characters guarantee offset 8, which the "thinHorz" and "thinDiag" words need to
      // separate stripe from cross.
      if (n < 9) return ShadingClear;
      switch (w[4]) {
        case u'V':
          return ShadingThinVertStripe;
        case u'H':
          return w[8] == u'S' ? ShadingThinHorzStripe : ShadingThinHorzCross;
        case u'D':
          return w[8] == u'S' ? ShadingThinDiagStripe : ShadingThinDiagCross;
        case u'R':
          return ShadingThinReverseDiagStripe;
        default:
          return ShadingClear;
      }
    default:
      return ShadingClear;
  }
}

}  // namespace

// Unpacks red from the lowest byte, then green, blue and the kind in the top byte: 0x05030201
// gives red 1, green 2, blue 3 and kind 5.
WordColor WordColor::FromValue(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// Maps a theme colour name by first letter and length; a name that fails the length test gives
// ColorAuto. The digit at the end picks the variant, so "accent3" yields ColorAccent1 + 2, which
// relies on the six accent kinds being consecutive.
uint8_t ThemeColorKind(const char16_t* w) {
  const uint32_t n = XmlTextLength(w);
  if (!n) return ColorAuto;
  const char16_t last = w[n - 1];
  switch (w[0]) {
    case u'a':
      return n == 7 && last >= u'1' && last <= u'6' ? static_cast<uint8_t>(ColorAccent1 + (last - u'1'))
                                                    : ColorAuto;
    case u'b':
      return n == 11 ? (last == u'1' ? ColorBackground1 : ColorBackground2) : ColorAuto;
    case u'd':
      return n == 5 ? (last == u'1' ? ColorDark1 : ColorDark2) : ColorAuto;
    case u't':
      return n == 5 ? (last == u'1' ? ColorText1 : ColorText2) : ColorAuto;
    case u'l':
      return n == 6 ? (last == u'1' ? ColorLight1 : ColorLight2) : ColorAuto;
    case u'f':
      return ColorFollowedHyperlink;
    case u'h':
      return ColorHyperlink;
    default:
      return ColorAuto;
  }
}

void ReadColor(const XML::Node* element, WordColor& record, ColorAttribute mode) {
  if (!element) return;
  // The literal colour sits in "val" on a colour element and in "color" on borders and shading;
  // the mode chooses which prefix to look for.
  const char16_t* colorName = mode == ColorFromVal ? u"va" : u"co";
  const char16_t* text = nullptr;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    // The literal text is only remembered here and applied after the loop, so the result does not
    // depend on whether the theme attribute comes before or after it.
    if (XmlTextStarts(name, colorName)) {
      text = ValueOf(a);
    } else if (XmlTextLength(name) == 10 && name[5] == u'C') {
      // Matches "themeColor"; the length test comes first so that offset 5 exists, and the C there
      // rules out "themeShade", which is as long. Channels from an earlier read are cleared
      // because the kind now names the colour.
      record.Red = record.Green = record.Blue = 0;
      record.Kind = ThemeColorKind(a->GetValue());
    }
  }
  if (text) ReadColorText(text, record);
}

void ReadHighlight(const XML::Node* element, WordColor& record) {
  const XML::Attribute* val = XmlFindAttributeByName(element, u"val");
  // Without "val" the record keeps what it had, whereas an empty or unknown word such as "none"
  // overwrites it with the automatic kind further down.
  if (!val) return;
  const char16_t* w = ValueOf(val);
  const uint32_t n = XmlTextLength(w);
  auto rgb = [&](uint8_t r, uint8_t g, uint8_t b) { record = {r, g, b, ColorRgb}; };
  switch (n ? w[0] : 0) {
    case u'b':
      // The letters after b separate "blue" from "black".
      return XmlTextStarts(w + 1, u"lu") ? rgb(0, 0, 255) : rgb(0, 0, 0);
    case u'c':
      return rgb(0, 255, 255);
    case u'g':
      return rgb(0, 255, 0);
    case u'l':
      return rgb(211, 211, 211);
    case u'm':
      return rgb(255, 0, 255);
    case u'r':
      return rgb(255, 0, 0);
    case u'w':
      return rgb(255, 255, 255);
    case u'y':
      return rgb(255, 255, 0);
    case u'd':
      // The fifth character, the capital after "dark", picks the shade, so shorter words end as
      // black before it is read.
      if (n < 5) return rgb(0, 0, 0);
      switch (w[4]) {
        case u'B':
          return rgb(0, 0, 139);
        case u'C':
          return rgb(0, 139, 139);
        case u'G':
          // "darkGreen" and "darkGray" share their first six letters up to the r, so two letters
          // after the G are compared: "re" is green, the rest grey.
          return XmlTextStarts(w + 5, u"re") ? rgb(0, 100, 0) : rgb(169, 169, 169);
        case u'M':
          return rgb(139, 0, 139);
        case u'R':
          return rgb(139, 0, 0);
        case u'Y':
          return rgb(204, 204, 0);
        default:
          return rgb(0, 0, 0);
      }
    default:
      record = {0, 0, 0, ColorAuto};
  }
}

// --- CBorder ---

CBorder::CBorder(const XML::Node* element) {
  if (!element) return;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    if (XmlTextStarts(name, u"v")) {
      m_style = BorderStyleOf(ValueOf(a));
    } else if (XmlTextEquals(name, u"sz")) {
      m_width = XmlTextToInt(a->GetValue());
    } else if (XmlTextStarts(name, u"spa")) {
      // Three letters are needed because "space" shares its first letter with "sz" and "shadow".
      m_space = XmlTextToInt(a->GetValue());
    }
  }
  // The colour needs its own pass, because the literal and theme attributes have to be weighed
  // against each other.
  ReadColor(element, m_color, ColorFromColor);
}

CBorder::CBorder(const CBorder& other)
    : CRefCounter(other),
      m_style(other.m_style),
      m_width(other.m_width),
      m_space(other.m_space),
      m_color(other.m_color) {}

std::optional<int32_t> CBorder::GetStyle() const { return Given(m_style, kNotGiven); }
std::optional<int32_t> CBorder::GetSpaceValue() const { return Given(m_space, kNotGiven); }
// Space is stored in points already, so no factor is applied; a missing value counts as 0.
double CBorder::GetSpace() const { return m_space == kNotGiven ? 0 : m_space; }
std::optional<int32_t> CBorder::GetWidthValue() const { return Given(m_width, kNotGiven); }
// Width is stored in eighths of a point: 4 gives 0.5. The fallback is in points and is returned
// unscaled.
double CBorder::GetWidth(double fallback) const { return m_width == kNotGiven ? fallback : m_width * 0.125; }
std::optional<uint32_t> CBorder::GetColorValue() const { return GivenColor(m_color); }
WordColor CBorder::GetColor() const { return m_color.IsGiven() ? m_color : WordColor::Default(); }

void CBorder::Merge(const CBorder& source) {
  MergeValue(m_style, source.m_style, kNotGiven);
  MergeValue(m_width, source.m_width, kNotGiven);
  MergeValue(m_space, source.m_space, kNotGiven);
  MergeColor(m_color, source.m_color);
}

bool CBorder::Equals(const CBorder& other) const {
  return m_style == other.m_style && m_width == other.m_width && m_space == other.m_space &&
         m_color == other.m_color;
}

// --- border sets ---

CBorderSet::CBorderSet(const CBorderSet& other) : CRefCounter(other) {
  // The sides are copied as new objects, so editing the copy leaves the original set alone.
  for (uint32_t i = 0; i < kBorderSides; ++i)
    if (other.m_sides[i]) m_sides[i] = MakeRef<CBorder>(*other.m_sides[i]);
}

// The position of a name in the array becomes the index of the side, so the array has to follow
// the side order of the set. A side without a child element stays null, meaning not given, which
// differs from a side given as "none".
void CBorderSet::ReadSides(const XML::Node* element, const char16_t* const* names) {
  for (uint32_t i = 0; i < kBorderSides; ++i)
    if (const XML::Node* child = XmlFindChildByName(element, names[i])) m_sides[i] = MakeRef<CBorder>(child);
}

void CBorderSet::Merge(const CBorderSet& source) {
  for (uint32_t i = 0; i < kBorderSides; ++i) {
    if (!source.m_sides[i]) continue;
    if (m_sides[i]) {
      // A shared side is not changed under its other holders.
      ISmartPtr<CBorder> own = MakeRef<CBorder>(*m_sides[i]);
      // Merging goes value by value within a side: a source that gives just a colour keeps the
      // target's style and width.
      own->Merge(*source.m_sides[i]);
      m_sides[i] = own;
    } else {
      // The source's side is copied and not shared, so a later change to either set stays with
      // that set.
      m_sides[i] = MakeRef<CBorder>(*source.m_sides[i]);
    }
  }
}

bool CBorderSet::Equals(const CBorderSet* other) const {
  if (other == this) return true;
  if (!other) return false;
  for (uint32_t i = 0; i < kBorderSides; ++i) {
    const CBorder* a = m_sides[i].Get();
    const CBorder* b = other->m_sides[i].Get();
    // The negations turn both pointers into booleans, so a side present in one set and absent in
    // the other makes them differ. After this test, a non-null a implies a non-null b.
    if (!a != !b) return false;
    if (a && !a->Equals(*b)) return false;
  }
  return true;
}

CBorders::CBorders(const XML::Node* element) {
  // The first four names match those of the table borders; the last two slots hold the line
  // between paragraphs and the bar here, but the inner horizontal and vertical lines there. The
  // two kinds of set should therefore not be merged into each other.
  static constexpr const char16_t* kNames[kBorderSides] = {u"left",   u"right",   u"top",
                                                           u"bottom", u"between", u"bar"};
  ReadSides(element, kNames);
}

CTableBorders::CTableBorders(const XML::Node* element) {
  static constexpr const char16_t* kNames[kBorderSides] = {u"left",   u"right",   u"top",
                                                           u"bottom", u"insideH", u"insideV"};
  ReadSides(element, kNames);
}

// --- CShading ---

CShading::CShading(const XML::Node* element) {
  if (!element) return;
  const char16_t* fill = nullptr;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    if (XmlTextStarts(name, u"fi")) {
      fill = ValueOf(a);
    } else if (XmlTextLength(name) == 9 && name[5] == u'F') {
      // Matches "themeFill"; "themeTint" has the same length but a T at offset 5. The literal fill
      // waits until after the loop, because this line resets the whole record and would wipe
      // channels already read.
      m_fill = {0, 0, 0, ThemeColorKind(a->GetValue())};
    }
  }
  if (fill) ReadColorText(fill, m_fill);
  ReadColor(element, m_color, ColorFromColor);
  if (const XML::Attribute* val = XmlFindAttributeByName(element, u"val"))
    m_pattern = ShadingPatternOf(val->GetValue());
}

CShading::CShading(const CShading& other)
    : CRefCounter(other), m_fill(other.m_fill), m_color(other.m_color), m_pattern(other.m_pattern) {}

std::optional<uint32_t> CShading::GetFillValue() const { return GivenColor(m_fill); }
std::optional<uint32_t> CShading::GetColorValue() const { return GivenColor(m_color); }
std::optional<int32_t> CShading::GetPattern() const { return Given(m_pattern, kNotGiven); }
bool CShading::HasShading() const { return m_pattern != kNotGiven && m_pattern <= ShadingSolid; }

WordColor CShading::GetEffectiveColor() const {
  m_result = {0, 0, 0, 0};
  // A clear pattern shows the background alone and a solid one the foreground alone, so neither
  // needs mixing.
  if (m_pattern == ShadingClear) return m_fill;
  if (m_pattern == ShadingSolid) return m_color;
  if (m_pattern == ShadingNil || m_pattern == kNotGiven) return m_result;
  // Below ShadingSolid the pattern is a percentage of foreground; the remaining patterns, the
  // stripes and crosses, are approximated by an even mix. With pattern 25, foreground 0 and fill
  // 255, a channel becomes 0 * 0.25 + 255 * 0.75 = 191.25, cut to 191.
  const double x = m_pattern < ShadingSolid ? m_pattern / 100.0 : 0.5;
  auto mix = [x](uint8_t color, uint8_t fill) { return static_cast<uint8_t>(color * x + fill * (1 - x)); };
  // The mix works on the stored channels and does not resolve theme kinds; the kind of the result
  // stays 0.
  m_result.Red = mix(m_color.Red, m_fill.Red);
  m_result.Green = mix(m_color.Green, m_fill.Green);
  m_result.Blue = mix(m_color.Blue, m_fill.Blue);
  return m_result;
}

void CShading::Merge(const CShading& source) {
  MergeColor(m_fill, source.m_fill);
  MergeColor(m_color, source.m_color);
  MergeValue(m_pattern, source.m_pattern, kNotGiven);
}

bool CShading::Equals(const CShading& other) const {
  return m_fill == other.m_fill && m_color == other.m_color && m_pattern == other.m_pattern;
}

// --- CIndentation ---

CIndentation::CIndentation(const XML::Node* element) {
  if (!element) return;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    // Name length separates the two units: the plain name holds twips, while the longer one ending
    // in "Chars" holds hundredths of a character.
    const uint32_t n = XmlTextLength(name);
    const int32_t value = XmlTextToInt(a->GetValue());
    switch (n ? name[0] : 0) {
      case u'e':
        (n == 3 ? m_right : m_rightChars) = value;
        break;
      case u'f':
        (n == 9 ? m_firstLine : m_firstLineChars) = value;
        break;
      case u'h':
        (n == 7 ? m_hanging : m_hangingChars) = value;
        break;
      case u'l':
        (n == 4 ? m_left : m_leftChars) = value;
        break;
      case u'r':
        (n == 5 ? m_right : m_rightChars) = value;
        break;
      case u's':
        (n == 5 ? m_left : m_leftChars) = value;
        break;
      default:
        break;
    }
  }
  // A character value displaces the twips value of the same side. This runs after the loop so that
  // attribute order has no influence.
  if (m_firstLineChars != kSignedNotGiven) m_firstLine = kSignedNotGiven;
  if (m_hangingChars != kSignedNotGiven) m_hanging = kSignedNotGiven;
  if (m_leftChars != kSignedNotGiven) m_left = kSignedNotGiven;
  if (m_rightChars != kSignedNotGiven) m_right = kSignedNotGiven;
}

CIndentation::CIndentation(const CIndentation& other)
    : CRefCounter(other),
      m_firstLine(other.m_firstLine),
      m_firstLineChars(other.m_firstLineChars),
      m_hanging(other.m_hanging),
      m_hangingChars(other.m_hangingChars),
      m_left(other.m_left),
      m_leftChars(other.m_leftChars),
      m_right(other.m_right),
      m_rightChars(other.m_rightChars) {}

double CIndentation::GetFirstLineIndent() const {
  // A hanging indent wins over a first-line indent and is returned negative, as the first line
  // starts left of the rest. A character counts as 12 points, so a hundredth is 0.12: 200 gives
  // -24. A twip is 0.05 points, so a hanging value of 360 gives -18.
  if (m_hangingChars != kSignedNotGiven) return -(m_hangingChars * 0.12);
  if (m_hanging != kSignedNotGiven) return -(m_hanging * 0.05);
  if (m_firstLineChars != kSignedNotGiven) return m_firstLineChars * 0.12;
  if (m_firstLine != kSignedNotGiven) return m_firstLine * 0.05;
  return 0;
}

double CIndentation::GetLeftIndent(double fallback) const {
  // Characters are tried first, as in the other getters, because a merge can leave both units set.
  // A given 0 is returned as 0 and does not bring in the fallback.
  if (m_leftChars != kSignedNotGiven) return m_leftChars * 0.12;
  if (m_left != kSignedNotGiven) return m_left * 0.05;
  return fallback;
}

double CIndentation::GetRightIndent(double fallback) const {
  if (m_rightChars != kSignedNotGiven) return m_rightChars * 0.12;
  if (m_right != kSignedNotGiven) return m_right * 0.05;
  return fallback;
}

void CIndentation::Merge(const CIndentation& source) {
  auto pair = [](int32_t& twips, int32_t& chars, int32_t sourceTwips, int32_t sourceChars) {
    // A character value from the source clears the target's twips. The reverse does not hold:
    // twips from the source are stored beside an existing character value, which the getters go on
    // preferring.
    if (sourceChars != kSignedNotGiven) {
      twips = kSignedNotGiven;
      chars = sourceChars;
    } else if (sourceTwips != kSignedNotGiven) {
      twips = sourceTwips;
    }
  };
  pair(m_firstLine, m_firstLineChars, source.m_firstLine, source.m_firstLineChars);
  pair(m_hanging, m_hangingChars, source.m_hanging, source.m_hangingChars);
  pair(m_left, m_leftChars, source.m_left, source.m_leftChars);
  pair(m_right, m_rightChars, source.m_right, source.m_rightChars);
}

bool CIndentation::Equals(const CIndentation& o) const {
  return m_firstLine == o.m_firstLine && m_firstLineChars == o.m_firstLineChars && m_hanging == o.m_hanging &&
         m_hangingChars == o.m_hangingChars && m_left == o.m_left && m_leftChars == o.m_leftChars &&
         m_right == o.m_right && m_rightChars == o.m_rightChars;
}

// --- CLineSpacing ---

ISmartPtr<CLineSpacing> CLineSpacing::Load(const XML::Node* element) {
  // The object is created before the null test, so callers get an empty spacing and not a null
  // pointer.
  ISmartPtr<CLineSpacing> s = MakeRef<CLineSpacing>();
  if (!element) return s;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    const uint32_t n = XmlTextLength(name);
    if (XmlTextStarts(name, u"after")) {
      if (n == 5) {
        s->m_after = XmlTextToInt(a->GetValue());
      } else if (name[5] == u'L') {
        // The prefix matched and the length is not 5, so offset 5 exists; L stands for
        // "afterLines" and A for "afterAutospacing".
        s->m_afterLines = XmlTextToInt(a->GetValue());
      } else if (name[5] == u'A') {
        s->m_afterAuto = XmlOnOffText(a->GetValue()) ? 1 : 0;
      }
    } else if (XmlTextStarts(name, u"before")) {
      if (n == 6) {
        s->m_before = XmlTextToInt(a->GetValue());
      } else if (name[6] == u'L') {
        s->m_beforeLines = XmlTextToInt(a->GetValue());
      } else if (name[6] == u'A') {
        s->m_beforeAuto = XmlOnOffText(a->GetValue()) ? 1 : 0;
      }
    } else if (XmlTextStarts(name, u"line")) {
      if (n == 4) {
        s->m_line = XmlTextToInt(a->GetValue());
      } else if (name[4] == u'R') {
        const char16_t* rule = ValueOf(a);
        // "auto" and unknown words both end as the automatic rule.
        s->m_rule = XmlTextEquals(rule, u"exact")     ? LineRuleExact
                    : XmlTextEquals(rule, u"atLeast") ? LineRuleAtLeast
                                                      : LineRuleAuto;
      }
    }
  }
  // Automatic spacing outranks lines, and lines outrank twips; the losers are reset so that the
  // getters and a later merge see one source of truth. With "after" 200 and "afterLines" 100, just
  // the 100 remains.
  if (s->m_afterAuto == 1) {
    s->m_afterLines = s->m_after = kNotGiven;
  } else if (s->m_afterLines != kNotGiven) {
    s->m_after = kNotGiven;
  }
  if (s->m_beforeAuto == 1) {
    s->m_beforeLines = s->m_before = kNotGiven;
  } else if (s->m_beforeLines != kNotGiven) {
    s->m_before = kNotGiven;
  }
  return s;
}

CLineSpacing::CLineSpacing(const CLineSpacing& o)
    : CRefCounter(o),
      m_line(o.m_line),
      m_after(o.m_after),
      m_before(o.m_before),
      m_rule(o.m_rule),
      m_beforeLines(o.m_beforeLines),
      m_afterLines(o.m_afterLines),
      m_beforeAuto(o.m_beforeAuto),
      m_afterAuto(o.m_afterAuto) {}

std::optional<int32_t> CLineSpacing::GetLineRule() const { return Given(m_rule, kNotGiven); }
std::optional<int32_t> CLineSpacing::GetLineValue() const { return Given(m_line, kSignedNotGiven); }

double CLineSpacing::GetLine() const {
  if (m_line == kSignedNotGiven) return 1.0;
  // The unit depends on the rule: under the automatic rule the result is a multiple of single
  // spacing, so 360 gives 1.5; otherwise it is in points, so 360 gives 18. Callers need the rule
  // to interpret the number, and 1.0 for a missing value means single spacing.
  return IsAutoRule() ? m_line / 240.0 : m_line * 0.05;
}

std::optional<int32_t> CLineSpacing::GetBeforeLines() const { return Given(m_beforeLines, kNotGiven); }
std::optional<int32_t> CLineSpacing::GetBeforeTwips() const { return Given(m_before, kNotGiven); }
std::optional<bool> CLineSpacing::GetBeforeAutospacing() const {
  return m_beforeAuto == kSignedNotGiven ? std::nullopt : std::optional<bool>(m_beforeAuto == 1);
}
std::optional<int32_t> CLineSpacing::GetAfterLines() const { return Given(m_afterLines, kNotGiven); }
std::optional<int32_t> CLineSpacing::GetAfterTwips() const { return Given(m_after, kNotGiven); }
std::optional<bool> CLineSpacing::GetAfterAutospacing() const {
  return m_afterAuto == kSignedNotGiven ? std::nullopt : std::optional<bool>(m_afterAuto == 1);
}

double CLineSpacing::GetSpaceBefore(double fallback) const {
  // Lines are in hundredths and a line counts as 12 points, so 50 gives 6; twips at 0.05 points
  // make 120 give 6 as well. With automatic spacing set on loading, both are missing and the
  // caller's fallback is used.
  if (m_beforeLines != kNotGiven) return m_beforeLines * 0.12;
  if (m_before != kNotGiven) return m_before * 0.05;
  return fallback;
}

double CLineSpacing::GetSpaceAfter(double fallback) const {
  if (m_afterLines != kNotGiven) return m_afterLines * 0.12;
  if (m_after != kNotGiven) return m_after * 0.05;
  return fallback;
}

void CLineSpacing::Merge(const CLineSpacing& s) {
  // Rule and line value are merged separately, so a source giving just a line value has it read
  // under the target's rule.
  MergeValue(m_rule, s.m_rule, kNotGiven);
  MergeValue(m_line, s.m_line, kSignedNotGiven);
  // Applies the same ranking as loading: automatic clears both amounts, and lines clear twips. It
  // is shared by the space before and the space after.
  auto side = [](int32_t& twips, int32_t& lines, int32_t& autoFlag, const int32_t sTwips,
                 const int32_t sLines, const int32_t sAuto) {
    if (sAuto == 1) {
      autoFlag = 1;
      twips = lines = kNotGiven;
    } else if (sLines != kNotGiven) {
      lines = sLines;
      twips = kNotGiven;
    } else if (sTwips != kNotGiven) {
      twips = sTwips;
    }
  };
  side(m_before, m_beforeLines, m_beforeAuto, s.m_before, s.m_beforeLines, s.m_beforeAuto);
  side(m_after, m_afterLines, m_afterAuto, s.m_after, s.m_afterLines, s.m_afterAuto);
}

bool CLineSpacing::Equals(const CLineSpacing& o) const {
  return m_line == o.m_line && m_after == o.m_after && m_before == o.m_before && m_rule == o.m_rule &&
         m_beforeLines == o.m_beforeLines && m_afterLines == o.m_afterLines &&
         m_beforeAuto == o.m_beforeAuto && m_afterAuto == o.m_afterAuto;
}

// --- tab stops ---

CTabStop::CTabStop(const XML::Node* element) {
  if (!element) return;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    const char16_t* value = ValueOf(a);
    if (XmlTextStarts(name, u"l")) {
      struct Entry {
        const char16_t* Word;
        int32_t Leader;
      };
      static constexpr Entry kLeaders[] = {{u"dot", LeaderDot},
                                           {u"hyphen", LeaderHyphen},
                                           {u"underscore", LeaderUnderscore},
                                           {u"heavy", LeaderHeavy},
                                           {u"middleDot", LeaderMiddleDot}};
      // A leader attribute that is present but unknown means no leader, which is distinct from an
      // absent attribute that stays not given.
      m_leader = LeaderNone;
      for (const Entry& e : kLeaders)
        if (XmlTextEquals(value, e.Word)) m_leader = e.Leader;
    } else if (XmlTextStarts(name, u"p")) {
      m_position = XmlTextToInt(value);
    } else if (XmlTextStarts(name, u"v")) {
      // Unknown words become a left tab. "clear" is kept as an alignment of its own, since it has
      // to remove an inherited stop at the same position when lists are merged.
      m_alignment = XmlTextEquals(value, u"center")    ? TabCenter
                    : XmlTextEquals(value, u"right")   ? TabRight
                    : XmlTextEquals(value, u"decimal") ? TabDecimal
                    : XmlTextEquals(value, u"clear")   ? TabClear
                                                       : TabLeft;
    }
  }
}

CTabStop::CTabStop(const CTabStop& o)
    : CRefCounter(o), m_position(o.m_position), m_alignment(o.m_alignment), m_leader(o.m_leader) {}

std::optional<int32_t> CTabStop::GetAlignment() const { return Given(m_alignment, kNotGiven); }
std::optional<int32_t> CTabStop::GetLeader() const { return Given(m_leader, kNotGiven); }

bool CTabStop::Equals(const CTabStop& o) const {
  return m_position == o.m_position && m_alignment == o.m_alignment && m_leader == o.m_leader;
}

CTabStops::CTabStops(const XML::Node* element) {
  for (const XML::Node* child = element ? element->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) Insert(MakeRef<CTabStop>(child));
}

CTabStops::CTabStops(const CTabStops& other) : CRefCounter(other) {
  m_stops.reserve(other.m_stops.size());
  for (const auto& stop : other.m_stops) m_stops.push_back(MakeRef<CTabStop>(*stop));
}

ISmartPtr<CTabStop> CTabStops::GetAt(uint32_t index) const {
  if (index >= m_stops.size()) ThrowEngineError(ErrorOutOfRange);
  return m_stops[index];
}

ISmartPtr<CTabStop> CTabStops::FindNext(double position) const {
  // The position is in points and the stops are in twips; adding 0.5 rounds to the nearest twip
  // after truncation. At 36 points the limit is 720.5, cut to 720, so a stop at 720 counts as
  // reached and the next one is sought. The test below is written in negated form so that it also
  // catches NaN.
  const double limit = position * 20 + 0.5;
  // Past the range of twips no stop lies further on.
  if (!(limit < 2147483647.0)) return nullptr;
  const int32_t after = static_cast<int32_t>(limit);
  // The list is sorted by position, so the first match is the nearest stop. Cleared stops remain
  // in the list and have to be skipped here.
  for (const auto& stop : m_stops)
    if (stop->GetPositionTwips() > after && stop->GetAlignment() != TabClear) return stop;
  return nullptr;
}

bool CTabStops::AllCleared() const {
  // An empty list also yields true, because std::all_of holds for an empty range.
  return std::all_of(m_stops.begin(), m_stops.end(),
                     [](const ISmartPtr<CTabStop>& s) { return s->GetAlignment() == TabClear; });
}

// Keeps the list in ascending order with one stop per position, which the search and the
// comparison depend on. A stop at an occupied position replaces the old one, so the later one
// wins; a null stop is ignored.
void CTabStops::Insert(const ISmartPtr<CTabStop>& stop) {
  if (!stop) return;
  auto at = std::find_if(m_stops.begin(), m_stops.end(), [&](const ISmartPtr<CTabStop>& s) {
    return s->GetPositionTwips() >= stop->GetPositionTwips();
  });
  if (at != m_stops.end() && (*at)->GetPositionTwips() == stop->GetPositionTwips()) {
    *at = stop;
  } else {
    m_stops.insert(at, stop);
  }
}

void CTabStops::Merge(const CTabStops& source) {
  // Copies are inserted, so the two lists share no stop. A "clear" stop of the source replaces the
  // target's stop at that position and thereby hides it.
  for (const auto& stop : source.m_stops) Insert(MakeRef<CTabStop>(*stop));
}

bool CTabStops::Equals(const CTabStops& other) const {
  if (m_stops.size() != other.m_stops.size()) return false;
  // Comparing index by index is enough because both lists are sorted and free of duplicates.
  for (size_t i = 0; i < m_stops.size(); ++i)
    if (!m_stops[i]->Equals(*other.m_stops[i])) return false;
  return true;
}

// --- CRunFonts ---

CRunFonts::CRunFonts(const XML::Node* element) {
  if (!element) return;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = LocalName(a);
    const uint32_t n = XmlTextLength(name);
    const char16_t* value = a->GetValue();
    Slot slot;
    bool theme;
    if (XmlTextStarts(name, u"a")) {
      slot = SlotAscii;
      // "ascii" has five letters, so a T at offset 5 marks "asciiTheme". The length test keeps the
      // access inside the name, and the same scheme serves the slots below.
      theme = n > 5 && name[5] == u'T';
    } else if (XmlTextStarts(name, u"cs")) {
      // The theme form of this slot may be spelled with a small or a capital t; other names that
      // begin with "cs" are skipped.
      if (n != 2 && name[2] != u't' && name[2] != u'T') continue;
      slot = SlotComplexScript;
      theme = n != 2;
    } else if (XmlTextStarts(name, u"e")) {
      slot = SlotEastAsia;
      theme = n > 8 && name[8] == u'T';
    } else if (XmlTextStarts(name, u"hA")) {
      // The capital A keeps "hint" out, which names no font.
      slot = SlotHighAnsi;
      theme = n > 5 && name[5] == u'T';
    } else {
      continue;
    }
    // An explicit name always wins over the theme name of its slot.
    if (theme && !m_slots[slot].Text.empty()) continue;
    // An explicit name that comes after the theme name simply overwrites the slot, so together
    // with the test above the order of the two does not matter.
    Set(slot, value, theme);
  }
}

CRunFonts::CRunFonts(const CRunFonts& other) : CRefCounter(other) {
  for (uint32_t i = 0; i < kSlots; ++i) m_slots[i] = other.m_slots[i];
}

void CRunFonts::Set(Slot slot, const char16_t* text, bool theme) {
  m_slots[slot].Text = text ? text : u"";
  m_slots[slot].Theme = theme;
}

const char16_t* CRunFonts::Name(Slot slot, bool theme) const {
  const Entry& e = m_slots[slot];
  // A slot holds one text, either explicit or theme, so asking for the kind it does not hold gives
  // null, as an empty slot does. The pointer refers to the slot's own string and lasts until that
  // slot is changed.
  return !e.Text.empty() && e.Theme == theme ? e.Text.c_str() : nullptr;
}

void CRunFonts::Merge(const CRunFonts& source) {
  // Text and theme flag travel together, so an explicit font in the source also replaces an
  // inherited theme font.
  for (uint32_t i = 0; i < kSlots; ++i)
    if (!source.m_slots[i].Text.empty()) m_slots[i] = source.m_slots[i];
}

bool CRunFonts::Equals(const CRunFonts& other) const {
  return m_slots[SlotHighAnsi].Text == other.m_slots[SlotHighAnsi].Text;
}

// --- CHyperlink, CNumberingProperties ---

CHyperlink::CHyperlink(const XML::Node* element) {
  // An anchor takes precedence, and "id" is then not looked at. The flag tells callers whether the
  // target is a bookmark name in the document or a relationship id.
  if (const XML::Attribute* anchor = XmlFindAttributeByName(element, u"anchor")) {
    m_target = ValueOf(anchor);
    m_anchor = true;
  } else if (const XML::Attribute* id = XmlFindAttributeByName(element, u"id")) {
    m_target = ValueOf(id);
  }
}

CNumberingProperties::CNumberingProperties(const XML::Node* element) {
  for (const XML::Node* child = element ? element->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* name = child->GetLocalName();
    if (XmlTextStarts(name, u"i")) {
      // The fallback of 0 applies to an element that is present without "val"; a level whose
      // element is absent stays not given, so a merge can still inherit it.
      m_level = XmlGetIntAttribute(child, u"val", 0);
    } else if (XmlTextStarts(name, u"n")) {
      m_numId = XmlGetIntAttribute(child, u"val", 0);
    }
  }
}

std::optional<int32_t> CNumberingProperties::GetLevel() const { return Given(m_level, kNotGiven); }
std::optional<int32_t> CNumberingProperties::GetNumId() const { return Given(m_numId, kNotGiven); }

void CNumberingProperties::Merge(const CNumberingProperties& source) {
  // Level and number are merged independently, so a source may change the level and keep the
  // target's list.
  MergeValue(m_level, source.m_level, kNotGiven);
  MergeValue(m_numId, source.m_numId, kNotGiven);
}

}  // namespace TQ::OOXML::DOCX
