/*
 * Reads an EPUB, FictionBook or MOBI file and prints what the options ask for as JSON lines.
 * RunEbook parses the options, loads the file into memory and picks RunMobi, RunFictionBook or
 * RunEpub by the file name's ending. These open the book and answer metadata, text and cover
 * requests from the package itself. For outline, pages and page matches they import the book into
 * a rich-text document and hand its page store to the shared Report functions. Engine errors from
 * any of this end in RunEbook's handler.
 */
#include "samples/ebook_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/documents/body_text.h"
#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/ebooks/fb2_package.h"
#include "engine/documents/ebooks/palm_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "samples/files_commands.h"
#include "samples/json_text.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsage = 2;

// An empty cover or exportZip means that the option was not given. The search has a flag of its
// own besides the phrase.
struct Options {
  std::string file;
  bool meta = false;
  bool toc = false;
  bool text = false;
  bool pages = false;
  bool find = false;
  std::string phrase;
  std::string cover;
  std::string exportZip;
};

// Returns false for wrong usage. Options may come in any order, and a repeated one that takes a
// value keeps the last.
bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.file = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that needs a value but stands last matches no branch with this test and ends as
    // wrong usage.
    const bool hasValue = i + 1 < argc;
    if (option == "--meta") {
      options.meta = true;
    } else if (option == "--toc") {
      options.toc = true;
    } else if (option == "--text") {
      options.text = true;
    } else if (option == "--pages") {
      options.pages = true;
    } else if (option == "--find" && hasValue) {
      options.find = true;
      // The next word is taken as it is, even if it looks like an option: "--find --toc" searches
      // for "--toc".
      options.phrase = argv[++i];
      if (options.phrase.empty()) return false;
    } else if (option == "--cover" && hasValue) {
      options.cover = argv[++i];
    } else if (option == "--export-zip" && hasValue) {
      options.exportZip = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

std::u16string_view View(const WString& text) { return std::u16string_view(text.data(), text.size()); }

// Keeps a missing text (null) apart from an empty one, which prints as "".
std::string JsonOrNull(const char16_t* text) { return text ? JsonText(std::u16string_view(text)) : "null"; }

WString Wide(const std::string& text) { return PDF::Utf8ToWide(AString(text.c_str())); }

// Reads the bitmap row by row into a one-row buffer and collects the pixels without alpha before
// the file is opened. Returns false when the file cannot be opened, written or closed.
bool WritePng(const std::string& path, Graphics::IBitmapDataEx* bitmap) {
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4);
  // Widened before multiplying, so that a large bitmap does not overflow 32 bits. A bitmap of 100
  // by 50 takes 400 bytes for the row buffer and 15000 here.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    bitmap->ReadBGRA(0, y, width, 1, bgra.data(), nullptr);
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The source order is blue, green, red, alpha: bytes 10, 20, 30, 255 become 30, 20, 10.
      out[0] = bgra[x * 4 + 2];
      out[1] = bgra[x * 4 + 1];
      out[2] = bgra[x * 4];
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, rgb.data(), width, height);
  // The close comes first in the condition, so the file is closed even after a failed write, and
  // an error that shows up while flushing counts as well.
  return std::fclose(file) == 0 && written;
}

