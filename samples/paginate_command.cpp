/*
 * Lays out a text, markup or FB2 file into pages and prints one JSON line per page with its text,
 * text runs, links and anchors, then one line per outline entry. The file's ending picks the path:
 * plain text goes through a rich-text document, the other formats through a layouter that fills
 * the store of a small owner document. Both paths end in the same kind of page store, and all the
 * output is read from it. Links are resolved once after layout, before the first page is read.
 * When a folder is given, each page is also rendered to a PNG right after its line is printed.
 */
#include "samples/paginate_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_region.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "samples/files_commands.h"
#include "samples/folder_loader.h"
#include "samples/json_text.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsage = 2;

// The document that owns the page store, as the rich-text documents do.
class CPaginateOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                             public Content::IRCDocExtension {
 public:
  // The store is given a pointer back to its owner and is held by it, so the owner has to be kept
  // for as long as the store is used.
  CPaginateOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  Viewer::IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  // Private, so an owner cannot be put on the stack or deleted from outside; it goes when its last
  // reference is released.
  ~CPaginateOwner() override = default;

  ISmartPtr<Content::CRCDocProvider> m_store;
};

// Resources from the file's folder; the file itself is the document, under its own name, so that
// links to its fragments land on its pages.
class CFileLoader final : public IDocLoader {
 public:
  CFileLoader(const std::string& folder, std::u16string name) : m_folder(folder), m_name(std::move(name)) {}

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override {
    return m_folder.Load(path, mediaType);
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  // Path and name are both the bare file name, without the folder. AnchorsOf gets the same string
  // and strips it from the destination keys, so the two must stay equal.
  const char16_t* GetDocumentPath() override { return m_name.c_str(); }
  const char16_t* GetDocumentName() override { return m_name.c_str(); }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

 private:
  CFolderLoader m_folder;
  std::u16string m_name;
};

// Lengths are in points, and the default page is A4: 210 mm * 72 / 25.4 = 595.28. An empty font or
// a size of 0 leaves the importer's own setting alone, and an empty picture folder means no
// pictures.
struct Options {
  std::string file;
  double width = 595.28;
  double height = 841.89;
  double margins[4] = {72, 72, 72, 72};  // top, right, bottom, left
  int columns = 1;
  std::string font;
  double size = 0;
  std::string pngFolder;
  double dpi = 96;
};

// Accepts a number only when it takes up the whole text and lies within the bounds, both included,
// so "72pt" and "nan" are refused. The empty text needs its own test, because strtod stops at its
// end as it does after a good number. On failure the output keeps its value.
bool ParseNumber(const char* text, double& out, double low, double high) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value) || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParsePage(const std::string& text, Options& options) {
  if (text == "a4") {
    options.width = 595.28;
    options.height = 841.89;
    return true;
  }
  if (text == "letter") {
    options.width = 612;
    options.height = 792;
    return true;
  }
  // "500x700" splits into 500 and 700. With "500x" the second part is empty and the number parser
  // refuses it.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x).c_str(), options.width, 1, 14400) &&
         ParseNumber(text.substr(x + 1).c_str(), options.height, 1, 14400);
}

