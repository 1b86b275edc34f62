// Pages of rich content combined into PDF: a page store built as the importers build one (names,
// named places, links, an outline, document information) and documents laid out from plain text
// and pandoc's HTML, each saved and read back by the engine and by poppler and qpdf.

#include "engine/pdf/document/combine/rc_doc_combiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/reader_checks.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/documents/rc_doc_owner.h"

namespace TQ::PDF {
namespace {

namespace RC = ::TQ::Content;

using RC::CRCDocProvider;
using RC::CRCOutline;
using Testing::ErrorOf;
using Testing::MutoolWarnings;
using Testing::RunProgram;

using COwner = Testing::CRCDocOwner;

// Appends one text object per run to the page, the first baseline at (x, y), the next below.
void AddText(RC::IRichContentEx* page, const std::vector<std::u16string>& runs, double x, double y,
             const char16_t* family = u"DejaVu Sans") {
  RC::IRichCollectionEx* root = page->GetRootCollection();
  RC::CTextStyle* style = RC::AsTextStyle(page->CreateTextStyle(nullptr));
  style->SetFontByName(family, 12, 400, false, 5);
  for (size_t i = 0; i < runs.size(); ++i) {
    RC::CRichText* text = RC::AsRichText(root->CreateObject(root->GetCount(), RC::RichObjectText));
    text->AppendText(style, runs[i].c_str(), static_cast<uint32_t>(runs[i].size()), 0, nullptr);
    text->SetMatrix(tq_matrix(1, 0, 0, 1, x, y + 16.0 * static_cast<double>(i % 20)));
  }
}

std::string Utf8(const char16_t* text) { return text ? std::string(WideToUtf8(WString(text)).c_str()) : ""; }
std::string Utf8(const ISmartPtr<IStr>& text) { return text ? Utf8(text->GetText()) : ""; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Combines every page of `source` into a new document, saves it to `path` and opens it again.
ISmartPtr<CDoc> CombineAndReopen(IBaseDocument* source, uint32_t flags, const std::string& path,
                                 const std::vector<uint32_t>* only = nullptr) {
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  target->BeginCombine(source, flags);
  if (only) {
    for (size_t i = 0; i < only->size(); ++i) target->CombinePage((*only)[i], static_cast<uint32_t>(i), 0);
  } else {
    target->CombineAllPages(0, 0, nullptr);
  }
  target->EndCombine();
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  target->Save(bytes.Get());
  uint64_t size = 0;
  const uint8_t* data = bytes->GetBuffer(size, 0);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ISmartPtr<CDoc> reopened = CDoc::CreateNew();
  bytes->Rewind();
  reopened->Open(bytes.Get());
  return reopened;
}

// The index of the page an explicit destination array leads to, or -1.
int32_t DestPageIndex(CDoc& doc, IArray* array) {
  if (!array) return -1;
  auto dest = MakeRef<CDest>(array, doc.GetDocCollections()->GetCatalog()->GetObjectFactory(), false);
  IDictionary* page = dest->GetPageDictionary();
  const auto pages = doc.GetPages()->GetPageDictionaries();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == page) return static_cast<int32_t>(i);
  return -1;
}

// The explicit destination of a link or outline item: its own array or the named one.
IArray* DestArrayOf(CDoc& doc, IDictionary* holder) {
  IObject* dest = holder->GetResolved("Dest");
  if (!dest) return nullptr;
  if (dest->GetType() == ObjectArray) return static_cast<IArray*>(dest);
  if (dest->GetType() != ObjectString && dest->GetType() != ObjectName) return nullptr;
  const AString& bytes = dest->GetType() == ObjectString ? static_cast<IString*>(dest)->GetValue()
                                                         : static_cast<IName*>(dest)->GetValue();
  bool fromDictionary = false;
  return doc.GetNamedDests()->Find(PdfTextToWide(bytes).c_str(), fromDictionary);
}

// Page labels as qpdf reads the number tree: prefix, then the decimal number when the range
// has the style.
std::vector<std::string> QpdfLabels(const std::string& path) {
  const std::string script =
      "import json,subprocess,sys\n"
      "d=json.loads(subprocess.run(['qpdf','--json=2','--json-key=pages','--json-key=pagelabels',sys.argv[1]]"
      ","
      "capture_output=True,check=True).stdout)\n"
      "ranges=d.get('pagelabels',[])\n"
      "for i in range(len(d['pages'])):\n"
      "  r=[x for x in ranges if x['index']<=i]\n"
      "  if not r: print('');continue\n"
      "  r=r[-1];l=r['label'];p=l.get('/P','')\n"
      "  p=p[2:] if p.startswith('u:') else p\n"
      "  n=str(l.get('/St',1)+i-r['index']) if l.get('/S')=='/D' else ''\n"
      "  print(p+n)\n";
  std::istringstream lines(RunProgram({"/usr/bin/python3", "-c", script, path}, false).output);
  std::vector<std::string> labels;
  for (std::string line; std::getline(lines, line);) labels.push_back(line);
  return labels;
}

// Of pdffonts' table, the "emb" column of every font.
std::vector<std::string> EmbeddedColumn(const std::string& path) {
  std::istringstream lines(RunProgram({"pdffonts", path}, false).output);
  std::string header, rule;
  std::getline(lines, header);
  std::getline(lines, rule);
  // The columns are the runs of dashes of the rule line; "emb" is the fourth.
  std::vector<std::pair<size_t, size_t>> columns;
  for (size_t at = rule.find('-'); at != std::string::npos; at = rule.find('-', at)) {
    const size_t end = rule.find(' ', at);
    columns.emplace_back(at, (end == std::string::npos ? rule.size() : end) - at);
    at = end;
  }
  std::vector<std::string> column;
  if (columns.size() < 4) return column;
  for (std::string line; std::getline(lines, line);) {
    std::string cell = line.substr(std::min(columns[3].first, line.size()), columns[3].second);
    cell.erase(std::remove(cell.begin(), cell.end(), ' '), cell.end());
    column.push_back(cell);
  }
  return column;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// 2 · common subsequence / (n + m), over words.
double SequenceSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() && b.empty()) return 1;
  std::vector<uint32_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j)
      next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
    std::swap(row, next);
  }
  return 2.0 * row[b.size()] / static_cast<double>(a.size() + b.size());
}

