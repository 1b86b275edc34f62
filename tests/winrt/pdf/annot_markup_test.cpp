// The common and markup operations of the public annotations, text markups and carets, notes,
// stamps, attachments and links: setters read back across a save as qpdf and mutool show the
// file, the interfaces each class answers, and the errors of each operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/pdf/annot_design_impl.h"
#include "engine/winrt/pdf/annot_kinds_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/graphics/i_points_array.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/attachment.h"
#include "tq/uwp/pdf/caret.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/i_text_markup.h"
#include "tq/uwp/pdf/icon_properties.h"
#include "tq/uwp/pdf/link.h"
#include "tq/uwp/pdf/markup_annot.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/pdf/rich_text.h"
#include "tq/uwp/pdf/stamp.h"
#include "tq/uwp/pdf/sticky_note.h"
#include "tq/uwp/pdf/text_markup.h"
#include "tq/uwp/tq_color.h"
#include "tq/uwp/xhtml/rich_text.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

// The table and the fixture are checked against each other in both directions. Each annotation on
// the page must have a row in the table and answer just the interfaces of that row, and afterwards
// each row must have been met on the page. A new kind therefore needs both a row here and an
// annotation in the fixture.
TEST_F(AnnotTestBase, EveryKindAnswersTheInterfacesOfItsClassAndNoOther) {
  ISmartPtr<::TQ::PDF::CDoc> doc =
      ::TQ::UWP::PDF::Test::OpenDoc(::TQ::UWP::PDF::Test::Fixture("annot_kinds.pdf"));
  ISmartPtr<::TQ::PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  CRuntimePtr<Annots> annots = MakeAnnots(doc.Get(), page.Get());
  struct Case {
    const char16_t* cls;
    // The flags follow the dynamic_casts below: IMarkupAnnot, ITextMarkup and
    // Graphics::IPointsArray. In this table a row with textMarkup or points set also has markup
    // set, and no row sets both of the first two.
    bool markup, textMarkup, points;
  };
  const Case cases[] = {
      {u"TQ.UWP.PDF.Annot", false, false, false},     {u"TQ.UWP.PDF.Link", false, false, false},
      {u"TQ.UWP.PDF.Popup", false, false, false},     {u"TQ.UWP.PDF.Movie", false, false, false},
      {u"TQ.UWP.PDF.Screen", false, false, false},    {u"TQ.UWP.PDF.Widget", false, false, false},
      {u"TQ.UWP.PDF.Watermark", false, false, false}, {u"TQ.UWP.PDF.C3DArtwork", false, false, false},
      {u"TQ.UWP.PDF.RichMedia", false, false, false}, {u"TQ.UWP.PDF.MarkupAnnot", true, false, false},
      {u"TQ.UWP.PDF.StickyNote", true, false, false}, {u"TQ.UWP.PDF.FreeText", true, false, false},
      {u"TQ.UWP.PDF.Line", true, false, false},       {u"TQ.UWP.PDF.Square", true, false, false},
      {u"TQ.UWP.PDF.Circle", true, false, false},     {u"TQ.UWP.PDF.Stamp", true, false, false},
      {u"TQ.UWP.PDF.Ink", true, false, false},        {u"TQ.UWP.PDF.Attachment", true, false, false},
      {u"TQ.UWP.PDF.Sound", true, false, false},      {u"TQ.UWP.PDF.Redact", true, false, false},
      {u"TQ.UWP.PDF.Reply", true, false, false},      {u"TQ.UWP.PDF.Polygon", true, false, true},
      {u"TQ.UWP.PDF.Polyline", true, false, true},    {u"TQ.UWP.PDF.TextMarkup", true, true, false},
      {u"TQ.UWP.PDF.Caret", true, true, false},
  };
  std::vector<std::u16string> seen;
  for (int32_t i = 0; i < annots->GetCount(); ++i) {
    CRuntimePtr<IAnnot> annot = annots->GetAt(i);
    const std::u16string cls = ClassOf(annot.Get());
    // The class name is UTF-16 and is narrowed character by character for the trace. This loses
    // nothing for the ASCII names in the table.
    SCOPED_TRACE(std::string(cls.begin(), cls.end()));
    const Case* found = nullptr;
    for (const Case& c : cases)
      if (cls == c.cls) found = &c;
    // An ASSERT, because found is dereferenced just below. A class without a row ends the test
    // here rather than reading through a null pointer.
    ASSERT_TRUE(found);
    seen.push_back(cls);
    // Comparing the result of the cast with the flag fails both ways: when an expected interface
    // is missing and when an unexpected one is answered.
    EXPECT_EQ(dynamic_cast<IMarkupAnnot*>(annot.Get()) != nullptr, found->markup);
    EXPECT_EQ(dynamic_cast<ITextMarkup*>(annot.Get()) != nullptr, found->textMarkup);
    EXPECT_EQ(dynamic_cast<Graphics::IPointsArray*>(annot.Get()) != nullptr, found->points);
    // The kind the object reports is its engine annotation's; markup by the mask, so a reply
    // is no markup kind although it answers the markup operations.
    const int32_t type = annot->GetType();
    EXPECT_EQ(static_cast<uint32_t>(type), UnwrapAnnot(annot.Get())->GetSubtype());
    EXPECT_EQ(annot->GetIsMarkup(), (static_cast<uint32_t>(type) & MarkupTypeMask) != 0);
    // These kinds are spelled out without the mask. The check above uses MarkupTypeMask itself, so
    // a wrong bit in the mask could agree with a wrong GetIsMarkup there, but not here.
    if (type == AnnotTypeReply || type == AnnotTypeLink || type == AnnotTypePopup || type == AnnotTypeWidget)
      EXPECT_FALSE(annot->GetIsMarkup());
    if (type == AnnotTypeText || type == AnnotTypeInk || type == AnnotTypeRedact ||
        type == AnnotTypeProjection)
      EXPECT_TRUE(annot->GetIsMarkup());
  }
  // The reverse direction: a row whose class did not turn up on the page fails. Several
  // annotations of one class are fine, since one match in seen is enough.
  for (const Case& c : cases) EXPECT_NE(std::find(seen.begin(), seen.end(), c.cls), seen.end());
}

