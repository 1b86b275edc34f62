// Fonts, images, pictures and their bridges (the CJK font request, auto text) at the public
// boundary, against pdffonts and pdfimages.

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_lists.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/winrt/pdf/files_fixture_support.h"
#include "tests/winrt/support/result_of.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "tq/uwp/base_document.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf/raw_props.h"

namespace TQ::UWP::PDF::Testing {
namespace {

using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;

// Indexes are zero-based throughout: callers pass 0 for the first page, and rows from pdfimages,
// which number pages from 1, are reduced by one before they get here.
ISmartPtr<::TQ::PDF::IPageEx> PageOf(::TQ::PDF::CDoc* doc, uint32_t index) {
  return doc->GetPages()->GetPage(index);
}

// Adopt takes over the pointer that GetFonts hands back. PageImages below uses the plain
// constructor instead, because there `list` still holds its own reference while the wrapper is
// made.
Platform::CRuntimePtr<Fonts> PageFonts(::TQ::PDF::CDoc* doc, uint32_t index) {
  return MakeFonts(ISmartPtr<IRefObject>::Adopt(PageOf(doc, index)->GetFonts(false)), doc);
}

// Builds the list straight from the page's dictionary, below the public page class, so a test can
// choose what it holds. With allXObjects set, form XObjects join the raster images: page 0 of
// images_autotext.pdf gives three entries with it and two without. The page behind the interface
// has to be a CPage, as the cast result is used directly.
Platform::CRuntimePtr<Images> PageImages(::TQ::PDF::CDoc* doc, uint32_t index, bool allXObjects = false) {
  ISmartPtr<::TQ::PDF::CImages> list = ::TQ::PDF::CImages::ForPage(
      dynamic_cast<::TQ::PDF::CPage*>(PageOf(doc, index).Get())->GetDictionary(), false, allXObjects);
  return MakeImages(ISmartPtr<IRefObject>(static_cast<::TQ::PDF::IImages*>(list.Get())), doc);
}

// Runs a command line tool and splits its table into words, one row per line. A command that fails
// gives an empty result, the same as a table without entries, so callers assert the number of rows
// before they index into them.
std::vector<std::vector<std::string>> PeerRows(const std::string& command) {
  std::string out;
  std::vector<std::vector<std::string>> rows;
  if (!RunPeer(command, out)) return rows;
  const std::vector<std::string> lines = Lines(out);
  // The first two lines are the column titles and the dashes under them, so data begins at index
  // 2.
  for (size_t i = 2; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::vector<std::string> row;
    // Extraction skips runs of blanks, so column widths do not matter, but a cell with a blank in
    // it becomes several words. The type "Type 1C" takes two, which shifts the columns after it.
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

class FontsTest : public RuntimeFilesTest {};

TEST_F(FontsTest, PageFontsMatchPdffonts) {
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  // name, type words..., encoding, emb, sub, uni, object, generation
  const auto rows = PeerRows("pdffonts '" + FixturePath("fonts_mixed.pdf") + "'");
  ASSERT_EQ(rows.size(), 3u);
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("fonts_mixed.pdf");
  auto fonts = PageFonts(doc.Get(), 0);
  ASSERT_EQ(fonts->GetCount(), 3);
  // Fonts are paired with the tool's rows by name, so the test does not depend on both sides
  // listing them in the same order.
  std::map<std::string, Platform::CRuntimePtr<Font>> byName;
  for (int32_t i = 0; i < fonts->GetCount(); ++i) {
    auto font = fonts->Item(i);
    byName[font->GetName().ToUtf8()] = font;
  }
  for (const auto& row : rows) {
    std::string name = row[0];
    // Counted from the end because the type and the encoding before it vary in words. In
    // "ABCDEF+Name Type 1C WinAnsi yes yes no 12 0" there are nine words, so size - 5 is word 4,
    // embedded, and size - 4 is word 5, subset.
    const bool subset = row[row.size() - 4] == "yes";
    const bool embedded = row[row.size() - 5] == "yes";
    // A subset font's name starts with a tag of six letters and a plus sign. "ABCDEF+Name" has the
    // plus at index 6 and becomes "Name"; the length test makes sure that something remains after
    // the cut.
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    SCOPED_TRACE(name);
    // Must come before the lookup: operator[] on a missing name would insert an empty pointer, and
    // the next lines would call through it.
    ASSERT_TRUE(byName.count(name));
    auto& font = byName[name];
    EXPECT_EQ(font->GetIsEmbedded(), embedded);
    EXPECT_EQ(font->GetIsSubset(), subset);
    // "Type 1" and "Type 1C" are both Type 1 fonts (the second with a compact program).
    EXPECT_EQ(row[1], "Type");
    EXPECT_EQ(font->GetFontType(), 1);
  }
  EXPECT_EQ(byName["Helvetica"]->GetEncodingName().ToUtf8(), "");
  EXPECT_EQ(byName["NimbusRoman-Bold"]->GetEncodingName().ToUtf8(), "WinAnsiEncoding");
  // The fixture already embeds this font's program, and asking for it again answers false instead
  // of raising an error.
  EXPECT_FALSE(byName["NimbusRoman-Bold"]->EmbedProgram());
  // Both ends of the range are refused: with three fonts, 3 and -1 are the nearest bad indexes.
  // Font lists report ErrorInvalidParam here, whereas image lists report ErrorOutOfRange.
  EXPECT_EQ(ResultOf([&] { fonts->Item(fonts->GetCount()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { fonts->Item(-1); }), Boundary(ErrorInvalidParam));
  // After the bump, wrappers made earlier answer ErrorInvalidUse, the single font as well as the
  // list. It has to stay at the end of the test, since neither can be used afterwards.
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { byName["Helvetica"]->GetName(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { fonts->GetCount(); }), Boundary(ErrorInvalidUse));
}

// The program formats of the page's Type 1 fonts, and the used glyphs of the one left out
// embedded: pdffonts lists every font embedded afterwards, and the text reads on. A Type 1
// program is written whole, so it claims no subset.
TEST_F(FontsTest, ProgramFormatsAndEmbeddedGlyphsAgreeWithPdffonts) {
  if (!HaveTool("pdffonts") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler is not installed";
  CScratch scratch;
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("fonts_mixed.pdf");
  auto fonts = PageFonts(doc.Get(), 0);
  ASSERT_EQ(fonts->GetCount(), 3);
  Platform::CRuntimePtr<Font> helvetica;
  for (int32_t i = 0; i < fonts->GetCount(); ++i) {
    auto font = fonts->Item(i);
    SCOPED_TRACE(font->GetName().ToUtf8());
    // Type 1 programs, bare or compact: none is OpenType, none symbolic, none re-encoded.
    EXPECT_EQ(font->GetProgramFormat(), 1);
    EXPECT_FALSE(font->GetIsSymbolic());
    EXPECT_FALSE(font->GetHasDifferences());
    if (font->GetName().ToUtf8() == "Helvetica") helvetica = font;
  }
  ASSERT_TRUE(helvetica);
  // Fixes the starting state. If the font were embedded already, the checks after EmbedUsedGlyphs
  // would hold without it having done anything.
  ASSERT_FALSE(helvetica->GetIsEmbedded());
  EXPECT_TRUE(helvetica->EmbedUsedGlyphs());
  EXPECT_TRUE(helvetica->GetIsEmbedded());
  const std::string saved = scratch / "embedded.pdf";
  doc->SaveFile(Wide(saved).c_str());
  const auto rows = PeerRows("pdffonts '" + saved + "'");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(row[row.size() - 5], "yes") << "embedded";
  }
  std::string text;
  // Being listed as embedded does not show that the character codes still lead to the right
  // letters, so the text is extracted from the saved file as well.
  ASSERT_TRUE(RunPeer("pdftotext '" + saved + "' -", text));
  EXPECT_NE(text.find("plain Helvetica"), std::string::npos) << text;
}

// The CJK font request reaches the app's handler once per font, with what the engine found;
// without a handler, with a failing one and after the document wrapper went the font is made
// all the same.
TEST_F(FontsTest, CJKFontRequestReachesTheAppOnceWithWhatTheEngineFound) {
  struct Case {
    const char* what;
    int handler;  // 0 none, 1 answering, 2 failing, 3 wrapper gone
  } cases[] = {{"no handler", 0}, {"app handler", 1}, {"failing handler", 2}, {"after the wrapper went", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case, because the request is raised once per font: a document whose
    // fonts were already made would have nothing left to raise.
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("fonts_cjk.pdf");
    auto wrapper = WrapBaseDocument(doc.Get());
    int raised = 0;
    bool package = true, program = true;
    std::string collection, fontName;
    Platform::CRuntimePtr<DocCJKFontEvent> kept;
    // Case 3 registers the handler too, so that a handler exists which must stay silent once the
    // wrapper is gone.
    if (c.handler) {
      wrapper->AddDocEvents([&](IDocEvent* ev) -> bool {
        auto* font = dynamic_cast<DocCJKFontEvent*>(ev);
        // The handler receives document events in general. Returning false for other types leaves
        // them undecided and keeps them out of the count.
        if (!font) return false;
        // Counted before the throw below, so the failing handler also shows up as one call.
        ++raised;
        if (c.handler == 2) ThrowEngineError(ErrorInvalidFormat);
        package = font->GetPackageAvailable();
        program = font->GetProgramAvailable();
        collection = font->GetCharacterCollection().ToUtf8();
        auto pdfFont = font->GetFont();
        fontName = pdfFont ? pdfFont->GetName().ToUtf8() : "";
        EXPECT_EQ(ev->GetKind(), 53);
        ev->PutHandled(true);
        kept = Platform::CRuntimePtr<DocCJKFontEvent>(font);
        return true;
      });
    }
    // The wrapper has to go before the fonts are asked for, since making them is what raises the
    // request.
    if (c.handler == 3) wrapper.Reset();
    auto fonts = PageFonts(doc.Get(), 0);
    ASSERT_EQ(fonts->GetCount(), 2);
    // The second round asks for fonts that were already made. Two fonts over two rounds make four
    // calls to Item, yet the count below expects a single request.
    for (int round = 0; round < 2; ++round) {
      for (int32_t i = 0; i < fonts->GetCount(); ++i) EXPECT_TRUE(fonts->Item(i));
    }
    EXPECT_EQ(raised, c.handler == 1 || c.handler == 2 ? 1 : 0);
    if (c.handler == 1) {
      // The font is not embedded: it is available only through a registry face standing in.
      EXPECT_EQ(program, !fontName.empty() && fontName != "NoSuchKoreanGothic");
      EXPECT_EQ(collection, "Adobe-Korea1");
      EXPECT_FALSE(fontName.empty());
      // A kept event answers from its copies; the engine event is gone.
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->GetCharacterCollection().ToUtf8(), "Adobe-Korea1");
      EXPECT_TRUE(kept->GetHandled());
      EXPECT_TRUE(kept->GetFont());
      (void)package;
    }
    // The kept event goes first, then the wrapper, whose handler refers to the locals of this
    // iteration.
    kept.Reset();
    wrapper.Reset();
  }
}

class ImagesTest : public RuntimeFilesTest {};

TEST_F(ImagesTest, PageImagesMatchPdfimages) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
  for (const char* name : {"images_pages.pdf", "images_autotext.pdf"}) {
    SCOPED_TRACE(name);
    // page num type width height color comp bpc enc interp object ID ...
    const auto rows = PeerRows("pdfimages -list '" + FixturePath(name) + "'");
    ASSERT_FALSE(rows.empty());
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture(name);
    std::map<int, std::vector<std::vector<std::string>>> perPage;
    // Groups the rows under zero-based page numbers and keeps their order within a page: a row
    // starting with "1" goes to key 0. Pages without images have no key and are not visited.
    for (const auto& row : rows) perPage[std::stoi(row[0]) - 1].push_back(row);
    for (const auto& [page, list] : perPage) {
      auto images = PageImages(doc.Get(), static_cast<uint32_t>(page));
      // The counts have to agree first, because images and rows are then paired by position,
      // unlike the fonts, which are paired by name.
      ASSERT_EQ(images->GetCount(), static_cast<int32_t>(list.size()));
      for (size_t i = 0; i < list.size(); ++i) {
        const auto& row = list[i];
        auto object = images->Item(static_cast<int32_t>(i));
        ASSERT_TRUE(object->GetIsRaster());
        auto* image = dynamic_cast<RasterImage*>(object.Get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), std::stoi(row[3]));
        EXPECT_EQ(image->GetHeight(), std::stoi(row[4]));
        EXPECT_EQ(image->GetBitsPerComponent(), std::stoi(row[7]));
        // Translates the tool's colour words into the values GetColorSpace gives. A word that is
        // not listed stops the test at the next line, before at() could throw.
        const std::map<std::string, int> families = {
            {"gray", 2}, {"rgb", 1}, {"cmyk", 3}, {"index", 9}, {"icc", 8}};
        ASSERT_TRUE(families.count(row[5])) << row[5];
        EXPECT_EQ(image->GetColorSpace(), families.at(row[5]));
        // Filter 8 is JPEG and 4 is Flate. Expecting 4 for whatever is not "jpeg" holds for these
        // two fixtures; a new one with another encoding would need its own case.
        EXPECT_EQ(image->GetFilter(), row[8] == "jpeg" ? 8 : 4);
        EXPECT_EQ(image->GetInterpolate(), row[9] == "yes");
        auto bitmap = image->GetBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->GetWidth(), static_cast<uint32_t>(std::stoi(row[3])));
      }
      EXPECT_EQ(ResultOf([&] { images->Item(images->GetCount()); }), Boundary(ErrorOutOfRange));
      // Item is called separately for each side, so the comparison has to hold across two requests
      // for the same entry. For nulls, two of them count as the same, while an image and a null do
      // not.
      EXPECT_TRUE(Images::IsSame(images->Item(0).Get(), images->Item(0).Get()));
      if (images->GetCount() > 1) {
        EXPECT_FALSE(Images::IsSame(images->Item(0).Get(), images->Item(1).Get()));
      }
      EXPECT_TRUE(Images::IsSame(nullptr, nullptr));
      EXPECT_FALSE(Images::IsSame(images->Item(0).Get(), nullptr));
    }
  }
}

// Page 1 gets new pixels, page 2 has to refuse its requests, and page 3 is replaced and then
// encoded again. The edits sit in an inner scope, so the document is released before pdfimages
// reads the saved file.
TEST_F(ImagesTest, ReplacedAndRecompressedImagesShowInPdfimages) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
  CScratch scratch;
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_pages.pdf");
    // The list is a temporary that ends with this statement, so the item has to stay usable
    // without it.
    auto first = PageImages(doc.Get(), 0)->Item(0);
    auto gray = PageImages(doc.Get(), 3)->Item(0);
    // A borrowed pointer: `gray` holds the reference and must outlive the uses of `source`.
    auto* source = dynamic_cast<RasterImage*>(gray.Get());
    Platform::CRuntimePtr<RasterImage> target(dynamic_cast<RasterImage*>(first.Get()));
    ASSERT_TRUE(target && source);
    // The grey page's pixels, Flate-encoded, replace the JPEG of the first page.
    auto bitmap = source->GetBitmap();
    target->SetFromBitmap(bitmap.Get(), 4, 0);
    EXPECT_EQ(target->GetFilter(), 4);
    // Null is refused for both kinds of source. The rows read at the end show that the image still
    // has its replaced pixels after these calls.
    EXPECT_EQ(ResultOf([&] { target->SetFromBitmap(nullptr, 4, 0); }), Boundary(ErrorInvalidParam));
    EXPECT_EQ(ResultOf([&] { target->SetFromStream(nullptr); }), Boundary(ErrorInvalidParam));
    target->PutInterpolate(true);
    target->PutInterpolate(false);
    EXPECT_FALSE(target->GetInterpolate());

    // The second page's image is under an ICC profile: no JPEG for it, and no combination the
    // encoders cannot take. The third page takes the pixels unencoded, then encoded as JPEG.
    auto second = PageImages(doc.Get(), 1)->Item(0);
    auto* icc = dynamic_cast<RasterImage*>(second.Get());
    ASSERT_TRUE(icc);
    // The pair {8, 0}, JPEG with no outer filter, is refused because of this image and not in
    // itself: the third page accepts the same pair further down, once it holds plain pixels.
    struct Refused {
      int32_t filter, outer;
    } refused[] = {{6, 0}, {0, 4}, {1, 0}, {8, 3}, {8, 0}, {9, 0}};
    for (const Refused& r : refused) {
      // Folds the pair into one number for the failure message: {8, 3} gives 83 and {0, 4} gives
      // 4, and the six pairs stay distinct.
      SCOPED_TRACE(r.filter * 10 + r.outer);
      EXPECT_EQ(ResultOf([&] { icc->Recompress(r.filter, r.outer, 75); }), Boundary(ErrorInvalidParam));
    }
    auto third = PageImages(doc.Get(), 2)->Item(0);
    auto* plain = dynamic_cast<RasterImage*>(third.Get());
    ASSERT_TRUE(plain);
    // Filter 0 stores the pixels as they are, which makes the change to 8 by the following
    // Recompress visible in GetFilter.
    plain->SetFromBitmap(bitmap.Get(), 0, 0);
    EXPECT_EQ(plain->GetFilter(), 0);
    plain->Recompress(8, 0, 75);
    EXPECT_EQ(plain->GetFilter(), 8);
    doc->SaveFile(Wide(scratch / "replaced.pdf").c_str());
  }
  // Each page of this fixture has one image, so rows[0] belongs to page 1 and rows[2] to page 3.
  // The row count is asserted before each first use of an index.
  const auto rows = PeerRows("pdfimages -list '" + (scratch / "replaced.pdf") + "'");
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0][8], "image");  // no longer a JPEG
  EXPECT_EQ(rows[0][3], "40");
  EXPECT_EQ(rows[0][4], "30");
  EXPECT_EQ(rows[0][5], "rgb");  // the decoded pixels, no longer under the ICC profile
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2][8], "jpeg");
  EXPECT_EQ(rows[2][3], "40");
  EXPECT_EQ(rows[2][5], "rgb");
}