// Three pages of 300 x 400 points: a cover named "Cover" with a link to "#end" (on the last
// page, 50 points down), a link to "#mid" (the second page) and a web link; an outline of a
// chapter with a nested item and a web item; information with a title, a creation date and a
// producer.
class StoreCombine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    CRCDocProvider& store = m_owner->Store();
    AddText(store.NewPage(300, 400, false).Get(), {u"Alpha cover"}, 20, 40);
    store.SetPageName(0, u"Cover");
    store.AddExtLink(tq_rect(10, 100, 100, 20), u"#end");
    store.AddExtLink(tq_rect(10, 140, 100, 20), u"#mid");
    store.AddExtLink(tq_rect(10, 180, 100, 20), u"https://example.org/a");
    AddText(store.NewPage(300, 400, false).Get(), {u"Bravo middle"}, 20, 40);
    AddText(store.NewPage(300, 400, false).Get(), {u"Charlie end"}, 20, 40);
    store.AddBookmark(u"mid", 1, {0, 30});
    store.AddBookmark(u"end", 2, {5, 50});
    CRCOutline* root = store.GetOutlineRoot().Get();
    CRCOutline* chapter = root->AddChild(u"Chapter \u00e9");
    chapter->SetURI(u"#end");
    chapter->AddChild(u"Middle")->SetURI(u"#mid");
    store.SetDocumentInfo(u"Title", u"Gr\u00fc\u00dfe");
    store.SetDocumentInfo(u"CDate", u"D:20200102030405");
    store.SetDocumentInfo(u"Producer", u"someone else");
    store.ResolveLinks();
    // Resolving keeps only items that lead into the store: a web item joins afterwards.
    root->AddChild(u"Web")->SetURI(u"https://example.org/w");
  }

  ISmartPtr<COwner> m_owner = MakeRef<COwner>();
  Testing::CTempFolder m_folder{"rc-combine"};
};

