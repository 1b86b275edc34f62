// Rich content of XPS pages written back as markup: the fixture pages through their rich content
// and back drawn by mutool as before, links and named targets kept, edits that show in mutool's
// drawing and text, what the writer spells out for each kind of object, and hostile contents.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/import/rc_to_xps_writer.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/graphics/renderers/rich_page.h"
#include "tests/xps/package_memory.h"
#include "tests/xps/xps_fixtures.h"

namespace TQ::XPS {
namespace {

using namespace ::TQ::Content;
using Testing::RunProgram;
using Testing::XpsFixture;

// Takes XPS packages through their rich content: a page's objects are read or edited, written back
// as markup, and judged by that markup, by mutool's drawing and text, or by opening the saved
// package again. A changed content is written when the page is committed, rendered or saved, so a
// test may trigger the write in any of these ways. BlankPage gives tests an emptied page and
// helpers to fill it. Files made on the way share one temporary folder, and picture names derive
// from package names, so each saved package needs its own name.
const Testing::CTempFolder& Temp() {
  // Made on the first call and kept until the program exits, so paths handed out by one test stay
  // valid throughout the run.
  static Testing::CTempFolder folder("rich-to-xps");
  return folder;
}

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(path.c_str()).c_str());
  return package;
}

// Saving also writes contents that are marked changed: the round trip below marks its pages and
// calls nothing but this.
std::string Save(CPackage* package, const std::string& name) {
  const std::string path = Temp().File(name);
  package->SaveFile(OPC::OpcWide(path.c_str()).c_str());
  return path;
}

// The page drawn by mutool at 48 dpi.
Graphics::Test::Pixels Draw(const std::string& file, uint32_t page) {
  // The picture lands beside the drawn file with the page number in its name, so several pages of
  // one package do not overwrite each other.
  const std::string out = file + "." + std::to_string(page) + ".ppm";
  // mutool counts pages from 1, the document from 0. At 48 dpi one pixel covers two XPS units of
  // 1/96 inch, so pixel (108, 78) shows page unit (216, 156); the pixel checks below rely on this
  // halving.
  const auto run =
      RunProgram({"mutool", "draw", "-q", "-r", "48", "-c", "rgb", "-o", out, file, std::to_string(page)});
  EXPECT_EQ(run.status, 0) << run.output;
  return Graphics::Test::ReadPpm(out);
}

std::string MutoolText(const std::string& file) {
  return RunProgram({"mutool", "draw", "-q", "-F", "txt", "-o", "-", file}, false).output;
}

// Elements named `name` at or below `node`, in document order.
void Collect(XML::Node* node, std::u16string_view name, std::vector<XML::Node*>& found) {
  // The walk begins with the children, so `node` itself is not tested: a search for Canvas from a
  // page's root counts the canvases inside it. Only elements are entered, to any depth.
  for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    // Recorded before its descendants are searched, so an outer element precedes those nested in
    // it. Tests depend on this when they take index 0 as the outer Canvas.
    if (child->GetName() && std::u16string_view(child->GetName()) == name) found.push_back(child);
    Collect(child, name, found);
  }
}

std::vector<XML::Node*> Elements(XML::Node* node, std::u16string_view name) {
  std::vector<XML::Node*> found;
  Collect(node, name, found);
  return found;
}

// An absent attribute and an empty one both give an empty string, so comparing with u"" is how
// tests check that the writer left an attribute out.
std::u16string Attribute(XML::Node* element, const char16_t* name) {
  const char16_t* value = element->GetAttribute(name);
  return value ? std::u16string(value) : std::u16string();
}

