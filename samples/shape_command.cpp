/*
 * Shapes text or measures a font through the engine's DirectWrite service and prints the result as
 * one JSON line. RunTextCommand picks RunShape or RunMetrics by name; both read their arguments
 * through ParseOptions, convert UTF-8 to UTF-16 and select the font by family and a packed style
 * word. Shaping needs a text and resolves its bidirectional levels before it asks for glyphs.
 * Measuring works without a text, and with one adds figures for each character. Bad arguments
 * return 2, a font or shaping failure 1.
 */
#include "samples/shape_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "engine/foundation/memory/allocator.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "samples/arguments.h"
#include "samples/json_text.h"

namespace TQ::Sample {

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

// An empty family means that none was given, which ParseOptions refuses. The text is optional so
// that an empty text differs from a missing one.
struct TextOptions {
  std::string family;
  uint32_t weight = 400;
  bool italic = false;
  bool rtl = false;
  std::optional<std::string> text;
};

// The byte count is passed along, so the conversion does not depend on a terminating null.
std::u16string Utf16(const std::string& utf8) {
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(
      utf8.data(), static_cast<int32_t>(utf8.size()), OS::CodePageUtf8);
  return std::u16string(wide.data(), wide.size());
}

bool ReadTextFile(const char* path, std::string& text) {
  // Binary mode keeps the line ends as they are in the file, so they count as characters of the
  // text.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Parses the options shared by both commands; `textOption` names the option that carries the
// text ("" for the last plain argument).
bool ParseOptions(int argc, char** argv, const char* textOption, TextOptions& options) {
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--family") == 0 && hasValue) {
      options.family = argv[++i];
    } else if (std::strcmp(arg, "--weight") == 0 && hasValue) {
      const std::optional<uint32_t> weight = ParseNumber(argv[++i]);
      if (!weight || *weight < 1 || *weight > 999) return false;
      options.weight = *weight;
    } else if (std::strcmp(arg, "--bold") == 0) {
      options.weight = 700;
    } else if (std::strcmp(arg, "--italic") == 0) {
      options.italic = true;
    } else if (std::strcmp(arg, "--rtl") == 0) {
      options.rtl = true;
    } else if (std::strcmp(arg, "--text-file") == 0 && hasValue && !options.text) {
      std::string text;
      if (!ReadTextFile(argv[++i], text)) return false;
      options.text = text;
    } else if (*textOption && std::strcmp(arg, textOption) == 0 && hasValue && !options.text) {
      // The value is taken as it is, so it may begin with a dash, unlike the plain argument below.
      options.text = argv[++i];
    } else if (!*textOption && arg[0] != '-' && !options.text) {
      options.text = arg;
    } else {
      return false;
    }
  }
  return !options.family.empty();
}

// The style word: weight / 50, normal width, italic slant.
uint32_t StyleOf(const TextOptions& options) {
  // Normal 400 gives 8 | 0x500 = 0x508, and bold italic gives 14 | 0x500 | 0x2000 = 0x250E. The
  // division drops the remainder, so 420 selects the same style as 400. ParseOptions caps the
  // weight at 999, which gives 19 and stays clear of the width at bit 8.
  return (options.weight / 50) | (5u << 8) | (options.italic ? 0x2000u : 0u);
}

}  // namespace

int RunShape(int argc, char** argv) {
  TextOptions options;
  if (!ParseOptions(argc, argv, "", options) || !options.text) return kUsage;
  const std::u16string text = Utf16(*options.text);
  OS::CDWriteLibrary* service = OS::CSystemTools::Instance()->GetDWriteLibrary();
  const WString family = Utf16(options.family).c_str();
  tq_vector<uint8_t> levels;
  // The levels must be ready before shaping, which reads them through levels.data(); options.rtl
  // sets the direction the analysis starts from.
  service->AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), options.rtl, levels);
  tq_vector<uint16_t> glyphs;
  tq_vector<uint32_t> logical;
  tq_vector<WString> clusters;
  // An empty text is not an error: shaping is skipped, the three arrays print empty and the result
  // is 0.
  if (!text.empty() &&
      !service->ShapeText(family.c_str(), StyleOf(options), text.data(), static_cast<int32_t>(text.size()),
                          levels.data(), glyphs, logical, &clusters)) {
    std::fprintf(stderr, "the family is not installed or the text cannot be shaped\n");
    return kFailed;
  }
  std::string line = "{\"glyphs\":[";
  for (size_t i = 0; i < glyphs.size(); ++i) line += (i ? "," : "") + std::to_string(glyphs[i]);
  line += "],\"logical\":[";
  for (size_t i = 0; i < logical.size(); ++i) line += (i ? "," : "") + std::to_string(logical[i]);
  line += "],\"clusters\":[";
  for (size_t i = 0; i < clusters.size(); ++i)
    line += (i ? "," : "") + JsonText(std::u16string_view(clusters[i].data(), clusters[i].size()));
  line += "]}";
  std::printf("%s\n", line.c_str());
  return 0;
}