TEST_F(ImagesTest, FormsAreCompositeImagesWithPicturesOnThePage) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
  // Two raster images and one form; without the last argument the form would be left out and the
  // loop below would find nothing.
  auto all = PageImages(doc.Get(), 0, true);
  ASSERT_EQ(all->GetCount(), 3);
  Platform::CRuntimePtr<CompositeImage> form;
  for (int32_t i = 0; i < all->GetCount(); ++i) {
    auto object = all->Item(i);
    if (!object->GetIsRaster())
      form = Platform::CRuntimePtr<CompositeImage>(dynamic_cast<CompositeImage*>(object.Get()));
  }
  ASSERT_TRUE(form);
  const Graphics::tq_rect box = form->GetBBox();
  EXPECT_EQ(box.width, 120);
  EXPECT_EQ(box.height, 40);
  // -1 means that no structure parent is set. Writing -1 where there is none is accepted, and
  // writing it after 7 takes the entry away again.
  EXPECT_EQ(form->GetStructParent(), -1);
  form->PutStructParent(-1);
  form->PutStructParent(7);
  EXPECT_EQ(form->GetStructParent(), 7);
  form->PutStructParent(-1);
  EXPECT_EQ(form->GetStructParent(), -1);
  EXPECT_EQ(ResultOf([&] { form->CopyTo(nullptr); }), Boundary(ErrorInvalidParam));
  // A form without associated files still hands out a list, an empty one, so no null check is
  // needed before GetCount.
  EXPECT_EQ(form->GetAssociatedFiles()->GetCount(), 0);
  auto copy = form->CreateCopy(false);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(Images::IsSame(form.Get(), copy.Get()));

  ::TQ::PDF::PictureOptions options{};
  options.includeForms = true;
  auto pictures =
      MakePictures(ISmartPtr<IRefObject>::Adopt(PageOf(doc.Get(), 0)->GetPictures(options)), doc.Get());
  ASSERT_EQ(pictures->GetCount(), 3);
  // The grey image is drawn at 150..170 x 80..90.
  int32_t grey = pictures->FindAt(160, 85, 0);
  // FindAt gives an index or -1. The assertion guards the later uses of `grey`, as -1 is out of
  // range for GetQuad.
  ASSERT_GE(grey, 0);
  EXPECT_TRUE(pictures->Item(grey)->GetIsRaster());
  EXPECT_EQ(pictures->FindAt(5, 5, 0), -1);
  // The third argument is the index to start from. A point that hits nothing gives -1, but a start
  // index equal to the count is an error.
  EXPECT_EQ(ResultOf([&] { pictures->FindAt(5, 5, pictures->GetCount()); }), Boundary(ErrorOutOfRange));
  const Graphics::tq_quad quad = pictures->GetQuad(grey);
  // Takes the smallest x of the four corners, so the left edge is found whichever corner comes
  // first in the quad.
  EXPECT_NEAR(std::min({quad.p1.x, quad.p2.x, quad.p3.x, quad.p4.x}), 150, 1e-6);
  // The rectangle covers 140..180 by 70..100 and so encloses the whole picture at 150..170 by
  // 80..90.
  EXPECT_EQ(pictures->FindIn(Graphics::tq_rect{140, 70, 40, 30}, 0, 1), grey);
  EXPECT_EQ(ResultOf([&] { pictures->GetQuad(-1); }), Boundary(ErrorOutOfRange));
}

