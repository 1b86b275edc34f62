// The page's annotation list on in-memory pages: creation flags, removal by kinds, hit tests on
// a turned page.

#include "engine/pdf/document/pages/page_annots.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Crosses from one interface to another, a step static_cast cannot make between unrelated bases.
// The annotation passed must implement both, because the result is used at once.
IDictionary* DictOf(IAnnot* annot) { return dynamic_cast<IDocObject*>(annot)->GetDictionary(); }

TEST(PageAnnots, NewAnnotationsTakeTheirKindsFlagsAndCreateTheArray) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(CPage::FromDictionary(page)->GetAnnots());
  // Asking for the count leaves the page as it was: the array stays null until CreateAnnot adds
  // it.
  EXPECT_EQ(annots->GetCount(), 0u);
  EXPECT_EQ(annots->GetAnnotsArray(), nullptr);
  // In the PDF flags entry 28 is 4 + 8 + 16: print, no zoom and no rotate. Shapes and ink get
  // print alone, links nothing.
  const struct {
    uint32_t kind;
    uint32_t flags;
  } cases[] = {{AnnotKindText, 28},           {AnnotKindLink, 0},   {AnnotKindSquare, 4},
               {AnnotKindFileAttachment, 28}, {AnnotKindSound, 28}, {AnnotKindInk, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ISmartPtr<IAnnot> annot = annots->CreateAnnot(c.kind, nullptr);
    EXPECT_EQ(annot->GetSubtype(), c.kind);
    EXPECT_EQ(DictOf(annot.Get())->GetNumeric("F")->GetUInt(), c.flags);
    // P must lead back to the very same page dictionary, not to an equal copy.
    EXPECT_EQ(DictOf(annot.Get())->GetDictionary("P"), page);
  }
  EXPECT_EQ(annots->GetCount(), 6u);
  ASSERT_NE(page->GetArray("Annots"), nullptr);
  // Created before the first: it comes first.
  ISmartPtr<IAnnot> first = annots->CreateAnnot(AnnotKindCircle, annots->GetAnnotAt(0).Get());
  EXPECT_EQ(annots->IndexOf(first.Get()), 0);
  // Zero names no kind and 3 is no single bit; widgets, popups and replies have constants but
  // cannot be made through this call.
  for (uint32_t kind :
       {0u, uint32_t{AnnotKindWidget}, uint32_t{AnnotKindPopup}, uint32_t{AnnotKindReply}, 3u}) {
    EXPECT_EQ(ErrorOf([&] { annots->CreateAnnot(kind, nullptr); }), ErrorInvalidParam);
  }
  // Six and the circle make seven, so 6 is the last valid index.
  EXPECT_EQ(ErrorOf([&] { annots->GetAnnotAt(7); }), ErrorOutOfRange);
}

TEST(PageAnnots, RemovingByKindsTakesPopupsAlongAndIgnoresThePopupBit) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  IDictionary* square = dom.Dict(
      {{"Type", dom.Name("Annot")}, {"Subtype", dom.Name("Square")}, {"Rect", dom.Box(0, 0, 10, 10)}});
  IDictionary* popup =
      dom.Dict({{"Type", dom.Name("Annot")}, {"Subtype", dom.Name("Popup")}, {"Parent", dom.Ref(square)}});
  square->GetEntries()->Set("Popup", dom.Ref(popup));
  IDictionary* link =
      dom.Dict({{"Type", dom.Name("Annot")}, {"Subtype", dom.Name("Link")}, {"Rect", dom.Box(0, 0, 10, 10)}});
  page->GetEntries()->Set("Annots", dom.Array({dom.Ref(popup), dom.Ref(square), dom.Ref(link), dom.Num(3)}));
  ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(CPage::FromDictionary(page)->GetAnnots());
  annots->RemoveAnnots(AnnotKindPopup);
  EXPECT_EQ(annots->GetCount(), 4u);
  // Entry 0 is the popup, which cannot be removed on its own. Entry 3 is the bare number: it is
  // counted, but asking for it as an annotation is a format error.
  EXPECT_EQ(ErrorOf([&] { annots->RemoveAnnotAt(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { annots->GetAnnotAt(3); }), ErrorInvalidFormat);
  // Takes the square and its popup. The link and the number remain, and the link moves from index
  // 2 to 0.
  annots->RemoveAnnots(AnnotKindSquare);
  ASSERT_EQ(annots->GetCount(), 2u);
  EXPECT_EQ(page->GetArray("Annots")->GetResolvedAt(0), link);
}

TEST(PageAnnots, HitTestsFollowQuadsAndTurnNoRotateRectangles) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  page->GetEntries()->Set("Rotate", dom.Num(90));
  IDictionary* note = dom.Dict({{"Type", dom.Name("Annot")},
                                {"Subtype", dom.Name("Text")},
                                {"Rect", dom.Box(100, 100, 120, 140)},
                                {"F", dom.Num(16)}});
  // The quadrilateral covers x 0..50 and y 0..20, a small part of Rect, so a hit by Rect can be
  // told from a hit by quad.
  IDictionary* band =
      dom.Dict({{"Type", dom.Name("Annot")},
                {"Subtype", dom.Name("Highlight")},
                {"Rect", dom.Box(0, 0, 100, 100)},
                {"QuadPoints", dom.Array({dom.Num(0), dom.Num(20), dom.Num(50), dom.Num(20), dom.Num(0),
                                          dom.Num(0), dom.Num(50), dom.Num(0)})}});
  page->GetEntries()->Set("Annots", dom.Array({dom.Ref(band), dom.Ref(note)}));
  ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(CPage::FromDictionary(page)->GetAnnots());
  auto hit = [&](double x, double y) -> IDictionary* {
    ISmartPtr<IAnnot> annot = annots->HitTest({x, y}, 0xFFFFFFFFu, nullptr);
    return annot ? DictOf(annot.Get()) : nullptr;
  };
  // The note, 20 wide and 40 high, is shown upright from its top-left corner (100, 140): on the
  // page it covers x 100..140, y 140..160.
  EXPECT_EQ(hit(130, 150), note);
  // Inside the note's stored Rect, but outside the area it covers once turned.
  EXPECT_EQ(hit(110, 110), nullptr);
  EXPECT_EQ(hit(25, 10), band);
  // Inside the band's Rect, but outside its quadrilateral.
  EXPECT_EQ(hit(75, 50), nullptr);
  // The same point found the band above; the kind mask now leaves highlights out.
  EXPECT_EQ(annots->HitTest({25, 10}, AnnotKindText, nullptr), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
