/*
 * Reads a font file whole into memory, opens it through the engine and gathers its properties in
 * one JSON string, to which an outline, math data and the size of a written copy are added on
 * request. All options are checked before the file is opened, so wrong usage costs no reading. The
 * JSON is printed last, after the optional copy has been written, so that a run that fails on the
 * way leaves standard output empty. Engine errors are thrown on to the caller.
 */
#include "samples/font_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/math_font.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// An outline as path text in em units: M, L, Q, C, and Z closing each contour.
class CPathTextBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  void BeginGlyph(uint32_t) override {}
  // A new contour first ends the one before it, so a MoveTo that follows no ClosePath still leaves
  // every contour closed.
  void MoveTo(double x, double y) override {
    Close();
    Add("M", {x, y});
    m_open = true;
  }
  void LineTo(double x, double y) override { Add("L", {x, y}); }
  void QuadTo(double cx, double cy, double x, double y) override { Add("Q", {cx, cy, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add("C", {x1, y1, x2, y2, x3, y3});
  }
  void ClosePath() override { Close(); }
  void EndGlyph() override { Close(); }

  const std::string& Text() const { return m_text; }

 private:
  // Each operator and each number is set off by one space, with none before the first operator.
  // The text holds only letters, numbers and spaces, so it can be quoted in the JSON without
  // escaping.
  void Add(const char* op, std::initializer_list<double> values) {
    if (!m_text.empty()) m_text += ' ';
    m_text += op;
    for (double v : values) m_text += ' ' + JsonNumber(v);
  }
  // Writes Z once per contour: the flag is cleared here, so ClosePath followed by EndGlyph or by
  // MoveTo does not add a second one.
  void Close() {
    if (!m_open) return;
    m_text += " Z";
    m_open = false;
  }

  std::string m_text;
  // True from a MoveTo until its contour's Z is written.
  bool m_open = false;
};

// A format outside the four listed prints as unknown instead of ending the command.
const char* FormatName(int32_t format) {
  switch (format) {
    case FontFormatType1:
      return "Type1";
    case FontFormatCFF:
      return "CFF";
    case FontFormatTrueType:
      return "TrueType";
    case FontFormatOpenTypeCFF:
      return "OpenType-CFF";
    default:
      return "unknown";
  }
}

// Accepts text only if the number runs to its end. strtoull would read a sign and wrap a negative
// value round, so a leading sign is refused by hand; a number too large for it comes back as the
// largest unsigned long long, which the 32-bit limit turns away.
std::optional<uint32_t> ParseUnsigned(const char* text, int base) {
  if (!*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, base);
  if (*end || value > UINT32_MAX || *text == '-' || *text == '+') return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Glyph ids as "0,5,7-9" (each below 65,536, ranges ascending) into the keys of a used-glyph map.
bool ParseGlyphList(const char* text, FontGlyphMap& glyphs) {
  const std::string list(text);
  size_t start = 0;
  // With 0,5,7-9 the items are 0, 5 and 7-9, and the keys become 0, 5, 7, 8 and 9. The bound
  // includes the list's length, so an empty list or a comma at the end yields an empty item, which
  // fails to parse and refuses the whole list.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    const size_t dash = item.find('-');
    const std::optional<uint32_t> first = ParseUnsigned(item.substr(0, dash).c_str(), 10);
    const std::optional<uint32_t> last =
        dash == std::string::npos ? first : ParseUnsigned(item.substr(dash + 1).c_str(), 10);
    if (!first || !last || *first > *last || *last > 0xFFFF) return false;
    // The counter is wider than the key: a 16-bit one would wrap from 65535 to 0 and never end a
    // range that reaches 0xFFFF. An id listed twice keeps its one entry.
    for (uint32_t g = *first; g <= *last; ++g) glyphs.emplace(static_cast<uint16_t>(g), 0);
    start = comma + 1;
  }
  return true;
}

// The constants of a math font under their operations' names; display-style values follow
// under the name with "(display)".
std::string MathConstantsJson(IMathFont* math) {
  using Plain = double (IMathFont::*)();
  using Display = double (IMathFont::*)(bool);
  // Each row pairs the printed key with the getter that supplies it, and the rows print in this
  // order. A new constant needs only a row here, or in the second table when its getter takes the
  // display-style flag.
  static const std::pair<const char*, Plain> kPlain[] = {
      {"GetScriptPercentScaleDown", &IMathFont::GetScriptPercentScaleDown},
      {"GetScriptScriptPercentScaleDown", &IMathFont::GetScriptScriptPercentScaleDown},
      {"GetDelimitedSubFormulaMinHeight", &IMathFont::GetDelimitedSubFormulaMinHeight},
      {"GetDisplayOperatorMinHeight", &IMathFont::GetDisplayOperatorMinHeight},
      {"GetMathLeading", &IMathFont::GetMathLeading},
      {"GetAxisHeight", &IMathFont::GetAxisHeight},
      {"GetAccentBaseHeight", &IMathFont::GetAccentBaseHeight},
      {"GetFlattenedAccentBaseHeight", &IMathFont::GetFlattenedAccentBaseHeight},
      {"GetSubscriptShiftDown", &IMathFont::GetSubscriptShiftDown},
      {"GetSubscriptTopMax", &IMathFont::GetSubscriptTopMax},
      {"GetSubscriptBaselineDropMin", &IMathFont::GetSubscriptBaselineDropMin},
      {"GetSuperscriptShiftUp", &IMathFont::GetSuperscriptShiftUp},
      {"GetSuperscriptShiftUpCramped", &IMathFont::GetSuperscriptShiftUpCramped},
      {"GetSuperscriptBottomMin", &IMathFont::GetSuperscriptBottomMin},
      {"GetSuperscriptBaselineDropMax", &IMathFont::GetSuperscriptBaselineDropMax},
      {"GetSubSuperscriptGapMin", &IMathFont::GetSubSuperscriptGapMin},
      {"GetSuperscriptBottomMaxWithSubscript", &IMathFont::GetSuperscriptBottomMaxWithSubscript},
      {"GetSpaceAfterScript", &IMathFont::GetSpaceAfterScript},
      {"GetUpperLimitGapMin", &IMathFont::GetUpperLimitGapMin},
      {"GetUpperLimitBaselineRiseMin", &IMathFont::GetUpperLimitBaselineRiseMin},
      {"GetLowerLimitGapMin", &IMathFont::GetLowerLimitGapMin},
      {"GetLowerLimitBaselineDropMin", &IMathFont::GetLowerLimitBaselineDropMin},
      {"GetStretchStackTopShiftUp", &IMathFont::GetStretchStackTopShiftUp},
      {"GetStretchStackBottomShiftDown", &IMathFont::GetStretchStackBottomShiftDown},
      {"GetStretchStackGapAboveMin", &IMathFont::GetStretchStackGapAboveMin},
      {"GetStretchStackGapBelowMin", &IMathFont::GetStretchStackGapBelowMin},
      {"GetFractionRuleThickness", &IMathFont::GetFractionRuleThickness},
      {"GetSkewedFractionHorizontalGap", &IMathFont::GetSkewedFractionHorizontalGap},
      {"GetSkewedFractionVerticalGap", &IMathFont::GetSkewedFractionVerticalGap},
      {"GetOverbarVerticalGap", &IMathFont::GetOverbarVerticalGap},
      {"GetOverbarRuleThickness", &IMathFont::GetOverbarRuleThickness},
      {"GetOverbarExtraAscender", &IMathFont::GetOverbarExtraAscender},
      {"GetUnderbarVerticalGap", &IMathFont::GetUnderbarVerticalGap},
      {"GetUnderbarRuleThickness", &IMathFont::GetUnderbarRuleThickness},
      {"GetUnderbarExtraDescender", &IMathFont::GetUnderbarExtraDescender},
      {"GetRadicalRuleThickness", &IMathFont::GetRadicalRuleThickness},
      {"GetRadicalExtraAscender", &IMathFont::GetRadicalExtraAscender},
      {"GetRadicalKernBeforeDegree", &IMathFont::GetRadicalKernBeforeDegree},
      {"GetRadicalKernAfterDegree", &IMathFont::GetRadicalKernAfterDegree},
      {"GetRadicalDegreeBottomRaisePercent", &IMathFont::GetRadicalDegreeBottomRaisePercent},
  };
  static const std::pair<const char*, Display> kDisplay[] = {
      {"GetStackTopShiftUp", &IMathFont::GetStackTopShiftUp},
      {"GetStackBottomShiftDown", &IMathFont::GetStackBottomShiftDown},
      {"GetStackGapMin", &IMathFont::GetStackGapMin},
      {"GetFractionNumeratorShiftUp", &IMathFont::GetFractionNumeratorShiftUp},
      {"GetFractionDenominatorShiftDown", &IMathFont::GetFractionDenominatorShiftDown},
      {"GetFractionNumeratorGapMin", &IMathFont::GetFractionNumeratorGapMin},
      {"GetFractionDenominatorGapMin", &IMathFont::GetFractionDenominatorGapMin},
      {"GetRadicalVerticalGap", &IMathFont::GetRadicalVerticalGap},
  };
  std::string json;
  for (const auto& [name, get] : kPlain) {
    json += std::string(json.empty() ? "" : ", ") + "\"" + name + "\": " + JsonNumber((math->*get)());
  }
  for (const auto& [name, get] : kDisplay) {
    // The comma is unconditional because the first table has already put entries in the string.
    // Each getter is called twice, false for the plain name and true for the display one.
    json += std::string(", \"") + name + "\": " + JsonNumber((math->*get)(false)) + ", \"" + name +
            "(display)\": " + JsonNumber((math->*get)(true));
  }
  return json;
}

// One glyph's math data, its kerning at heights 0 and `size` and its construction at `size` em.
std::string MathGlyphJson(IMathFont* math, uint16_t glyph, double size, bool vertical) {
  // Starts with a comma, as the text is appended to the constants inside the same object.
  std::string json = ", \"italics_correction\": " + JsonNumber(math->GetItalicsCorrection(glyph)) +
                     ", \"top_accent\": " + JsonNumber(math->GetTopAccentAttachment(glyph)) +
                     ", \"extended_shape\": " + (math->IsExtendedShape(glyph) ? "true" : "false") +
                     ", \"kern\": [";
  const double heights[] = {0, size};
  for (int i = 0; i < 2; ++i) {
    // Set to 0 before each call, so a corner that the call leaves untouched prints as 0 and not as
    // the value of the last height.
    double tr = 0, tl = 0, br = 0, bl = 0;
    math->GetMathKern(glyph, heights[i], tr, tl, br, bl);
    json += std::string(i ? ", " : "") + "{\"height\": " + JsonNumber(heights[i]) +
            ", \"top_right\": " + JsonNumber(tr) + ", \"top_left\": " + JsonNumber(tl) +
            ", \"bottom_right\": " + JsonNumber(br) + ", \"bottom_left\": " + JsonNumber(bl) + "}";
  }
  double box[4], italics = 0;
  // Called twice: with room for 0 parts and null arrays it serves to get the count, then the
  // arrays of that size are filled. Both calls must get the same glyph, direction and size, or the
  // count might not fit the arrays.
  const uint32_t count = math->GetGlyphConstruction(glyph, vertical, size, 0, nullptr, nullptr, box, italics);
  std::vector<uint16_t> glyphs(count);
  std::vector<double> offsets(count);
  math->GetGlyphConstruction(glyph, vertical, size, count, glyphs.data(), offsets.data(), box, italics);
  json += "], \"construction\": {\"size\": " + JsonNumber(size) +
          ", \"direction\": " + (vertical ? "\"vertical\"" : "\"horizontal\"") + ", \"parts\": [";
  for (uint32_t i = 0; i < count; ++i) {
    json +=
        std::string(i ? ", " : "") + "[" + std::to_string(glyphs[i]) + ", " + JsonNumber(offsets[i]) + "]";
  }
  json += "], \"box\": [" + JsonNumber(box[0]) + ", " + JsonNumber(box[1]) + ", " + JsonNumber(box[2]) +
          ", " + JsonNumber(box[3]) + "], \"italics_correction\": " + JsonNumber(italics) + "}";
  return json;
}

}  // namespace