// The changes go three ways: through the setters, through direct writes to the dictionary for
// states the setters would not produce, and then out to a file. That file is read back by qpdf and
// by a fresh load.
TEST_F(AnnotTestBase, CommonOperationsReadBackAcrossASaveAsQpdfShowsThem) {
  if (!::TQ::UWP::PDF::Test::HasTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  NewDoc file;
  // The order of these two calls matters. The square is entry 0 and the note entry 1 in the dump
  // and in the reloaded list, and the index column of the entries table below relies on it.
  CRuntimePtr<IAnnot> square = file.annots->Add(AnnotTypeSquare, nullptr);
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);

  // Defaults of a new annotation.
  EXPECT_TRUE(square->GetContents().IsEmpty());
  EXPECT_TRUE(square->GetName().IsEmpty());
  EXPECT_EQ(square->GetOpacity(), 1.0);
  // -1 stands for a missing entry, and writing -1 further down takes the entry away again.
  EXPECT_EQ(square->GetStructParent(), -1);
  EXPECT_EQ(square->GetModDate().UniversalTime, 0);
  // 4 is the Print bit of the PDF annotation flags, so a new annotation is printed unless its
  // flags are changed.
  EXPECT_EQ(square->GetFlags(), 4);

  // The rectangle of a file is normalised on the way in and written back as it reads.
  Dict(square.Get())->Set("Rect", Numbers(Dict(square.Get()), {100, 200, 50, 150}));
  // The array [100 200 50 150] has its corners swapped. It reads as x 50, y 150, width 50 and
  // height 50, and PutRect then stores it in order as [50 150 100 200], which is what the dump is
  // searched for.
  Graphics::tq_rect rect = square->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{50, 150, 50, 50}));
  square->PutRect(rect);
  // Without "Rect" every value is 0.
  Dict(note.Get())->Remove("Rect");
  rect = note->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}), (std::vector<double>(4, 0.0)));
  // With no "Rect" there is nothing to transform, so the call raises instead of working on the
  // zeros that GetRect gives. The PutRect that follows has to come before the two transforms that
  // succeed.
  EXPECT_EQ(RaisedBy([&] { note->Transform(Graphics::tq_matrix{2, 0, 0, 2, 0, 0}); }), kInvalidUse);
  note->PutRect(Graphics::tq_rect{10, 20, 30, 40});
  note->Transform(Graphics::tq_matrix{1, 0, 0, 1, 0, 0});
  // The rectangle spans x 10 to 40 and y 20 to 60. The identity leaves it alone and the doubling
  // makes it 20 to 80 and 40 to 120, so the file holds [20 40 80 120] and the reload reads 20, 40,
  // 60, 80.
  note->Transform(Graphics::tq_matrix{2, 0, 0, 2, 0, 0});

  // Text: non-ASCII, null stored as the empty text, which also drops the rich contents.
  square->PutContents(
      Text("Gr\xC3\xBC\xC3\x9F"
           "e \xE2\x9C\x93"));
  square->PutName(Text("sq-1"));
  // Unlike the contents, a name cannot be set to null. The refused call must also leave "sq-1" in
  // place, which the dump and the reload confirm.
  EXPECT_EQ(RaisedBy([&] { square->PutName(HString()); }), kInvalidUse);
  // Both entries are written straight into the dictionary so that the rich contents exist before
  // PutContents runs. PutContents drops "RC" when the text changes, so the first call below has to
  // pass the very text stored here.
  Dict(note.Get())->Set("Contents", TextString(Dict(note.Get()), u"plain"));
  Dict(note.Get())->Set("RC", TextString(Dict(note.Get()), u"<body>rich</body>"));
  note->PutContents(Text("plain"));  // the same text keeps "RC"
  EXPECT_TRUE(Dict(note.Get())->GetString("RC"));
  note->PutContents(HString());
  EXPECT_FALSE(Dict(note.Get())->GetString("RC"));
  EXPECT_TRUE(note->GetContents().IsEmpty());

  // The range is checked before anything is written, so a refused opacity leaves no "CA" entry
  // behind.
  EXPECT_EQ(RaisedBy([&] { square->PutOpacity(1.5); }), kInvalidParam);
  EXPECT_FALSE(Dict(square.Get())->Get("CA"));
  // 0.25 has an exact binary form, so it can be compared for equality after the trip through the
  // file.
  square->PutOpacity(0.25);
  // 0x2C4 is 512 + 128 + 64 + 4 = 708, the decimal number the dump is searched for.
  square->PutFlags(0x2C4);
  square->PutStructParent(7);
  // The getter also reads the plural key "StructParents". Writing -1 must then clear that one too,
  // or the next read would still give 3.
  Dict(note.Get())->Set("StructParents", Dict(note.Get())->GetObjectFactory()->CreateInteger(3));
  EXPECT_EQ(note->GetStructParent(), 3);
  note->PutStructParent(-1);
  EXPECT_EQ(note->GetStructParent(), -1);
  // The value counts 100-nanosecond steps from the start of 1601. It ends in seven zeros, a whole
  // number of seconds, so a date stored to the second gives back the same number.
  const Platform::DateTime when{133594528890000000};  // 2024-05-06 07:08:09 UTC
  square->PutModDate(when);

  // Triggers are taken one at a time, annotation triggers only.
  EXPECT_EQ(RaisedBy([&] { square->GetActions(0x3000); }), kInvalidParam);
  // The call above fails because 0x3000 sets two bits at once. This one has a single bit, which is
  // not a trigger of annotations. 0x1000 meets both conditions and is accepted.
  EXPECT_EQ(RaisedBy([&] { square->GetActions(0x1); }), kInvalidParam);
  EXPECT_TRUE(square->GetActions(0x1000));
  EXPECT_TRUE(square->GetAssociatedFiles());
  EXPECT_EQ(RaisedBy([&] { square->SetAppearance(nullptr, false); }), kInvalidParam);

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "common.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const std::vector<std::string> peer = AnnotDump(saved);
  // The loops below index the dump by position, so a wrong count has to stop the test before that.
  ASSERT_EQ(peer.size(), 2u);
  struct Entry {
    size_t index;
    const char* json;  // as qpdf's JSON writes the entry
  };
  const Entry entries[] = {
      {0, R"("/Rect": [50, 150, 100, 200])"},
      {0, R"("/Contents": "u:Grüße ✓")"},
      {0, R"("/NM": "u:sq-1")"},
      {0, R"("/CA": 0.25)"},
      {0, R"("/F": 708)"},
      {0, R"("/StructParent": 7)"},
      {1, R"("/Contents": "u:")"},
      {1, R"("/Rect": [20, 40, 80, 120])"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.json);
    EXPECT_NE(peer[e.index].find(e.json), std::string::npos) << peer[e.index];
  }
  EXPECT_EQ(peer[1].find("/RC"), std::string::npos);
  // The searched text is also the beginning of "/StructParents", so this one check covers both
  // keys.
  EXPECT_EQ(peer[1].find("/StructParent"), std::string::npos);
  // Just the year is matched in the stored text. The exact time is compared through GetModDate
  // after the reload.
  EXPECT_NE(peer[0].find(R"("/M": "u:D:2024)"), std::string::npos) << peer[0];

  Reloaded again(saved);
  CRuntimePtr<IAnnot> back = again.annots->GetAt(0);
  // The literal is split after \x9F because a hex escape takes as many hex digits as follow it,
  // and the "e" would be read as one more.
  EXPECT_EQ(Utf8(back->GetContents()),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93");
  EXPECT_EQ(Utf8(back->GetName()), "sq-1");
  EXPECT_EQ(back->GetOpacity(), 0.25);
  EXPECT_EQ(back->GetFlags(), 0x2C4);
  EXPECT_EQ(back->GetStructParent(), 7);
  // Dates keep the second.
  EXPECT_EQ(back->GetModDate().UniversalTime, when.UniversalTime);
  rect = again.annots->GetAt(1)->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{20, 40, 60, 80}));
}