// Every page of every fixture, through its rich content and back.
TEST(RichToXps, FixturePagesDrawAsBeforeAfterARoundTrip) {
  struct Case {
    const char* fixture;
    // The lowest peak signal-to-noise ratio accepted for a page, in decibels; higher means closer
    // to the original drawing.
    double minimumPsnr;
    bool sameText;
  };
  const Case cases[] = {
      {"render_paths.xps", 35, true},
      // The model keeps an sc# colour as the engine draws it, as 8-bit RGB, where mutool takes
      // it as linear scRGB; and its pattern brushes repeat without the FlipXY of a VisualBrush.
      {"render_brushes.xps", 18, true},
      {"render_masks.oxps", 35, true},
      // Glyphs whose FontUri names no part of the package (a file URL, ".." and escapes) draw
      // nothing and are not imported, so their text is gone after the round trip.
      {"resources.xps", 35, false},
      {"text.xps", 35, true},
      {"links.xps", 35, true},
      {"text_styles.xps", 35, true},
      // Each page keeps its own brush of a key the other page uses too.
      {"keyed_brushes.xps", 35, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string source = XpsFixture(c.fixture);
    ISmartPtr<CPackage> package = Open(source);
    ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
    const uint32_t pages = document->GetPageCount();
    std::vector<WString> texts;
    for (uint32_t i = 0; i < pages; ++i) {
      ISmartPtr<CPage> page = document->GetPage(i);
      // Text is taken before the content is marked changed, so it comes from the original markup.
      texts.push_back(page->GetText(0));
      ISmartPtr<IRichContentEx> content = page->GetRichContent();
      // More than a check: asking for the root collection fills the content from the page. A
      // content marked changed while unfilled leaves the markup alone, and the comparison would
      // then test no rewriting.
      ASSERT_GT(content->GetRootCollection()->GetCount(), 0u);
      content->SetModified();
    }
    const std::string saved = Save(package.Get(), std::string("round_") + c.fixture);

    // Every page part is well-formed XML, and each page is drawn as the original is.
    const std::string parts = Temp().File(std::string("parts_") + c.fixture);
    ASSERT_EQ(RunProgram({"unzip", "-q", "-o", "-d", parts, saved}).status, 0);
    // With sh -c the first argument after the script becomes $0, here the unpacked folder. The
    // shell is needed to expand the wildcards, and the quotes keep a folder name with spaces in
    // one piece.
    const auto lint = RunProgram({"sh", "-c", "xmllint --noout \"$0\"/Documents/*/Pages/*.fpage", parts});
    EXPECT_EQ(lint.status, 0) << lint.output;
    for (uint32_t i = 1; i <= pages; ++i) {
      const double psnr = Graphics::Test::Psnr(Draw(source, i), Draw(saved, i));
      std::printf("%s page %u: PSNR %.1f dB\n", c.fixture, i, psnr);
      EXPECT_GE(psnr, c.minimumPsnr) << "page " << i;
    }
    // The text of each page is the text it had.
    ISmartPtr<CPackage> reopened = Open(saved);
    ISmartPtr<CDocument> again = reopened->OpenDocumentSequence()->GetAt(0);
    // An assertion that ends the test, since the loop below indexes both `again` and `texts` up to
    // `pages`.
    ASSERT_EQ(again->GetPageCount(), pages);
    // `sameText` stands in the loop condition, so a fixture that loses text skips the comparison
    // entirely.
    for (uint32_t i = 0; i < pages && c.sameText; ++i)
      EXPECT_EQ(std::u16string(again->GetPage(i)->GetText(0).c_str()), std::u16string(texts[i].c_str()))
          << "page " << i;
  }
}

struct PageEvents final : IDocEvents {
  bool OnDocEvent(IDocEvent* event) override {
    auto* page = dynamic_cast<IDocPageEvent*>(event);
    // Packs kind and page into one number, which stays unambiguous for page indexes below 1000. An
    // event that is not a page event is recorded with page 0.
    kinds.push_back(event->GetKind() * 1000 + (page ? page->GetPage() : 0));
    return false;
  }
  std::vector<int32_t> kinds;
};

// The markup is rebuilt once per change: not for a content only read, not twice for one edit.
TEST(RichToXps, OnlyAChangedContentIsWrittenAndEachWriteIsAnnounced) {
  ISmartPtr<CPackage> package = Open(XpsFixture("links.xps"));
  ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
  PageEvents events;
  document->SetObserver(&events);
  ISmartPtr<CPage> page = document->GetPage(1);
  ISmartPtr<IRichContentEx> content = page->GetRichContent();
  EXPECT_EQ(page->GetRichContent().Get(), content.Get()) << "one content per page";
  // The address of the first child serves as a marker: rewriting the page replaces its nodes, so
  // an unchanged address means that the markup was left alone.
  XML::Node* first = page->GetMarkup()->GetFirstChild();
  // Fills the content without altering it, the case in which a commit must do nothing.
  content->GetRootCollection();
  page->CommitRichContent();
  EXPECT_EQ(page->GetMarkup()->GetFirstChild(), first) << "a content only read leaves the markup";
  content->SetModified();
  page->CommitRichContent();
  EXPECT_NE(page->GetMarkup()->GetFirstChild(), first);
  // Taken again after the rewrite, so that the second commit and the save can both be checked
  // against the new nodes.
  first = page->GetMarkup()->GetFirstChild();
  page->CommitRichContent();
  // A content marked changed before it was ever filled holds nothing of the page: the page
  // keeps its markup.
  ISmartPtr<CPage> other = document->GetPage(2);
  const size_t paths = Elements(other->GetMarkup(), u"Path").size();
  ASSERT_GT(paths, 0u);
  // Goes straight to SetModified without touching the root collection, so the content is still
  // empty when it is committed. Writing it out would wipe the page's paths.
  other->GetRichContent()->SetModified();
  other->CommitRichContent();
  EXPECT_EQ(Elements(other->GetMarkup(), u"Path").size(), paths);
  package->SaveStream(CMemoryStream::Create().Get());
  EXPECT_EQ(page->GetMarkup()->GetFirstChild(), first) << "a committed content is not written again";
  // Three events in all: page 1's content created, page 1 changed, page 2's content created. The
  // repeated commit, the save and the commit of the unfilled content announce nothing.
  EXPECT_EQ(events.kinds,
            std::vector<int32_t>({EventRichContentCreated * 1000 + 1, EventPageContentChanged * 1000 + 1,
                                  EventRichContentCreated * 1000 + 2}));
  // `events` is declared after `document` and so is destroyed first; the observer must be cleared
  // while it still exists.
  document->SetObserver(nullptr);
}

// In an OpenXPS package the written Glyphs name their font part relative to the page.
TEST(RichToXps, OpenXpsPagesReferToTheirPartsRelatively) {
  ISmartPtr<CPackage> package = Open(XpsFixture("text.xps"));
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  ISmartPtr<IRichContentEx> content = page->GetRichContent();
  // Reading the collection fills the content while the package still has its first format; the
  // format is switched before the commit, which is when the font references are written.
  ASSERT_GT(content->GetRootCollection()->GetCount(), 0u);
  package->SetFormat(FormatOpenXPS);
  content->SetModified();
  page->CommitRichContent();
  const auto glyphs = Elements(page->GetMarkup(), u"Glyphs");
  // Without any Glyphs the loop below would pass without checking anything.
  ASSERT_FALSE(glyphs.empty());
  for (XML::Node* run : glyphs) EXPECT_NE(Attribute(run, u"FontUri").substr(0, 1), u"/");
  const std::string saved = Save(package.Get(), "text.oxps");
  EXPECT_GE(Graphics::Test::Psnr(Draw(XpsFixture("text.xps"), 1), Draw(saved, 1)), 35);
}

TEST(RichToXps, LinksAndNamedTargetsSurviveACommit) {
  ISmartPtr<CPackage> package = Open(XpsFixture("links.xps"));
  ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
  // Holds copies of target and rectangle, so the comparison does not depend on link objects of the
  // first package.
  struct Link {
    std::u16string target;
    tq_rect area;
  };
  std::vector<std::vector<Link>> before;
  for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
    ISmartPtr<CPage> page = document->GetPage(i);
    std::vector<Link> links;
    for (uint32_t k = 0; k < page->GetLinks()->GetCount(); ++k) {
      ISmartPtr<CLink> link = page->GetLinks()->GetAt(k);
      links.push_back(Link{std::u16string(link->GetTarget().c_str()), link->GetRect()});
    }
    before.push_back(links);
    page->GetRichContent()->SetModified();
  }
  const uint32_t names = document->GetNamedDests()->GetCount();
  ASSERT_GT(names, 0u);
  std::vector<int32_t> namePages;
  for (uint32_t k = 0; k < names; ++k) {
    ISmartPtr<IStr> name = document->GetNamedDests()->GetName(k);
    namePages.push_back(document->GetNamedDests()->GetPageIndex(name->GetText()));
  }

  ISmartPtr<CPackage> reopened = Testing::Reopen(package.Get());
  ISmartPtr<CDocument> again = reopened->OpenDocumentSequence()->GetAt(0);
  size_t total = 0;
  for (uint32_t i = 0; i < again->GetPageCount(); ++i) {
    SCOPED_TRACE(i);
    ISmartPtr<CPage> page = again->GetPage(i);
    // Ends the test on a mismatch, because `before[i][k]` is indexed by the reopened page's count.
    ASSERT_EQ(page->GetLinks()->GetCount(), before[i].size());
    for (uint32_t k = 0; k < page->GetLinks()->GetCount(); ++k) {
      ISmartPtr<CLink> link = page->GetLinks()->GetAt(k);
      EXPECT_EQ(std::u16string(link->GetTarget().c_str()), before[i][k].target);
      // Rectangles pass through decimal text in the markup, so they are compared with a small
      // tolerance instead of exactly.
      EXPECT_NEAR(link->GetRect().x, before[i][k].area.x, 1e-6);
      EXPECT_NEAR(link->GetRect().width, before[i][k].area.width, 1e-6);
    }
    total += before[i].size();
  }
  // Guards against a fixture without links, for which the loops would compare nothing.
  EXPECT_GT(total, 0u);
  ASSERT_EQ(again->GetNamedDests()->GetCount(), names);
  for (uint32_t k = 0; k < names; ++k) {
    ISmartPtr<IStr> name = again->GetNamedDests()->GetName(k);
    tq_point point;
    // The call returns the page index and fills `point`, which is not examined. Targets are
    // matched by position, so their order must survive the save as well.
    EXPECT_EQ(again->GetNamedDests()->GetDestination(name->GetText(), point), namePages[k])
        << "the target is on its page";
  }
}