int RunFont(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* path = argv[2];
  uint32_t face = 0;
  const char* glyphText = nullptr;
  const char* writePath = nullptr;
  const char* glyphList = nullptr;
  const char* sizeText = nullptr;
  bool mathData = false, horizontal = false;
  for (int i = 3; i < argc; i += 2) {
    // The flags take no value.
    if (std::strcmp(argv[i], "--math") == 0 || std::strcmp(argv[i], "--horizontal") == 0) {
      (argv[i][2] == 'm' ? mathData : horizontal) = true;
      // Undoes half of the loop's step of 2: a flag at index 3 sets i to 2, and the step then
      // leads to 4, the next argument.
      --i;
      continue;
    }
    if (i + 1 >= argc) return kUsageError;
    if (std::strcmp(argv[i], "--size") == 0) {
      sizeText = argv[i + 1];
    } else if (std::strcmp(argv[i], "--face") == 0) {
      const std::optional<uint32_t> n = ParseUnsigned(argv[i + 1], 10);
      if (!n) return kUsageError;
      face = *n;
    } else if (std::strcmp(argv[i], "--glyph") == 0) {
      glyphText = argv[i + 1];
    } else if (std::strcmp(argv[i], "--write") == 0) {
      writePath = argv[i + 1];
    } else if (std::strcmp(argv[i], "--glyphs") == 0) {
      glyphList = argv[i + 1];
    } else {
      return kUsageError;
    }
  }
  FontGlyphMap usedGlyphs;
  // --glyphs is taken only together with --write, and the list is parsed in the same test, so a
  // malformed one is refused before a file is touched.
  if (glyphList && (!writePath || !ParseGlyphList(glyphList, usedGlyphs))) return kUsageError;
  // --size and --horizontal belong to a glyph's math data, which needs both --glyph and --size.
  double size = 0;
  if ((sizeText || horizontal) && !mathData) return kUsageError;
  if (mathData && glyphText && !sizeText) return kUsageError;
  if (sizeText) {
    char* end = nullptr;
    size = std::strtod(sizeText, &end);
    // strtod leaves end at the start of an empty text, where *end is also 0, so emptiness needs
    // its own test; otherwise it would pass as size 0.
    if (!*sizeText || *end || !glyphText) return kUsageError;
  }
  // A glyph id, or a character as U+XXXX mapped through the font.
  std::optional<uint32_t> glyphId, character;
  if (glyphText) {
    if (std::strncmp(glyphText, "U+", 2) == 0 || std::strncmp(glyphText, "u+", 2) == 0) {
      // U+0041 is read in base 16 from the third character on and gives 65.
      character = ParseUnsigned(glyphText + 2, 16);
      if (!character) return kUsageError;
    } else {
      glyphId = ParseUnsigned(glyphText, 10);
      if (!glyphId) return kUsageError;
    }
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvane: cannot read %s\n", path);
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream is given a 32-bit length, so the size is checked before the cast below could cut it
  // short.
  if (bytes.size() >= UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  ISmartPtr<IFontFile> font = CreateFontFile(holder, face, nullptr, 1);
  if (!font) ThrowEngineError(ErrorInvalidFormat);

  uint32_t faces = 1, faceUsed = 0;
  bool variable = false;
  IMathFont* math = nullptr;
  const int32_t format = font->GetFormat();
  // Only these two formats are cast to the class that knows faces, variations and math; for the
  // others the defaults stand: one face, index 0, not variable, no math font.
  if (format == FontFormatTrueType || format == FontFormatOpenTypeCFF) {
    auto* sfnt = static_cast<CTrueTypeFont*>(font.Get());
    faces = sfnt->GetFaceCount();
    faceUsed = sfnt->GetFaceIndex();
    variable = sfnt->IsVariable();
    math = sfnt->GetMathFont();
  }
  WString family, postscript;
  font->GetFamilyName(family);
  font->GetPostScriptName(postscript);
  const tq_rect box = font->GetBBox();
  // The box is held as origin and size but printed as two corners: x -100 with width 1100 gives
  // -100 and 1000.
  std::string json =
      std::string("{\"format\": \"") + FormatName(format) + "\", \"faces\": " + std::to_string(faces) +
      ", \"face\": " + std::to_string(faceUsed) + ", \"family\": " + JsonText(family) +
      ", \"postscript\": " + JsonText(postscript) + ", \"glyphs\": " + std::to_string(font->GetGlyphCount()) +
      ", \"ascent\": " + JsonNumber(font->GetAscent()) + ", \"descent\": " + JsonNumber(font->GetDescent()) +
      ", \"line_gap\": " + JsonNumber(font->GetLineGap()) + ", \"bbox\": [" + JsonNumber(box.x) + ", " +
      JsonNumber(box.y) + ", " + JsonNumber(box.x + box.width) + ", " + JsonNumber(box.y + box.height) +
      "], \"weight\": " + std::to_string(font->GetWeight()) +
      ", \"width_class\": " + std::to_string(font->GetWidthClass()) +
      ", \"italic_angle\": " + JsonNumber(font->GetItalicAngle()) +
      ", \"variable\": " + (variable ? "true" : "false");
  uint32_t glyph = 0;
  if (glyphText) {
    // The option parsing has set exactly one of the two, so the id can be dereferenced when there
    // is no character.
    glyph = character ? font->GlyphIdFromCode(*character, true) : *glyphId;
    CPathTextBuilder outline;
    font->BuildGlyph(glyph, &outline, 0);
    json += ", \"glyph\": " + std::to_string(glyph) +
            ", \"advance\": " + JsonNumber(font->GetAdvanceWidth(glyph)) + ", \"outline\": \"" + outline.Text() +
            "\"";
  }
  if (mathData) {
    // A font without math data gets an explicit null, so the key is present whenever --math was
    // given.
    if (!math) {
      json += ", \"math\": null";
    } else {
      json += ", \"math\": {" + MathConstantsJson(math);
      // The glyph's math data take a 16-bit id; a larger id gets the constants alone rather than
      // the data of a truncated one. Without --horizontal the construction is vertical.
      if (glyphText && glyph <= 0xFFFF)
        json += MathGlyphJson(math, static_cast<uint16_t>(glyph), size, !horizontal);
      json += "}";
    }
  }
  if (writePath) {
    // The whole font as TrueType, or with --glyphs the program embedded for those glyphs.
    ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
    ISmartPtr<IStream> out = written;
    if (glyphList) {
      font->WriteFontProgram(out, &usedGlyphs, nullptr);
    } else {
      font->WriteTrueType(out, nullptr, nullptr);
    }
    std::vector<char> data(written->GetSize());
    // The writing has moved the position on, so without this the read would not begin at the first
    // byte.
    written->Rewind();
    if (!data.empty()) written->Read(data.data(), static_cast<uint32_t>(data.size()));
    std::ofstream file(writePath, std::ios::binary);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Stream errors stick, so this one test catches a failed open, a failed write and a failed
    // flush.
    if (!file.flush()) {
      std::fprintf(stderr, "orvane: cannot write %s\n", writePath);
      return 1;
    }
    json += ", \"written\": " + std::to_string(data.size());
  }
  json += "}\n";
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