// The circle is changed through IMarkupAnnot and through its dictionary side by side, so each
// accessor is checked against the entry it stands for. The saved file is then compared with what
// mutool prints and with what a new load reads.
TEST_F(AnnotTestBase, MarkupOperationsReadBackAcrossASaveAsMutoolShowsThem) {
  if (!::TQ::UWP::PDF::Test::HasTool("mutool")) GTEST_SKIP() << "mutool missing";
  NewDoc file;
  CRuntimePtr<IAnnot> annot = file.annots->Add(AnnotTypeCircle, nullptr);
  // This is the same object as annot seen through another interface. The raw pointer holds no
  // reference, so annot has to stay alive as long as circle is used.
  auto* circle = dynamic_cast<IMarkupAnnot*>(annot.Get());
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->GetColor()->GetKind(), 0);
  EXPECT_FALSE(circle->GetPopup());
  EXPECT_EQ(circle->GetCreationDate().UniversalTime, 0);
  EXPECT_TRUE(circle->GetTitle().IsEmpty());

  // Colour arrays of other lengths are no colour.
  struct ColourCase {
    std::vector<double> c;
    int32_t kind;
  };
  // The number of components decides the kind: one gives 1, three give 2 and four give 4. An empty
  // array and one of two numbers both read as kind 0, without an error.
  for (const ColourCase& c : {ColourCase{{1, 0, 0}, 2}, ColourCase{{}, 0}, ColourCase{{0, 1}, 0},
                              ColourCase{{0.5}, 1}, ColourCase{{0, 0, 0, 1}, 4}}) {
    SCOPED_TRACE(c.c.size());
    Dict(annot.Get())->Set("C", Numbers(Dict(annot.Get()), c.c));
    circle->PutColor(nullptr);  // drops what was read before
    EXPECT_FALSE(Dict(annot.Get())->Get("C"));
    // PutColor(nullptr) has just removed the entry, so it is written again. The kind read next
    // must come from this array and not from a colour remembered from the previous round.
    Dict(annot.Get())->Set("C", Numbers(Dict(annot.Get()), c.c));
    EXPECT_EQ(circle->GetColor()->GetKind(), c.kind);
  }
  auto rgba = tq_color_i_rgba::Create(10, 20, 30, 40);
  const std::vector<double> before = NumbersOf(Dict(annot.Get()), "C");
  // A colour with alpha is refused for markup annotations and the entry stays as the last round of
  // the loop left it. Links differ: they accept such a colour and drop the alpha.
  EXPECT_EQ(RaisedBy([&] { circle->PutColor(rgba.Get()); }), kInvalidParam);
  EXPECT_EQ(NumbersOf(Dict(annot.Get()), "C"), before);
  circle->PutColor(tq_color_i_g::Create(128).Get());
  ASSERT_EQ(NumbersOf(Dict(annot.Get()), "C").size(), 1u);
  // 128 / 255 is about 0.50196 and has no short decimal form, so the stored number is compared
  // with a tolerance.
  EXPECT_NEAR(NumbersOf(Dict(annot.Get()), "C")[0], 128.0 / 255, 1e-4);
  // A colour object that means no colour has the same effect as null: the entry goes away instead
  // of becoming an empty array.
  circle->PutColor(tq_color_n::Create().Get());
  EXPECT_FALSE(Dict(annot.Get())->Get("C"));
  // The channels are stored as fractions, here 1, 0 and 51 / 255 = 0.2. After the reload they must
  // come back as exactly 255, 0 and 51.
  circle->PutColor(tq_color_i_rgb::Create(255, 0, 51).Get());

  // A null title is stored as an empty string, so "T" exists afterwards. A null rich text, at the
  // end of this test, removes its entry instead.
  circle->PutTitle(HString());
  EXPECT_TRUE(Dict(annot.Get())->GetString("T"));
  EXPECT_TRUE(circle->GetTitle().IsEmpty());
  circle->PutTitle(Text("Zoe"));
  circle->PutSubject(Text("Review"));

  // The popup the page's list gives it names it as its parent.
  file.annots->ReplacePopup(annot.Get(), false);
  CRuntimePtr<Popup> popup = circle->GetPopup();
  ASSERT_TRUE(popup);
  // The parent is compared by the annotation it stands for, not by pointer, so the test does not
  // depend on GetParent handing out the very same object.
  EXPECT_TRUE(Annots::IsSameAnnot(static_cast<IAnnot*>(popup->GetParent().Get()), annot.Get()));
  EXPECT_FALSE(popup->GetIsOpen());
  popup->PutIsOpen(true);

  // The rich text object is available before there is any "RC" entry. It then reads as empty text
  // with alignment 0, and its setters create the entries "RC", "DS" and "Q".
  CRuntimePtr<RichText> rich = circle->GetRichContents();
  ASSERT_TRUE(rich);
  EXPECT_TRUE(rich->GetXhtmlText().IsEmpty());
  EXPECT_EQ(rich->GetAlignment(), 0);
  rich->PutXhtmlText(Text("<body><p>r\xC3\xA9sum\xC3\xA9</p></body>"));
  rich->PutDefaultStyle(Text("font: 12pt Helvetica"));
  rich->PutAlignment(2);
  EXPECT_EQ(Utf8(rich->GetXhtmlText()), "<body><p>r\xC3\xA9sum\xC3\xA9</p></body>");
  // The editable text built from the rich contents (stored back in the free-text test).
  CRuntimePtr<::TQ::UWP::XHTML::RichText> content = rich->GetContent();
  ASSERT_TRUE(content);
  EXPECT_EQ(Utf8(content->GetText()), "r\xC3\xA9sum\xC3\xA9");

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "markup.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  struct Shown {
    const char* path;  // under the first page's second entry (mutool counts from 1)
    const char* value;
  };
  const Shown shown[] = {
      {"T", "(Zoe)"},
      {"Subj", "(Review)"},
      {"Q", "2"},
      {"DS", "(font: 12pt Helvetica)"},
      {"Popup/Parent/Subtype", "/Circle"},
      {"Popup/Open", "true"},
  };
  // The circle was added first, yet it is found second: the popup given to it by ReplacePopup
  // stands before it in the page's list. The same shift explains GetAt(1) after the reload.
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(MutoolShow(saved, "trailer/Root/Pages/Kids/1/Annots/2/" + std::string(s.path)), s.value);
  }

  Reloaded again(saved);
  CRuntimePtr<IAnnot> back = again.annots->GetAt(1);
  auto* markup = dynamic_cast<IMarkupAnnot*>(back.Get());
  ASSERT_TRUE(markup);
  CRuntimePtr<tq_color> colour = markup->GetColor();
  // The ASSERT on the kind guards the cast below, whose result is used without a null check.
  ASSERT_EQ(colour->GetKind(), 2);
  auto* rgb = dynamic_cast<tq_color_i_rgb*>(colour.Get());
  EXPECT_EQ((std::vector<int>{rgb->GetR(), rgb->GetG(), rgb->GetB()}), (std::vector<int>{255, 0, 51}));
  EXPECT_EQ(Utf8(markup->GetTitle()), "Zoe");
  EXPECT_EQ(Utf8(markup->GetSubject()), "Review");
  EXPECT_EQ(Utf8(markup->GetRichContents()->GetDefaultStyle()), "font: 12pt Helvetica");
  EXPECT_EQ(markup->GetRichContents()->GetAlignment(), 2);
  EXPECT_TRUE(markup->GetPopup()->GetIsOpen());
  // Empty rich text removes the entry.
  markup->GetRichContents()->PutXhtmlText(HString());
  EXPECT_TRUE(markup->GetRichContents()->GetXhtmlText().IsEmpty());
  EXPECT_FALSE(Dict(back.Get())->Get("RC"));
}