// The first Path's fill of render_paths.xps is blue; its middle, at 48 dpi, is (108, 78).
TEST(RichToXps, EditsShowInMutoolsDrawingAndText) {
  ISmartPtr<CPackage> package = Open(XpsFixture("render_paths.xps"));
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  ISmartPtr<IRichContentEx> content = page->GetRichContent();
  IRichCollectionEx* root = content->GetRootCollection();
  // One object is removed and one added below, so this same number is expected again after
  // reopening.
  const uint32_t count = root->GetCount();
  // Indexes 0 and 1 are used without further checks, so a shorter collection must stop the test
  // here.
  ASSERT_GE(count, 3u);
  ColorRecord green{};
  green.tag = ColorTagRGB8;
  // The three data bytes are red, green and blue; 200 in the second is the C8 of "#00C800"
  // expected later.
  green.data[1] = 200;
  IRichObject* first = root->GetAt(0);
  ASSERT_EQ(first->GetType(), RichObjectVector);
  static_cast<IRichVectorEx*>(first)->SetFillBrush(content->CreateSolidBrush(green));
  // The second Path (a red star at x 280..520, y 96..300) goes.
  root->RemoveAt(1);
  // The count is read after the removal, so the text goes to the very end and is painted above the
  // remaining objects.
  auto* text = static_cast<IRichTextEx*>(root->CreateObjectAt(root->GetCount(), RichObjectText));
  ITextStyle* style = content->CreateDefaultTextStyle();
  style->SetFontByName(u"DejaVu Sans", 24, 400, false, 5);
  style->SetFillColor(green);
  text->AppendText(style, u"Edited", 6, 0, nullptr);
  text->SetMatrix(tq_matrix(1, 0, 0, 1, 100, 1000));

  // Drawing the page writes the edits first.
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  // The bitmap itself is not wanted. Adopt takes over the returned reference, and the temporary
  // releases it at the end of the statement; the effect that matters is that rendering wrote the
  // pending edits.
  ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmap(white, tq_matrix(0.1, 0, 0, 0.1, 0, 0), 0));
  EXPECT_EQ(Attribute(Elements(page->GetMarkup(), u"Path").at(0), u"Fill"), u"#00C800");

  const std::string saved = Save(package.Get(), "edited.xps");
  const Graphics::Test::Pixels pixels = Draw(saved, 1);
  ASSERT_GT(pixels.width, 200u);
  const uint8_t* fill = pixels.At(108, 78);
  EXPECT_LT(fill[0], 60);
  EXPECT_GT(fill[1], 150);
  EXPECT_LT(fill[2], 60);
  // Pixel (200, 110) is page unit (400, 220), inside the area the removed star covered.
  const uint8_t* star = pixels.At(200, 110);
  // The three channels must together exceed 720, an average of 240; a pure red would reach only
  // 255.
  EXPECT_GT(star[0] + star[1] + star[2], 3 * 240) << "the removed object left white paper";
  const std::string words = MutoolText(saved);
  EXPECT_NE(words.find("Edited"), std::string::npos) << words;
  // The page keeps the objects it was not asked to change.
  ISmartPtr<CPackage> reopened = Open(saved);
  ISmartPtr<CPage> again = reopened->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  EXPECT_EQ(again->GetRichContent()->GetRootCollection()->GetCount(), count);
}

