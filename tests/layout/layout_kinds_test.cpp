// Layouts over documents of other kinds: a rich-text document laid out from HTML, the XPS
// packages the XPS fixture script writes and an image document. Their navigation and auto text
// reach the layout, and a package keeps them as PDF parts that qpdf and poppler read and that
// draw the layout as it was drawn before the save.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/model/auto_text.h"
#include "engine/documents/image_document.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/page_set.h"
#include "engine/xhtml/import_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "tests/common/engine_error.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

// Lays out rich-text, XPS and image documents and follows them through drawing, navigation, auto
// text and a save. The builders at the top make the sources and the layouts over them; SaveWhole
// and OpenWhole then take a layout to package bytes and back into a new layout. Pages drawn before
// the save are compared with the reopened ones and, for sources, with what poppler draws from the
// stored PDF. The fixture files and their folder are made on first use and shared by the tests of
// this program, while layouts are built anew for each test or case.
const CTempFolder& Work() {
  static CTempFolder folder("layout-kinds");
  return folder;
}

// The script runs on the first call and its folder is kept for later ones. A failed run is
// reported there and then, but the path is still returned, so the caller goes on to fail at
// opening its file.
std::string XpsFixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Work().File("xps");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

ISmartPtr<XPS::CPackage> OpenXps(const std::string& name) {
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(XpsFixture(name).c_str()).c_str());
  return package;
}

ISmartPtr<IBaseDocument> FirstXpsDocument(XPS::CPackage* package) {
  return ISmartPtr<IBaseDocument>(package->OpenDocumentSequence()->GetAt(0).Get());
}

// Each word carries its paragraph number and position, so text does not repeat across calls whose
// ranges do not overlap: Prose(6, 0) ends at word5x39 and Prose(12, 6) goes on with word6x0.
std::string Prose(int paragraphs, int from) {
  std::string text;
  for (int p = 0; p < paragraphs; ++p) {
    text += "<p>";
    for (int w = 0; w < 40; ++w) text += "word" + std::to_string(from + p) + "x" + std::to_string(w) + " ";
    text += "</p>";
  }
  return text;
}

// Three or more A5 pages: a link to a heading two pages on, a link to the web, and the headings'
// ids as named places.
ISmartPtr<XHTML::CRichTextDocument> HtmlDocument() {
  const std::string html = "<html><head><title>Probe</title></head><body><h1 id='first'>First</h1>" +
                           Prose(6, 0) +
                           "<p><a href='#last'>to the last part</a> and <a href='https://example.org/page'>"
                           "the web</a></p>" +
                           Prose(12, 6) + "<h1 id='last'>Last</h1>" + Prose(2, 18) + "</body></html>";
  auto document = MakeRef<XHTML::CRichTextDocument>();
  // 419.5 by 595.3 points is A5, 148 by 210 mm.
  document->SetPageLayout(XHTML::PageLayout{36, 36, 36, 36, 419.5, 595.3}, -1);
  document->LoadMarkup(StreamOf(html).Get(), 0);
  // The link to #last stands before its heading in the markup, so it can be resolved only once all
  // of it is loaded.
  document->ResolveLinks();
  return document;
}

// Layout page i shows source page n - 1 - i, halved and moved.
constexpr double kScale = 0.5, kDx = 10, kDy = 20, kRx = 5, kRy = 7;

ISmartPtr<Layout::CLayoutDocument> ReversedHalves(IBaseDocument* source, uint32_t pages) {
  auto layout = NewLayout();
  // Set before the loop, because SetPageIndex checks the index against the source's pages.
  layout->SetSource(source);
  for (uint32_t i = 0; i < pages; ++i) {
    Layout::IPlaceholderEx* placeholder = layout->AddPage(300, 400)->AddPlaceholder();
    // With three pages, layout pages 0, 1, 2 show source pages 2, 1, 0. Apart from the middle one,
    // a target that kept its source index would show up as wrong.
    placeholder->SetPageIndex(static_cast<int32_t>(pages - 1 - i));
    // Halved, an A5 page is about 210 by 298 points and, moved by (10, 20), ends near (220, 318),
    // so it fits in this rectangle and no link is cut off.
    placeholder->SetRect({kRx, kRy, 250, 350});
    placeholder->SetMatrix(tq_matrix(kScale, 0, 0, kScale, kDx, kDy));
  }
  return layout;
}