TEST_F(StoreCombine, PagesLabelsLinksOutlineAndInfoReachTheTarget) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named destinations" : "explicit destinations");
    const std::string path = m_folder.File(named ? "named.pdf" : "explicit.pdf");
    ISmartPtr<CDoc> doc = CombineAndReopen(
        m_owner.Get(), CombineLinks | CombineOutlines | (named ? CombineNamedDests : 0), path);
    ASSERT_EQ(doc->GetPages()->GetCount(), 3u);
    EXPECT_EQ(RunProgram({"qpdf", "--check", path}, false).status, 0);
    EXPECT_EQ(MutoolWarnings(path, m_folder.File("page%d.png")), "");
    EXPECT_EQ(Words(RunProgram({"pdftotext", "-layout", path, "-"}, false).output),
              (std::vector<std::string>{"Alpha", "cover", "Bravo", "middle", "Charlie", "end"}));
    const std::string info = RunProgram({"pdfinfo", "-box", path}, false).output;
    EXPECT_NE(info.find("Page size:       300 x 400 pts"), std::string::npos) << info;
    EXPECT_EQ(QpdfLabels(path), (std::vector<std::string>{"Cover", "1", "2"}));

    // Links: the two local ones to their pages at the place named (y down from the top), the
    // web one as a URI action.
    IArray* annots = doc->GetPages()->GetPageDictionaries()[0]->GetArray("Annots");
    ASSERT_NE(annots, nullptr);
    ASSERT_EQ(annots->GetCount(), 3u);
    IArray* toEnd = DestArrayOf(*doc, annots->GetDictionaryAt(0));
    EXPECT_EQ(DestPageIndex(*doc, toEnd), 2);
    ASSERT_NE(toEnd, nullptr);
    EXPECT_DOUBLE_EQ(toEnd->GetNumericAt(3)->GetReal(), 400 - 50);
    EXPECT_EQ(DestPageIndex(*doc, DestArrayOf(*doc, annots->GetDictionaryAt(1))), 1);
    EXPECT_EQ(annots->GetDictionaryAt(0)->Get("Dest")->GetType() == ObjectArray, !named);
    const std::string urls = RunProgram({"pdfinfo", "-url", path}, false).output;
    EXPECT_NE(urls.find("https://example.org/a"), std::string::npos) << urls;
    if (named) {
      const std::string dests = RunProgram({"pdfinfo", "-dests", path}, false).output;
      EXPECT_NE(dests.find("\"end\""), std::string::npos) << dests;
    }

    // The outline, nested as the source's, each item to its page or address.
    ISmartPtr<IOutlineItemEx> chapter = doc->GetOutlines()->GetFirstChild();
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(Utf8(chapter->GetTitle()), "Chapter \xc3\xa9");
    auto* chapterItem = dynamic_cast<COutlineItem*>(chapter.Get());
    EXPECT_EQ(DestPageIndex(*doc, DestArrayOf(*doc, chapterItem->GetDictionary())), 2);
    ISmartPtr<IOutlineItemEx> middle = chapter->GetFirstChild();
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(
        DestPageIndex(*doc, DestArrayOf(*doc, dynamic_cast<COutlineItem*>(middle.Get())->GetDictionary())),
        1);
    ISmartPtr<IOutlineItemEx> web = doc->GetOutlines()->GetNextChild(chapter.Get());
    ASSERT_NE(web, nullptr);
    IDictionary* action = dynamic_cast<COutlineItem*>(web.Get())->GetDictionary()->GetDictionary("A");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetString("URI")->GetValue(), "https://example.org/w");

    // Information: the title as it was, the creation date as a PDF date, the engine's producer.
    IDocProperties* properties = doc->GetDocProperties();
    EXPECT_EQ(Utf8(properties->GetInfoText(u"Title")),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_EQ(Utf8(properties->GetInfoText(u"CreationDate")).rfind("D:2020010203", 0), 0u);
    EXPECT_NE(Utf8(properties->GetInfoText(u"Producer")), "someone else");
  }
}