// Dark pixels of a form drawn at 72 dpi on white.
size_t DarkPixels(CompositeImage* form) {
  auto white = tq_color_i_rgba::Create(255, 255, 255, 255);
  auto bitmap = form->RenderToBitmap(white.Get(), Graphics::tq_matrix{}, 0);
  if (!bitmap) return 0;
  size_t dark = 0;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    auto row = bitmap->GetRow(y);
    for (uint32_t i = 0; i < row.Size(); ++i) dark += row.Data()[i] < 128;
  }
  return dark;
}

// A form hands out the rich content it keeps: every call gives the same content, and the content
// emptied and written back leaves the form drawing nothing.
TEST_F(ImagesTest, AFormsRichContentIsKeptByTheFormAndWrittenBack) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
  auto all = PageImages(doc.Get(), 0, true);
  Platform::CRuntimePtr<CompositeImage> form;
  for (int32_t i = 0; i < all->GetCount(); ++i) {
    auto object = all->Item(i);
    if (!object->GetIsRaster())
      form = Platform::CRuntimePtr<CompositeImage>(dynamic_cast<CompositeImage*>(object.Get()));
  }
  ASSERT_TRUE(form);
  auto content = form->GetRichContent(0);
  ASSERT_TRUE(content);
  // Compares the engine objects behind the two wrappers, so the test does not require the same
  // wrapper from both calls.
  EXPECT_EQ(Content::UnwrapRichContent(content.Get()), Content::UnwrapRichContent(form->GetRichContent(0).Get()));
  // Content and ink must both be there at the start, or the zeros expected after clearing would
  // prove nothing.
  ASSERT_GT(content->GetObjects()->GetCount(), 0);
  ASSERT_GT(DarkPixels(form.Get()), 0u);

  content->Clear();
  EXPECT_EQ(content->GetObjects()->GetCount(), 0);
  // Without a content of its own, the form writes back the one it handed out.
  form->SetRichContent(0, nullptr);
  EXPECT_EQ(DarkPixels(form.Get()), 0u);
}