// The source point is scaled and moved by the placeholder's matrix, then shifted by the
// rectangle's corner: (40, 60) becomes (20 + 10 + 5, 30 + 20 + 7) = (35, 57).
tq_point Mapped(const tq_point& p) { return {p.x * kScale + kDx + kRx, p.y * kScale + kDy + kRy}; }

TEST(LayoutKinds, RichTextNavigationIsCarriedThroughThePlaceholders) {
  ISmartPtr<XHTML::CRichTextDocument> html = HtmlDocument();
  const uint32_t n = html->GetPageCount();
  ASSERT_GE(n, 3u);
  // A plain pointer into the document, valid while html is held.
  Content::CRCDocProvider* store = html->GetPageProvider();
  // The mapping below takes the source's page points as they are.
  {
    auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(html->CreateViewable());
    tq_matrix m;
    viewable->GetPageMatrix(1, m, 0, 72, 1, 0, 0);
    ASSERT_TRUE(m.IsIdentity());
  }
  // An outline as the e-book packages build it: an untitled item whose children come up a level.
  Content::CRCOutline* start = store->GetOutlineRoot()->AddChild(u"Start");
  start->SetLocalTarget(1, {40, 60}, u"");
  Content::CRCOutline* untitled = store->GetOutlineRoot()->AddChild(u"");
  untitled->AddChild(u"Web")->SetURI(u"https://example.org/outline");
  // Page 0 and (0, 0) are placeholders for the name: the item must lead to where "last" is, as
  // checked at the end of the outline.
  untitled->AddChild(u"Named")->SetLocalTarget(0, {0, 0}, u"last");

  auto layout = ReversedHalves(html.Get(), n);
  // Carries links, named places and outline over from the source as they are now, so the outline
  // items above have to exist before this call.
  layout->ResetNavigation(Layout::kNavigationWithOutline);

  // Without named places the loop below would pass without checking anything.
  ASSERT_FALSE(store->GetNamedDestinations().empty());
  ASSERT_NE(store->GetNamedDestinations().count(u"last"), 0u);
  for (const auto& [name, anchor] : store->GetNamedDestinations()) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    ISmartPtr<Layout::CBookmark> bookmark = layout->FindBookmark(name.c_str());
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->GetPage(), static_cast<int32_t>(n - 1) - anchor->page);
    const tq_point at = Mapped(anchor->point);
    EXPECT_NEAR(bookmark->GetRect().x, at.x, 0.01);
    EXPECT_NEAR(bookmark->GetRect().y, at.y, 0.01);
    // A named place is a point, so its rectangle has no width.
    EXPECT_EQ(bookmark->GetRect().width, 0);
  }

  size_t local = 0, external = 0;
  for (uint32_t s = 0; s < n; ++s) {
    const auto& links = store->GetPageLinks(s);
    const auto& carried = layout->GetPageAt(n - 1 - s)->GetLinks();
    // Equal counts allow links to be compared by position, and show that none was dropped or
    // doubled on the way.
    ASSERT_EQ(carried.size(), links.size());
    for (size_t k = 0; k < links.size(); ++k) {
      const tq_rect* rect = Content::CRCDocProvider::GetLinkRect(links[k].Get());
      const tq_point corner = Mapped({rect->x, rect->y});
      EXPECT_NEAR(carried[k]->GetRect().x, corner.x, 0.01);
      EXPECT_NEAR(carried[k]->GetRect().y, corner.y, 0.01);
      // A width is scaled but not moved, unlike the corner.
      EXPECT_NEAR(carried[k]->GetRect().width, rect->width * kScale, 0.01);
      if (auto* ext = dynamic_cast<Content::CRCExtLink*>(links[k].Get())) {
        ++external;
        EXPECT_EQ(carried[k]->GetKind(), 2);
        EXPECT_EQ(carried[k]->GetURI(), WString(ext->GetURI()));
      } else if (auto* to = dynamic_cast<Content::CRCLocalLink*>(links[k].Get())) {
        ++local;
        // The link leads to the bookmark of its name, on the page that shows its target.
        ASSERT_NE(dynamic_cast<Layout::CLocalNamedLink*>(carried[k].Get()), nullptr);
        tq_point target;
        // GetTarget returns the layout page and fills in the point; the page is what is compared.
        EXPECT_EQ(carried[k]->GetTarget(target), static_cast<int32_t>(n - 1) - to->GetPage());
      }
    }
  }
  // These totals keep the loop honest: pages without links, or links of a kind neither branch
  // knows, would otherwise go unnoticed.
  EXPECT_EQ(local, 1u);
  EXPECT_EQ(external, 1u);

  // Start, then the untitled item's children one level up.
  ISmartPtr<Layout::COutlineItem> first = layout->GetOutline()->GetFirstChild();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTitle(), u"Start");
  ASSERT_TRUE(first->HasLocalLink());
  // The item points at source page 1, which layout page n - 1 - 1 shows.
  EXPECT_EQ(first->GetTargetPage(), static_cast<int32_t>(n - 2));
  EXPECT_NEAR(first->GetTargetX(), Mapped({40, 60}).x, 0.01);
  EXPECT_NEAR(first->GetTargetY(), Mapped({40, 60}).y, 0.01);
  ISmartPtr<Layout::COutlineItem> web(first->GetNextSibling());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->GetTitle(), u"Web");
  EXPECT_EQ(web->GetURI(), u"https://example.org/outline");
  ISmartPtr<Layout::COutlineItem> named(web->GetNextSibling());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetTitle(), u"Named");
  EXPECT_EQ(named->GetTargetPage(), layout->FindBookmark(u"last")->GetPage());
  // The list ends here: Start, Web, Named, with no item left for the untitled parent.
  EXPECT_EQ(named->GetNextSibling(), nullptr);

  // Without the outline bit the outline stays empty; bookmarks and links come again.
  layout->ResetNavigation(0);
  EXPECT_EQ(layout->GetOutline()->GetFirstChild(), nullptr);
  EXPECT_NE(layout->FindBookmark(u"last"), nullptr);
}