// A page of render_paths.xps emptied for the case's objects.
struct BlankPage {
  // Each initialiser uses the member before it, so the order of declaration matters. `root` is a
  // plain pointer into `content` and is valid only while that reference is held.
  ISmartPtr<CPackage> package = Open(XpsFixture("render_paths.xps"));
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  ISmartPtr<IRichContentEx> content = page->GetRichContent();
  IRichCollectionEx* root = content->GetRootCollection();

  // Removal goes from the front until the count reaches zero. Changes to the collection mark the
  // content as changed by themselves, which is why tests using this type commit without calling
  // SetModified.
  BlankPage() {
    while (root->GetCount()) root->RemoveAt(0);
  }
  // `in` selects the content that creates the path. Paths meant for a form are created by that
  // form, those for the page by the page's content, which is the default.
  IPath* Square(double x, double y, double side, IRichContentEx* in = nullptr) {
    IPath* path = (in ? in : content.Get())->CreatePath();
    path->AddRect(tq_rect(x, y, side, side), true, true);
    return path;
  }
  // Adds at the end of `into`, so later calls paint on top. A null brush is not set at all, which
  // leaves the vector without that fill or stroke; the returned object can still take a pen or a
  // matrix.
  IRichVectorEx* AddVector(IRichCollectionEx* into, IPath* path, IBrush* fill, IBrush* stroke) {
    auto* vector = static_cast<IRichVectorEx*>(into->CreateObjectAt(into->GetCount(), RichObjectVector));
    vector->AttachPath(path);
    if (fill) vector->SetFillBrush(fill);
    if (stroke) vector->SetStrokeBrush(stroke);
    return vector;
  }
  IBrush* Solid(uint8_t r, uint8_t g, uint8_t b, IRichContentEx* in = nullptr) {
    ColorRecord color{};
    color.tag = ColorTagRGB8;
    color.data[0] = r;
    color.data[1] = g;
    color.data[2] = b;
    return (in ? in : content.Get())->CreateSolidBrush(color);
  }
  // Commits and hands back the page's root element. Nodes fetched before a commit that rewrites
  // the page belong to the old markup, so tests search the returned root afresh.
  XML::Node* Commit() {
    page->CommitRichContent();
    return page->GetMarkup();
  }
};

