/*
 * Prints the computed style of each entity of one markup file. RunStyle reads the file, picks
 * parser and default sheet by the name's ending and lets a provider join the parsed tree, the root
 * style and that sheet. PrintWalk then steps the provider until it yields no entity, and StyleLine
 * formats what it meets. The sheet and root style have to be ready before the provider is built,
 * since its constructor takes both.
 */
#include "samples/style_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/fb2_provider.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"
#include "samples/files_commands.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsage = 2;

// The value of `key` in a flat JSON object: the text after its colon up to "," or "}" (a string
// without its quotes). False when the key is absent.
bool JsonField(const std::string& json, const char* key, std::string& value) {
  // The quotes are part of the search, so "lineSpacing" does not match inside "lineSpacingMode".
  const std::string quoted = std::string("\"") + key + "\"";
  size_t at = json.find(quoted);
  if (at == std::string::npos) return false;
  at = json.find(':', at + quoted.size());
  if (at == std::string::npos) return false;
  ++at;
  while (at < json.size() && json[at] == ' ') ++at;
  // A quoted value runs to the next quote, so commas inside it survive: "font": "A, B" gives A, B.
  // An empty string counts as present.
  if (at < json.size() && json[at] == '"') {
    const size_t end = json.find('"', at + 1);
    if (end == std::string::npos) return false;
    value = json.substr(at + 1, end - at - 1);
    return true;
  }
  // A bare value ends at the comma or brace: from "size": 12, the search starts at the 1 and
  // yields 12. Nothing before the delimiter counts as an absent key.
  const size_t end = json.find_first_of(",}", at);
  value = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return !value.empty();
}