bool ParseMargins(const std::string& text, Options& options) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three values must each end at a comma and the last takes all that remains. For
    // "10,20,30,40" the parts start at 0, 3, 6 and 9. A fifth value leaves a comma inside the last
    // part, which then fails as a number.
    const size_t end = i < 3 ? text.find(',', start) : text.size();
    if (end == std::string::npos) return false;
    if (!ParseNumber(text.substr(start, end - start).c_str(), options.margins[i], 0, 14400)) return false;
    start = end + 1;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.file = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    // Each option here takes a value, so one that stands last is wrong usage whatever its name.
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--page") {
      if (!ParsePage(value, options)) return false;
    } else if (option == "--margins") {
      if (!ParseMargins(value, options)) return false;
    } else if (option == "--columns") {
      double columns = 0;
      // The bounds still let 1.5 through; comparing with the floor leaves only 1 and 2.
      if (!ParseNumber(value, columns, 1, 2) || columns != std::floor(columns)) return false;
      options.columns = static_cast<int>(columns);
    } else if (option == "--font") {
      options.font = value;
    } else if (option == "--size") {
      if (!ParseNumber(value, options.size, 1, 1000)) return false;
    } else if (option == "--png") {
      options.pngFolder = value;
    } else if (option == "--dpi") {
      if (!ParseNumber(value, options.dpi, 1, 1200)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The comparison is case-sensitive: "notes.TXT" does not end with ".txt" and would be laid out as
// markup.
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Counts the steps from blank to non-blank, so runs of blanks count once and "a  b" gives 2. The
// no-break space 0xA0 is a blank too. RegionsOf also uses this to tell whether a run holds
// anything but blanks, so its own blank test has to agree with this one.
size_t CountWords(std::u16string_view text) {
  size_t words = 0;
  bool inWord = false;
  for (char16_t c : text) {
    const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// The page's text runs, each on one line of one box, with the box of their characters. The text
// reading joins boxes that share a line (the cells of a row, a float and the text beside it) with
// a blank, and a picture on a line stands between two blanks; where blanks leave more than half the
// line's height of their gap unfilled, a new run starts, since the word spaces of one box fill it.
std::string RegionsOf(Content::IRichContentEx* content) {
  tq_matrix matrix;
  content->GetMatrix(matrix);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  WString text;
  // Fills the region and the text together. The text region built from both then gives the
  // character and the quad for the same index.
  content->GetRootCollection()->ExtractText(quads.Get(), matrix, text);
  ISmartPtr<Content::CTextRegion> region =
      MakeRef<Content::CTextRegion>(quads.Get(), std::u16string_view(text.data(), text.size()));
  struct Box {
    // Starts inside out, so the first point added sets all four sides. An empty box must not be
    // printed; flush avoids that, since a line with a word has had at least one glyph added to its
    // box.
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    void Add(const tq_quad& quad) {
      for (const tq_point& p : quad.p) {
        left = std::fmin(left, p.x);
        right = std::fmax(right, p.x);
        top = std::fmin(top, p.y);
        bottom = std::fmax(bottom, p.y);
      }
    }
  };
  std::string out = "[";
  bool firstRegion = true;
  std::u16string line;
  Box box;
  // Ends the current run: writes it if it has a word, and clears line and box in either case.
  // Calling it on an empty line is harmless, so a CR followed by LF gives no empty entry.
  auto flush = [&]() {
    if (CountWords(line) != 0) {
      if (!firstRegion) out += ",";
      firstRegion = false;
      out += "{\"x\":" + JsonNumber(box.left) + ",\"y\":" + JsonNumber(box.top) +
             ",\"w\":" + JsonNumber(box.right - box.left) + ",\"h\":" + JsonNumber(box.bottom - box.top) +
             ",\"text\":" + JsonText(line) + "}";
    }
    line.clear();
    box = Box();
  };
  const uint32_t length = region->GetLength();
  bool blanks = false;    // blanks stand since the last glyph
  double blankWidth = 0;  // how much of the gap since the last glyph they fill
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = region->GetChar(i);
    if (c == u'\r' || c == u'\n') {
      flush();
      blanks = false;
      blankWidth = 0;
      continue;
    }
    tq_quad quad;
    region->GetCharQuad(i, quad);
    Box glyph;
    glyph.Add(quad);
    const bool blank = c == u' ' || c == u'\t' || c == 0xA0;
    if (blank) {
      blanks = true;
      blankWidth += std::fmax(0.0, glyph.right - glyph.left);
      // Blanks at the start of a run are dropped. The gap test below also needs a line that has
      // begun, so they cannot cause a split.
      if (line.empty()) continue;
    } else {
      if (blanks && !line.empty()) {
        const double height = std::fmax(box.bottom - box.top, glyph.bottom - glyph.top);
        // The part of the gap that the blanks don't account for. With the run ending at 100, the
        // next glyph at 130, blanks 4 wide and a height of 12, 26 is left, more than 6, so a new
        // run starts. An ordinary word space leaves about 0.
        const double unfilled = glyph.left - box.right - blankWidth;
        // The second test catches a glyph that lies wholly to the left of the run, where the gap
        // is negative and the first test cannot hold.
        if (unfilled > height / 2 || glyph.right < box.left) {
          while (!line.empty() && line.back() == u' ') line.pop_back();
          flush();
        }
      }
      blanks = false;
      blankWidth = 0;
    }
    line += c;
    // Blanks go into the text but not into the box, so the box closes tightly around the visible
    // characters.
    if (!blank) box.Add(quad);
  }
  // The last run may have no line break after it and would otherwise be lost.
  flush();
  return out + "]";
}

std::string RectJson(const tq_rect& rect) {
  return "[" + JsonNumber(rect.x) + "," + JsonNumber(rect.y) + "," + JsonNumber(rect.width) + "," +
         JsonNumber(rect.height) + "]";
}

std::string LinksOf(Content::CRCDocProvider& store, uint32_t page) {
  std::string out = "[";
  bool first = true;
  // The kind of link is told by its class: a local one gives a page, counted from 1 in the output,
  // an external one a URI. Other hot spots are passed over before the comma is written, so the
  // array stays well formed.
  for (const ISmartPtr<Viewer::IHotSpot>& link : store.GetPageLinks(page)) {
    std::string entry;
    if (auto* local = dynamic_cast<Content::CRCLocalLink*>(link.Get())) {
      entry = "{\"rect\":" + RectJson(local->GetRect()) +
              ",\"page\":" + std::to_string(local->GetPage() + 1) + "}";
    } else if (auto* ext = dynamic_cast<Content::CRCExtLink*>(link.Get())) {
      const WString& uri = ext->GetTargetText();
      entry = "{\"rect\":" + RectJson(ext->GetRect()) +
              ",\"uri\":" + JsonText(std::u16string_view(uri.data(), uri.size())) + "}";
    } else {
      continue;
    }
    if (!first) out += ",";
    first = false;
    out += entry;
  }
  return out + "]";
}

std::string AnchorsOf(Content::CRCDocProvider& store, uint32_t page, const std::u16string& documentName) {
  std::string out = "[";
  bool first = true;
  const std::u16string prefix = documentName + u"#";
  // The destinations belong to the whole document, so each call goes through all of them and keeps
  // those on this page.
  for (const auto& [key, bookmark] : store.GetNamedDestinations()) {
    if (bookmark->page != static_cast<int32_t>(page)) continue;
    std::u16string name(key.begin(), key.end());
    // The document's own destination is no anchor of the page.
    if (name == documentName) continue;
    // Keys of this document lose their prefix: with "book.html" as the name, "book.html#ch1"
    // becomes "ch1". A key with another prefix is printed whole.
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    if (!first) out += ",";
    first = false;
    out += "{\"name\":" + JsonText(name) + ",\"x\":" + JsonNumber(bookmark->point.x) +
           ",\"y\":" + JsonNumber(bookmark->point.y) + "}";
  }
  return out + "]";
}

// Prints the descendants of the item, not the item itself, each entry before its own children. The
// root is therefore passed with level 1, the level of its children.
void PrintOutline(Content::CRCOutline& item, int level) {
  for (uint32_t i = 0; i < item.GetChildCount(); ++i) {
    ISmartPtr<Content::CRCOutline> child = item.GetChild(i);
    const std::u16string_view title(child->GetTitle());
    // Target pages are zero-based and printed from 1, which leaves 0 free for an entry that does
    // not link into the document.
    const int page = child->IsLocalLink() ? child->GetTargetPage() + 1 : 0;
    std::printf("{\"outline\":{\"level\":%d,\"title\":%s,\"page\":%d}}\n", level, JsonText(title).c_str(),
                page);
    PrintOutline(*child, level + 1);
  }
}

bool WritePagePng(Content::CRCDocProvider& store, uint32_t page, const Options& options) {
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  // The same page is given as first and last, so the bitmap shows this page alone.
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = store.RenderPages(white, options.dpi, page, page);
  if (!bitmap) return false;
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4);
  // The cast comes first so that the product is computed in size_t and does not wrap in 32 bits
  // for a large picture.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    bitmap->ReadBGRA(0, y, width, 1, bgra.data(), nullptr);
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are packed without padding: pixel x 1, y 2 of a picture 10 wide starts at (2 * 10 +
      // 1) * 3 = 63. The bytes are then turned from BGRA to RGB and the alpha is dropped.
      uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = bgra[x * 4 + 2];
      out[1] = bgra[x * 4 + 1];
      out[2] = bgra[x * 4];
    }
  }
  const std::string path = options.pngFolder + "/page-" + std::to_string(page + 1) + ".png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, rgb.data(), width, height);
  // The close stands first so that it runs even when writing failed. Its result counts as well,
  // since buffered data may reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

// Returns 2 for wrong arguments or a picture folder that does not exist, and 1 when reading,
// layout or a picture fails. Lines printed before a failure stay in the output.
int RunPaginate(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsage;
  if (!options.pngFolder.empty()) {
    std::error_code error;
    // The overload with an error code does not throw, so a missing folder is reported like a path
    // that is no folder. This stands outside the try block.
    if (!std::filesystem::is_directory(options.pngFolder, error)) {
      std::fprintf(stderr, "orvane: %s is no folder\n", options.pngFolder.c_str());
      return kUsage;
    }
  }
  ISmartPtr<CMemoryStream> stream;
  if (!ReadFile(options.file.c_str(), stream)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", options.file.c_str());
    return 1;
  }
  const std::filesystem::path path(options.file);
  std::string folder = path.parent_path().string();
  // A bare file name has an empty parent path; its resources are then looked up in the current
  // folder.
  if (folder.empty()) folder = ".";
  const WString wideName = PDF::Utf8ToWide(AString(path.filename().string().c_str()));
  const std::u16string name(wideName.begin(), wideName.end());
  try {
    ISmartPtr<CPaginateOwner> owner;
    ISmartPtr<XHTML::CRichTextDocument> textDocument;
    // The margins are kept as top, right, bottom, left, but the layout takes left, top, right,
    // bottom, hence the indices 3, 0, 1, 2.
    const XHTML::PageLayout layout{options.margins[3], options.margins[0], options.margins[1],
                                   options.margins[2], options.width,      options.height};
    // The column count reaches the layout only through this gap: 18 points between two columns, a
    // negative value for a single one.
    const double gap = options.columns == 2 ? 18.0 : -1.0;
    CFileLoader loader(folder, name);
    stream->Rewind();
    if (EndsWith(options.file, ".txt")) {
      // Plain text: set in the default font, wrapped at the column, decoded as its byte-order
      // mark or the system's detection says.
      textDocument = MakeRef<XHTML::CRichTextDocument>();
      XHTML::CImportProps& props = textDocument->GetSettings();
      textDocument->SetPageLayout(layout, gap);
      if (!options.font.empty()) {
        const WString font = PDF::Utf8ToWide(AString(options.font.c_str()));
        props.SetFontName(font.c_str());
      }
      if (options.size > 0) props.SetFontSize(options.size);
      textDocument->SetLoader(&loader);
      textDocument->LoadText(stream.Get(), kDetectCodePage, XHTML::ImportWrap);
    } else {
      owner = MakeRef<CPaginateOwner>();
      ISmartPtr<XHTML::CImportProps> props = XHTML::CImportProps::Create();
      props->SetPageLayout(layout, gap);
      if (!options.font.empty()) {
        const WString font = PDF::Utf8ToWide(AString(options.font.c_str()));
        props->SetFontName(font.c_str());
      }
      if (options.size > 0) props->SetFontSize(options.size);
      // Elements with an id are link targets, as in a browser; each document's title is an outline entry.
      props->SetFlags(props->GetFlags() | XHTML::LayoutIdAnchors | XHTML::LayoutTitleOutline);
      const bool book = EndsWith(options.file, ".fb2");
      const bool xhtml = EndsWith(options.file, ".xhtml") || EndsWith(options.file, ".xht");
      ColorRecord background{};
      background.tag = ColorTagRGBAFloat;
      // The layouter writes its pages straight into the owner's store, so the owner is created
      // before it and outlives it. The flag picks the FB2 or the strict XML reading by file
      // ending; other files get no flag.
      XHTML::CXHTMLLayouter layouter(background, &owner->Store(),
                                     book ? XHTML::CreateFictionBook : (xhtml ? XHTML::CreateParseXml : 0u));
      if (book) {
        layouter.LayoutFB2(stream.Get(), *props, &loader);
      } else {
        layouter.LayoutMarkup(stream.Get(), *props, &loader);
      }
    }
    // Just one of the two documents has been created at this point, and from here on the code does
    // not care which.
    Content::CRCDocProvider& store = textDocument ? *textDocument->GetPageProvider() : owner->Store();
    store.ResolveLinks();
    for (uint32_t page = 0; page < store.GetPageCount(); ++page) {
      ISmartPtr<Content::IRichContentEx> content = store.GetPageContent(page);
      const WString text = store.GetPageText(page);
      const std::u16string_view view(text.data(), text.size());
      // Width and height are those asked for in the options, the same on each line. The word count
      // and the text come from the page's whole text, not from the runs.
      std::printf(
          "{\"page\":%u,\"width\":%s,\"height\":%s,\"words\":%zu,\"text\":%s,\"regions\":%s,\"links\":%s,"
          "\"anchors\":%s}\n",
          page + 1, JsonNumber(options.width).c_str(), JsonNumber(options.height).c_str(), CountWords(view),
          JsonText(view).c_str(), RegionsOf(content.Get()).c_str(), LinksOf(store, page).c_str(),
          AnchorsOf(store, page, name).c_str());
      if (!options.pngFolder.empty() && !WritePagePng(store, page, options)) {
        std::fprintf(stderr, "orvane: cannot write the picture of page %u\n", page + 1);
        return 1;
      }
    }
    // The outline follows all the pages; without a root nothing is printed for it.
    if (ISmartPtr<Content::CRCOutline> outline = store.GetOutlineRoot()) PrintOutline(*outline, 1);
  } catch (const IException& e) {
    std::fprintf(stderr, "orvane: %s: %s\n", options.file.c_str(), EngineErrorText(e.GetCode()));
    return 1;
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