TEST_F(StoreCombine, LinksToPagesLeftOutGoNowhere) {
  const std::vector<uint32_t> firstTwo{0, 1};
  ISmartPtr<CDoc> doc =
      CombineAndReopen(m_owner.Get(), CombineLinks | CombineOutlines, m_folder.File("two.pdf"), &firstTwo);
  ASSERT_EQ(doc->GetPages()->GetCount(), 2u);
  // The link to the third page is gone; the one to the second and the web link stay.
  IArray* annots = doc->GetPages()->GetPageDictionaries()[0]->GetArray("Annots");
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->GetCount(), 2u);
  EXPECT_EQ(DestPageIndex(*doc, DestArrayOf(*doc, annots->GetDictionaryAt(0))), 1);
  // The chapter item stays, without a destination.
  ISmartPtr<IOutlineItemEx> chapter = doc->GetOutlines()->GetFirstChild();
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(dynamic_cast<COutlineItem*>(chapter.Get())->GetDictionary()->Get("Dest"), nullptr);
  // The source page past the last and a page added twice.
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  target->BeginCombine(m_owner.Get(), 0);
  EXPECT_EQ(ErrorOf([&] { target->CombinePage(3, 0, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { target->CombinePage(0, 1, 0); }), ErrorOutOfRange) << "past the target's pages";
  target->CombinePage(0, 0, 0);
  EXPECT_EQ(ErrorOf([&] { target->CombinePage(0, 1, 0); }), ErrorInvalidParam);
  target->EndCombine();
}

TEST_F(StoreCombine, CreationDatesBefore1800AreDropped) {
  struct Case {
    const char16_t* date;
    const char* expected;  // the beginning of CreationDate; null: none
  } cases[] = {{u"D:17000101000000", nullptr}, {u"2020-05-06T07:08:09Z", "D:2020050"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.date));
    m_owner->Store().SetDocumentInfo(u"CDate", c.date);
    ISmartPtr<CDoc> doc = CombineAndReopen(m_owner.Get(), 0, m_folder.File("date.pdf"));
    const std::string date = Utf8(doc->GetDocProperties()->GetInfoText(u"CreationDate"));
    if (c.expected) {
      EXPECT_EQ(date.rfind(c.expected, 0), 0u) << date;
    } else {
      // The engine may date a new document itself, but never in 1700.
      EXPECT_EQ(date.find("D:1700"), std::string::npos) << date;
    }
  }
}

TEST(RCDocCombine, FontBitsChooseTheFontsEmbedded) {
  Testing::CTempFolder folder("rc-combine-fonts");
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  AddText(owner->Store().NewPage(300, 400, false).Get(), {u"Helvetica text"}, 20, 40, u"Helvetica");
  AddText(owner->Store().NewPage(300, 400, false).Get(), {u"DejaVu text"}, 20, 40);
  std::map<uint32_t, std::vector<std::string>> columns;
  for (uint32_t flags : {0u, 0x1000u, 0x2000u, 0x3000u}) {
    SCOPED_TRACE(flags);
    const std::string path = folder.File("fonts.pdf");
    CombineAndReopen(owner.Get(), flags, path);
    columns[flags] = EmbeddedColumn(path);
    ASSERT_FALSE(columns[flags].empty());
  }
  // Both bits embed every font; each bit alone embeds a part, and together the parts are all.
  for (const std::string& cell : columns[0x3000]) EXPECT_EQ(cell, "yes");
  ASSERT_EQ(columns[0x1000].size(), columns[0x2000].size());
  for (size_t i = 0; i < columns[0].size(); ++i) {
    SCOPED_TRACE(i);
    if (columns[0][i] == "yes") continue;
    EXPECT_NE(columns[0x1000][i], columns[0x2000][i]) << "exactly one of the bits takes a font not embedded";
  }
}