// Settings: {"font": "Arial", "size": 12, "lineSpacingMode": 0, "lineSpacing": 1.2,
// "options": 0, "italic": false, "underline": false, "lineThrough": false}.
bool ReadSettings(const std::string& json, XHTML::StyleRootSettings& settings, WString& font,
                  uint32_t& options) {
  // Only the opening brace is checked. Unknown keys are ignored, and a key that is absent leaves
  // its setting as the caller had it.
  if (json.empty() || json.front() != '{') return false;
  std::string value;
  if (JsonField(json, "font", value)) {
    for (char c : value) font += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  if (JsonField(json, "size", value)) settings.fontSize = std::atof(value.c_str());
  if (JsonField(json, "lineSpacingMode", value)) settings.lineSpacingMode = std::atoi(value.c_str());
  if (JsonField(json, "lineSpacing", value)) settings.lineSpacing = std::atof(value.c_str());
  // Base 0 lets the prefix choose the notation: 16, 0x10 and 020 all give 16.
  if (JsonField(json, "options", value))
    options = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
  // Just the exact word true switches a flag on; another value switches it off.
  if (JsonField(json, "italic", value)) settings.italic = value == "true";
  if (JsonField(json, "underline", value)) settings.underline = value == "true";
  if (JsonField(json, "lineThrough", value)) settings.lineThrough = value == "true";
  // atof gives 0 for text that is no number, so a malformed size is refused here together with
  // zero and negative ones.
  return settings.fontSize > 0;
}

std::string ColorText(const ColorRecord& color) {
  std::string out = "[";
  for (int i = 0; i < 4; ++i) out += (i ? ", " : "") + JsonNumber(color.GetFloat(i));
  return out + "]";
}

// The order is that of the CSS shorthand: top, right, bottom, left.
std::string Sides(double top, double right, double bottom, double left) {
  return "[" + JsonNumber(top) + ", " + JsonNumber(right) + ", " + JsonNumber(bottom) + ", " +
         JsonNumber(left) + "]";
}

// Builds the line piece by piece: path and kind come first, text follows for text entities alone,
// and the style fields are added if there is a style.
std::string StyleLine(const std::string& path, XHTML::CEntity* entity) {
  XHTML::IStyle* style = entity->GetStyle();
  std::string line = "{\"path\": " + JsonString(path) + ", \"kind\": " + std::to_string(entity->GetKind());
  if (entity->GetKind() == XHTML::KindText) line += ", \"text\": " + JsonText(entity->GetText());
  // Without a style the object is closed early, so readers of the output must accept lines that
  // have no style fields.
  if (!style) return line + "}";
  // Three font properties share one number: weight in steps of 50 from bit 0, stretch from bit 8,
  // style from bit 12. Weight 400, stretch 5 and style 1 give 8 + 1280 + 4096 = 5384.
  const uint32_t packed = static_cast<uint32_t>(style->GetFontWeight() / 50) |
                          static_cast<uint32_t>(style->GetFontStretch()) << 8 |
                          static_cast<uint32_t>(style->GetFontStyle()) << 12;
  line += ", \"display\": " + std::to_string(style->GetDisplay()) +
          ", \"position\": " + std::to_string(style->GetPositioning()) +
          ", \"float\": " + std::to_string(style->GetFloat()) + ", \"font\": " + std::to_string(packed) +
          ", \"family\": " + JsonText(style->GetFontFamily()) +
          ", \"size\": " + JsonNumber(style->GetFontSize()) +
          ", \"lineHeight\": " + JsonNumber(style->GetLineHeight());
  line += ", \"margin\": " + Sides(style->GetMarginTop(nullptr), style->GetMarginRight(nullptr),
                                   style->GetMarginBottom(nullptr), style->GetMarginLeft(nullptr));
  line += ", \"border\": " + Sides(style->GetBorderTopWidth(), style->GetBorderRightWidth(),
                                   style->GetBorderBottomWidth(), style->GetBorderLeftWidth());
  line += ", \"padding\": " + Sides(style->GetPaddingTop(nullptr), style->GetPaddingRight(nullptr),
                                    style->GetPaddingBottom(nullptr), style->GetPaddingLeft(nullptr));
  line += ", \"color\": " + ColorText(style->GetColor()) +
          ", \"background\": " + ColorText(style->GetBackgroundColor());
  return line + "}";
}

// One line per entity from `entity` on (after `body` when the walk met it first); the path of
// every open container as tag[position].
void PrintWalk(XHTML::CBaseHTMLProvider& provider, ISmartPtr<XHTML::CEntity> entity, XHTML::CEntity* body) {
  // Steps of the open containers, and per level the element children met so far (counted here:
  // asking each element for its position would walk its siblings every time).
  std::vector<std::string> path;
  // Holds one counter more than `path` has steps; the first belongs to the top level.
  std::vector<int> children = {0};
  auto print = [&](XHTML::CEntity* e) {
    std::string where;
    for (const std::string& step : path) where += "/" + step;
    std::string step = "#text";
    if (e->GetKind() != XHTML::KindText) {
      // The position counts all element siblings, not those of the same tag: a p followed by a div
      // become p[1] and div[2]. Text entities stay #text and do not raise the counter.
      step = std::string(e->GetTagName().c_str()) + "[" + std::to_string(++children.back()) + "]";
    }
    std::printf("%s\n", StyleLine(where + "/" + step, e).c_str());
    // The step is opened after its own line is printed, so a container's path names it once and
    // its children carry it as a prefix.
    if (e->IsOpenContainer()) {
      path.push_back(step);
      children.push_back(0);
    }
  };
  // The body goes out first, and if it is an open container its step prefixes the entities that
  // follow.
  if (body) print(body);
  for (; entity; provider.NextEntity(entity)) {
    // A closed container marks the end of one opened earlier; it removes a level and prints
    // nothing.
    if (entity->IsClosedContainer()) {
      if (!path.empty()) path.pop_back();
      // The top counter is kept even if more containers close than were opened, so children.back()
      // stays valid.
      if (children.size() > 1) children.pop_back();
      continue;
    }
    print(entity.Get());
  }
}

// Ignores case in `text` only, so `suffix` has to be given in lower case: "BOOK.FB2" ends with
// ".fb2".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

int RunStyle(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--settings") == 0)) return kUsage;
  const std::string file = argv[2];
  XHTML::StyleRootSettings settings;
  WString font = u"Arial";
  uint32_t options = 0;
  if (argc == 5) {
    // ReadSettings appends to `font`, so the default is taken out first and put back below if the
    // settings name no font.
    font.clear();
    if (!ReadSettings(argv[4], settings, font, options)) return kUsage;
    if (font.empty()) font = u"Arial";
  }
  settings.fontName = font;
  ISmartPtr<CMemoryStream> stream;
  if (!ReadFile(file.c_str(), stream)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", file.c_str());
    return 1;
  }
  try {
    // The name alone decides. Whatever is neither .fb2, .xhtml nor .xht goes to the HTML parser,
    // including names without an extension.
    const bool book = EndsWith(file, ".fb2");
    const bool xhtml = EndsWith(file, ".xhtml") || EndsWith(file, ".xht");
    CSS::CManager userAgent;
    userAgent.AddStyleText(book ? XHTML::kFictionBookUserAgentSheet : XHTML::kHtmlUserAgentSheet);
    ISmartPtr<XHTML::IStyle> root = XHTML::CXHTMLStyle::CreateRootStyle(settings, options);
    // The providers work on the root of one of these two, so both are declared outside the
    // branches and outlive the provider.
    CHtmlDocument document;
    XML::Document xml;
    if (book || xhtml) {
      uint64_t count = stream->GetSize();
      const uint8_t* bytes = stream->GetBuffer(count, 0);
      xml.LoadFromText(bytes, static_cast<uint32_t>(count));
    } else {
      document.Parse(stream.Get());
    }
    ISmartPtr<XHTML::CEntity> entity, body;
    WString title;
    if (book) {
      XHTML::CFB2Provider provider(xml.GetRoot(), root.Get(), &userAgent);
      provider.LoadBook(body);
      // Moves from the empty `entity` to the first one; in the other branches CollectStylesheets
      // receives `entity` for the walk to start from.
      provider.NextEntity(entity);
      PrintWalk(provider, entity, body.Get());
    } else if (xhtml) {
      XHTML::CXHTMLProvider provider(xml.GetRoot(), root.Get(), &userAgent);
      provider.CollectStylesheets(entity, nullptr, body, title);
      PrintWalk(provider, entity, body.Get());
    } else {
      XHTML::CGumboProvider provider(document.GetRoot(), root.Get(), &userAgent);
      provider.CollectStylesheets(entity, nullptr, body, title);
      PrintWalk(provider, entity, body.Get());
    }
  } catch (const IException& e) {
    // Lines printed before the failure stay on stdout, so status 1 can come with partial output.
    std::fprintf(stderr, "orvane: %s: %s\n", file.c_str(), EngineErrorText(e.GetCode()));
    return 1;
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