TEST(LayoutKinds, AutoTextReadsTheSourcesOwnValues) {
  ISmartPtr<XPS::CPackage> letter = OpenXps("letter_xps.xps");
  ISmartPtr<IBaseDocument> letterDocument = FirstXpsDocument(letter.Get());
  ISmartPtr<XPS::CPackage> bare = OpenXps("letter_oxps.oxps");
  ISmartPtr<XHTML::CRichTextDocument> html = HtmlDocument();
  const std::string count = std::to_string(html->GetPageCount());
  // Widens the digits one char at a time, which works because they are ASCII.
  const WString htmlPages(count.begin(), count.end());
  struct Case {
    const char* name;
    IBaseDocument* source;
    const char16_t* pattern;
    WString text;
  };
  // A value the source does not have is written as a single space, not as "?". The rich-text case
  // expects that for the title code although its markup has a title element.
  const std::vector<Case> cases = {
      // The XPS document reaches the core properties through its package.
      {"xps document", letterDocument.Get(), u"\uE004|\uE005|\uE006|\uE002",
       u"\u00dcbersicht \u2013 \u03a9mega| |Fixture Writer| "},
      {"xps package", letter.Get(), u"\uE004/\uE006", u"\u00dcbersicht \u2013 \u03a9mega/Fixture Writer"},
      {"xps package without core properties", bare.Get(), u"[\uE004]", u"[ ]"},
      {"rich text", html.Get(), u"\uE00C of \uE00D [\uE004]", u"2 of " + htmlPages + u" [ ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = NewLayout();
    layout->SetSource(c.source);
    // Page index 1 needs a source of at least two pages, and makes the rich-text case read "2 of"
    // the page count.
    layout->AddPage(100, 100)->AddPlaceholder()->SetPageIndex(1);
    layout->SetCurrent(0, 0);
    Content::CAutoMacro macro(c.pattern, 0);
    EXPECT_TRUE(layout->ExpandAutoText(&macro));
    EXPECT_EQ(macro.GetResult(), c.text);
    layout->SetCurrent(-1, -1);
  }
}

ISmartPtr<IBaseDocument> ImageDocument() {
  // 300 × 200 pixels at 96 dpi: a dark left third, a mid grey rest and a light square.
  std::vector<uint8_t> pixels(300 * 200, 0x90);
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 300; ++x)
      if (x < 100)
        pixels[y * 300 + x] = 0x20;
      else if (x >= 180 && x < 260 && y >= 40 && y < 120)
        pixels[y * 300 + x] = 0xE0;
  IAppFactory* factory = CApp::Instance()->GetFactory();
  ISmartPtr<Graphics::IBitmapDataEx> frame =
      factory->CreateBitmap(300, 200, Graphics::BitmapGray8, pixels.data());
  ISmartPtr<IImageDocument> document = factory->CreateImageDocument();
  document->SetImage(frame.Get(), 96);
  return ISmartPtr<IBaseDocument>(document.Get());
}