// {no handler, app handler, failing handler, after the owner went} for the auto-text bridge.
TEST_F(ImagesTest, AutoTextOfACompositeImageIsDecidedByTheAppHandler) {
  // Gives the first form on page 0, or an empty pointer if there is none. The form it returns
  // outlives the list it came from.
  auto formOf = [](::TQ::PDF::CDoc* doc) {
    auto all = PageImages(doc, 0, true);
    for (int32_t i = 0; i < all->GetCount(); ++i) {
      auto object = all->Item(i);
      if (!object->GetIsRaster())
        return Platform::CRuntimePtr<CompositeImage>(dynamic_cast<CompositeImage*>(object.Get()));
    }
    return Platform::CRuntimePtr<CompositeImage>();
  };
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
    auto form = formOf(doc.Get());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->UpdateAutoText(0)) << "no handler";
  }
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
    auto form = formOf(doc.Get());
    Platform::CRuntimePtr<Content::AutoTextMacro> kept;
    int calls = 0;
    // Handlers are asked in the order they were added. This one sets a result but returns false,
    // so the decision passes to the next handler, and the text it leaves behind is not the final
    // one.
    form->AddAutoText([&](Content::AutoTextMacro* macro) {
      ++calls;
      macro->PutResult(Platform::HString(u"ignored"));
      return false;
    });
    form->AddAutoText([&](Content::AutoTextMacro* macro) {
      // The number given to UpdateAutoText arrives unchanged: 4 in, 4 here.
      EXPECT_EQ(macro->GetPageNumber(), 4);
      EXPECT_EQ(macro->GetPattern().ToUtf8().substr(0, 5), "Page ");
      macro->PutResult(Platform::HString(u"Seite 5"));
      // Kept past the callback to show what remains usable: the result can still be read, but
      // writing it once the update is over raises ErrorInvalidUse.
      kept = Platform::CRuntimePtr<Content::AutoTextMacro>(macro);
      return true;
    });
    EXPECT_TRUE(form->UpdateAutoText(4));
    EXPECT_GE(calls, 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetResult().ToUtf8(), "Seite 5");
    EXPECT_EQ(ResultOf([&] { kept->PutResult(Platform::HString(u"late")); }), Boundary(ErrorInvalidUse));
  }
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
    auto form = formOf(doc.Get());
    // The return type is spelled out because the body only throws; the lambda would otherwise be
    // deduced to return void and not fit a handler that answers a bool.
    form->AddAutoText([](Content::AutoTextMacro*) -> bool { ThrowEngineError(ErrorInvalidFormat); });
    // Unlike the CJK font request, where a failing handler is passed over and the font is made all
    // the same, an error from an auto-text handler reaches the caller of the update.
    EXPECT_EQ(ResultOf([&] { form->UpdateAutoText(0); }), Boundary(ErrorInvalidFormat)) << "failing handler";
    // The guard is released: a later update runs again.
    EXPECT_EQ(ResultOf([&] { form->UpdateAutoText(0); }), Boundary(ErrorInvalidFormat));
  }
  {
    // A bridge whose owner went answers false and raises nothing.
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
    auto form = formOf(doc.Get());
    bool raised = false;
    // The assignment is also the return value: had the handler run, it would have answered true
    // and left its mark in `raised`.
    form->AddAutoText([&](Content::AutoTextMacro*) { return raised = true; });
    // Has to be built while the form is alive. The form is then released and the bridge is called
    // directly, since there is no form left to start an update from.
    Content::TAutoText<CompositeImage> bridge(form.Get());
    form.Reset();
    ::TQ::Content::CAutoMacro macro(u"x", 0);
    EXPECT_FALSE(bridge.ExpandAutoText(&macro));
    EXPECT_FALSE(raised);
  }
}