TEST(RichToXps, WhatTheWriterSpellsOut) {
  // Nothing to paint, or nothing to paint it on: no Path.
  {
    BlankPage blank;
    blank.AddVector(blank.root, blank.Square(0, 0, 10), nullptr, nullptr);
    // This path has a brush but no figures, the counterpart of the vector above, which has a
    // square but no brush.
    blank.AddVector(blank.root, blank.content->CreatePath(), blank.Solid(255, 0, 0), nullptr);
    EXPECT_TRUE(Elements(blank.Commit(), u"Path").empty());
  }
  // A group at half opacity is a Canvas of that Opacity; an opaque vector carries none.
  {
    BlankPage blank;
    auto* group = blank.root->CreateObjectAt(0, RichObjectGroup);
    group->SetOpacity(0.5);
    blank.AddVector(static_cast<IRichGroupEx*>(group)->GetChildren(), blank.Square(0, 0, 10),
                    blank.Solid(0, 0, 255), nullptr);
    XML::Node* root = blank.Commit();
    const auto canvases = Elements(root, u"Canvas");
    ASSERT_EQ(canvases.size(), 1u);
    EXPECT_DOUBLE_EQ(canvases[0]->GetAttributeDouble(u"Opacity"), 0.5);
    const auto paths = Elements(canvases[0], u"Path");
    ASSERT_EQ(paths.size(), 1u);
    // The group's opacity must stay on the Canvas; repeated on the Path it would be applied twice
    // and the square would come out at a quarter.
    EXPECT_EQ(Attribute(paths[0], u"Opacity"), u"");
    EXPECT_EQ(Attribute(paths[0], u"Fill"), u"#0000FF");
  }
  // Pens: dashes in pairs, caps and joins only where they differ from the markup's defaults.
  struct PenCase {
    std::vector<double> dashes;
    int32_t cap, join;
    std::u16string dashArray, endCap, lineJoin;
  };
  // An odd dash list is evened out by repeating its last value: 3 1 2 becomes 3 1 2 2. Cap 0 and
  // join 0 write no attribute, while the unlisted numbers 7 and 9 are spelled out as Flat and
  // Miter. Dash lengths are already in units of the thickness, so the pen width of 2 does not
  // alter them.
  const PenCase pens[] = {
      {{3, 1, 2}, 0, 0, u"3 1 2 2", u"", u""},
      {{4, 2}, 1, 2, u"4 2", u"Round", u"Bevel"},
      {{}, 2, 1, u"", u"Square", u"Round"},
      {{}, 7, 9, u"", u"Flat", u"Miter"},
  };
  for (const PenCase& c : pens) {
    SCOPED_TRACE(std::string(c.dashArray.begin(), c.dashArray.end()));
    BlankPage blank;
    IPen* pen = blank.content->CreatePen(2);
    pen->SetLineCap(c.cap);
    pen->SetLineJoin(c.join);
    // With no dashes the pen gets no dash style, and StrokeDashArray must then be missing.
    if (!c.dashes.empty()) {
      IDashStyle* dashes = blank.content->CreateDashStyle();
      for (double d : c.dashes) dashes->AddDash(d);
      pen->SetDashStyle(dashes);
    }
    blank.AddVector(blank.root, blank.Square(0, 0, 10), nullptr, blank.Solid(0, 0, 0))->SetPen(pen);
    const auto paths = Elements(blank.Commit(), u"Path");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(Attribute(paths[0], u"StrokeDashArray"), c.dashArray);
    EXPECT_EQ(Attribute(paths[0], u"StrokeEndLineCap"), c.endCap);
    // One cap setting of the pen governs three attributes: both line ends and the dashes.
    EXPECT_EQ(Attribute(paths[0], u"StrokeStartLineCap"), c.endCap);
    EXPECT_EQ(Attribute(paths[0], u"StrokeDashCap"), c.endCap);
    EXPECT_EQ(Attribute(paths[0], u"StrokeLineJoin"), c.lineJoin);
    EXPECT_EQ(Attribute(paths[0], u"StrokeThickness"), u"2");
  }
  // A run with a line feed: two Glyphs, the second one line lower at the start of the line.
  {
    BlankPage blank;
    auto* text = static_cast<IRichTextEx*>(blank.root->CreateObjectAt(0, RichObjectText));
    ITextStyle* style = blank.content->CreateDefaultTextStyle();
    style->SetFontByName(u"DejaVu Sans", 20, 400, false, 5);
    // The length 3 counts the line feed, which separates the two runs but must not appear in
    // either UnicodeString.
    text->AppendText(style, u"a\nb", 3, 0, nullptr);
    const auto glyphs = Elements(blank.Commit(), u"Glyphs");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(Attribute(glyphs[0], u"UnicodeString"), u"a");
    EXPECT_EQ(Attribute(glyphs[1], u"UnicodeString"), u"b");
    const double y0 = glyphs[0]->GetAttributeDouble(u"OriginY"),
                 y1 = glyphs[1]->GetAttributeDouble(u"OriginY");
    // The distance between the baselines is the style's own line height, which has to exceed the
    // 20 passed to SetFontByName.
    EXPECT_NEAR(y1 - y0, style->GetLineHeight(), 1e-6);
    EXPECT_GT(y1 - y0, 20.0);
    EXPECT_DOUBLE_EQ(glyphs[0]->GetAttributeDouble(u"OriginX"), glyphs[1]->GetAttributeDouble(u"OriginX"));
    EXPECT_NE(Attribute(glyphs[0], u"FontUri"), u"") << "a font part was made for the family";
  }
}