// One layout page per source page, each page shown at its size in points, as the providers
// place it.
ISmartPtr<Layout::CLayoutDocument> OneToOne(IBaseDocument* source) {
  auto layout = NewLayout();
  layout->SetSource(source);
  // Asked for after SetSource, since it is the view of the layout's current source.
  Viewer::IViewableDocument* viewable = layout->GetSourceViewable();
  // Page boxes come in units of the source's own resolution. At 96 dpi the factor is 0.75, so the
  // 300 by 200 pixel image gets a page of 225 by 150 points.
  const double k = 72 / viewable->GetResolution();
  for (uint32_t i = 0; i < viewable->GetPageCount(); ++i) {
    double w = 0, h = 0;
    viewable->GetPageBox(i, w, h);
    Layout::IPlaceholderEx* placeholder = layout->AddPage(w * k, h * k)->AddPlaceholder();
    placeholder->SetPageIndex(static_cast<int32_t>(i));
    placeholder->SetRect({0, 0, w * k, h * k});
    // The matrix brings the page's content from the same units to points; without it a 96 dpi page
    // would be drawn a third too large and cut off by the rectangle.
    placeholder->SetMatrix(tq_matrix::MakeScale(k, k));
  }
  return layout;
}

// The source and the layout are stored on every call, the provider only when one is given. The
// parts are put into the package first, and Save then writes it to the stream.
std::string SaveWhole(Layout::CLayoutDocument* layout, Layout::IProvider* provider) {
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveLayout();
  if (provider) package->SaveProvider(provider);
  ISmartPtr<IStream> out(CMemoryStream::Create());
  package->Save(out.Get());
  return StreamBytes(out.Get());
}

// Keeps the package with the layout, as entries are still read from it after loading. Members are
// released in reverse order, so the provider and the package let go before the layout they were
// made for.
struct Reopened {
  ISmartPtr<Layout::CLayoutDocument> layout;
  ISmartPtr<Layout::IPackage> package;
  ISmartPtr<Layout::IProvider> provider;
};

// The source is loaded and set before the placements that count its pages, and the provider comes
// last. The same steps run for a package saved without a provider; only the test that saved one
// looks at it.
Reopened OpenWhole(const std::string& bytes) {
  Reopened opened{NewLayout(), nullptr, nullptr};
  opened.package = ISmartPtr<Layout::IPackage>::Adopt(opened.layout->CreatePackage());
  opened.package->Open(StreamOf(bytes).Get());
  ISmartPtr<IBaseDocument> source = opened.package->LoadSource();
  opened.layout->SetSource(source.Get());
  opened.package->LoadLayout();
  opened.provider = ISmartPtr<Layout::IProvider>::Adopt(opened.package->LoadProvider());
  return opened;
}

// Returns the path, or an empty string when the package has no such entry, so callers must check
// it before handing it to a program.
std::string EntryToFile(Layout::IPackage* package, const char16_t* entry, const std::string& path) {
  ISmartPtr<IStream> stream = package->OpenEntry(entry);
  if (!stream) return {};
  stream->Rewind();
  // The file stream is a temporary and closes at the end of this statement, so the file is
  // complete when the path is returned.
  std::ofstream(path, std::ios::binary) << StreamBytes(stream.Get());
  return path;
}

// The image in blocks of k × k pixels, each the mean of its pixels: text drawn by two font
// routes differs in its edge pixels, not in where its strokes lie.
Rgb Reduced(const Rgb& image, uint32_t k) {
  Rgb out;
  // Rounds down, so pixels that do not fill a block at the right and bottom edges are dropped: at
  // k = 4 a width of 303 gives 75 blocks and leaves out three columns.
  out.width = image.width / k;
  out.height = image.height / k;
  out.rgb.resize(size_t{out.width} * out.height * 3);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (uint32_t j = 0; j < k; ++j)
          for (uint32_t i = 0; i < k; ++i)
            sum += image.rgb[((size_t{y} * k + j) * image.width + x * k + i) * 3 + c];
        // The mean is rounded down too, in the same way for both images of a comparison.
        out.rgb[(size_t{y} * out.width + x) * 3 + c] = static_cast<uint8_t>(sum / (k * k));
      }
  return out;
}