// What pages and the page list hand out of their resources, through the public classes,
// against the lists the peers make of the same file.
class PageHandoutsTest : public RuntimeFilesTest {};

TEST_F(PageHandoutsTest, FontsOfPagesAndThePageListAreThoseOfPdffonts) {
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  const auto rows = PeerRows("pdffonts '" + FixturePath("fonts_mixed.pdf") + "'");
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> expected;
  for (const auto& row : rows)
    expected.push_back(row[0].size() > 7 && row[0][6] == '+' ? row[0].substr(7) : row[0]);
  std::sort(expected.begin(), expected.end());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("fonts_mixed.pdf");
  auto pages = MakePages(doc.Get());
  // Sorted like `expected`, so the two lists compare equal regardless of the order in which the
  // tool and the engine walk the fonts.
  auto names = [](Fonts* fonts) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < fonts->GetCount(); ++i) out.push_back(fonts->Item(i)->GetName().ToUtf8());
    std::sort(out.begin(), out.end());
    return out;
  };
  auto pageFonts = pages->GetPage(0)->GetFonts(0);
  ASSERT_TRUE(pageFonts);
  EXPECT_EQ(names(pageFonts.Get()), expected);
  auto listFonts = pages->GetFonts(0);
  ASSERT_TRUE(listFonts);
  EXPECT_EQ(names(listFonts.Get()), expected);
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { pageFonts->GetCount(); }), Boundary(ErrorInvalidUse));
  // The page list itself goes stale with the bump, not just the lists it handed out before.
  EXPECT_EQ(ResultOf([&] { pages->GetFonts(0); }), Boundary(ErrorInvalidUse));
}