TEST(RCDocCombine, HostileStoresEndCleanly) {
  Testing::CTempFolder folder("rc-combine-hostile");
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  CRCDocProvider& store = owner->Store();
  std::vector<std::u16string> runs(100000, u"x");
  AddText(store.NewPage(300, 400, false).Get(), runs, 10, 20);
  // An outline nested 10,000 deep is cut at the walk's depth.
  CRCOutline* item = store.GetOutlineRoot().Get();
  for (int i = 0; i < 10000; ++i) item = item->AddChild(u"deep");
  ISmartPtr<CDoc> doc;
  int64_t peak = 0;
  const double seconds = Testing::CpuSeconds([&] {
    peak = Testing::HeapPeak::Of([&] {
      doc = CombineAndReopen(owner.Get(), CombineOutlines | CombineLinks, folder.File("hostile.pdf"));
    });
  });
  EXPECT_LT(seconds, Testing::CpuLimit(2.0));
  EXPECT_LT(peak, int64_t{256} << 20);
  EXPECT_EQ(MutoolWarnings(folder.File("hostile.pdf"), folder.File("hostile%d.png")), "");
  EXPECT_EQ(doc->GetPages()->GetCount(), 1u);
  uint32_t depth = 0;
  for (ISmartPtr<IOutlineItemEx> at = doc->GetOutlines()->GetFirstChild(); at; at = at->GetFirstChild())
    ++depth;
  EXPECT_EQ(depth, 256u);
}

// A black square at opacity 0.5 on white renders as the grey halfway between.
TEST(RCDocCombine, ObjectOpacityReachesThePage) {
  Testing::CTempFolder folder("rc-combine-opacity");
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  ISmartPtr<RC::IRichContentEx> page = owner->Store().NewPage(100, 100, false);
  RC::IRichCollectionEx* root = page->GetRootCollection();
  auto* square = static_cast<RC::IRichVectorEx*>(root->CreateObject(0, RC::RichObjectVector));
  RC::IPath* path = page->CreatePath();
  ISmartPtr<RC::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({0, 0});
  builder->LineTo({100, 0});
  builder->LineTo({100, 100});
  builder->LineTo({0, 100});
  builder->EndFigure(true);
  path->SetFlags(RC::PathFillNonZero);
  square->SetPath(path);
  ColorRecord black{};
  black.tag = ColorTagRGB8;
  square->SetFillBrush(page->CreateSolidBrush(black));
  square->SetOpacity(0.5);
  const std::string pdf = folder.File("opacity.pdf");
  CombineAndReopen(owner.Get(), 0, pdf);
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "18", "-gray", pdf, folder.File("page")}).status, 0);
  const std::string image = ReadFile(folder.File("page-1.pgm"));
  // "P5\n25 25\n255\n" and the pixels; the middle one is taken.
  ASSERT_GT(image.size(), 25u * 25u);
  const auto grey = static_cast<unsigned char>(image[image.size() - 25 * 25 + 12 * 25 + 12]);
  EXPECT_NEAR(grey, 128, 2);
}

// A 100 x 100 point page drawn by pdftoppm at 72 dpi in grey: one byte a pixel, row by row.
std::string RenderGrey(const std::string& pdf, const std::string& stem) {
  if (RunProgram({"pdftoppm", "-r", "72", "-gray", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, stem})
          .status != 0)
    return "";
  const std::string image = ReadFile(stem + ".pgm");
  return image.size() < 100 * 100 ? "" : image.substr(image.size() - 100 * 100);
}

