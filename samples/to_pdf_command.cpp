/*
 * Combines files of several kinds into one new PDF and prints a JSON line for each input. Open
 * turns a path into a document of the matching kind, and RunToPdf appends its pages to the target
 * and notes which range they fill. After all inputs are in, the target is saved, and
 * CountEmbeddedFonts reopens the saved file to count fonts by those ranges. An input that cannot
 * be opened ends the run before anything is saved.
 */
#include "samples/to_pdf_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/provider.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "samples/compose_command.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr uint32_t kAllAnnotations = 0x1FFFFFFF;
// Rich content is laid out on A4 pages with margins of 15 points.
constexpr XHTML::PageLayout kA4{15, 15, 15, 15, 595.2755905511812, 841.8897637795276};

IAppFactory* Factory() { return CApp::Instance()->GetFactory(); }

std::u16string Utf16(const std::string& text) {
  const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The length test comes first, since a name shorter than the suffix would put the pointer before
  // its start.
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// One input as opened: the document to combine, and what must live as long as it does.
struct Opened {
  const char* kind = nullptr;
  ISmartPtr<IBaseDocument> document;
  // The package the document was read from; stays empty for text, HTML, PDF and image inputs.
  ISmartPtr<IRefObject> keep;
  // Set for layout packages alone.
  ISmartPtr<IRefObject> provider;
};

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound for its reader.
  stream->Rewind();
  // The returned pointer holds a reference of its own, which keeps the stream alive after the
  // local one is gone.
  return ISmartPtr<IStream>(stream.Get());
}

// A layout package: the layout over its source, laid out by its provider; empty when the ZIP
// archive is no layout package.
bool OpenLayoutPackage(const std::string& bytes, Opened& opened) {
  auto layout = Factory()->CreateLayoutDocument();
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  try {
    package->Open(StreamOf(bytes).Get());
  } catch (const IException& e) {
    // Only an invalid format means "not this kind" and lets the caller try the next one. Other
    // errors pass on, so they are not mistaken for a wrong file type.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return false;
  }
  // The source is attached before the layout is loaded, and the provider is requested last. A
  // package may come without a source or without a stored layout.
  ISmartPtr<IBaseDocument> source = package->LoadSource();
  if (source) layout->SetSource(source.Get());
  if (package->HasLayout()) package->LoadLayout();
  auto provider = ISmartPtr<Layout::IProvider>::Adopt(package->LoadProvider());
  // `opened` is filled only after every step has succeeded, so a false return leaves it untouched
  // for OpenEpub.
  opened.kind = "layout";
  opened.document = ISmartPtr<IBaseDocument>(layout.Get());
  opened.keep = ISmartPtr<IRefObject>(package.Get());
  opened.provider = ISmartPtr<IRefObject>(provider.Get());
  return true;
}

bool OpenEpub(const std::string& bytes, Opened& opened) {
  ISmartPtr<OCF::IPackage> book = Factory()->CreateEPUBPackage();
  try {
    book->Open(StreamOf(bytes).Get());
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return false;
  }
  // A package that opens but reports state 0 is not taken as a book either.
  if (book->GetState() == 0) return false;
  ISmartPtr<XHTML::IRichTextDocumentEx> document = Factory()->CreateRichTextDocument();
  document->SetPageLayout(kA4, -1);
  // Elements with an id are link targets, as in a browser.
  book->Import(document.Get(), XHTML::LayoutIdAnchors);
  // Links between the book's parts lead to pages only once resolved.
  document->ResolveLinks();
  opened.kind = "epub";
  opened.document = ISmartPtr<IBaseDocument>(document.Get());
  opened.keep = ISmartPtr<IRefObject>(book.Get());
  return true;
}

// The header decides between PDF files, ZIP packages and images; the name between markup and
// plain text, which have no header of their own.
bool Open(const std::string& path, Opened& opened) {
  std::string bytes;
  {
    // The inner block closes the file before OpenDocumentFile may open the same path again.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "orvane: cannot read %s\n", path.c_str());
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The size is later cast to 32 bits in StreamOf, so anything larger has to stop here.
  if (bytes.size() > UINT32_MAX) {
    std::fprintf(stderr, "orvane: %s is too large\n", path.c_str());
    return false;
  }
  // ZIP files are settled in this branch: one that is neither kind is refused and not tried as an
  // image. A file shorter than four bytes simply compares unequal.
  if (bytes.compare(0, 4, "PK\x03\x04") == 0) {
    if (OpenLayoutPackage(bytes, opened) || OpenEpub(bytes, opened)) return true;
    std::fprintf(stderr, "orvane: %s is neither a layout package nor an EPUB book\n", path.c_str());
    return false;
  }
  // The marker may stand anywhere in the first 1024 bytes, so a PDF with leading bytes is still
  // recognized. It also wins over the name: a PDF called notes.txt is opened as a PDF.
  if (bytes.substr(0, 1024).find("%PDF-") == std::string::npos) {
    if (EndsWithNoCase(path, ".txt")) {
      ISmartPtr<ITextDocument> text = Factory()->CreateTextDocument();
      text->Load(StreamOf(bytes).Get(), kA4, false, kDetectCodePage);
      opened.kind = "text";
      opened.document = ISmartPtr<IBaseDocument>(text.Get());
      return true;
    }
    if (EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".xhtml") ||
        EndsWithNoCase(path, ".xht")) {
      ISmartPtr<XHTML::IRichTextDocumentEx> document = Factory()->CreateRichTextDocument();
      document->SetPageLayout(kA4, -1);
      document->Load(StreamOf(bytes).Get(), XHTML::LayoutIdAnchors, XHTML::SourceMarkup);
      document->ResolveLinks();
      opened.kind = "html";
      opened.document = ISmartPtr<IBaseDocument>(document.Get());
      return true;
    }
  }
  // PDF files and images, as the other commands open them.
  opened.document = OpenDocumentFile(path);
  if (!opened.document) return false;
  opened.kind = dynamic_cast<PDF::CDoc*>(opened.document.Get()) ? "pdf" : "image";
  return true;
}