TEST_F(PageHandoutsTest, ImagesAndTheSingleImageOfAPageAreThoseOfPdfimages) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
  // page num type width height color comp bpc enc interp object ID ...
  const auto rows = PeerRows("pdfimages -list '" + FixturePath("images_pages.pdf") + "'");
  ASSERT_EQ(rows.size(), 4u);
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_pages.pdf");
  auto pages = MakePages(doc.Get());
  // Asked of the page list, this covers the whole document: four images over four pages, against
  // one per page in the loop below.
  auto all = pages->GetImages(0, 0);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->GetCount(), 4);
  for (const auto& row : rows) {
    const int32_t index = std::stoi(row[0]) - 1;
    SCOPED_TRACE(index);
    auto page = pages->GetPage(index);
    auto images = page->GetImages(0, 0);
    ASSERT_EQ(images->GetCount(), 1);
    // An img2pdf page draws its one image and nothing else.
    auto single = page->GetSingleImage();
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetWidth(), std::stoi(row[3]));
    EXPECT_EQ(single->GetHeight(), std::stoi(row[4]));
    EXPECT_TRUE(Images::IsSame(images->Item(0).Get(), single.Get()));
  }
  // A page that also draws a form and a second image has no single image; its pictures list
  // the form only when asked.
  ISmartPtr<::TQ::PDF::CDoc> mixed = OpenFixture("images_autotext.pdf");
  auto page = MakePages(mixed.Get())->GetPage(0);
  EXPECT_FALSE(page->GetSingleImage());
  const auto mixedRows = PeerRows("pdfimages -list '" + FixturePath("images_autotext.pdf") + "'");
  EXPECT_EQ(page->GetImages(0, 0)->GetCount(), static_cast<int32_t>(mixedRows.size()));
  auto pictures = page->GetPictures(0);
  auto withForms = page->GetPictures(1);
  ASSERT_TRUE(pictures && withForms);
  EXPECT_EQ(pictures->GetCount(), 2);
  EXPECT_EQ(withForms->GetCount(), 3);
  // A picture list outliving its content is left behind by design: release them first.
  pictures.Reset();
  withForms.Reset();
  CAnchor::Bump(mixed.Get());
  EXPECT_EQ(ResultOf([&] { page->GetPictures(0); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { page->GetSingleImage(); }), Boundary(ErrorInvalidUse));
}