// Pixels of the 100 x 100 grey page `a` that no pixel of `b` at the same place or one beside it
// matches within 8 levels.
uint32_t PixelsUnmatched(const std::string& a, const std::string& b) {
  uint32_t unmatched = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int value = static_cast<unsigned char>(a[y * 100 + x]);
      bool matched = false;
      for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= 100 || v >= 100) continue;
        matched = matched || std::abs(value - static_cast<unsigned char>(b[v * 100 + u])) <= 8;
      }
      if (!matched) ++unmatched;
    }
  }
  return unmatched;
}

// A one-page PDF of 100 x 100 points whose content draws the 4 x 2 grey image /Im.
std::string HandMadePdf(const std::string& content, const std::string& pixels) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream"};
  return Testing::MakePdf(objects);
}

// The square (10, 10)-(90, 90) of a 100 x 100 page filled with an image brush of a 4 x 2 grey
// image whose every pixel differs, in tiles of 20 x 10 from (10, 10), against a page drawn by hand.
// The brush's viewport lies in the space the pattern is placed in, the page's own (y up), as for
// every brush the writer turns into a pattern: the image upright in the first tile, once only for
// mode 0; in every tile for mode 1; mirrored left to right in every other column for mode 2,
// top to bottom in every other row for mode 3, and both for mode 4. An unknown mode with a
// viewbox of no width tiles the whole image plainly.
TEST(RCDocCombine, ImageBrushTileModesRenderAsTheirPatterns) {
  Testing::CTempFolder folder("rc-combine-tiles");
  const std::string pixels("\x00\x3c\x78\xb4\x1e\x5a\x96\xd2", 8);
  struct Case {
    int32_t mode;
    tq_rect viewbox;
    int32_t drawnAs;  // the mode of the hand-made page
  } cases[] = {{0, {0, 0, 4, 2}, 0}, {1, {0, 0, 4, 2}, 1}, {2, {0, 0, 4, 2}, 2},
               {3, {0, 0, 4, 2}, 3}, {4, {0, 0, 4, 2}, 4}, {7, {0, 0, 0, 2}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ISmartPtr<COwner> owner = MakeRef<COwner>();
    ISmartPtr<RC::IRichContentEx> page = owner->Store().NewPage(100, 100, false);
    RC::IRichCollectionEx* root = page->GetRootCollection();
    auto* square = static_cast<RC::IRichVectorEx*>(root->CreateObject(0, RC::RichObjectVector));
    RC::IPath* path = page->CreatePath();
    path->AddRect(tq_rect(10, 10, 80, 80), true, true);
    square->SetPath(path);
    auto* brush = static_cast<RC::IImageBrushEx*>(page->CreateBrush(RC::BrushImage));
    ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
    rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
    brush->SetImageSource(MakeRef<Graphics::CStreamBitmap>(rows.Get(), 4, 2, Graphics::BitmapGray8).Get());
    brush->SetViewbox(c.viewbox);
    brush->SetViewport(tq_rect(10, 10, 20, 10));
    brush->SetTileMode(c.mode);
    square->SetFillBrush(brush);
    const std::string ours = folder.File("ours.pdf");
    CombineAndReopen(owner.Get(), 0, ours);
    EXPECT_EQ(RunProgram({"qpdf", "--check", ours}, false).status, 0);
    EXPECT_EQ(MutoolWarnings(ours, folder.File("ours%d.png")), "");

    // The tile of column i and row j at x = 10 + 20 i, y = 10 + 10 j of the page's own space; a
    // ring of tiles around the square stands for the pattern going on beyond it.
    std::string content = "q 10 10 80 80 re W n\n";
    for (int j = -1; j <= 8; ++j) {
      for (int i = -1; i <= 4; ++i) {
        if (c.drawnAs == 0 && (i || j)) continue;
        const bool mirrorX = (c.drawnAs == 2 || c.drawnAs == 4) && (i + 2) % 2;
        const bool mirrorY = (c.drawnAs == 3 || c.drawnAs == 4) && (j + 2) % 2;
        const int x = 10 + 20 * i, y = 10 + 10 * j;
        content += "q " + std::string(mirrorX ? "-20" : "20") + " 0 0 " + (mirrorY ? "-10 " : "10 ") +
                   std::to_string(mirrorX ? x + 20 : x) + " " + std::to_string(mirrorY ? y + 10 : y) +
                   " cm /Im Do Q\n";
      }
    }
    content += "Q";
    const std::string reference = folder.Write("reference.pdf", HandMadePdf(content, pixels));
    const std::string got = RenderGrey(ours, folder.File("ours"));
    const std::string expected = RenderGrey(reference, folder.File("reference"));
    ASSERT_EQ(got.size(), 100u * 100u);
    ASSERT_EQ(expected.size(), 100u * 100u);
    // Where a tile edge falls on a pixel edge the two routes may sample either side of it: a pixel
    // matches when it is within 8 levels of the other page's pixel or of one beside it.
    EXPECT_EQ(PixelsUnmatched(got, expected), 0u) << "against the page drawn by hand";
    EXPECT_EQ(PixelsUnmatched(expected, got), 0u) << "the page drawn by hand against ours";
  }
}

// Laid out from text and from pandoc's HTML on A5 pages.
class LaidOutCombine : public ::testing::Test {
 protected:
  ISmartPtr<XHTML::CRichTextDocument> Document() {
    auto document = MakeRef<XHTML::CRichTextDocument>();
    document->SetPageLayout(XHTML::PageLayout{36, 36, 36, 36, 419.5, 595.3}, -1);
    return document;
  }
  static ISmartPtr<IStream> StreamOf(const std::string& bytes) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    return ISmartPtr<IStream>(stream.Get());
  }
  // Paragraphs of numbered words, enough for several pages.
  static std::string Prose(int paragraphs) {
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
      for (int w = 0; w < 60; ++w) text += "word" + std::to_string(p) + "x" + std::to_string(w) + " ";
      text += "\n\n";
    }
    return text;
  }

  Testing::CTempFolder m_folder{"rc-combine-laid"};
};

