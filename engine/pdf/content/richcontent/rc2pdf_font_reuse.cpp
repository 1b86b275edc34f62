// Only fonts with the form this writer gives them are taken: an embedded font of another maker
// may hold a subset whose codes lead elsewhere, and the program it came from cannot be loaded
// again, so such fonts are never shown with new text. A font of ours is rewritten whole from the
// program it was made from, so the glyphs the file already shows stay.

#include "engine/pdf/content/richcontent/rc2pdf_font_reuse.h"

#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_builders.h"
#include "engine/fonts/pdf/font_embedding.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/glyph_usage.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The largest ToUnicode map read to tell the identity map from others.
constexpr uint64_t kToUnicodeLimit = 4096;

std::string_view NameOf(IDictionary* dictionary, std::string_view key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  return name ? std::string_view(name->GetValue()) : std::string_view();
}

// The base name without its subset tag ("ABCDEF+").
std::string_view WithoutTag(std::string_view name) {
  if (name.size() < 7 || name[6] != '+') return name;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return name;
  }
  return name.substr(7);
}

AString NameOfProgram(IFontFile* program) {
  WString name;
  program->GetPostScriptName(name);
  if (name.empty()) program->GetFamilyName(name);
  return WideToUtf8(name);
}

int32_t IntegerOf(IDictionary* dictionary, std::string_view key) {
  INumeric* value = dictionary->GetNumeric(key);
  return value && value->GetReal() == value->GetInt() ? value->GetInt() : -1;
}

// The descriptor the writer gives its fonts (no cap height or stem, the flags of a non-symbolic
// font), with a TrueType program embedded.
bool IsWrittenDescriptor(IDictionary* descriptor) {
  return descriptor && descriptor->GetStream("FontFile2") && !descriptor->GetStream("FontFile") &&
         !descriptor->GetStream("FontFile3") && IntegerOf(descriptor, "Flags") == 32 &&
         IntegerOf(descriptor, "CapHeight") == 0 && IntegerOf(descriptor, "StemV") == 0;
}

bool HasIdentityToUnicode(IDictionary* font) {
  IStreamObject* stream = font->GetStream("ToUnicode");
  if (!stream) return false;
  ISmartPtr<IStream> data = CFont::DecodeFontStream(stream, kToUnicodeLimit, false);
  if (!data) return false;
  const tq_vector<uint8_t> bytes = ReadAll(data.Get());
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
         kIdentityToUnicodeCMap;
}

// Whether `font` has the form the writer gives a font made from a program of this name.
bool IsWrittenFrom(IDictionary* font, std::string_view programName, bool composite, bool glyphs) {
  if (NameOf(font, "Type") != "Font" || WithoutTag(NameOf(font, "BaseFont")) != programName) return false;
  if (!composite) {
    return NameOf(font, "Subtype") == "TrueType" && NameOf(font, "Encoding") == "WinAnsiEncoding" &&
           IsWrittenDescriptor(font->GetDictionary("FontDescriptor"));
  }
  if (NameOf(font, "Subtype") != "Type0" || NameOf(font, "Encoding") != "Identity-H") return false;
  IArray* descendants = font->GetArray("DescendantFonts");
  IDictionary* descendant =
      descendants && descendants->GetCount() == 1 ? descendants->GetDictionaryAt(0) : nullptr;
  if (!descendant || NameOf(descendant, "Subtype") != "CIDFontType2") return false;
  IDictionary* info = descendant->GetDictionary("CIDSystemInfo");
  IObject* ordering = info ? info->GetResolved("Ordering") : nullptr;
  if (!ordering || ordering->GetType() != ObjectString) return false;
  if (static_cast<IString*>(ordering)->GetValue() != "Identity") return false;
  if (!IsWrittenDescriptor(descendant->GetDictionary("FontDescriptor"))) return false;
  // Composite fonts over characters carry the identity ToUnicode map; those over glyph ids a
  // map of their own or none.
  return HasIdentityToUnicode(font) != glyphs;
}

// The fonts of the pages, and every content that may show them.
class CWrittenFonts final : public CResourceWalker, public IResourceCallback {
 public:
  CWrittenFonts() : CResourceWalker(this, KindXObject | KindFont) {}

  bool OnFont(IDictionary* font) override {
    if (font) fonts.push_back(font);
    return true;
  }

  bool OnXObject(IStreamObject* xobject) override {
    if (!xobject || NameOf(xobject, "Subtype") == "Image") return true;
    // A stream drawn like a form without resources of its own draws with the page's.
    IDictionary* resources = xobject->GetDictionary("Resources");
    contents.push_back({xobject, resources ? resources : pageResources});
    return true;
  }

  struct Content {
    IObject* contents;
    IDictionary* resources;
  };
  tq_vector<IDictionary*> fonts;
  tq_vector<Content> contents;
  IDictionary* pageResources = nullptr;
};

// Adds to the font's subset source every code the contents show with it; false when one of them
// cannot be read whole.
bool AddCodesShown(CFont* font, const tq_vector<CWrittenFonts::Content>& contents) {
  GlyphUsageSet usage;
  InitResourceNameSet(usage, nullptr);
  usage.fonts[font->GetDictionary()];
  usage.codeSink = font;
  for (const CWrittenFonts::Content& content : contents) {
    if (!content.contents || !content.resources) continue;
    ISmartPtr<Content::CContentStream> stream = MakeRef<Content::CContentStream>(2u);
    if (!stream->Parse(content.contents, content.resources)) return false;
    CollectUsedResourceNames(usage, stream.Get(), content.resources, false);
  }
  return true;
}

}  // namespace

CFont* RC2PDFFindWrittenFont(IDOMService* dom, IFontFile* program, bool composite, bool glyphs) {
  auto* document = dynamic_cast<CDom*>(dom);
  if (!document || !program) return nullptr;
  const AString programName = NameOfProgram(program);
  if (programName.empty()) return nullptr;
  CWrittenFonts walk;
  const tq_vector<IDictionary*> pages = document->GetDocProps()->GetPageTree()->GetPageDictionaries();
  for (IDictionary* page : pages) {
    if (!page) continue;
    const PageDrawing drawing = FindPageDrawing(page);
    walk.contents.push_back({drawing.contents, drawing.resources});
    walk.pageResources = drawing.resources;
    walk.WalkPage(page, true);
  }
  walk.Reset();
  IDictionary* found = nullptr;
  for (IDictionary* font : walk.fonts) {
    if (IsWrittenFrom(font, programName, composite, glyphs)) {
      found = font;
      break;
    }
  }
  if (!found) return nullptr;
  try {
    CFont* font = CFont::FromDictionary(found);
    if (!font || !font->ResumeSubsetSource(program, glyphs)) return nullptr;
    // Codes missed in content that could not be read would lose their glyphs from the subset.
    if (!AddCodesShown(font, walk.contents)) return nullptr;
    return font;
  } catch (const CException& e) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
      LogLine(log) << "TQ: Typed text font: earlier font not reused, " << EngineErrorText(e.GetCode())
                   << "\n";
    return nullptr;
  }
}

}  // namespace PDF
}  // namespace TQ