TEST_F(PageHandoutsTest, ThumbnailFormAndPieceInfoOfAPage) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_pages.pdf");
  auto page = MakePages(doc.Get())->GetPage(0);
  // A page without a thumbnail gives an empty pointer, not an error.
  EXPECT_FALSE(page->GetThumbnail());
  page->CreateThumbnail(20, 20);
  auto thumb = page->GetThumbnail();
  ASSERT_TRUE(thumb);
  // 40 by 30 points fit 20 by 20 at their aspect.
  EXPECT_EQ(thumb->GetWidth(), 20);
  // The smaller of 20/40 and 20/30 sets the scale, 0.5, so the height is 30 * 0.5 = 15.
  EXPECT_EQ(thumb->GetHeight(), 15);
  // This request ends with no thumbnail at all: the earlier 20 by 15 one goes too, and the saved
  // page object is checked below for the absence of /Thumb.
  page->CreateThumbnail(9, 500);
  EXPECT_FALSE(page->GetThumbnail());

  // The page as a form of its own document: its box is the page's.
  for (int with : {0, 1}) {
    SCOPED_TRACE(with);
    auto form = with ? page->CreateFormWithAnnots(0x0FFFFFFF, nullptr) : page->CreateFormXObject(nullptr);
    ASSERT_TRUE(form);
    const Graphics::tq_rect box = form->GetBBox();
    const Graphics::tq_rect media = page->GetMediaBox();
    EXPECT_EQ(box.width, media.width);
    EXPECT_EQ(box.height, media.height);
    auto piece = form->GetPieceInfo(Platform::HString(u"Orvane"), 1);
    EXPECT_TRUE(piece);
    EXPECT_EQ(ResultOf([&] { form->GetPieceInfo(Platform::HString(), 1); }), Boundary(ErrorInvalidParam));
  }

  // The order matters: a lookup finds nothing, the call with true creates the entry, and a second
  // lookup then finds it. The first line also shows that the entries created on the forms above
  // did not end up on the page.
  EXPECT_FALSE(page->GetPieceInfo(Platform::HString(u"Orvane"), false));
  EXPECT_TRUE(page->GetPieceInfo(Platform::HString(u"Orvane"), true));
  EXPECT_TRUE(page->GetPieceInfo(Platform::HString(u"Orvane"), false));
  EXPECT_EQ(ResultOf([&] { page->GetPieceInfo(Platform::HString(), true); }), Boundary(ErrorInvalidParam));
  if (HaveTool("qpdf")) {
    CScratch scratch;
    const std::string saved = scratch / "pieceinfo.pdf";
    doc->SaveFile(Wide(saved).c_str());
    std::string pagesOut, object;
    ASSERT_TRUE(RunPeer("qpdf --show-pages '" + saved + "'", pagesOut));
    // "page 1: 3 0 R"
    const size_t colon = pagesOut.find(": ");
    ASSERT_NE(colon, std::string::npos);
    // Cuts the object number out of the first page's line. In "page 1: 3 0 R" the colon is at 6,
    // the number starts at 8 and the next blank is at 9, so the length is 9 - 6 - 2 = 1 and the
    // result is "3".
    const std::string number = pagesOut.substr(colon + 2, pagesOut.find(' ', colon + 2) - colon - 2);
    ASSERT_TRUE(RunPeer("qpdf --show-object=" + number + " '" + saved + "'", object));
    EXPECT_NE(object.find("/PieceInfo"), std::string::npos) << object;
    // qpdf prints references in an object without following them, so this name is found only if
    // the entry is written inside the page object itself.
    EXPECT_NE(object.find("/Orvane"), std::string::npos) << object;
    EXPECT_EQ(object.find("/Thumb"), std::string::npos) << object;
  }
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { thumb->GetWidth(); }), Boundary(ErrorInvalidUse));
}