TEST_F(LaidOutCombine, PlainTextKeepsItsWordsInOrder) {
  const std::string text = Prose(80);
  ISmartPtr<XHTML::CRichTextDocument> document = Document();
  document->LoadText(StreamOf(text).Get(), 65001, XHTML::ImportWrap);
  ASSERT_GT(document->GetPageCount(), 2u);
  const std::string path = m_folder.File("text.pdf");
  ISmartPtr<CDoc> doc = CombineAndReopen(document.Get(), 0x3000, path);
  EXPECT_EQ(doc->GetPages()->GetCount(), document->GetPageCount());
  EXPECT_GE(SequenceSimilarity(Words(text), Words(RunProgram({"pdftotext", path, "-"}, false).output)), 0.97);
  for (const std::string& cell : EmbeddedColumn(path)) EXPECT_EQ(cell, "yes");
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}, false).status, 0);
}

TEST_F(LaidOutCombine, PandocHtmlKeepsWordsAndWebLinks) {
  const std::string markdown =
      "# First part {#first}\n\n" + Prose(12) +
      "See [the end](#last) and [the web](https://example.org/page).\n\n# Last part {#last}\n\n" + Prose(3);
  const std::string source = m_folder.Write("in.md", markdown);
  const std::string html = m_folder.File("in.html");
  ASSERT_EQ(RunProgram({"pandoc", "-s", "--metadata", "title=Pandoc", source, "-o", html}).status, 0);
  ISmartPtr<XHTML::CRichTextDocument> document = Document();
  document->LoadMarkup(StreamOf(ReadFile(html)).Get(), 0);
  document->ResolveLinks();
  const uint32_t pages = document->GetPageCount();
  ASSERT_GT(pages, 2u);
  const std::string path = m_folder.File("html.pdf");
  ISmartPtr<CDoc> doc = CombineAndReopen(document.Get(), CombineLinks | CombineOutlines, path);
  ASSERT_EQ(doc->GetPages()->GetCount(), pages);
  const std::vector<std::string> got = Words(RunProgram({"pdftotext", path, "-"}, false).output);
  EXPECT_GE(SequenceSimilarity(
                Words("First part " + Prose(12) + "See the end and the web. Last part " + Prose(3)), got),
            0.97);
  EXPECT_NE(RunProgram({"pdfinfo", "-url", path}, false).output.find("https://example.org/page"),
            std::string::npos);
}