struct Added {
  std::string file;
  const char* kind;
  // Index of the input's first page in the target, counted from 0.
  uint32_t first;
  uint32_t count;
};

// The embedded fonts that each input's pages reach in the saved file; a font shared by several
// inputs counts for the first.
std::vector<uint32_t> CountEmbeddedFonts(const std::string& output, const std::vector<Added>& added) {
  ISmartPtr<PDF::CDoc> saved = OpenProtectedFile(output.c_str());
  const auto& pages = saved->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  ISmartPtr<PDF::CFonts> fonts = MakeRef<PDF::CFonts>();
  PDF::CResourceWalker walker(fonts.Get(), 0x3F);
  std::vector<uint32_t> counts;
  // Runs on across the inputs and is not reset. If the first input brings the list to three fonts
  // and the second reaches one of those and a new one, only the new one is looked at for the
  // second.
  uint32_t seen = 0;
  for (const Added& input : added) {
    uint32_t embedded = 0;
    // The second bound keeps the index inside the saved page list, whatever range was noted.
    for (uint32_t i = input.first; i < input.first + input.count && i < pages.size(); ++i) {
      walker.WalkPage(pages[i], true);
      for (; seen < fonts->GetCount(); ++seen) {
        PDF::IDictionary* dictionary = fonts->GetDictionary(seen);
        PDF::CFont* font = PDF::CFont::FromDictionary(dictionary);
        ISmartPtr<PDF::IFontEx> hold(font);
        if (font && font->IsEmbedded()) ++embedded;
      }
    }
    counts.push_back(embedded);
  }
  return counts;
}

}  // namespace

// Expects inputs and options in any order after the command name. Engine exceptions other than the
// format checks above are not caught here and reach the caller.
int RunToPdf(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output;
  uint32_t flags = 0x3F;
  bool haveFlags = false;
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    // A second -o fails this test and ends as an unknown option.
    if (std::strcmp(argument, "-o") == 0 && i + 1 < argc && output.empty()) {
      output = argv[++i];
    } else if (std::strcmp(argument, "--flags") == 0 && i + 1 < argc && !haveFlags) {
      const char* value = argv[++i];
      char* end = nullptr;
      const unsigned long long parsed = std::strtoull(value, &end, 0);
      // strtoull would accept a minus sign and wrap the number, so it is refused by hand, as are
      // an empty value and trailing characters: "0x3F" gives 63, "12x" is an error.
      if (!*value || *value == '-' || *end || parsed > UINT32_MAX) return kUsageError;
      flags = static_cast<uint32_t>(parsed);
      // Remembers that --flags was given, so repeating it is a usage error.
      haveFlags = true;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      // A lone dash is not an option and is kept as an input name.
      return kUsageError;
    } else {
      inputs.emplace_back(argument);
    }
  }
  if (inputs.empty() || output.empty()) return kUsageError;

  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  PDF::CPages* tree = target->GetDom().GetDocProps()->GetPageTree();
  std::vector<Added> added;
  for (const std::string& path : inputs) {
    // Lives for one round, so the document and what it depends on last until EndCombine and are
    // then released.
    Opened opened;
    if (!Open(path, opened)) return 1;
    // The page count before combining is the insert position, so inputs follow one another. With 3
    // pages present and 2 added, `first` is 3 and `count` is 5 - 3 = 2.
    const uint32_t at = tree->GetCount();
    target->BeginCombine(opened.document.Get(), flags);
    target->CombineAllPages(at, kAllAnnotations, nullptr);
    target->EndCombine();
    added.push_back({path, opened.kind, at, tree->GetCount() - at});
  }
  // Has to come before the font count, which reads this file back from disk.
  target->SaveFile(Utf16(output).c_str());

  const std::vector<uint32_t> fonts = CountEmbeddedFonts(output, added);
  // `fonts` has one entry per input in the same order, so one index serves both lists.
  for (size_t i = 0; i < added.size(); ++i) {
    std::printf("{\"file\": %s, \"kind\": \"%s\", \"pages\": %u, \"fonts\": %u}\n",
                JsonText(Utf16(added[i].file)).c_str(), added[i].kind, added[i].count, fonts[i]);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