// A writer given a child index starts in that Canvas of the element it is given.
TEST(RichToXps, AWriterStartsInTheCanvasItIsPointedTo) {
  BlankPage blank;
  auto* group = blank.root->CreateObjectAt(0, RichObjectGroup);
  blank.AddVector(static_cast<IRichGroupEx*>(group)->GetChildren(), blank.Square(0, 0, 10),
                  blank.Solid(0, 0, 0), nullptr);
  XML::Node* root = blank.Commit();
  ASSERT_EQ(Elements(root, u"Canvas").size(), 1u);
  auto canvas = MakeRef<Import::CCanvas>(root, nullptr, blank.package->GetResources());
  // The index counts from 1 among the Canvas children of the given element, so 1 selects the
  // Canvas just written for the group.
  RCToXPSWriter writer(canvas.Get(), 1);
  writer.WriteContent(blank.content.Get());
  const auto canvases = Elements(root, u"Canvas");
  ASSERT_EQ(canvases.size(), 2u) << "the group went into the first Canvas";
  EXPECT_EQ(canvases[1]->GetParent(), canvases[0]);
  // One Path is from the commit and one from this writer: it adds to the Canvas and does not clear
  // it first.
  EXPECT_EQ(Elements(canvases[0], u"Path").size(), 2u);
  try {
    // There are two canvases by now, but the second is nested in the first, so the root has a
    // single Canvas child and index 2 is out of range.
    RCToXPSWriter missing(canvas.Get(), 2);
    ADD_FAILURE() << "there is no second Canvas";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorOutOfRange);
  }
}

TEST(RichToXps, NamedFormsShareOneDictionaryEntry) {
  BlankPage blank;
  IRichContentProvider* provider = blank.content->GetProvider();
  ASSERT_NE(provider, nullptr);
  // `made` holds the reference to the new form, while `form` is only a typed view of it and must
  // not outlive `made`.
  ISmartPtr<IRefObject> made = provider->AddPage(20, 20, 0);
  auto* form = dynamic_cast<IRichContentEx*>(made.Get());
  ASSERT_NE(form, nullptr);
  // The form must have a name, as sharing one dictionary entry between uses is tested for named
  // forms.
  ASSERT_NE(std::u16string(form->GetName()), u"");
  blank.AddVector(form->GetRootCollection(), blank.Square(0, 0, 10, form), blank.Solid(200, 0, 0, form),
                  nullptr);
  for (int i = 0; i < 3; ++i) {
    auto* brush = static_cast<IPatternBrushEx*>(blank.content->CreateBrush(BrushPattern));
    brush->SetPatternContent(form);
    // The third use places the form at twice the size, which the shared entry cannot say.
    if (i == 2) brush->SetMatrix(tq_matrix(2, 0, 0, 2, 0, 0));
    blank.AddVector(blank.root, blank.Square(100.0 * i, 0, 80), brush, nullptr);
  }
  XML::Node* root = blank.Commit();
  // Only direct children of the root are kept. The third square carries its brush inline, and the
  // form's own Path inside that brush would otherwise be found too.
  std::vector<XML::Node*> paths;
  for (XML::Node* path : Elements(root, u"Path"))
    if (path->GetParent() == root) paths.push_back(path);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(Attribute(paths[0], u"Fill"), Attribute(paths[1], u"Fill"));
  // rfind with position 0 tests for a prefix: the fill must be a reference to a keyed resource.
  EXPECT_EQ(Attribute(paths[0], u"Fill").rfind(u"{StaticResource ", 0), 0u);
  // An inline brush is a child element, so the Fill attribute is missing here, and the doubled
  // matrix shows up as the brush's Transform.
  EXPECT_EQ(Attribute(paths[2], u"Fill"), u"");
  const auto own = Elements(paths[2], u"VisualBrush");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(Attribute(own[0], u"Transform"), u"2,0,0,2,0,0");

  const std::string saved = Save(blank.package.Get(), "forms.xps");
  const auto dictionary = RunProgram({"unzip", "-p", saved, "Resources/tq.dict"}, false);
  size_t entries = 0;
  // The trailing space in the pattern leaves out property elements such as VisualBrush.Visual and
  // end tags, so each brush is counted once.
  for (size_t at = dictionary.output.find("<VisualBrush "); at != std::string::npos;
       at = dictionary.output.find("<VisualBrush ", at + 1))
    ++entries;
  EXPECT_EQ(entries, 1u) << dictionary.output;
  // Both squares show the form's red.
  const Graphics::Test::Pixels pixels = Draw(saved, 1);
  ASSERT_GT(pixels.width, 60u);
  // Pixel (2, 2) is page unit (4, 4) and pixel (52, 2) is (104, 4). Tiles are 20 units wide, so
  // both fall 4 units into a tile, within the form's 10-unit square.
  EXPECT_GT(pixels.At(2, 2)[0], 150);
  EXPECT_LT(pixels.At(2, 2)[1], 80);
  EXPECT_GT(pixels.At(52, 2)[0], 150);
  // At twice the size the form's 10-unit square covers 20 units: (200, 0) to (220, 20), and the
  // next tile starts at (240, 0).
  EXPECT_LT(pixels.At(105, 5)[1], 80);
  // Pixel 115 is unit 230, in the gap between 220 and 240 where the enlarged tile is empty.
  EXPECT_GT(pixels.At(115, 5)[1], 200) << "between the tiles of the larger form";
}