int RunMetrics(int argc, char** argv) {
  TextOptions options;
  if (!ParseOptions(argc, argv, "--chars", options)) return kUsage;
  OS::CDWriteLibrary* service = OS::CSystemTools::Instance()->GetDWriteLibrary();
  WString family = Utf16(options.family).c_str();
  uint32_t style = StyleOf(options);
  TComPtr<IDWriteFontFace> face;
  TComPtr<IDWriteFont> font;
  if (!service->FindFontFace(family, style, face.ReleaseAndGetAddressOf(), font.ReleaseAndGetAddressOf()) ||
      !face) {
    std::fprintf(stderr, "the family is not installed\n");
    return kFailed;
  }
  DWRITE_FONT_METRICS m{};
  face->GetMetrics(&m);
  // Held as double so that the divisions below give fractions of the em instead of whole numbers.
  const double u = m.designUnitsPerEm;
  // With 1000 units per em, ascent 900 and descent 300, descentShare is 300 / 1200 = 0.25 and
  // extraHeight is 0.9 + 0.3 - 1 = 0.2. The share falls back to 0 when both are 0.
  const double a = m.ascent, d = m.descent;
  std::string line = "{\"family\":" + JsonText(std::u16string_view(family.data(), family.size())) +
                     ",\"simulations\":" + std::to_string(face->GetSimulations()) +
                     ",\"unitsPerEm\":" + std::to_string(m.designUnitsPerEm) +
                     ",\"descentShare\":" + JsonNumber(a + d > 0 ? d / (a + d) : 0) +
                     ",\"extraHeight\":" + JsonNumber(a / u + d / u - 1) +
                     ",\"ascent\":" + JsonNumber(a / u) + ",\"descent\":" + JsonNumber(d / u) +
                     ",\"lineGap\":" + JsonNumber(m.lineGap / u) +
                     ",\"underlinePosition\":" + JsonNumber(m.underlinePosition / u) +
                     ",\"underlineThickness\":" + JsonNumber(m.underlineThickness / u) +
                     ",\"strikethroughPosition\":" + JsonNumber(m.strikethroughPosition / u) +
                     ",\"strikethroughThickness\":" + JsonNumber(m.strikethroughThickness / u);
  if (options.text) {
    const std::u16string text = Utf16(*options.text);
    line += ",\"advances\":[";
    std::string has = ",\"hasCharacter\":[";
    double top = 0, depth = 0;
    bool first = true;
    for (size_t i = 0; i < text.size();) {
      uint32_t c = text[i++];
      // Joins a surrogate pair into one code point, so the arrays have one entry for each
      // character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
      // its partner is looked up under its own value.
      if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
      uint16_t glyph = 0;
      DWRITE_GLYPH_METRICS gm{};
      face->GetGlyphIndices(&c, 1, &glyph);
      face->GetDesignGlyphMetrics(&glyph, 1, &gm);
      line += (first ? "" : ",") + JsonNumber(gm.advanceWidth / u);
      bool exists = false;
      if (font) font->HasCharacter(c, &exists);
      has += std::string(first ? "" : ",") + (exists ? "true" : "false");
      first = false;
      // Glyph 0 is the font's missing-character glyph. Its advance is still listed, to keep the
      // arrays in step with the text, but its box must not count as ink.
      if (glyph != 0) {
        // The highest ink above the baseline. With an origin of 900 and a top bearing of 200 it is
        // 700.
        top = std::max(top, double(gm.verticalOriginY - gm.topSideBearing));
        // The deepest ink below the baseline: an advance height of 1200, a bottom bearing of 100
        // and an origin of 900 give 200. The 64-bit type matters because advanceHeight is
        // unsigned: for a glyph that ends above the baseline a 32-bit result would wrap to a huge
        // number instead of going negative and losing to the 0 in depth.
        depth =
            std::max(depth, double(int64_t{gm.advanceHeight} - gm.bottomSideBearing - gm.verticalOriginY));
      }
    }
    // The top and the depth may come from different characters, so this is the height of the whole
    // set, not of its tallest glyph.
    line += "]" + has + "],\"inkHeight\":" + JsonNumber((top + depth) / u);
  }
  line += "}";
  std::printf("%s\n", line.c_str());
  return 0;
}

// Returns -1 for a name that is neither command, a value the two commands do not return, so the
// caller can tell it from their results.
int RunTextCommand(const char* command, int argc, char** argv) {
  if (std::strcmp(command, "shape") == 0) return RunShape(argc, argv);
  if (std::strcmp(command, "metrics") == 0) return RunMetrics(argc, argv);
  return -1;
}

}  // namespace TQ::Sample
