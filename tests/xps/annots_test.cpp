// The annotation store of XPS packages: highlights, text notes and ink notes made, saved and read
// again with their anchors, times, colours, text (non-Latin and legacy Windows-1252), ink and
// popups; the kinds told by Type; an anchor past the last page; and the store's errors.

#include "engine/xps/annots.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/media/ink/ink_image.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/text_extractor.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/xps/package_memory.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;

// Makes an unsaved package with one document of blank pages; zero pages are possible too.
ISmartPtr<CPackage> NewPackage(uint32_t pages) {
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  for (uint32_t i = 0; i < pages; ++i) document->AppendPage();
  return package;
}

using Testing::Reopen;

std::string Fixture(const std::string& name) {
  // Both statics live as long as the test program, so the script runs once however many fixtures
  // are asked for. The folder must come before the path, whose initialiser uses it.
  static Testing::CTempFolder folder("xps-annots");
  static const std::string dir = [] {
    const std::string path = folder.File("fixtures");
    const auto made = Testing::RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    // A failing script marks the calling test as failed but still yields a path, so the cause is
    // reported with the script's own output before opening the file goes wrong.
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

// Turns null into a visible marker, so that a missing string and an empty one fail differently.
std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : u"<null>"; }

// The node belongs to the annotation's document, so the pointer must not be used after the package
// has gone.
XML::Node* ElementOf(IAnnot* annot) { return dynamic_cast<IAnnotEx*>(annot)->GetElement(); }

// An annotation element of another producer appended to the store's root.
void AppendRaw(CPackage* package, const char16_t* type, int32_t page) {
  // The root is reached through the first annotation, so the store must already hold one. The new
  // element goes straight into the XML; the tests save and reopen the package to have it read as
  // an annotation.
  ISmartPtr<IAnnot> any = package->GetAnnots()->GetAt(0);
  XML::Node* root = ElementOf(any.Get())->GetParent();
  XML::Node* element = root->AppendChild(u"anc:Annotation", XML::XmlElement);
  element->SetAttribute(u"Type", type);
  // This is the smallest anchor the reader needs: a page number item, counted from 0 as in Add. No
  // id, times or cargo are written.
  XML::Node* item = element->AppendChild(u"anc:Anchors", XML::XmlElement)
                        ->AppendChild(u"anc:Resource", XML::XmlElement)
                        ->AppendChild(u"anc:ContentLocator", XML::XmlElement)
                        ->AppendChild(u"anb:PageNumber", XML::XmlElement)
                        ->AppendChild(u"anc:Item", XML::XmlElement);
  item->SetAttribute(u"Name", u"Value");
  item->SetAttributeInt(u"Value", page);
}

TEST(XpsAnnotations, NotesSurviveSavingWithAnchorsTimesTextAndPopups) {
  ISmartPtr<CPackage> package = NewPackage(2);
  CAnnots* annots = package->GetAnnots();
  ISmartPtr<IAnnot> highlight = annots->Add(1, AnnotHighlight);
  ISmartPtr<IAnnot> note = annots->Add(1, AnnotTextNote);
  ISmartPtr<IAnnot> ink = annots->Add(0, AnnotInkNote);
  ASSERT_TRUE(highlight && note && ink);
  ColorRecord red{};
  red.tag = ColorTagRGBAFloat;
  red.SetFloat(0, 1);
  // 128/255 is the alpha byte 0x80. The written text puts alpha first, hence "#80ff0000"; green
  // and blue are zero from the initialiser.
  red.SetFloat(3, 128.0f / 255);
  dynamic_cast<ITextMarkup*>(highlight.Get())->SetColor(red);
  EXPECT_EQ(std::u16string(ElementOf(highlight.Get())
                               ->FindPath(u"anc:Cargos/anc:Resource/Colors")
                               ->GetAttribute(u"Background")),
            u"#80ff0000");
  // Cyrillic, Chinese and a character that takes two UTF-16 units, so text cut down to a
  // single-byte code page or to single units would show.
  const std::u16string words = u"\u041f\u0440\u0438\u0432\u0435\u0442, \u4e16\u754c \U0001F600";
  auto* sticky = dynamic_cast<IStickyNote*>(note.Get());
  sticky->SetText(words.c_str());
  sticky->SetPopupRect(tq_rect{10, 20, 200.5, 100});
  sticky->SetOpen(true);
  auto* inkNote = dynamic_cast<IInkNote*>(ink.Get());
  ISmartPtr<ISF::CInkImage> image = inkNote->GetInk();
  Graphics::IInkLineSegmentEx* stroke = image->AppendStroke();
  stroke->AddPoint(tq_point{1, 2});
  stroke->AddPoint(tq_point{30, 40});
  // The strokes were added to the image in memory; this call carries them into the note, so that
  // they are there after saving.
  inkNote->UpdateInk(false);
  const std::u16string id = Text(note->GetId().Get());
  EXPECT_EQ(id.size(), 36u);
  // The times are taken before saving and compared with those read back, which shows that
  // reopening does not stamp new ones.
  DateRecord created{}, modified{};
  ASSERT_TRUE(note->GetCreationTime(created));
  ASSERT_TRUE(note->GetLastModificationTime(modified));

  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  CAnnots* read = reopened->GetAnnots();
  ASSERT_EQ(read->GetCount(), 3u);
  ISmartPtr<IAnnot> first = read->FindNext(1, nullptr);
  // FindNext continues after the annotation given, and null starts from the beginning. On page 1
  // it yields the highlight and then the note, in the order they were added.
  ISmartPtr<IAnnot> second = read->FindNext(1, first.Get());
  ISmartPtr<IAnnot> onFirstPage = read->FindNext(0, nullptr);
  ASSERT_TRUE(first && second && onFirstPage);
  EXPECT_EQ(first->GetKind(), AnnotHighlight);
  EXPECT_EQ(second->GetKind(), AnnotTextNote);
  EXPECT_EQ(onFirstPage->GetKind(), AnnotInkNote);
  // Null marks the end of the page's annotations; the ink note on page 0 is not returned here.
  EXPECT_FALSE(read->FindNext(1, second.Get()));
  // The same page object is expected, not merely an equal one.
  EXPECT_EQ(second->GetPage().Get(), reopened->OpenDocumentSequence()->GetAt(0)->GetPage(1).Get());
  const ColorRecord color = dynamic_cast<ITextMarkup*>(first.Get())->GetColor();
  EXPECT_FLOAT_EQ(color.GetFloat(0), 1);
  EXPECT_FLOAT_EQ(color.GetFloat(1), 0);
  EXPECT_FLOAT_EQ(color.GetFloat(3), 128.0f / 255);
  auto* readNote = dynamic_cast<IStickyNote*>(second.Get());
  EXPECT_EQ(Text(readNote->GetText().Get()), words);
  EXPECT_EQ(Text(second->GetId().Get()), id);
  DateRecord createdAgain{}, modifiedAgain{};
  ASSERT_TRUE(second->GetCreationTime(createdAgain));
  ASSERT_TRUE(second->GetLastModificationTime(modifiedAgain));
  EXPECT_EQ(createdAgain.second, created.second);
  EXPECT_EQ(createdAgain.minute, created.minute);
  EXPECT_EQ(modifiedAgain.hour, modified.hour);
  tq_rect popup{};
  ASSERT_TRUE(readNote->GetPopupRect(popup));
  EXPECT_DOUBLE_EQ(popup.width, 200.5);
  EXPECT_DOUBLE_EQ(popup.y, 20);
  EXPECT_TRUE(readNote->IsOpen());
  ISmartPtr<ISF::CInkImage> readInk = dynamic_cast<IInkNote*>(onFirstPage.Get())->GetInk();
  ASSERT_EQ(readInk->GetStrokeCount(), 1u);
  EXPECT_EQ(readInk->GetStroke(0)->GetPointCount(), 2u);
}

TEST(XpsAnnotations, KindsComeFromTypeAndAnAnchorPastTheLastPageIsLeftOut) {
  ISmartPtr<CPackage> package = NewPackage(2);
  package->GetAnnots()->Add(0, AnnotTextNote);
  // Together with the note added above, the store's root has seven elements. HighlightX, Ink and T
  // are each still taken as a known kind, so the match is not on the exact name. Underline is no
  // known kind, anc:Highlight has the wrong prefix, and page 7 does not exist in a document of two
  // pages.
  AppendRaw(package.Get(), u"anb:HighlightX", 1);
  AppendRaw(package.Get(), u"anb:Ink", 0);
  AppendRaw(package.Get(), u"anb:T", 1);
  AppendRaw(package.Get(), u"anb:Underline", 0);
  AppendRaw(package.Get(), u"anc:Highlight", 0);
  AppendRaw(package.Get(), u"anb:TextStickyNote", 7);
  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  CAnnots* read = reopened->GetAnnots();
  // One added note and three of the six raw elements.
  ASSERT_EQ(read->GetCount(), 4u);
  // The order is that of the elements in the part, with the skipped ones simply missing.
  const int32_t kinds[] = {AnnotTextNote, AnnotHighlight, AnnotInkNote, AnnotTextNote};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(read->GetAt(i)->GetKind(), kinds[i]) << i;
  // The elements of other kinds, and the one past the last page, stay in the part.
  ISmartPtr<CPackage> again = Reopen(reopened.Get());
  // All seven elements are counted through the XML parent, since GetCount would again report four.
  // The extra round trip proves that saving keeps what the store did not recognise.
  EXPECT_EQ(ElementOf(again->GetAnnots()->GetAt(0).Get())->GetParent()->GetChildCount(), 7u);
}

TEST(XpsAnnotations, HighlightColoursAsWrittenAndRead) {
  // Without a colour the result is green with alpha 0. Six digits mean red, green and blue with
  // full alpha, while with eight digits the first two are the alpha: 80 is 128, giving 128/255.
  // Letter case does not matter.
  const struct {
    const char16_t* background;  // null: no Colors cargo
    float r, g, a;
  } cases[] = {
      {nullptr, 0, 1, 0},
      {u"#FF0000", 1, 0, 1},
      {u"#80FF0000", 1, 0, 128.0f / 255},
      {u"#ff00ff00", 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background ? OPC::OpcNarrow(c.background).c_str() : "none");
    ISmartPtr<CPackage> package = NewPackage(1);
    ISmartPtr<IAnnot> annot = package->GetAnnots()->Add(0, AnnotHighlight);
    // The attribute is set directly in the XML, so GetColor is tested on spellings that need not
    // be what SetColor writes, such as the form without alpha.
    if (c.background)
      ElementOf(annot.Get())
          ->AppendChild(u"anc:Cargos", XML::XmlElement)
          ->AppendChild(u"anc:Resource", XML::XmlElement)
          ->AppendChild(u"Colors", XML::XmlElement)
          ->SetAttribute(u"Background", c.background);
    const ColorRecord color = dynamic_cast<ITextMarkup*>(annot.Get())->GetColor();
    EXPECT_FLOAT_EQ(color.GetFloat(0), c.r);
    EXPECT_FLOAT_EQ(color.GetFloat(1), c.g);
    EXPECT_FLOAT_EQ(color.GetFloat(3), c.a);
  }
}

TEST(XpsAnnotations, NoteTextOfOtherProducersAndRemoval) {
  ISmartPtr<CPackage> package = NewPackage(1);
  ISmartPtr<IAnnot> annot = package->GetAnnots()->Add(0, AnnotTextNote);
  auto* note = dynamic_cast<IStickyNote*>(annot.Get());
  EXPECT_FALSE(note->GetText());
  // The numbers are arbitrary; they show that a failed GetPopupRect leaves the caller's rectangle
  // alone.
  tq_rect untouched{1, 2, 3, 4};
  EXPECT_FALSE(note->GetPopupRect(untouched));
  EXPECT_DOUBLE_EQ(untouched.width, 3);
  EXPECT_FALSE(note->IsOpen());
  // "café" in Windows-1252, as producers that wrote their ANSI code page stored it.
  const uint8_t legacy[] = {'c', 'a', 'f', 0xE9};
  XML::Node* cargo = ElementOf(annot.Get())
                         ->AppendChild(u"anc:Cargos", XML::XmlElement)
                         ->AppendChild(u"anc:Resource", XML::XmlElement);
  // The note is given its text without SetText: a resource named "Text Data" whose anb:Text child
  // holds the bytes in Base64.
  cargo->SetAttribute(u"Name", u"Text Data");
  cargo->AppendChild(u"anb:Text", XML::XmlElement)
      ->AppendText(OPC::OpcWide(Base64Encode(legacy, sizeof legacy).c_str()).c_str());
  EXPECT_EQ(Text(note->GetText().Get()), u"caf\u00e9");
  note->SetText(u"");
  // An empty text reads back as null, the same as a note that never had one.
  EXPECT_FALSE(note->GetText());
  // "true" in lower case is not an open popup.
  note->SetOpen(true);
  // SetOpen comes first because it creates the MetaData element; FindPath would otherwise have
  // nothing to return, and its result is used unchecked.
  ElementOf(annot.Get())
      ->FindPath(u"anc:Cargos/anc:Resource/anb:MetaData")
      ->SetAttribute(u"anb:IsExpanded", u"true");
  EXPECT_FALSE(note->IsOpen());

  ISmartPtr<IAnnot> ink = package->GetAnnots()->Add(0, AnnotInkNote);
  auto* inkNote = dynamic_cast<IInkNote*>(ink.Get());
  EXPECT_FALSE(inkNote->GetInkStream());
  // A note without ink still gives an image to draw into, with no strokes.
  EXPECT_EQ(inkNote->GetInk()->GetStrokeCount(), 0u);
  inkNote->UpdateInk(false);
  // Updating from an image without strokes must not create a stream.
  EXPECT_FALSE(inkNote->GetInkStream());
}

TEST(XpsAnnotations, StoreErrorsAndRemovingAPagesAnnotations) {
  ISmartPtr<CPackage> package = NewPackage(2);
  CAnnots* annots = package->GetAnnots();
  EXPECT_EQ(ErrorOf([&] { annots->Add(0, 0); }), ErrorInvalidParam);
  // Pages count from 0, so 2 is the first index past the end of a two-page package.
  EXPECT_EQ(ErrorOf([&] { annots->Add(2, AnnotHighlight); }), ErrorOutOfRange);
  ISmartPtr<IAnnot> kept = annots->Add(0, AnnotHighlight);
  EXPECT_EQ(ErrorOf([&] { kept->SetId(u""); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { kept->SetTextRange(nullptr); }), ErrorInvalidParam);
  // Three neighbours, so that a removal which skipped the next element after each deletion would
  // leave one behind.
  for (int i = 0; i < 3; ++i) annots->Add(1, AnnotTextNote);
  ISmartPtr<CPackage> other = NewPackage(1);
  ISmartPtr<IAnnot> foreign = other->GetAnnots()->Add(0, AnnotTextNote);
  // An annotation of another package cannot serve as the starting point of a search.
  EXPECT_EQ(ErrorOf([&] { annots->FindNext(0, foreign.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { annots->GetAt(9); }), ErrorOutOfRange);
  annots->RemoveAllOnPage(1);
  ASSERT_EQ(annots->GetCount(), 1u);
  // Reopening shows that the notes were removed from the saved part as well, not just from the
  // list in memory.
  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  ASSERT_EQ(reopened->GetAnnots()->GetCount(), 1u);
  EXPECT_EQ(reopened->GetAnnots()->GetAt(0)->GetKind(), AnnotHighlight);
}

TEST(XpsAnnotations, TextRangeSegmentsAreLinesOfTheRegion) {
  ISmartPtr<CPackage> package = NewPackage(1);
  ISmartPtr<IAnnot> annot = package->GetAnnots()->Add(0, AnnotHighlight);
  ISmartPtr<Graphics::CRegion> region = MakeRef<Graphics::CRegion>();
  // Three boxes on one line and two on the next.
  for (const double x : {10.0, 20.0, 30.0})
    region->Add(tq_quad{{{x, 100}, {x + 10, 100}, {x, 116}, {x + 10, 116}}});
  for (const double x : {10.0, 20.0})
    region->Add(tq_quad{{{x, 130}, {x + 10, 130}, {x, 146}, {x + 10, 146}}});
  annot->SetTextRange(region.Get());
  XML::Node* range =
      ElementOf(annot.Get())->FindPath(u"anc:Anchors/anc:Resource/anc:ContentLocator/anb:FixedTextRange");
  ASSERT_TRUE(range);
  // The first child holds the number of segments: five boxes have been merged into two lines.
  EXPECT_EQ(std::u16string(range->GetFirstChild()->GetAttribute(u"Value")), u"2");
  ASSERT_EQ(range->GetChildCount(), 3u);
  EXPECT_EQ(std::u16string(range->GetChild(1)->GetAttribute(u"Name")), u"Segment0");
  // A segment runs along the middle of its line. The three boxes span x from 10 to 40 and y from
  // 100 to 116, so the middle is (100 + 116) / 2 = 108.
  EXPECT_EQ(std::u16string(range->GetChild(1)->GetAttribute(u"Value")), u"10,108 40,108");
  EXPECT_TRUE(dynamic_cast<IAnnotEx*>(annot.Get())->HitTest(tq_point{25, 140}));
  // The second line ends at x = 30, so 35 misses it, although the first line reaches 40: hits are
  // tested line by line, not against the bounds of the whole range.
  EXPECT_FALSE(dynamic_cast<IAnnotEx*>(annot.Get())->HitTest(tq_point{35, 140}));
}

TEST(XpsAnnotations, AHighlightOfPageTextReadsBackTheSameCharacters) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(Fixture("text.xps").c_str()).c_str());
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  tq_vector<tq_quad> boxes;
  const WString text = page->GetTextRegion(TextSpaces, boxes);
  // Boxes up to index 10 are used below, so a shorter page text has to stop the test here.
  ASSERT_GE(boxes.size(), 12u);
  // The characters 2 to 8 of the first line.
  ISmartPtr<Graphics::CRegion> chosen = MakeRef<Graphics::CRegion>();
  // Page text runs round its boxes; regions take the two long sides in turn.
  for (size_t i = 2; i < 9; ++i)
    chosen->Add(tq_quad{{boxes[i].p[0], boxes[i].p[1], boxes[i].p[3], boxes[i].p[2]}});
  ISmartPtr<IAnnot> highlight = package->GetAnnots()->Add(0, AnnotHighlight);
  highlight->SetTextRange(chosen.Get());

  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  ISmartPtr<IAnnot> read = reopened->GetAnnots()->FindNext(0, nullptr);
  ASSERT_TRUE(read);
  ISmartPtr<Graphics::IRegion> range = read->GetTextRange();
  // One box for each of the seven characters, although the range is stored as a line segment: the
  // boxes are found again from the page's text.
  ASSERT_EQ(range->GetCount(), 7u);
  // Centres are compared because they do not depend on the order of a box's corners.
  const auto centre = [](const tq_quad& q) {
    const tq_rect b = q.GetBounds();
    return tq_point{b.x + b.width / 2, b.y + b.height / 2};
  };
  for (uint32_t i = 0; i < 7; ++i) {
    tq_quad quad{};
    range->GetAt(i, quad);
    // The range starts at character 2, so its box i belongs to page box i + 2.
    EXPECT_NEAR(centre(quad).x, centre(boxes[i + 2]).x, 0.01) << i;
  }
  auto* ex = dynamic_cast<IAnnotEx*>(read.Get());
  EXPECT_TRUE(ex->HitTest(centre(boxes[5])));
  // Characters 2 to 8 are covered, so 5 hits and 10 misses; in the same way FindAt below finds the
  // highlight at 3 but nothing at 0.
  EXPECT_FALSE(ex->HitTest(centre(boxes[10])));
  EXPECT_TRUE(reopened->GetAnnots()->FindAt(0, centre(boxes[3]), nullptr));
  EXPECT_FALSE(reopened->GetAnnots()->FindAt(0, centre(boxes[0]), nullptr));
}

// Drawing a page with an annotation filter puts its own notes over its content, as the annotation
// renderer draws them; without a filter, and on other pages, none is drawn.
TEST(XpsAnnotations, APageDrawnWithAFilterShowsItsOwnNotes) {
  ISmartPtr<CPackage> package = NewPackage(2);
  CAnnots* annots = package->GetAnnots();
  ISmartPtr<IAnnot> highlight = annots->Add(0, AnnotHighlight);
  ColorRecord red{};
  red.tag = ColorTagRGBAFloat;
  red.SetFloat(0, 1);
  red.SetFloat(3, 1);
  dynamic_cast<ITextMarkup*>(highlight.Get())->SetColor(red);
  ISmartPtr<Graphics::CRegion> line = MakeRef<Graphics::CRegion>();
  // Corners go top left, top right, bottom left, bottom right, with y growing downwards: the
  // highlight covers x 20 to 120 and y 30 to 50.
  line->Add(tq_quad{{{20, 30}, {120, 30}, {20, 50}, {120, 50}}});
  highlight->SetTextRange(line.Get());
  ISmartPtr<IAnnot> note = annots->Add(0, AnnotTextNote);
  ISmartPtr<Graphics::CRegion> word = MakeRef<Graphics::CRegion>();
  word->Add(tq_quad{{{150, 100}, {160, 100}, {150, 110}, {160, 110}}});
  note->SetTextRange(word.Get());
  // A highlight of the second page over the same place.
  ISmartPtr<IAnnot> other = annots->Add(1, AnnotHighlight);
  ISmartPtr<Graphics::CRegion> lower = MakeRef<Graphics::CRegion>();
  // Lies at y 130 to 150, clear of the first page's notes, so a colour at (70, 140) could come
  // from this highlight alone.
  lower->Add(tq_quad{{{20, 130}, {120, 130}, {20, 150}, {120, 150}}});
  other->SetTextRange(lower.Get());

  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  struct Drawn {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap;
    // One unit a pixel, y down; RGB of (x, y).
    std::array<int, 3> At(uint32_t x, uint32_t y) {
      // Three bytes a pixel, so x is multiplied by 3.
      const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
  };
  const auto draw = [&](uint32_t filter) {
    // Adopt takes over the reference RenderToBitmap returns instead of adding another. The matrix
    // is the identity, so a pixel position equals a page position, and the filter is the one thing
    // that differs between the two drawings.
    return Drawn{ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
        page->RenderToBitmap(white, tq_matrix(1, 0, 0, 1, 0, 0), 0, filter))};
  };
  Drawn plain = draw(0), noted = draw(1);
  ASSERT_TRUE(plain.bitmap && noted.bitmap);
  // At assumes three bytes a pixel, so the format is checked before any pixel is read.
  ASSERT_EQ(noted.bitmap->GetFormat(), 1080u);
  using Rgb = std::array<int, 3>;
  // Within one step of what the annotation renderer's own test reads over white.
  const auto near = [](const Rgb& a, const Rgb& b) {
    // For example, 70 % of 255 is 178.5, which may end up as 178 or 179.
    for (size_t i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 1) return false;
    return true;
  };
  EXPECT_EQ(plain.At(70, 40), (Rgb{255, 255, 255}));
  // Red at 30 % over white inside the line; the note icon from the word's top right; nothing of
  // the other page's highlight.
  EXPECT_TRUE(near(noted.At(70, 40), Rgb{255, 178, 178}));
  // Ten units below the highlight's lower edge at 50.
  EXPECT_EQ(noted.At(70, 60), (Rgb{255, 255, 255}));
  // The word ends at x = 160, so a coloured pixel at 170 belongs to the icon beside it and not to
  // the marked text.
  EXPECT_TRUE(near(noted.At(170, 103), Rgb{255, 226, 122}));
  EXPECT_EQ(noted.At(70, 140), (Rgb{255, 255, 255}));
  EXPECT_EQ(plain.At(170, 103), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace TQ::XPS