// Turns each run of white space into one space and drops it at the start, so line breaks do not
// matter in a comparison; one space may stay at the end. The cast is needed because isspace is
// undefined for negative values, which bytes of UTF-8 beyond ASCII can be as plain char.
std::string Words(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  return out;
}

TEST(LayoutKinds, SourcesOfOtherKindsAreStoredAsPdfThatDrawsTheSame) {
  ISmartPtr<XPS::CPackage> xps = OpenXps("text.xps");
  ISmartPtr<IBaseDocument> xpsDocument = FirstXpsDocument(xps.Get());
  ISmartPtr<XHTML::CRichTextDocument> html = HtmlDocument();
  ISmartPtr<IBaseDocument> image = ImageDocument();
  struct Case {
    const char* name;
    IBaseDocument* source;
    bool hasText;
    // The lowest accepted PSNR in dB over 4 by 4 blocks. At 28 dB the root mean square error is
    // about 10 of 255 levels, at 40 dB about 2.5.
    double reducedFloor;
  };
  // Text drawn from the rich content and from its PDF form lies within a pixel, not on it.
  const Case cases[] = {{"xps", xpsDocument.Get(), true, 40},
                        {"rich text", html.Get(), true, 28},
                        {"image", image.Get(), false, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CTempFolder work(std::string("layout-kind-") + (c.name[0] == 'x'   ? "xps"
                                                          : c.name[0] == 'r' ? "rc"
                                                                             : "img"));
    auto layout = OneToOne(c.source);
    // Drawn from the original source; this is the reference for the reopened layout.
    const Rgb before = RenderLayoutPage(layout.Get(), 0);
    ASSERT_GT(before.width, 0u);
    WString sourceText;
    layout->GetSourceViewable()->GetPageText(sourceText, 0, 0);

    Reopened opened = OpenWhole(SaveWhole(layout.Get(), nullptr));
    ASSERT_EQ(opened.layout->GetPageCount(), layout->GetPageCount());
    // Whatever kind the source was, it comes back as a PDF document.
    ASSERT_EQ(opened.layout->GetSource()->GetType(), DocumentKindPDF);
    const Rgb after = RenderLayoutPage(opened.layout.Get(), 0);
    // With a single peer the range of accepted values shrinks to that peer's value, so this is the
    // ordinary PSNR: infinite for equal images, 0 when either is empty.
    const double again = PsnrToPeers(after, {&before});
    const Rgb afterReduced = Reduced(after, 4), beforeReduced = Reduced(before, 4);
    const double againReduced = PsnrToPeers(afterReduced, {&beforeReduced});

    const std::string part = EntryToFile(opened.package.Get(), u"source.pdf", work.File("source.pdf"));
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(RunProgram({"qpdf", "--check", part}, false).status, 0);
    ASSERT_EQ(RunProgram({"pdftoppm", "-r", "96", "-f", "1", "-l", "1", part, work.File("poppler")}).status,
              0);
    // pdftoppm pads the page number to the digits of the page count, so the name ends in -1 only
    // for a part of fewer than ten pages. If the file is not there, the image is empty and the
    // PSNR of 0 misses the floor.
    const Rgb poppler = ReadPpm(work.File("poppler-1.ppm"));
    const double peer = PsnrToPeers(after, {&poppler});
    const Rgb popplerReduced = Reduced(poppler, 4);
    const double peerReduced = PsnrToPeers(afterReduced, {&popplerReduced});
    std::printf(
        "[ %s ] PSNR against the layout before the save %.1f dB (%.1f dB in 4 x 4 blocks), against "
        "pdftoppm of the stored part %.1f dB (%.1f dB)\n",
        c.name, again, againReduced, peer, peerReduced);
    EXPECT_GE(againReduced, c.reducedFloor) << "the reopened layout against the layout before the save";
    EXPECT_GE(peerReduced, c.reducedFloor) << "the reopened layout against pdftoppm of the stored part";
    // Without text there are no glyph edges to differ, so the image has to match pixel by pixel as
    // well. For the other kinds this value is only printed.
    if (!c.hasText) EXPECT_GE(again, 40.0);
    if (c.hasText) {
      const std::string words =
          Words(RunProgram({"pdftotext", "-f", "1", "-l", "1", part, "-"}, false).output);
      const std::string ours = Words(Utf16ToUtf8(sourceText));
      ASSERT_FALSE(ours.empty());
      // Only the first word is looked for, as the two extractions may order or break the rest
      // differently. Without a space, find returns npos and substr takes the whole text.
      const std::string first = ours.substr(0, ours.find(' '));
      EXPECT_NE(words.find(first), std::string::npos) << words;
    }
  }
}

TEST(LayoutKinds, RefMembersOfOtherKindsAreStoredAndShownAgain) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  ISmartPtr<XPS::CPackage> xps = OpenXps("text.xps");
  ISmartPtr<IBaseDocument> xpsDocument = FirstXpsDocument(xps.Get());
  ISmartPtr<IBaseDocument> image = ImageDocument();
  ISmartPtr<XHTML::CRichTextDocument> html = HtmlDocument();
  struct Case {
    // The name shown in the trace and in the printed line.
    const char* name;
    IBaseDocument* member;
    double reducedFloor;
  };
  const Case cases[] = {
      {"xps", xpsDocument.Get(), 40}, {"image", image.Get(), 40}, {"rich text", html.Get(), 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = NewLayout();
    layout->SetSource(pdf.Get());
    auto multi = ISmartPtr<Layout::IMultiProvider>::Adopt(
        dynamic_cast<Layout::IMultiProvider*>(layout->CreateProvider(Layout::LayoutProviderMulti)));
    multi->AddProvider(Layout::LayoutProviderBasic)->SetPageSet(Layout::PageSetOnePage, nullptr, 1, false);
    ISmartPtr<Layout::IProvider> member = multi->AddProvider(Layout::LayoutProviderRef);
    // The document is set through IRefProviderEx, so the member has to be cast from the plain
    // provider interface first.
    dynamic_cast<Layout::IRefProviderEx*>(member.Get())->SetRefDocument(c.member, u"member.pdf");
    member->SetPageSet(Layout::PageSetOnePage, nullptr, 0, false);
    // Both members give one page, in the order they were added: layout page 0 shows the PDF
    // source, and layout page 1 the document under test.
    ASSERT_EQ(multi->InsertPages(0), 2u);
    const Rgb before = RenderLayoutPage(layout.Get(), 1);

    // The provider is saved along with the layout, so the member document has to come back in two
    // places: the placeholder on page 1 and the provider's second member.
    Reopened opened = OpenWhole(SaveWhole(layout.Get(), multi.Get()));
    ASSERT_EQ(opened.layout->GetPageCount(), 2u);
    Layout::CPlaceholder* shown = opened.layout->GetPageAt(1)->GetPlaceholderAt(0);
    // A placeholder that fell back to the layout's own source would have no document of its own
    // here.
    ASSERT_NE(shown->GetRefDocument(), nullptr);
    EXPECT_EQ(shown->GetRefDocument()->GetType(), DocumentKindPDF);
    const Rgb after = RenderLayoutPage(opened.layout.Get(), 1);
    const Rgb afterReduced = Reduced(after, 4), beforeReduced = Reduced(before, 4);
    const double again = PsnrToPeers(after, {&before});
    const double againReduced = PsnrToPeers(afterReduced, {&beforeReduced});
    std::printf("[ %s member ] PSNR against the layout before the save %.1f dB (%.1f dB in 4 x 4 blocks)\n",
                c.name, again, againReduced);
    EXPECT_GE(againReduced, c.reducedFloor);
    // The reopened member refers to the stored document too.
    auto* reopenedMulti = dynamic_cast<Layout::IMultiProvider*>(opened.provider.Get());
    // The cast gives null both when no provider was loaded and when it is of another kind.
    ASSERT_NE(reopenedMulti, nullptr);
    // Members keep their order through the save, so index 1 is the one that refers to the
    // document.
    auto* reopenedMember = dynamic_cast<Layout::IRefProviderEx*>(reopenedMulti->GetProvider(1).Get());
    ASSERT_NE(reopenedMember, nullptr);
    ASSERT_NE(reopenedMember->GetRefDocument(), nullptr);
    EXPECT_EQ(reopenedMember->GetRefDocument()->GetType(), DocumentKindPDF);
  }
}

}  // namespace
}  // namespace TQ
