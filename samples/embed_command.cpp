/*
 * Holds two font commands that each open a document, change it and save it under another name.
 * RunEmbed embeds the fonts of the document and prints the resulting font list. RunWriteText loads
 * a font program from disk, creates a document font from it and has the font's builder turn the
 * text into codes, which it then draws on one page. Engine errors are not caught here and pass to
 * the caller.
 */
#include "samples/embed_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/fonts_command.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

std::optional<uint32_t> ParsePage(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // Refuses "", "12x" and "0". Where unsigned long has 64 bits, 4294967296 parses as well, and the
  // range check keeps the cast from wrapping it to 0.
  if (!*text || *end || value == 0 || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

int RunEmbed(int argc, char** argv) {
  if (argc < 4 || argc > 5) return kUsageError;
  bool missingOnly = false;
  if (argc == 5) {
    if (std::strcmp(argv[4], "--missing") != 0) return kUsageError;
    missingOnly = true;
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  const bool result = missingOnly ? props->EmbedFonts() : props->EmbedFontsWithOption(1);
  // The document is saved whatever `result` is, so a return of 1 because of a false result still
  // leaves an output file. The font list is printed afterwards and shows the state after
  // embedding.
  doc->SaveFile(Utf16(argv[3]).c_str());
  PrintDocumentFonts(doc->GetDom());
  std::printf("{\"result\": %s}\n", result ? "true" : "false");
  std::fflush(stdout);
  return result ? 0 : 1;
}

int RunWriteText(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* input = argv[2];
  const char* output = argv[3];
  const char* fontPath = nullptr;
  const char* text = nullptr;
  bool simple = false;
  uint32_t pageNumber = 1;
  for (int i = 4; i < argc; ++i) {
    // An option that lacks its value, such as a final --font, fails the `i + 1 < argc` test and
    // ends in the usage error below. When an option is repeated, the last value counts.
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      fontPath = argv[++i];
    } else if (std::strcmp(argv[i], "--text") == 0 && i + 1 < argc) {
      text = argv[++i];
    } else if (std::strcmp(argv[i], "--simple") == 0) {
      simple = true;
    } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      const std::optional<uint32_t> page = ParsePage(argv[++i]);
      if (!page) return kUsageError;
      pageNumber = *page;
    } else {
      return kUsageError;
    }
  }
  if (!fontPath || !text) return kUsageError;

  std::ifstream in(fontPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvane: cannot read %s\n", fontPath);
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stream lengths are passed as uint32_t, so a larger file would be cut short by the cast below.
  if (bytes.size() >= UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
  if (!program || !program->IsValid()) ThrowEngineError(ErrorInvalidFormat);

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(input);
  PDF::CDom& dom = doc->GetDom();
  PDF::CPages* pages = dom.GetDocProps()->GetPageTree();
  // The page can only be checked once the document is open; the return comes before anything is
  // drawn or saved.
  if (pageNumber > pages->GetCount()) {
    std::fprintf(stderr, "orvane: the document has no page %u\n", pageNumber);
    return kUsageError;
  }
  PDF::CFont* font = dom.CreateCIDFont(program.Get(), !simple, 0, nullptr, false, false, false);
  if (!font) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<PDF::IFontEx> hold(font);
  ISmartPtr<PDF::IFontBuilder> builder = font->CreateFontBuilder();

  // The codes of the text as the font's builder hands them out.
  const WString wide = PDF::Utf8ToWide(AString(text));
  AString codes;
  if (simple) {
    for (char16_t c : wide) codes += static_cast<char>(builder->AddChar(c));
  } else {
    // The two lists run in parallel, one entry per character, so a surrogate pair adds one entry
    // to each and not two.
    std::vector<char16_t> units;
    std::vector<uint16_t> glyphs;
    for (size_t i = 0; i < wide.size(); ++i) {
      uint32_t c = wide[i];
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600. A surrogate without its partner is passed on as it stands.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
        ++i;
      }
      glyphs.push_back(program->GlyphIdFromCode(c, true));
      // Characters beyond the first plane have no two-byte code of their own.
      units.push_back(c < 0x10000 ? static_cast<char16_t>(c) : char16_t{0xFFFD});
    }
    builder->AddGlyphs(units.data(), static_cast<uint32_t>(units.size()), glyphs.data(),
                       static_cast<uint32_t>(glyphs.size()), codes);
  }

  ISmartPtr<PDF::IPageEx> page = pages->GetPage(pageNumber - 1);
  auto* pageObject = static_cast<PDF::CPage*>(page.Get());
  auto* content = static_cast<PDF::Content::CContentStream*>(pageObject->GetContentStream());
  ISmartPtr<PDF::Content::CPDFGraphics> graphics =
      MakeRef<PDF::Content::CPDFGraphics>(pageObject->GetResources(true, true), content);
  // Saving and restoring the graphics state keeps the font set here from affecting content drawn
  // later.
  graphics->SaveState();
  graphics->BeginText();
  graphics->SetFont(font, 24);
  graphics->MoveText(36, 36, false);
  graphics->ShowText(std::string_view(codes.data(), codes.size()));
  graphics->EndText();
  graphics->RestoreState();
  // The order matters from here on: the content is marked as modified before the page is flushed,
  // and the builder is finished after the last code was handed out but before the document is
  // saved.
  content->SetModified();
  pageObject->Flush();
  builder->Finish(true);
  doc->SaveFile(Utf16(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
