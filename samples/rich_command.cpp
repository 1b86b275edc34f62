/*
 * Shows the tree of rich objects on the selected pages as JSON lines, or with --commit writes that
 * rich content back into the pages and saves the document. Both modes share one page loop: the
 * page's rich content is requested in the chosen format, then either printed depth first or
 * extended with the added texts and committed. An engine error ends only the page it occurs on.
 * Fonts are embedded after the last page and before the save, once all text is in place.
 */
#include "samples/rich_command.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;
// Transform data is written and read back, so that groups keep their matrices exactly.
constexpr uint32_t kRichFormat = 0x0C;

// A single number is a span of one page: "7" gives 7 to 7, "3-5" gives 3 to 5. Page 0 and reversed
// spans such as "5-3" are refused, and first and last are written only on success.
bool ParseRange(const char* value, uint32_t& first, uint32_t& last) {
  const std::string text(value);
  const size_t dash = text.find('-');
  const auto a = ParseNumber(text.substr(0, dash).c_str());
  const auto b = dash == std::string::npos ? a : ParseNumber(text.substr(dash + 1).c_str());
  if (!a || !b || *a == 0 || *b < *a) return false;
  first = *a;
  last = *b;
  return true;
}

// The "kind" value of the JSON lines. A type outside the list is printed as "unknown", so the
// listing goes on.
const char* KindName(int32_t kind) {
  switch (kind) {
    case Content::RichObjectBase:
      return "mark";
    case Content::RichObjectGroup:
      return "group";
    case Content::RichObjectVector:
      return "vector";
    case Content::RichObjectRaster:
      return "raster";
    case Content::RichObjectText:
      return "text";
    case Content::RichObjectComposite:
      return "composite";
    default:
      return "unknown";
  }
}

// The line is built whole and written in one call, so an error thrown by the object halfway leaves
// no broken JSON in the output.
void PrintObject(uint32_t page, uint32_t depth, Content::IRichObject* object) {
  tq_matrix matrix;
  object->GetMatrix(matrix);
  std::string line = "{\"page\": " + std::to_string(page) + ", \"depth\": " + std::to_string(depth) +
                     ", \"kind\": \"" + KindName(object->GetType()) + "\", \"matrix\": [";
  double v[6];
  matrix.GetValues(v);
  for (int i = 0; i < 6; ++i) line += (i ? ", " : "") + JsonNumber(v[i]);
  line += "], \"bounds\": ";
  // Bounds that cannot be worked out cost only this field, which becomes null; the rest of the
  // object is still printed. They are written as two corners, not as a size: x 10, y 20, width
  // 100, height 50 gives [10, 20, 110, 70].
  try {
    tq_matrix total;
    object->GetTotalMatrix(total);
    tq_rect bounds{};
    object->GetBounds(total, bounds);
    line += "[" + JsonNumber(bounds.x) + ", " + JsonNumber(bounds.y) + ", " +
            JsonNumber(bounds.x + bounds.width) + ", " + JsonNumber(bounds.y + bounds.height) + "]";
  } catch (const IException&) {
    line += "null";
  }
  line += ", \"opacity\": " + JsonNumber(object->GetOpacity());
  line += std::string(", \"clip\": ") + (object->GetClip() ? "true" : "false");
  line += ", \"mark\": ";
  Content::IMarkInfoEx* mark = object->GetMarkInfo();
  // An object without a mark and a mark without a tag both print null.
  const char16_t* tag = mark ? mark->GetTagRaw() : nullptr;
  line += tag ? JsonText(std::u16string_view(tag)) : "null";
  line += ", \"text\": ";
  // The type test is what makes the static_cast valid. A text object without text prints "", which
  // keeps it apart from other kinds, which print null.
  if (object->GetType() == Content::RichObjectText) {
    ISmartPtr<IStr> text = static_cast<Content::IRichTextEx*>(object)->GetText();
    line += text ? JsonText(std::u16string_view(text->GetText())) : "\"\"";
  } else {
    line += "null";
  }
  line += "}\n";
  std::fputs(line.c_str(), stdout);
}

// Each object is printed before its children, so a reader can rebuild the tree from the order and
// the depth, which is 0 for the root's own objects. The nesting limit bounds the recursion.
void PrintCollection(uint32_t page, uint32_t depth, Content::IRichCollectionEx* collection) {
  if (!collection || depth > Content::kMaxRichNesting) return;
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    Content::IRichObject* object = collection->GetAt(i);
    if (!object) continue;
    PrintObject(page, depth, object);
    if (Content::IRichCollectionEx* children = Content::GetChildCollection(object))
      PrintCollection(page, depth + 1, children);
  }
}

// X,Y,FAMILY,SIZE,TEXT: the text may hold commas itself.
struct AddedText {
  double x = 0, y = 0, size = 0;
  std::string family, text;
};