// The region operations have three rules here: markups such as highlights need at least one area,
// a caret takes its place through Place and not through PutQuadPoints, and a refused call leaves
// the stored entries as they were.
TEST_F(AnnotTestBase, TextMarkupsTakeTheirAreasAndCaretsTheirPlace) {
  NewDoc file;
  CRuntimePtr<IAnnot> annot = file.annots->Add(AnnotTypeHighlight, nullptr);
  auto* highlight = dynamic_cast<ITextMarkup*>(annot.Get());
  ASSERT_TRUE(highlight);
  EXPECT_EQ(std::u16string(ClassOf(annot.Get())), u"TQ.UWP.PDF.TextMarkup");
  EXPECT_FALSE(highlight->GetQuadPoints());
  dynamic_cast<IMarkupAnnot*>(annot.Get())->PutColor(tq_color_i_rgb::Create(255, 255, 0).Get());

  // Null is refused here just as an empty region is. For a link, null is the way to remove the
  // areas.
  EXPECT_EQ(RaisedBy([&] { highlight->PutQuadPoints(nullptr); }), kInvalidParam);
  CRuntimePtr<Graphics::Region> empty = Graphics::Impl::SampleRegion();
  EXPECT_EQ(RaisedBy([&] { highlight->PutQuadPoints(empty.Get()); }), kInvalidParam);
  // The boxes cover x 100 to 200 with y 700 to 712, and x 100 to 160 with y 680 to 692. Together
  // they span 100 to 200 and 680 to 712, the bounds the rectangle is held against below.
  CRuntimePtr<Graphics::Region> two = RegionOf({Box(100, 700, 200, 712), Box(100, 680, 160, 692)});
  highlight->PutQuadPoints(two.Get());
  Graphics::tq_rect rect = annot->GetRect();
  // The rectangle covers both areas (and the band the appearance draws around them).
  EXPECT_LE(rect.x, 100);
  EXPECT_LE(rect.y, 680);
  EXPECT_GE(rect.x + rect.width, 200);
  EXPECT_GE(rect.y + rect.height, 712);
  // The areas are 100 wide together, so the band around them may add less than 10 in all.
  EXPECT_LT(rect.width, 110);
  EXPECT_TRUE(Dict(annot.Get())->GetDictionary("AP"));
  EXPECT_EQ(highlight->GetQuadPoints()->GetCount(), 2);
  // Each quadrilateral takes four corner points, which is eight numbers, so two of them take 16.
  EXPECT_EQ(NumbersOf(Dict(annot.Get()), "QuadPoints").size(), 16u);
  EXPECT_EQ(RaisedBy([&] { highlight->PutQuadPoints(empty.Get()); }), kInvalidParam);
  EXPECT_EQ(NumbersOf(Dict(annot.Get()), "QuadPoints").size(), 16u);

  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypeCaret, nullptr);
  auto caret = CRuntimePtr<Caret>(dynamic_cast<Caret*>(made.Get()));
  ASSERT_TRUE(caret);
  EXPECT_FALSE(caret->GetQuadPoints());
  // A caret answers ITextMarkup, but this operation is not open to it. The region itself is valid,
  // so the error is kInvalidUse rather than kInvalidParam.
  EXPECT_EQ(RaisedBy([&] { caret->PutQuadPoints(two.Get()); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { caret->Place(empty.Get(), 0, true); }), kInvalidParam);
  EXPECT_EQ(caret->GetSymbol(), 0);
  // Four values come back even though no "RD" has been written yet.
  EXPECT_EQ(caret->GetRectDifferences().View().size(), 4u);
  // The first quadrilateral is 12 high: a 12 by 12 square centred on its left edge.
  caret->Place(two.Get(), 1, true);
  // The first area starts at x 100 and is 12 high, so the square begins at 100 - 6 = 94. The
  // second area of the region has no influence.
  rect = made->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{94, 700, 12, 12}));
  EXPECT_EQ(caret->GetSymbol(), 1);
  EXPECT_TRUE(Dict(made.Get())->GetName("Sy"));
  caret->Place(two.Get(), 0, false);
  // Symbol 0 is the default and is expressed by leaving "Sy" out, so placing the caret again with
  // 0 has to remove the entry written before.
  EXPECT_FALSE(Dict(made.Get())->Get("Sy"));

  // The margins are checked against this rectangle, 10 wide and 20 high, so it is set first. The
  // accepted values take 1 + 3 = 4 of the width and 2 + 4 = 6 of the height.
  made->PutRect(Graphics::tq_rect{0, 0, 10, 20});
  const double margins[] = {1, 2, 3, 4};
  caret->PutRectDifferences(margins);
  Platform::ReceiveArray<double> rd = caret->GetRectDifferences();
  EXPECT_EQ((std::vector<double>(rd.View().begin(), rd.View().end())), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(NumbersOf(Dict(made.Get()), "RD"), (std::vector<double>{1, 2, 3, 4}));
  struct Bad {
    std::vector<double> values;
  };
  // One refusal per rule: a negative margin, then 5 + 5 using up the whole width of 10, then 10 +
  // 10 using up the whole height of 20, and last a list of three values instead of four. Margins
  // that leave nothing inside are therefore refused as well.
  for (const Bad& bad : {Bad{{-1, 0, 0, 0}}, Bad{{5, 0, 5, 0}}, Bad{{0, 10, 0, 10}}, Bad{{1, 2, 3}}}) {
    SCOPED_TRACE(bad.values.size());
    EXPECT_EQ(RaisedBy([&] { caret->PutRectDifferences(bad.values); }), kInvalidParam);
  }
  EXPECT_EQ(NumbersOf(Dict(made.Get()), "RD"), (std::vector<double>{1, 2, 3, 4}));

  // Seven numbers hold no whole quadrilateral; reading never runs past them.
  CRuntimePtr<IAnnot> odd = file.annots->Add(AnnotTypeUnderline, nullptr);
  Dict(odd.Get())->Set("QuadPoints", Numbers(Dict(odd.Get()), {1, 2, 3, 4, 5, 6, 7}));
  CRuntimePtr<Graphics::Region> quads = dynamic_cast<ITextMarkup*>(odd.Get())->GetQuadPoints();
  // Either answer is accepted, no region or one without areas. The incomplete array itself must
  // stay in the file as it was.
  EXPECT_TRUE(!quads || quads->GetCount() == 0);
  EXPECT_EQ(NumbersOf(Dict(odd.Get()), "QuadPoints").size(), 7u);
}

