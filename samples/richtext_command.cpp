/*
 * Lays out one text on a page made in memory and prints each resulting line as JSON. Parse fills
 * the options, and RunRichText then builds page, style and text object, formats the text when a
 * width or an alignment asks for it, and runs the layout. The layout context collects the lines in
 * a list, which LineJson turns into output. Wrong arguments end the command before the engine is
 * used, and engine exceptions become exit status 1.
 */
#include "samples/richtext_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "samples/json_text.h"

namespace TQ::Sample {
namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

struct Options {
  std::string family = "Arial";
  double size = 12;
  // Unset means that the text is not wrapped to a width.
  std::optional<double> width;
  int32_t align = 1;
  bool rtl = false;
  bool shape = false;
  // Set at most once, by a plain argument or by --file. An empty text still counts as given,
  // because Parse tests for presence and not for length.
  std::optional<std::string> text;
};

// The whole string must be one finite number: "12pt" stops at the "p" and is refused, as are an
// empty string, "nan" and an overflowing "1e999".
std::optional<double> ParseDouble(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    // An option that lacks its value matches no branch below, and its leading dash then makes
    // Parse fail.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--font") == 0 && hasValue) {
      options.family = argv[++i];
      if (options.family.empty()) return false;
    } else if (std::strcmp(arg, "--size") == 0 && hasValue) {
      const std::optional<double> size = ParseDouble(argv[++i]);
      if (!size || *size < 0 || *size > 10000) return false;
      options.size = *size;
    } else if (std::strcmp(arg, "--width") == 0 && hasValue) {
      options.width = ParseDouble(argv[++i]);
      if (!options.width || !(*options.width > 0)) return false;
    } else if (std::strcmp(arg, "--align") == 0 && hasValue) {
      const char* value = argv[++i];
      if (std::strcmp(value, "left") == 0)
        options.align = 1;
      else if (std::strcmp(value, "center") == 0)
        options.align = 2;
      else if (std::strcmp(value, "right") == 0)
        options.align = 3;
      else
        return false;
    } else if (std::strcmp(arg, "--rtl") == 0) {
      options.rtl = true;
    } else if (std::strcmp(arg, "--shape") == 0) {
      options.shape = true;
    } else if (std::strcmp(arg, "--file") == 0 && hasValue && !options.text) {
      std::ifstream in(argv[++i], std::ios::binary);
      if (!in) return false;
      options.text.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (arg[0] != '-' && !options.text) {
      // A text that starts with a dash can come in through --file alone. An empty argument does
      // not start with one and is taken as an empty text.
      options.text = arg;
    } else {
      return false;
    }
  }
  return options.text.has_value();
}

WString Wide(const std::string& utf8) {
  return OS::CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()),
                                                       OS::CodePageUtf8);
}

// The width is the horizontal extent of the corners of the line's visible items, not a sum of
// glyph advances: items spanning x 10 to 22 and 22 to 30 give 20.
std::string LineJson(size_t index, const Content::RCLine& line) {
  std::u16string text;
  double left = 0, right = 0;
  bool any = false;
  std::string glyphs;
  for (const Content::RCLineItem& item : line.GetItems()) {
    // The end items: a soft line end has no text, a hard one is the line break.
    if (item.text.empty() || item.text == u"\n") continue;
    text.append(item.text.data(), item.text.size());
    for (const tq_point_f& p : item.quad) {
      // The first corner sets both bounds. Compared with the initial 0 instead, a line from 100 to
      // 112 would come out 112 wide and not 12.
      left = any ? std::min(left, static_cast<double>(p.x)) : p.x;
      right = any ? std::max(right, static_cast<double>(p.x)) : p.x;
      any = true;
    }
    // An item without a glyph has already added its text and corners, and is left out of the glyph
    // list alone.
    if (item.glyphId == Content::kNoGlyph) continue;
    if (!glyphs.empty()) glyphs += ",";
    glyphs += "[" + std::to_string(item.glyphId) + "," + JsonNumber(item.x) + "," + JsonNumber(item.y) + "]";
  }
  // A line without visible items is still reported, with width 0 and no glyphs.
  return "{\"line\":" + std::to_string(index) + ",\"text\":" + JsonText(std::u16string_view(text)) +
         ",\"width\":" + JsonNumber(any ? right - left : 0) + ",\"glyphs\":[" + glyphs + "]}";
}

}  // namespace

int RunRichText(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) return kUsage;
  try {
    Content::CRCHolder holder;
    ISmartPtr<Content::IRichContentEx> page =
        holder.AddPage(612, 792, options.shape ? Content::RichFormatShapeText : 0);
    Content::IRichCollectionEx* root = page->GetRootCollection();
    Content::CTextStyle* style = Content::AsTextStyle(page->CreateTextStyle(nullptr));
    const WString family = Wide(options.family);
    style->SetFontByName(family.c_str(), options.size, 400, false, 5);
    if (options.rtl) style->SetRightToLeft(true);
    Content::CRichText* text = Content::AsRichText(root->CreateObject(0, Content::RichObjectText));
    const WString body = Wide(*options.text);
    // For an empty body nothing is inserted, and the empty text object goes through the layout as
    // it is.
    if (!body.empty()) text->InsertText(0, body.c_str(), style);
    // Hard wraps are asked for just when a width is given. Without one, Format is called to align
    // a text that is neither empty nor left-aligned, with 0 in place of the width.
    if (options.width)
      text->Format(Content::TextFormatHardWraps | Content::TextFormatPlaceLines, *options.width,
                   options.align);
    else if (options.align != 1 && text->GetLength() > 0)
      text->Format(Content::TextFormatPlaceLines, 0, options.align);
    // Declared before the context that is given its address, so the list outlives it.
    Content::RCLineList lines;
    Content::RCTextLayoutContext layout;
    layout.Init(page.Get(), nullptr, &lines);
    layout.LayoutText(text, true);
    // Printing starts after the layout is complete, so a text that the engine refuses leaves no
    // partial output.
    for (size_t k = 0; k < lines.size(); ++k) std::printf("%s\n", LineJson(k, *lines[k]).c_str());
  } catch (const IException& e) {
    std::fprintf(stderr, "the text cannot be laid out (engine error 0x%X)\n",
                 static_cast<unsigned>(e.GetCode()));
    return kFailed;
  }
  return 0;
}

}  // namespace TQ::Sample