// A book without a cover is no failure: it prints null, writes no file and returns true. The size
// is printed only after the image has been written.
bool ReportCover(ISmartPtr<Graphics::IBitmapDataEx> bitmap, const std::string& path) {
  if (!bitmap) {
    std::printf("{\"cover\":null}\n");
    return true;
  }
  if (!WritePng(path, bitmap.Get())) {
    std::fprintf(stderr, "orvane: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("{\"cover\":{\"width\":%u,\"height\":%u}}\n", bitmap->GetWidth(), bitmap->GetHeight());
  return true;
}

// The outline entries with their targets before the links are resolved, and their pages after.
void ReportOutline(Content::CRCDocProvider& store) {
  // The target is kept as text because it has to be read before the links are resolved, while the
  // page is read from the item afterwards.
  struct Entry {
    int level;
    ISmartPtr<Content::CRCOutline> item;
    WString target;
  };
  std::vector<Entry> entries;
  // An explicit stack replaces recursion, so deep outlines do not use up the call stack. The root
  // has level 0 and is not listed itself.
  std::vector<std::pair<ISmartPtr<Content::CRCOutline>, int>> stack{{store.GetOutlineRoot(), 0}};
  while (!stack.empty()) {
    // Copied, not referenced: the next line removes the stack entry, and the copy keeps the item
    // alive.
    auto [item, level] = stack.back();
    stack.pop_back();
    if (level > 0) {
      WString target;
      // Stays empty for an entry without a link and for one that is already local.
      if (item->GetLink() && !item->IsLocalLink()) target = item->GetURI();
      entries.push_back({level, item, target});
    }
    // Children are pushed last to first, so the first one is popped next. With A (child A1) and B
    // under the root, the order is A, A1, B. The countdown in the condition also copes with zero
    // children without wrapping.
    for (uint32_t i = item->GetChildCount(); i-- > 0;) stack.emplace_back(item->GetChild(i), level + 1);
  }
  // Has to stand between the two loops: the one above needs the links as the book wrote them, the
  // one below the pages they lead to.
  store.ResolveLinks();
  for (const Entry& entry : entries) {
    // Target pages count from 0 and are printed from 1, so 0 is left to mean that the entry leads
    // to no page.
    const int page = entry.item->IsLocalLink() ? entry.item->GetTargetPage() + 1 : 0;
    std::printf("{\"outline\":{\"level\":%d,\"title\":%s,\"target\":%s,\"page\":%d}}\n", entry.level,
                JsonText(std::u16string_view(entry.item->GetTitle())).c_str(),
                JsonText(View(entry.target)).c_str(), page);
  }
}

// The pages whose text holds the phrase, line ends taken as spaces.
void ReportPageMatches(Content::CRCDocProvider& store, const WString& phrase) {
  for (uint32_t page = 0; page < store.GetPageCount(); ++page) {
    // A copy of the page's text, since the loop below changes it.
    WString text = store.GetPageText(page);
    for (char16_t& c : text)
      if (c == u'\r' || c == u'\n') c = u' ';
    // With line ends replaced, "red" at the end of one line and "car" at the start of the next
    // match "red car". A phrase that runs over a page break is not found here, as pages are
    // searched singly.
    if (CSearchProvider::TextContainsMatch(text, phrase, 0))
      std::printf("{\"match\":{\"page\":%u}}\n", page + 1);
  }
}

// Each page's text and size, then the page count.
void ReportPages(Content::CRCDocProvider& store) {
  for (uint32_t page = 0; page < store.GetPageCount(); ++page) {
    const WString text = store.GetPageText(page);
    // Zeroed first, so a page without content prints a width and height of 0.000.
    tq_rect box{};
    if (ISmartPtr<Content::IRichContentEx> content = store.GetPageContent(page)) content->GetPageBox(box);
    std::printf("{\"page\":%u,\"width\":%.3f,\"height\":%.3f,\"text\":%s}\n", page + 1, box.width, box.height,
                JsonText(View(text)).c_str());
  }
  std::printf("{\"pages\":%u}\n", store.GetPageCount());
}

// A new rich-text document on A4 pages with 15-point margins and the book imported into it;
// elements with an id are link targets, as in a browser.
template <class Book>
ISmartPtr<XHTML::IRichTextDocumentEx> ImportBook(Book& book) {
  // RunEpub and RunFictionBook share this template because their packages take the same two import
  // arguments. RunMobi builds its document itself, since its import takes a third.
  ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
  document->SetPageLayout(a4, -1);
  book.Import(document.Get(), XHTML::LayoutIdAnchors);
  return document;
}

// The reference points into the document, so the caller must hold the document for as long as it
// uses the pages. The cast to a reference throws if the document lacks the extension interface.
Content::CRCDocProvider& PagesOf(XHTML::IRichTextDocumentEx& document) {
  return *dynamic_cast<Content::IRCDocExtension&>(document).GetPageProvider();
}

int RunEpub(const Options& options, IStream* stream) {
  ISmartPtr<OCF::IPackage> book = CApp::Instance()->GetFactory()->CreateEPUBPackage();
  book->Open(stream);
  // The state can be judged only after Open; zero means that no book was recognised.
  if (book->GetState() == 0) {
    std::fprintf(stderr, "orvane: %s: no EPUB book\n", options.file.c_str());
    return 1;
  }
  // The spine and the metadata by key are reached through the concrete class, so this relies on
  // the factory making exactly that kind of package.
  auto* package = static_cast<OCF::COCFPackage*>(book.Get());
  if (options.meta) {
    std::printf("{\"meta\":{\"title\":%s,\"authors\":%s,\"language\":%s,\"identifier\":%s,\"state\":%d}}\n",
                JsonOrNull(book->GetTitle()).c_str(), JsonOrNull(book->GetAuthors()).c_str(),
                JsonText(View(package->GetMetadata(OCF::MetaLanguage))).c_str(),
                JsonText(View(package->GetMetadata(OCF::MetaIdentifier))).c_str(), book->GetState());
  }
  if (options.text || options.find) {
    tq_vector<std::pair<WString, WString>> parts;
    package->GetSpine(parts);
    const WString phrase = Wide(options.phrase);
    for (size_t i = 0; i < parts.size(); ++i) {
      ISmartPtr<IStream> data = package->OpenPath(parts[i].second);
      // A part whose file is not in the package is skipped, but the index moves on, so the printed
      // numbers remain positions in the spine.
      if (!data) continue;
      const WString text = MarkupTextWalker::Init(false).LoadBodyText(data.Get());
      if (options.text)
        std::printf("{\"part\":%zu,\"id\":%s,\"path\":%s,\"text\":%s}\n", i,
                    JsonText(View(parts[i].first)).c_str(), JsonText(View(parts[i].second)).c_str(),
                    JsonText(View(text)).c_str());
      if (options.find && CSearchProvider::TextContainsMatch(text, phrase, 0))
        std::printf("{\"match\":{\"part\":%zu,\"path\":%s}}\n", i, JsonText(View(parts[i].second)).c_str());
    }
    // The package's own search gives one answer for the book, next to the matches per part above
    // and per page below.
    if (options.find) std::printf("{\"found\":%s}\n", book->FindText(phrase.c_str(), 0) ? "true" : "false");
  }
  // A cover that cannot be written ends the command before the layout is started.
  if (!options.cover.empty() && !ReportCover(book->GetCover(false, 0), options.cover)) return 1;
  // Laying out the whole book is the costly step and is left out when no option needs pages.
  if (options.toc || options.pages || options.find) {
    ISmartPtr<XHTML::IRichTextDocumentEx> document = ImportBook(*book);
    if (options.find) ReportPageMatches(PagesOf(*document), Wide(options.phrase));
    if (options.pages) ReportPages(PagesOf(*document));
    // Comes last because it resolves the links in the store, which the two reports before it do
    // not need.
    if (options.toc) ReportOutline(PagesOf(*document));
  }
  return 0;
}

int RunFictionBook(const Options& options, IStream* stream) {
  ISmartPtr<FB::IPackage> book = CApp::Instance()->GetFactory()->CreateFictionBookPackage();
  book->Open(stream);
  if (options.meta)
    std::printf("{\"meta\":{\"title\":%s,\"authors\":%s,\"cover\":%s}}\n",
                JsonOrNull(book->GetTitle()).c_str(), JsonOrNull(book->GetAuthors()).c_str(),
                JsonText(View(static_cast<FB::CFBPackage*>(book.Get())->GetCoverReference())).c_str());
  if (options.text) {
    // Open has already read from this stream, so it goes back to the start before the body text is
    // taken from it.
    stream->Rewind();
    const WString text = MarkupTextWalker::Init(true).LoadBodyText(stream);
    std::printf("{\"part\":0,\"text\":%s}\n", JsonText(View(text)).c_str());
  }
  if (options.find) {
    const WString phrase = Wide(options.phrase);
    std::printf("{\"found\":%s}\n", book->FindText(phrase.c_str(), 0) ? "true" : "false");
  }
  if (!options.cover.empty() && !ReportCover(book->GetCover(false, 0), options.cover)) return 1;
  if (options.toc || options.pages || options.find) {
    ISmartPtr<XHTML::IRichTextDocumentEx> document = ImportBook(*book);
    if (options.find) ReportPageMatches(PagesOf(*document), Wide(options.phrase));
    if (options.pages) ReportPages(PagesOf(*document));
    if (options.toc) ReportOutline(PagesOf(*document));
  }
  return 0;
}

const char* MobiKindName(int32_t kind) {
  switch (kind) {
    case PALM::BookPalmDoc:
      return "palmdoc";
    case PALM::BookKF8:
      return "mobi+kf8";
    // Covers the plain MOBI kind; RunMobi has turned away BookNone before it asks for a name.
    default:
      return "mobi";
  }
}

// MOBI books with a KF8 part are read, searched and laid out from that part.
int RunMobi(const Options& options, IStream* stream) {
  ISmartPtr<PALM::IPackage> book = CApp::Instance()->GetFactory()->CreatePalmPackage();
  book->Open(stream);
  const int32_t kind = book->GetKind();
  if (kind == PALM::BookNone) {
    std::fprintf(stderr, "orvane: %s: no MOBI or PalmDOC book\n", options.file.c_str());
    return 1;
  }
  auto* package = static_cast<PALM::CPackage*>(book.Get());
  PALM::CMobiReader& reader = package->GetReader();
  // Selects the KF8 part for reading the flows and parts here and for the import at the end, so
  // that text and pages come from the same part.
  const bool kf8 = kind == PALM::BookKF8;
  if (options.meta) {
    std::printf(
        "{\"meta\":{\"title\":%s,\"authors\":%s,\"publisher\":%s,\"identifier\":%s,\"kind\":\"%s\"}}\n",
        JsonOrNull(book->GetTitle()).c_str(), JsonOrNull(book->GetAuthor()).c_str(),
        JsonText(View(reader.GetPublisher())).c_str(), JsonText(View(reader.GetIsbn())).c_str(),
        MobiKindName(kind));
  }
  if (options.text || options.find) {
    // The parts as the import lays them out: the text of a PalmDOC book, the pages of a KF8
    // part, flow 0 of a MOBI book.
    PALM::MobiStreams parts;
    if (kind == PALM::BookPalmDoc) {
      parts.push_back(reader.ReadText(false));
    } else {
      PALM::MobiStreams flows;
      reader.ReadFlows(kf8, flows);
      PALM::MobiPositionMap positions;
      // Flow 0 holds the markup that is cut into parts, hence the test for an empty list before it
      // is used.
      if (!flows.empty()) reader.ReadParts(flows[0].Get(), kf8, parts, positions);
      // If the split gives nothing, the whole of flow 0 serves as part 0.
      if (parts.empty() && !flows.empty()) parts.push_back(flows[0]);
    }
    const WString phrase = Wide(options.phrase);
    for (size_t i = 0; i < parts.size(); ++i) {
      // Flow 0 may have been read by the split above, so the position is set back before the text
      // is taken.
      parts[i]->Rewind();
      const WString text = MarkupTextWalker::Init(false).LoadBodyText(parts[i].Get());
      if (options.text) std::printf("{\"part\":%zu,\"text\":%s}\n", i, JsonText(View(text)).c_str());
      if (options.find && CSearchProvider::TextContainsMatch(text, phrase, 0))
        std::printf("{\"match\":{\"part\":%zu}}\n", i);
    }
    if (options.find) std::printf("{\"found\":%s}\n", book->FindText(phrase.c_str(), 0) ? "true" : "false");
  }
  if (!options.cover.empty()) {
    // A book without a cover image shows its first page.
    ISmartPtr<Graphics::IBitmapData> cover = book->GetCover(false, 0);
    // The second try asks with other arguments and runs only when the first gave nothing.
    if (!cover) cover = book->GetCover(true, 256);
    // A bitmap without the extended interface becomes null here and is reported as no cover.
    ISmartPtr<Graphics::IBitmapDataEx> bitmap(dynamic_cast<Graphics::IBitmapDataEx*>(cover.Get()));
    if (!ReportCover(bitmap, options.cover)) return 1;
  }
  if (!options.exportZip.empty()) {
    ISmartPtr<IStream> archive = book->ExportArchive(true);
    // No archive is an answer, not an error: null is printed and the command goes on.
    if (!archive) {
      std::printf("{\"export\":null}\n");
    } else {
      std::FILE* file = std::fopen(options.exportZip.c_str(), "wb");
      // Starts as false if the file did not open, which also keeps the loop below from running.
      bool written = file != nullptr;
      archive->Rewind();
      uint8_t buffer[65536];
      // Copies in blocks of up to 64 KB until a read gives 0 or a write falls short. With full
      // reads, 100000 bytes go out as 65536 and 34464.
      for (uint32_t got; written && (got = archive->Read(buffer, sizeof buffer)) > 0;)
        written = std::fwrite(buffer, 1, got, file) == got;
      // Closed only if it was opened. A failing close counts as a failed write, because buffered
      // data may be lost at that point.
      if (file && std::fclose(file) != 0) written = false;
      if (!written) {
        std::fprintf(stderr, "orvane: cannot write %s\n", options.exportZip.c_str());
        return 1;
      }
      std::printf("{\"export\":{\"bytes\":%llu}}\n", static_cast<unsigned long long>(archive->GetSize()));
    }
  }
  if (options.toc || options.pages || options.find) {
    ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
    const XHTML::PageLayout a4{15, 15, 15, 15, 595.2755905511812, 841.8897637795276};
    document->SetPageLayout(a4, -1);
    // Elements with an id are link targets, as in a browser.
    book->Import(document.Get(), XHTML::LayoutIdAnchors, kf8 ? 1 : 0);
    Content::CRCDocProvider& store =
        *dynamic_cast<Content::IRCDocExtension*>(document.Get())->GetPageProvider();
    if (options.find) ReportPageMatches(store, Wide(options.phrase));
    if (options.pages) ReportPages(store);
    if (options.toc) ReportOutline(store);
  }
  return 0;
}

// Ignores case in the text but not in the suffix, which must be given in lower case: "Book.MOBI"
// ends with ".mobi".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Without this test the subtraction below would wrap for a text shorter than the suffix.
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Judges by the name alone; the content is checked later, when RunMobi opens the book.
bool IsMobiFile(const std::string& file) {
  for (const char* suffix : {".mobi", ".azw3", ".azw", ".prc", ".pdb"})
    if (EndsWith(file, suffix)) return true;
  return false;
}

}  // namespace

int RunEbook(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsage;
  // Tested before the file is read, so wrong usage is reported even for a file that does not
  // exist.
  if (!options.exportZip.empty() && !IsMobiFile(options.file)) {
    std::fprintf(stderr, "orvane: --export-zip is for MOBI books\n");
    return kUsage;
  }
  ISmartPtr<CMemoryStream> stream;
  if (!ReadFile(options.file.c_str(), stream)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", options.file.c_str());
    return 1;
  }
  try {
    // The parsers read from the current position, so the stream is set to its start first.
    stream->Rewind();
    if (IsMobiFile(options.file)) return RunMobi(options, stream.Get());
    // A name that is neither a MOBI one nor ".fb2" is tried as EPUB, whatever its ending.
    return EndsWith(options.file, ".fb2") ? RunFictionBook(options, stream.Get())
                                          : RunEpub(options, stream.Get());
  } catch (const IException& e) {
    std::fprintf(stderr, "orvane: %s: %s\n", options.file.c_str(), EngineErrorText(e.GetCode()));
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