// Each of the three classes maps a numbered icon to a name in "Name". The number falls back to a
// default when the entry is missing, while the name then reads as empty.
TEST_F(AnnotTestBase, NotesStampsAndAttachmentsReadTheirIconTables) {
  NewDoc file;
  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypeText, nullptr);
  auto note = CRuntimePtr<StickyNote>(dynamic_cast<StickyNote*>(made.Get()));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->GetIcon(), 3);
  EXPECT_TRUE(note->GetIconName().IsEmpty());
  note->PutIcon(8);
  EXPECT_EQ(Utf8(note->GetIconName()), "Check");
  // 16 and 0 lie just outside the numbers a note accepts. The icon set before, 8, must survive
  // both refusals.
  EXPECT_EQ(RaisedBy([&] { note->PutIcon(16); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { note->PutIcon(0); }), kInvalidParam);
  EXPECT_EQ(note->GetIcon(), 8);
  note->PutIconName(HString());
  EXPECT_FALSE(Dict(made.Get())->Get("Name"));
  EXPECT_EQ(note->GetIcon(), 3);
  // The picture takes the note's size and keeps the rectangle's top-left corner.
  made->PutRect(Graphics::tq_rect{100, 500, 200, 100});
  note->UpdateAppearance();
  Graphics::tq_rect rect = made->GetRect();
  EXPECT_EQ(rect.x, 100);
  // The top edge is y plus height, 500 + 100 = 600. It stays there while the picture's smaller
  // size moves the bottom edge.
  EXPECT_DOUBLE_EQ(rect.y + rect.height, 600);
  EXPECT_LT(rect.width, 200);
  EXPECT_TRUE(Dict(made.Get())->GetDictionary("AP"));

  CRuntimePtr<IAnnot> madeStamp = file.annots->Add(AnnotTypeStamp, nullptr);
  auto stamp = CRuntimePtr<Stamp>(dynamic_cast<Stamp*>(madeStamp.Get()));
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->GetIcon(), 13);
  struct NameCase {
    const char* name;
    int32_t icon;
  };
  // A name outside the table is stored and read back unchanged, and just its number becomes 0. The
  // last name is split because the "b" after the hex escape would be read as another digit.
  for (const NameCase& c : {NameCase{"SBApproved", 1}, NameCase{"Void", 18}, NameCase{"Gibberish", 0},
                            NameCase{"\xC3\x9C"
                                     "ber",
                                     0}}) {
    SCOPED_TRACE(c.name);
    stamp->PutIconName(Text(c.name));
    EXPECT_EQ(stamp->GetIcon(), c.icon);
    EXPECT_EQ(Utf8(stamp->GetIconName()), c.name);
  }
  // This relies on the loop having ended with a name that has no icon: without a known icon there
  // is no picture to build, so the call raises.
  EXPECT_EQ(RaisedBy([&] { stamp->UpdateAppearance(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { stamp->PutIcon(19); }), kInvalidParam);
  stamp->PutIcon(7);
  EXPECT_EQ(Utf8(stamp->GetIconName()), "Confidential");

  CRuntimePtr<IAnnot> madeFile = file.annots->Add(AnnotTypeFileAttachment, nullptr);
  auto attachment = CRuntimePtr<Attachment>(dynamic_cast<Attachment*>(madeFile.Get()));
  ASSERT_TRUE(attachment);
  EXPECT_EQ(attachment->GetIcon(), 2);
  // The number is refused before the name is touched, and the accepted 3 then writes "Paperclip".
  EXPECT_EQ(RaisedBy([&] { attachment->PutIcon(5); }), kInvalidParam);
  attachment->PutIcon(3);
  EXPECT_EQ(Utf8(attachment->GetIconName()), "Paperclip");
  EXPECT_FALSE(attachment->GetFile());
  EXPECT_EQ(RaisedBy([&] { attachment->PutFile(nullptr); }), kInvalidParam);
}

TEST_F(AnnotTestBase, LinksReadTheirTargetsAreasAndBorder) {
  NewDoc file;
  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypeLink, nullptr);
  auto link = CRuntimePtr<Link>(dynamic_cast<Link*>(made.Get()));
  ASSERT_TRUE(link);
  ::TQ::PDF::IDictionary* dict = Dict(made.Get());
  EXPECT_EQ(link->GetHighlighting(), 1);
  // An unknown highlighting number is not refused but stored as the default, "I". PutIcon on a
  // note raises in the same situation.
  link->PutHighlighting(7);
  EXPECT_EQ(std::string(dict->GetName("H")->GetValue().c_str()), "I");
  link->PutHighlighting(0);
  EXPECT_EQ(link->GetHighlighting(), 0);
  // Names are read by their first letter; an unknown one is the default.
  for (const char* name : {"Push", "Outline", "Zzz"}) {
    SCOPED_TRACE(name);
    dict->Set("H", dict->GetObjectFactory()->CreateName(name, false, false));
    EXPECT_EQ(link->GetHighlighting(), name[0] == 'P' ? 3 : name[0] == 'O' ? 2 : 1);
  }

  // A named destination as text, then an explicit one.
  dict->Set("Dest", TextString(dict, u"Chapter \u00C9"));
  // While "Dest" is a string, the link has a destination name and no destination object. After
  // CreateDest the entry is an array and the two answers swap.
  EXPECT_EQ(Utf8(link->GetDestName()), "Chapter \xC3\x89");
  EXPECT_FALSE(link->GetDest());
  EXPECT_EQ(RaisedBy([&] { link->PutDestName(HString()); }), kInvalidParam);
  // The name must belong to a destination of the document. This new document has none called that,
  // so the text is refused even though it is well formed.
  EXPECT_EQ(RaisedBy([&] { link->PutDestName(Text("nowhere")); }), kInvalidParam);
  EXPECT_TRUE(link->CreateDest());
  EXPECT_TRUE(link->GetDestName().IsEmpty());
  EXPECT_TRUE(link->GetDest());
  EXPECT_TRUE(dict->GetArray("Dest"));

  // A go-to action under "PA" gives way to a URI action.
  ::TQ::PDF::IDictionary* goTo =
      dict->GetObjectFactory()->CreateDictionary(dict->GetObjectFactory()->CreateDictEntries(), false);
  goTo->Set("S", dict->GetObjectFactory()->CreateName("GoTo", false, false));
  dict->Set("PA", goTo);
  EXPECT_TRUE(link->GetURI().IsEmpty());
  link->PutURI(Text("https://example.org/\xC3\xA4"));
  // The action is replaced under the same key, "PA", where the go-to action stood.
  EXPECT_EQ(std::string(dict->GetDictionary("PA")->GetName("S")->GetValue().c_str()), "URI");
  EXPECT_FALSE(link->GetURI().IsEmpty());

  EXPECT_FALSE(link->GetQuadPoints());
  CRuntimePtr<Graphics::Region> empty = Graphics::Impl::SampleRegion();
  EXPECT_EQ(RaisedBy([&] { link->PutQuadPoints(empty.Get()); }), kInvalidParam);
  // A link with a border colour draws its areas.
  link->PutColor(tq_color_i_rgb::Create(0, 0, 255).Get());
  link->PutQuadPoints(RegionOf({Box(10, 10, 50, 20), Box(60, 30, 90, 40)}).Get());
  Graphics::tq_rect rect = made->GetRect();
  // The areas span x 10 to 90 and y 10 to 40, which gives width 80 and height 30. No band is added
  // around them, unlike for the highlight.
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{10, 10, 80, 30}));
  EXPECT_TRUE(dict->GetDictionary("AP"));
  // The areas decide the rectangle.
  made->PutRect(Graphics::tq_rect{0, 0, 5, 5});
  rect = made->GetRect();
  // The rectangle just written was 5 wide, but the areas are still there and their width of 80
  // wins.
  EXPECT_EQ(rect.width, 80);
  link->PutQuadPoints(nullptr);
  EXPECT_FALSE(link->GetQuadPoints());
  EXPECT_FALSE(dict->Get("QuadPoints"));

  dict->Set("Border", Numbers(dict, {0, 0, 1}));
  // This appends the dash pattern as the fourth element, giving [0 0 1 [3 2]]. The border style is
  // read from its presence, as no style has been set.
  dict->GetArray("Border")->Insert(Numbers(dict, {3, 2}), 0xFFFFFFFFu);
  EXPECT_EQ(link->GetBorderStyle(), 2);
  link->PutBorderStyle(5);
  EXPECT_EQ(link->GetBorderStyle(), 5);
  link->PutBorderWidth(2.5);
  EXPECT_EQ(link->GetBorderWidth(), 2.5);
  EXPECT_EQ(link->GetColor()->GetKind(), 2);
  // The alpha value 9 has no place in "C" and is dropped, leaving [1 0 0].
  link->PutColor(tq_color_i_rgba::Create(255, 0, 0, 9).Get());
  EXPECT_EQ(NumbersOf(dict, "C"), (std::vector<double>{1, 0, 0}));
  link->PutColor(nullptr);
  EXPECT_FALSE(dict->Get("C"));
  // Null is reported as a bad parameter even on a link, which refuses a real form with
  // kInvalidUse. The argument is thus checked before the kind.
  EXPECT_EQ(RaisedBy([&] { made->SetAppearance(nullptr, false); }), kInvalidParam);
  EXPECT_FALSE(dynamic_cast<IMarkupAnnot*>(made.Get()));
  // The mouse-up chain of a link is its "A".
  EXPECT_TRUE(made->GetActions(0x1000));

  // A popup whose parent has no markup operations cannot hand it out as one.
  CRuntimePtr<IAnnot> square = file.annots->Add(AnnotTypeSquare, nullptr);
  file.annots->ReplacePopup(square.Get(), false);
  CRuntimePtr<Popup> popup = dynamic_cast<IMarkupAnnot*>(square.Get())->GetPopup();
  ASSERT_TRUE(popup);
  ::TQ::PDF::IDictionary* window = Dict(static_cast<IAnnot*>(popup.Get()));
  // The popup is pointed at the link's dictionary by hand, since ReplacePopup set the square as
  // its parent. The error expected below is the standard COM code E_NOINTERFACE.
  window->Set("Parent", dict->GetObjectFactory()->CreateReference(dict));
  EXPECT_EQ(RaisedBy([&] { popup->GetParent(); }), static_cast<Platform::HResult>(0x80004002u));
}