// A pandoc EPUB of three chapters: the headings give the outline, each item leading to the page
// that shows its heading, and the link between chapters lands on the page of its target.
TEST_F(LaidOutCombine, PandocEpubKeepsItsOutlineAndLinks) {
  const std::string markdown = "# Alpha chapter {#alpha}\n\n" + Prose(4) +
                               "Go to [the last one](#gamma).\n\n" + "# Beta chapter {#beta}\n\n" + Prose(4) +
                               "# Gamma chapter {#gamma}\n\n" + Prose(2);
  const std::string source = m_folder.Write("book.md", markdown);
  const std::string epub = m_folder.File("book.epub");
  ASSERT_EQ(RunProgram({"pandoc", "--metadata", "title=Book", source, "-o", epub}).status, 0);
  ISmartPtr<OCF::IPackage> book = CApp::Instance()->GetFactory()->CreateEPUBPackage();
  book->Open(StreamOf(ReadFile(epub)).Get());
  ASSERT_NE(book->GetState(), 0);
  ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
  document->SetPageLayout(XHTML::PageLayout{36, 36, 36, 36, 419.5, 595.3}, -1);
  book->Import(document.Get(), XHTML::LayoutIdAnchors);
  document->ResolveLinks();
  ASSERT_GT(document->GetPageCount(), 3u);
  const std::string path = m_folder.File("book.pdf");
  ISmartPtr<CDoc> doc =
      CombineAndReopen(document.Get(), CombineLinks | CombineOutlines | CombineNamedDests, path);
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}, false).status, 0);
  EXPECT_EQ(MutoolWarnings(path, m_folder.File("page%d.png")), "");
  auto pageText = [&](int32_t index) {
    return RunProgram(
               {"pdftotext", "-f", std::to_string(index + 1), "-l", std::to_string(index + 1), path, "-"},
               false)
        .output;
  };
  // Every heading has its item (pandoc's title page may add one of its own), on its page.
  std::vector<std::string> titles;
  for (ISmartPtr<IOutlineItemEx> item = doc->GetOutlines()->GetFirstChild(); item;
       item = doc->GetOutlines()->GetNextChild(item.Get())) {
    const std::string title = Utf8(item->GetTitle());
    titles.push_back(title);
    if (title.find("chapter") == std::string::npos) continue;
    const int32_t page =
        DestPageIndex(*doc, DestArrayOf(*doc, dynamic_cast<COutlineItem*>(item.Get())->GetDictionary()));
    ASSERT_GE(page, 0) << title;
    EXPECT_NE(pageText(page).find(title), std::string::npos) << title << " on page " << page;
  }
  for (const char* heading : {"Alpha chapter", "Beta chapter", "Gamma chapter"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), heading), titles.end()) << heading;
  int32_t linkPage = -1;
  for (IDictionary* page : doc->GetPages()->GetPageDictionaries()) {
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0; annots && i < annots->GetCount(); ++i)
      if (IArray* dest = DestArrayOf(*doc, annots->GetDictionaryAt(i))) linkPage = DestPageIndex(*doc, dest);
  }
  ASSERT_GE(linkPage, 0);
  EXPECT_NE(pageText(linkPage).find("Gamma chapter"), std::string::npos);
}

}  // namespace
}  // namespace TQ::PDF