// A raster becomes a Path filled with its image, stored as a new PNG part; a composite a Path
// filled with a VisualBrush of its content. mutool draws both where the model places them.
TEST(RichToXps, RastersAndCompositesBecomeImageAndVisualFills) {
  BlankPage blank;
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  // Sized as bytes per row times 20 rows, so any row padding RowSize includes is filled too, and
  // every channel of the image reads 0x55.
  const std::string grey(Graphics::CStreamBitmap::RowSize(Graphics::BitmapRGB, 40) * 20, '\x55');
  rows->Write(grey.data(), static_cast<uint32_t>(grey.size()));
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(rows.Get(), 40, 20, Graphics::BitmapRGB);
  auto* raster = static_cast<IRichRasterEx*>(blank.root->CreateObjectAt(0, RichObjectRaster));
  raster->SetBitmap(bitmap.Get());
  // Page units (100, 100) to (180, 140).
  raster->SetMatrix(tq_matrix(2, 0, 0, 2, 100, 100));

  ISmartPtr<IRefObject> made = blank.content->GetProvider()->AddPage(20, 20, 0);
  auto* form = dynamic_cast<IRichContentEx*>(made.Get());
  ASSERT_NE(form, nullptr);
  blank.AddVector(form->GetRootCollection(), blank.Square(0, 0, 10, form), blank.Solid(220, 0, 0, form),
                  nullptr);
  auto* composite = static_cast<IRichCompositeEx*>(blank.root->CreateObjectAt(1, RichObjectComposite));
  composite->SetContent(form);
  // The form's red square at page units (400, 100) to (420, 120).
  composite->SetMatrix(tq_matrix(2, 0, 0, 2, 400, 100));

  XML::Node* root = blank.Commit();
  const auto paths = Elements(root, u"Path");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(Elements(paths[0], u"ImageBrush").size(), 1u);
  // Exactly one form of fill is accepted: a VisualBrush written inside the Path, or a Fill
  // attribute that refers to one.
  EXPECT_EQ(Elements(paths[1], u"VisualBrush").size() + (Attribute(paths[1], u"Fill").empty() ? 0 : 1), 1u);
  const std::string saved = Save(blank.package.Get(), "raster.xps");
  const auto listing = RunProgram({"unzip", "-l", saved}, false);
  EXPECT_NE(listing.output.find(".png"), std::string::npos) << listing.output;
  const Graphics::Test::Pixels pixels = Draw(saved, 1);
  ASSERT_GT(pixels.width, 220u);
  // Pixel (70, 60) is page unit (140, 120), the middle of the raster; the tolerance of 12 allows
  // for resampling.
  const uint8_t* image = pixels.At(70, 60);
  EXPECT_NEAR(image[0], 0x55, 12);
  EXPECT_NEAR(image[2], 0x55, 12);
  // Page unit (140, 160) lies 20 units below the raster's lower edge at 140, so it must show
  // paper.
  const uint8_t* outside = pixels.At(70, 80);
  EXPECT_GT(outside[0], 240) << "the image ends where the raster does";
  const uint8_t* red = pixels.At(205, 55);
  EXPECT_GT(red[0], 180);
  EXPECT_LT(red[1], 60);
  // Page unit (430, 130) is inside the form's doubled 40-unit page but outside its 20-unit square,
  // so the composite must leave it unpainted.
  EXPECT_GT(pixels.At(215, 65)[1], 240) << "only the form's square is painted";
}