TEST_F(AnnotTestBase, DesignSettingsReadAndWriteTheAppearanceCharacteristics) {
  NewDoc file(2);
  CRuntimePtr<IAnnot> square = file.annots->Add(AnnotTypeSquare, nullptr);
  ::TQ::PDF::IDictionary* dict = Dict(square.Get());
  // The settings work on the same dictionary the test holds, so each change can be checked in "MK"
  // or beside it at once. The annotation is a square and not a button, which is why captions and
  // icons are refused further down.
  CRuntimePtr<AnnotDesign> design =
      MakeAnnotDesign(ISmartPtr<::TQ::PDF::IAnnotDesignEx>(MakeRef<::TQ::PDF::CAnnotDesign>(dict).Get()),
                      UnwrapAnnot(square.Get()), file.doc.Get());
  EXPECT_EQ(design->GetRotation(), 0);
  // The number is stored as given and reduced when read: 450 - 360 = 90. A negative angle written
  // into the file by hand is not wrapped to 270 but reads as 0.
  design->PutRotation(450);
  EXPECT_EQ(design->GetRotation(), 90);
  EXPECT_EQ(dict->GetDictionary("MK")->GetNumeric("R")->GetReal(), 450);
  dict->GetDictionary("MK")->Set("R", dict->GetObjectFactory()->CreateNumeric(-90, true, false));
  EXPECT_EQ(design->GetRotation(), 0);

  dict->Set("Border", Numbers(dict, {0, 0, 1}));
  dict->GetArray("Border")->Insert(Numbers(dict, {3}), 0xFFFFFFFFu);
  EXPECT_EQ(design->GetBorderStyle(), 2);
  // The width is the third number of the "Border" array, and the dash pattern after it gives the
  // style.
  EXPECT_EQ(design->GetBorderWidth(), 1);
  EXPECT_EQ(design->GetHighlighting(), 1);
  design->PutHighlighting(2);
  EXPECT_EQ(std::string(dict->GetName("H")->GetValue().c_str()), "O");
  // Here the default highlighting removes "H", whereas a link given an unknown number wrote "I".
  design->PutHighlighting(1);
  EXPECT_FALSE(dict->Get("H"));
  EXPECT_EQ(design->GetBackgroundColor()->GetKind(), 0);
  // The channels are scaled from 0 to 255 down to 0 to 1, so 255 becomes exactly 1.
  design->PutBackgroundColor(tq_color_i_cmyk::Create(0, 255, 0, 0).Get());
  EXPECT_EQ(NumbersOf(dict->GetDictionary("MK"), "BG"), (std::vector<double>{0, 1, 0, 0}));
  design->PutBackgroundColor(nullptr);
  EXPECT_FALSE(dict->GetDictionary("MK")->Get("BG"));
  EXPECT_EQ(design->GetTextColor()->GetKind(), 1);
  // A background can be removed with null, but a text colour cannot. Neither null nor the colour
  // object that means none is accepted.
  EXPECT_EQ(RaisedBy([&] { design->PutTextColor(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { design->PutTextColor(tq_color_n::Create().Get()); }), kInvalidParam);
  // Captions belong to buttons.
  EXPECT_TRUE(design->GetCaption(0).IsEmpty());
  EXPECT_EQ(RaisedBy([&] { design->SetCaption(Text("OK"), 0); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { design->SetIcon(nullptr, 0); }), kInvalidUse);

  CRuntimePtr<IconProperties> fit = design->GetIconProperties();
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->GetPositionX(), 0.5);
  EXPECT_TRUE(fit->GetIsProportional());
  // Setting one coordinate writes both: the default 0.5 for x is filled in beside the 0.25.
  fit->PutPositionY(0.25);
  EXPECT_EQ(NumbersOf(dict->GetDictionary("MK")->GetDictionary("IF"), "A"), (std::vector<double>{0.5, 0.25}));
  fit->PutIsProportional(false);
  EXPECT_FALSE(fit->GetIsProportional());
  fit->PutScaleWhen(2);
  EXPECT_EQ(fit->GetScaleWhen(), 2);
  // A text position out of range raises nothing and reads back as 0.
  fit->PutTextPosition(9);
  EXPECT_EQ(fit->GetTextPosition(), 0);
  fit->PutTextPosition(4);
  EXPECT_EQ(fit->GetTextPosition(), 4);

  // The icon fit goes with its annotation's page; the settings stay with their document.
  CRuntimePtr<Pages> pages = MakePages(file.doc.Get());
  // Deleting the page ends the icon fit, whose annotation was on it, while the design settings
  // still answer. Those end with the Bump, which marks the document's content as replaced, so the
  // order of the two steps shows the two lifetimes apart.
  pages->DeletePage(0);
  EXPECT_EQ(RaisedBy([&] { fit->GetPositionX(); }), kInvalidUse);
  EXPECT_EQ(design->GetRotation(), 0);
  CAnchor::Bump(file.doc.Get());
  EXPECT_EQ(RaisedBy([&] { design->GetRotation(); }), kInvalidUse);
}

TEST_F(AnnotTestBase, AppearancesMoveBetweenAnnotationsOfOneDocument) {
  NewDoc file;
  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypeText, nullptr);
  made->PutRect(Graphics::tq_rect{100, 500, 200, 100});
  dynamic_cast<StickyNote*>(made.Get())->UpdateAppearance();
  // UpdateAppearance has to run first, as it builds the form fetched here. The form is then given
  // to other annotations of the same document.
  CRuntimePtr<CompositeImage> form = made->GetAppearance();
  ASSERT_TRUE(form);
  const Graphics::tq_rect box = form->GetBBox();
  ASSERT_GT(box.width, 0);

  // Without fitting the square keeps its rectangle; fitted on an unrotated page it keeps its
  // top-left corner and takes the form's size.
  CRuntimePtr<IAnnot> square = file.annots->Add(AnnotTypeSquare, nullptr);
  square->PutRect(Graphics::tq_rect{10, 300, 80, 60});
  square->SetAppearance(form.Get(), false);
  Graphics::tq_rect rect = square->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{10, 300, 80, 60}));
  square->SetAppearance(form.Get(), true);
  rect = square->GetRect();
  EXPECT_EQ(rect.x, 10);
  // The top edge of the square is 300 + 60 = 360 and must stay, while the size now follows the
  // form's bounding box.
  EXPECT_NEAR(rect.y + rect.height, 360, 1e-6);
  EXPECT_NEAR(rect.width, box.width, 1e-6);
  EXPECT_TRUE(Annots::IsSameAnnot(square.Get(), square.Get()));
  ASSERT_TRUE(square->GetAppearance());

  // Links draw their own; a form of another document is refused.
  CRuntimePtr<IAnnot> link = file.annots->Add(AnnotTypeLink, nullptr);
  EXPECT_EQ(RaisedBy([&] { link->SetAppearance(form.Get(), false); }), kInvalidUse);
  NewDoc other;
  CRuntimePtr<IAnnot> foreign = other.annots->Add(AnnotTypeSquare, nullptr);
  // The foreign square is given a valid rectangle, which leaves the form's own document as the
  // ground for the refusal.
  foreign->PutRect(Graphics::tq_rect{0, 0, 10, 10});
  EXPECT_EQ(RaisedBy([&] { foreign->SetAppearance(form.Get(), false); }), kInvalidUse);
}

TEST_F(AnnotTestBase, KindsAreStaleAfterTheDocumentReplacedItsContent) {
  NewDoc file;
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);
  // The rich text object is fetched before the Bump, because afterwards the note would already
  // raise. It must then go stale by itself, just like the annotation it came from.
  CRuntimePtr<RichText> rich = dynamic_cast<IMarkupAnnot*>(note.Get())->GetRichContents();
  CAnchor::Bump(file.doc.Get());
  EXPECT_EQ(RaisedBy([&] { note->GetContents(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { dynamic_cast<StickyNote*>(note.Get())->GetIcon(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { rich->GetXhtmlText(); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::PDF
