/*
 * Repairs the fonts of one document for a PDF/A level and saves the result under a new name. A
 * walk over the pages gathers the fonts, a second collector gathers the glyphs used with each, and
 * one loop repairs them through a shared conversion context. The context sends its reports to a
 * printer whose state, together with a failure flag, decides the exit status.
 */
#include "samples/pdfa_fonts_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/fonts_command.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Maps the level text to its code, with 0 for an unlisted name. The high hex digit is the part and
// the low one the letter, where u is C: "2u" gives 0x2C.
int LevelCode(const char* text) {
  static const struct {
    const char* name;
    int code;
  } kLevels[] = {{"1a", 0x1A}, {"1b", 0x1B}, {"2a", 0x2A}, {"2b", 0x2B},
                 {"2u", 0x2C}, {"3a", 0x3A}, {"3b", 0x3B}, {"3u", 0x3C}};
  for (const auto& level : kLevels) {
    if (std::strcmp(text, level.name) == 0) return level.code;
  }
  return 0;
}

// Prints each report of the font being repaired; remembers whether a problem was left.
class CReportPrinter final : public PDF::IStatusPDFA {
 public:
  bool OnMessage(PDF::IMessagePDFA* message) override {
    const int32_t code = message->GetCode();
    if (code & PDF::PDFAError) m_problem = true;
    std::printf("{\"object\": %u, \"code\": \"0x%04X\"}\n", m_object, static_cast<unsigned>(code));
    return true;
  }
  // Set by the repair loop before each font, because the object number printed with a report comes
  // from here.
  uint32_t m_object = 0;
  bool m_problem = false;
};

}  // namespace

int RunPdfaFonts(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[4], "--level") != 0) return kUsageError;
  const int level = LevelCode(argv[5]);
  if (level == 0) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDom& dom = doc->GetDom();
  const auto& pages = dom.GetDocProps()->GetPageTree()->GetPageDictionaries();

  // Every font the pages reach, in page order, before any is rewritten.
  ISmartPtr<PDF::CFonts> fonts = MakeRef<PDF::CFonts>();
  {
    PDF::CResourceWalker walker(fonts.Get(), 0x3F);
    walker.WalkPages(std::span<PDF::IDictionary* const>(pages.data(), pages.size()), true);
  }
  PDF::CFontEmbedder embedder(&dom);
  const tq_map<PDF::IDictionary*, FontGlyphMap>& used = embedder.CollectUsedGlyphs();

  CReportPrinter printer;
  PDF::CConvert2PDFAContext context(level, 0, &printer);
  bool failed = false;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    PDF::IDictionary* dictionary = fonts->GetDictionary(i);
    printer.m_object = dictionary->GetObjNum();
    // The glyph map is keyed by the same dictionary pointers the font list holds. A font without
    // an entry is repaired with a null glyph map, not an empty one.
    auto glyphs = used.find(dictionary);
    try {
      ISmartPtr<PDF::IFontEx> font = fonts->GetFont(i);
      font->RepairForPDFA(&context, glyphs == used.end() ? nullptr : &glyphs->second);
    } catch (const CException& e) {
      // A problem left ends the font's repair (its report was printed); the others go on.
      if (e.GetCode() != ErrorNonConform) {
        std::fprintf(stderr, "orvane: font %u: %s\n", printer.m_object, EngineErrorText(e.GetCode()));
        failed = true;
      }
    }
  }
  // Pushes the buffered reports out before the save, so they are written even if saving throws.
  std::fflush(stdout);
  const WString output = PDF::Utf8ToWide(AString(argv[3]));
  doc->SaveFile(std::u16string(output.begin(), output.end()).c_str());
  // Runs after the repairs, so the lines describe the repaired fonts.
  PrintDocumentFonts(dom);
  return printer.m_problem || failed ? 1 : 0;
}

}  // namespace Sample
}  // namespace TQ