TEST(RichToXps, AFailedCommitLeavesThePageAsItWas) {
  ISmartPtr<CPackage> package = Open(XpsFixture("render_paths.xps"));
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  // Counted before the edit, to show after the failed commit that the old markup is still
  // complete.
  const size_t paths = Elements(page->GetMarkup(), u"Path").size();
  ISmartPtr<IRichContentEx> content = page->GetRichContent();
  IRichCollectionEx* root = content->GetRootCollection();
  // An image brush without an image cannot be written.
  auto* vector = static_cast<IRichVectorEx*>(root->CreateObjectAt(root->GetCount(), RichObjectVector));
  IPath* square = content->CreatePath();
  square->AddRect(tq_rect(0, 0, 10, 10), true, true);
  vector->AttachPath(square);
  vector->SetFillBrush(content->CreateBrush(BrushImage));
  try {
    page->CommitRichContent();
    ADD_FAILURE() << "the commit succeeded";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
  EXPECT_EQ(Elements(page->GetMarkup(), u"Path").size(), paths);
  // The save goes on with the page's last markup, which every reader still draws.
  const std::string saved = Save(package.Get(), "failed.xps");
  const Graphics::Test::Pixels original = Draw(XpsFixture("render_paths.xps"), 1);
  // The bar is 60 dB instead of the 35 of most round trips, since the page should be saved from
  // its previous markup and not from a rewritten one.
  EXPECT_GE(Graphics::Test::Psnr(original, Draw(saved, 1)), 60);
}

TEST(RichToXps, HostileContentsEndQuicklyWithinBoundedMemory) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the builders capture nothing; what they need
    // comes in through the page argument.
    void (*build)(BlankPage&);
  };
  const Case cases[] = {
      {"10^4 nested groups",
       [](BlankPage& blank) {
         IRichCollectionEx* into = blank.root;
         // Each step moves into the group just created, giving a chain 10,000 levels deep with one
         // square at the bottom. A writer that spent much stack or work per level would show it
         // here.
         for (int i = 0; i < 10000; ++i)
           into = static_cast<IRichGroupEx*>(into->CreateObjectAt(0, RichObjectGroup))->GetChildren();
         blank.AddVector(into, blank.Square(0, 0, 10), blank.Solid(0, 0, 0), nullptr);
       }},
      {"10^5 objects",
       [](BlankPage& blank) {
         // One brush is shared by all 100,000 vectors, so the load lies in the number of objects.
         // They form rows of 800, for instance object 801 at (1, 1).
         IBrush* fill = blank.Solid(0, 0, 0);
         for (int i = 0; i < 100000; ++i)
           blank.AddVector(blank.root, blank.Square(i % 800, i / 800, 1), fill, nullptr);
       }},
      {"NaN and 1e30 coordinates",
       [](BlankPage& blank) {
         // NaN is tried in a path and in a matrix, and huge values in a rectangle; an ordinary
         // square follows them so that the page also holds something drawable.
         const double nan = std::numeric_limits<double>::quiet_NaN();
         blank.AddVector(blank.root, blank.Square(nan, 0, 10), blank.Solid(0, 0, 0), nullptr);
         blank.AddVector(blank.root, blank.Square(1e30, -1e30, 1e30), blank.Solid(0, 0, 0), nullptr);
         IRichVectorEx* placed =
             blank.AddVector(blank.root, blank.Square(0, 0, 10), blank.Solid(0, 0, 0), nullptr);
         placed->SetMatrix(tq_matrix(nan, 0, 0, 1, 0, 0));
         blank.AddVector(blank.root, blank.Square(20, 20, 10), blank.Solid(0, 0, 200), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlankPage blank;
    c.build(blank);
    // Started after the case has been built, so the two-second bound applies to the commit and not
    // to creating the objects.
    Testing::TimeBound bound;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      // Only the engine's own exception type is accepted; anything else escapes and fails the
      // test.
      try {
        blank.page->CommitRichContent();
      } catch (const CException&) {
        // An engine error is an answer too; the package must stay readable.
      }
    });
    EXPECT_TRUE(bound.Within(2)) << bound.Describe();
    // 256 shifted left by 20 is 268,435,456 bytes, a ceiling of 256 MiB for the commit's heap
    // peak.
    EXPECT_LT(peak, int64_t{256} << 20);
    std::printf("%s: %s, peak %lld bytes\n", c.name, bound.Describe().c_str(), static_cast<long long>(peak));
    // Runs whether the commit succeeded or threw, so the package must save and open again in both
    // outcomes, and the page must then still yield its objects.
    ISmartPtr<CPackage> reopened = Testing::Reopen(blank.package.Get());
    ISmartPtr<CPage> again = reopened->OpenDocumentSequence()->GetAt(0)->GetPage(0);
    EXPECT_NO_THROW(again->GetRichContent()->GetRootCollection());
  }
}

}  // namespace
}  // namespace TQ::XPS