// Only the first four commas separate fields. "72,700,Serif,12,Hello, world" gives x 72, y 700,
// family Serif, size 12 and the text "Hello, world". The caller must drop the result on false,
// since some fields may already be set.
bool ParseAddedText(const char* value, AddedText& added) {
  std::string rest(value);
  std::string fields[4];
  for (std::string& field : fields) {
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) return false;
    field = rest.substr(0, comma);
    rest = rest.substr(comma + 1);
  }
  char* end = nullptr;
  added.x = std::strtod(fields[0].c_str(), &end);
  // strtod accepts an empty field without leaving a rest, so emptiness is tested apart from
  // trailing characters.
  if (fields[0].empty() || *end) return false;
  added.y = std::strtod(fields[1].c_str(), &end);
  if (fields[1].empty() || *end) return false;
  added.size = std::strtod(fields[3].c_str(), &end);
  // Written as !(size > 0) so that NaN is refused along with zero and negative sizes; infinity
  // fails the upper limit.
  if (fields[3].empty() || *end || !(added.size > 0) || added.size > 10000) return false;
  if (fields[2].empty() || rest.empty()) return false;
  added.family = fields[2];
  added.text = rest;
  return true;
}

// A text object at (x, y) of the page in black, in the family at the size.
void AddText(Content::IRichContentEx* content, const AddedText& added) {
  Content::IRichCollectionEx* root = content->GetRootCollection();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  // Inserting at GetCount() puts the new object after those already in the root.
  auto* text =
      static_cast<Content::IRichTextEx*>(root->CreateObject(root->GetCount(), Content::RichObjectText));
  if (!text) ThrowEngineError(ErrorInvalidUse);
  // A pure translation: the text is moved to (x, y) without scaling or turning.
  text->SetMatrix(tq_matrix(1, 0, 0, 1, added.x, added.y));
  Content::ITextStyle* style = content->CreateDefaultTextStyle();
  // Zeroed components under the RGB tag are black.
  ColorRecord black{};
  black.tag = ColorTagRGBFloat;
  const WString family = PDF::Utf8ToWide(AString(added.family.c_str()));
  style->SetFontAndFill(black, family.c_str(), added.size, 400, false, 5);
  const WString characters = PDF::Utf8ToWide(AString(added.text.c_str()));
  text->AppendText(style, characters.c_str(), static_cast<uint32_t>(characters.size()), 0, nullptr);
}

}  // namespace

// Gives 0 when every selected page worked, 1 when a page failed or does not exist, and 2 for wrong
// usage. Errors from opening, embedding or saving are not caught here.
int RunRich(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* input = argv[2];
  const char* output = nullptr;
  bool commit = false;
  uint32_t first = 1, last = UINT32_MAX;
  uint32_t format = kRichFormat;
  std::vector<AddedText> added;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParseRange(argv[++i], first, last)) return kUsageError;
    } else if (std::strcmp(argv[i], "--commit") == 0) {
      commit = true;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--add-text") == 0 && i + 1 < argc) {
      AddedText text;
      if (!ParseAddedText(argv[++i], text)) return kUsageError;
      // The option may be repeated; each text is added, in the order given, to every selected
      // page.
      added.push_back(text);
    } else if (std::strcmp(argv[i], "--shape") == 0) {
      // Typed text in complex scripts is shaped and written as glyphs in visual order.
      format |= Content::RichFormatShapeText;
    } else {
      return kUsageError;
    }
  }
  // --commit and -o are valid only together: a commit needs a place to be saved, and a listing
  // writes no file.
  if (commit != (output != nullptr)) return kUsageError;
  if (!added.empty() && !commit) return kUsageError;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(input);
  const auto& dictionaries = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  const uint32_t count = static_cast<uint32_t>(dictionaries.size());
  // Without --pages the span ends at the last page; a document with no pages then fails the next
  // test, as first is 1.
  if (last == UINT32_MAX) last = count;
  if (first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return kEngineError;
  }
  // A page that fails is reported and keeps its content; the others are still done.
  bool failed = false;
  for (uint32_t number = first; number <= last; ++number) {
    try {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionaries[number - 1]);
      {
        // Adopt takes over the reference the page hands out. The inner block releases it before
        // Compact runs on the page.
        auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
            dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(format)));
        if (!content) ThrowEngineError(ErrorInvalidUse);
        Content::IRichCollectionEx* root = content->GetRootCollection();
        if (commit) {
          // A page whose rich content lacks part of it keeps its content and is reported.
          if (!page->IsRichContentComplete()) ThrowEngineError(ErrorNotImplemented);
          for (const AddedText& text : added) AddText(content.Get(), text);
          // The content is marked as modified after the texts are added and before the commit.
          // This happens without any --add-text too, so --commit alone also writes the page anew.
          content->SetModified();
          page->CommitRichContent();
          // Tested again because the commit itself may find something it cannot write; the page
          // then counts as failed and skips Compact.
          if (!page->IsRichContentComplete()) ThrowEngineError(ErrorNotImplemented);
        } else {
          PrintCollection(number, 0, root);
        }
      }
      page->Compact(1);
    } catch (const IException& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
      failed = true;
    }
  }
  std::fflush(stdout);
  // The fonts that typed text brought are embedded as subsets of the glyphs shown.
  if (!added.empty()) doc->GetDom().GetDocProps()->EmbedFontsWithOption(1);
  // Failed pages do not stop the save; they show only in the messages and the exit status.
  if (commit) {
    const WString path = PDF::Utf8ToWide(AString(output));
    doc->SaveFile(path.c_str());
  }
  return failed ? kEngineError : 0;
}

}  // namespace Sample
}  // namespace TQ