TEST_F(PageHandoutsTest, ARemovedImageLeavesThePageForPdfimages) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("images_autotext.pdf");
  auto page = MakePages(doc.Get())->GetPage(0);
  EXPECT_EQ(ResultOf([&] { page->RemoveImage(nullptr); }), Boundary(ErrorInvalidParam));
  auto images = page->GetImages(0, 0);
  ASSERT_EQ(images->GetCount(), 2);
  auto first = images->Item(0);
  auto* raster = dynamic_cast<RasterImage*>(first.Get());
  ASSERT_NE(raster, nullptr);
  // Read before the removal, to tell at the end which of the two images is left in the file.
  const int32_t width = raster->GetWidth();
  EXPECT_TRUE(page->RemoveImage(first.Get()));
  EXPECT_FALSE(page->RemoveImage(first.Get())) << "drawn no more";
  // An image of another document is none of the page's.
  ISmartPtr<::TQ::PDF::CDoc> other = OpenFixture("images_pages.pdf");
  auto foreign = MakePages(other.Get())->GetPage(0)->GetSingleImage();
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(page->RemoveImage(foreign.Get()));
  // A plain return instead of a skip, because the checks above need no tool and have already
  // counted.
  if (!HaveTool("pdfimages")) return;
  CScratch scratch;
  const std::string saved = scratch / "removed.pdf";
  doc->SaveFile(Wide(saved).c_str());
  const auto rows = PeerRows("pdfimages -list '" + saved + "'");
  ASSERT_EQ(rows.size(), 1u);
  // This identifies the remaining image by its width, so it relies on the two images of the
  // fixture having different widths.
  EXPECT_NE(std::stoi(rows[0][3]), width);
}

TEST_F(PageHandoutsTest, AutoTextOfAPageIsDecidedByTheAppHandler) {
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("pages_autotext.pdf");
    auto page = MakePages(doc.Get())->GetPage(0);
    int calls = 0;
    // Page handlers answer with an int32_t, where 1 means decided; the handlers of a form return a
    // bool.
    page->AddAutoText([&](Content::AutoTextMacro* macro) -> int32_t {
      ++calls;
      EXPECT_EQ(macro->GetPageNumber(), 0);
      EXPECT_EQ(macro->GetPattern().ToUtf8().substr(0, 5), "Page ");
      macro->PutResult(Platform::HString(u"Seite eins"));
      return 1;
    });
    page->UpdateAutoText();
    // The page carries one macro, so each update makes one call.
    EXPECT_EQ(calls, 1);
    const std::string text = page->GetText(0).ToUtf8();
    EXPECT_NE(text.find("Seite eins"), std::string::npos) << text;
    EXPECT_EQ(text.find("old text"), std::string::npos) << text;
    // The same bridge serves a second update.
    page->UpdateAutoText();
    // The macro survives its own replacement: although the page now shows the new text, the second
    // update asks the handler again.
    EXPECT_EQ(calls, 2);
  }
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("pages_autotext.pdf");
    auto page = MakePages(doc.Get())->GetPage(0);
    page->AddAutoText([](Content::AutoTextMacro*) -> int32_t { ThrowEngineError(ErrorInvalidFormat); });
    EXPECT_EQ(ResultOf([&] { page->UpdateAutoText(); }), Boundary(ErrorInvalidFormat)) << "failing handler";
  }
}

}  // namespace
}  // namespace TQ::UWP::PDF::Testing
