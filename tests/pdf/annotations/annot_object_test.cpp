/*
 * Checks how annotation dictionaries are classified, how the factory attaches objects to them, and
 * how the setters and getters of those objects treat the dictionary. The tests set up a
 * dictionary, call CreateAnnotObject on it, use the IAnnot or its markup operations, and then
 * compare the entries as PDF syntax. A recurring rule is that a setter leaves the dictionary alone
 * when the value in effect would not change. Refused input is checked by its error code. Tests
 * that need numbered objects or a whole file open a CAnnotDoc instead of using the fixture's
 * document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Null text becomes a word of its own, so a missing entry can be told from an empty string in the
// comparisons.
std::string Narrow(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  const AString utf8 = WideToUtf8(GetRefStringText(text.Get()));
  return std::string(utf8.data(), utf8.size());
}

TEST(AnnotKinds, SubtypeLettersClassifyLikeTheStandardNames) {
  struct Case {
    std::string dictionary;
    uint32_t kind;
  };
  // The subtype is recognised by some of its letters, so Tx passes for TrapNet and Cq for Caret,
  // while Sq, Lin, S and Sx are too little to decide on. A string instead of a name is unknown.
  // IRT makes a Text a reply only when it leads to an object; the number 7 does not.
  const std::vector<Case> cases = {
      {"<< /Subtype /Tx >>", AnnotKindTrapNet},        {"<< /Subtype /Cq >>", AnnotKindCaret},
      {"<< /Subtype /Sq >>", AnnotKindUnknown},        {"<< /Subtype /Polyline >>", AnnotKindPolyLine},
      {"<< /Subtype /PolyLine >>", AnnotKindPolyLine}, {"<< /Subtype /Polygon >>", AnnotKindPolygon},
      {"<< /Subtype (Square) >>", AnnotKindUnknown},   {"<< /Subtype /Text /IRT 5 0 R >>", AnnotKindReply},
      {"<< /Subtype /Text /IRT 7 >>", AnnotKindText},  {"<< /Subtype /S >>", AnnotKindUnknown},
      {"<< /Subtype /Lin >>", AnnotKindUnknown},       {"<< /Subtype /Squiggly >>", AnnotKindSquiggly},
      {"<< /Subtype /Stamp >>", AnnotKindStamp},       {"<< /Subtype /StrikeOut >>", AnnotKindStrikeOut},
      {"<< /Subtype /Widget >>", AnnotKindWidget},     {"<< /Subtype /3D >>", AnnotKind3D},
      {"<< /Subtype /Sx >>", AnnotKindUnknown},        {"<< >>", AnnotKindUnknown},
  };
  std::vector<std::string> objects;
  std::vector<int> numbers;
  for (const Case& c : cases) {
    objects.push_back(c.dictionary);
    // The size is taken after the push, so the first case gets 1 + 3 = 4, the first number
    // AnnotFile hands out.
    numbers.push_back(static_cast<int>(objects.size()) + 3);
  }
  objects.push_back("<< /Subtype /Text >>");  // object 5 is the target of the reply above
  CAnnotDoc doc(AnnotFile(objects, numbers));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].dictionary);
    EXPECT_EQ(AnnotSubtypeCode(doc.Annot(static_cast<uint32_t>(i))), cases[i].kind);
  }
  EXPECT_EQ(AnnotSubtypeCode(nullptr), 0u);
}

TEST(AnnotKinds, EveryWrittenSubtypeReadsBackAsItsKind) {
  CDom dom;
  IObjectFactory* f = dom.GetObjectStorage();
  // The kinds are single bits, so shifting visits them one by one. The loop stops before Reply,
  // which is written as Text and could not be read back from the subtype alone.
  for (uint32_t bit = 1; bit < AnnotKindReply; bit <<= 1) {
    const char* name = AnnotKindSubtypeName(bit);
    if (!name) {
      // Widget is the one kind that may lack a name to write; a missing name for another bit fails
      // here.
      EXPECT_EQ(bit, AnnotKindWidget);
      continue;
    }
    IDictionary* d = f->CreateDictionary(nullptr, false);
    d->Set("Subtype", f->CreateName(name, true, false));
    EXPECT_EQ(AnnotSubtypeCode(d), bit) << name;
  }
}

class AnnotObjectTest : public ::testing::Test {
 protected:
  // Without a subtype the dictionary stays completely empty, which the check that nothing gets
  // written relies on.
  IDictionary* New(const char* subtype = nullptr) {
    IDictionary* d = F()->CreateDictionary(nullptr, false);
    if (subtype) d->Set("Subtype", F()->CreateName(subtype, true, false));
    return d;
  }
  IObjectFactory* F() { return dom.GetObjectStorage(); }
  CDom dom;
};

TEST_F(AnnotObjectTest, TheFactoryServesEveryKindAndWritesOnlyMissingSubtypes) {
  IDictionary* link = New("Link");
  IAnnot* linkObject = CreateAnnotObject(link, 0);
  ASSERT_NE(linkObject, nullptr);
  EXPECT_EQ(linkObject->GetSubtype(), AnnotKindLink);
  EXPECT_EQ(linkObject->GetType(), kAnnotObjectKind);
  // The attached object answers, whatever kind is asked for.
  EXPECT_EQ(CreateAnnotObject(link, AnnotKindPopup), linkObject);

  IDictionary* stamp = New();
  // With no Subtype present, the kind asked for decides the class and is written down, together
  // with Type.
  EXPECT_EQ(CreateAnnotObject(stamp, AnnotKindStamp)->GetSubtype(), AnnotKindStamp);
  EXPECT_EQ(Syntax(stamp, "Subtype"), "/Stamp");
  EXPECT_EQ(Syntax(stamp, "Type"), "/Annot");

  IDictionary* plain = New();
  // With neither a Subtype nor a kind there is nothing to write: the object is of unknown kind and
  // the dictionary stays empty.
  EXPECT_EQ(CreateAnnotObject(plain, 0)->GetSubtype(), AnnotKindUnknown);
  EXPECT_EQ(plain->GetCount(), 0u);

  IDictionary* stringSubtype = F()->CreateDictionary(nullptr, false);
  // A string is not a valid Subtype, so it counts as missing and is replaced by the name.
  stringSubtype->Set("Subtype", F()->CreateString("Link", true, false));
  CreateAnnotObject(stringSubtype, AnnotKindLink);
  EXPECT_EQ(Syntax(stringSubtype, "Subtype"), "/Link");
  EXPECT_EQ(Syntax(stringSubtype, "Type"), "/Annot");

  IDictionary* text = New("Text");
  // A dictionary that already has its Subtype is left as it is, even though Type is missing.
  CreateAnnotObject(text, 0);
  EXPECT_EQ(Syntax(text, "Type"), "(none)");

  IDictionary* reply = New();
  // A reply is stored as Text, yet the object still answers Reply, the kind it was created with.
  EXPECT_EQ(CreateAnnotObject(reply, AnnotKindReply)->GetSubtype(), AnnotKindReply);
  EXPECT_EQ(Syntax(reply, "Subtype"), "/Text");

  EXPECT_EQ(CreateAnnotObject(New("TrapNet"), 0)->GetSubtype(), AnnotKindScreen);
  // Kinds whose classes are still to come open as well, and answer their own kind.
  for (const char* subtype : {"Square", "Ink", "FreeText", "Popup", "Redact", "RichMedia"}) {
    IAnnot* annot = CreateAnnotObject(New(subtype), 0);
    ASSERT_NE(annot, nullptr) << subtype;
    // The expected kind is worked out afresh from the dictionary behind the object, so the two
    // ways of asking have to agree.
    EXPECT_EQ(annot->GetSubtype(),
              AnnotSubtypeCode(static_cast<IDocObject*>(dynamic_cast<IDocObject*>(annot))->GetDictionary()));
  }
  EXPECT_EQ(CreateAnnotObject(nullptr, AnnotKindText), nullptr);
  // Widgets are the forms' field objects, which need a field type.
  IDictionary* widget = New("Widget");
  widget->Set("FT", F()->CreateName("Tx", true, false));
  IAnnot* field = CreateAnnotObject(widget, 0);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetSubtype(), static_cast<uint32_t>(AnnotKindWidget));
  // This widget has no FT, so creating its field object fails with an error instead of giving
  // null.
  EXPECT_EQ(ErrorOf([&] { CreateAnnotObject(New("Widget"), 0); }), ErrorInvalidFormat);
}

TEST_F(AnnotObjectTest, TextSettersWriteOnlyWhatChanged) {
  IDictionary* d = New("Text");
  d->Set("Contents", F()->CreateString("same", true, false));
  d->Set("RC", F()->CreateString("<body/>", true, false));
  IAnnot* annot = CreateAnnotObject(d, 0);
  // RC is the rich version of the same text. Setting equal contents must leave it alone; setting
  // different ones removes it, since it would no longer match.
  annot->SetContents(u"same");
  EXPECT_EQ(Syntax(d, "RC"), "(<body/>)");
  annot->SetContents(u"Grüße €");
  EXPECT_EQ(Syntax(d, "RC"), "(none)");
  EXPECT_EQ(Narrow(annot->GetContents()), "Grüße €");
  // Null is refused and does not act as a way to clear the contents.
  EXPECT_EQ(ErrorOf([&] { annot->SetContents(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(Narrow(annot->GetName()), "(null)");
  annot->SetName(u"n1");
  EXPECT_EQ(Syntax(d, "NM"), "(n1)");
  annot->SetModDate(MakeDate(2026, 12, 19, 15, 30, 0));
  DateRecord date{};
  ASSERT_TRUE(annot->GetModDate(date));
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.minute, 30);
  // An all-zero record is no valid date and is refused.
  EXPECT_EQ(ErrorOf([&] { annot->SetModDate(DateRecord{}); }), ErrorInvalidParam);
  auto* markup = GetMarkupOperations(annot);
  markup->SetTitle(u"Zoë");
  EXPECT_EQ(Narrow(markup->GetTitle()), "Zoë");
}

TEST_F(AnnotObjectTest, OpacityAndStructParentWriteOnlyRealChanges) {
  IDictionary* parent = New();
  parent->Set("StructParent", F()->CreateNumeric(7, true, false));
  IDictionary* d = New("Square");
  d->Set("Parent", F()->CreateReference(parent));
  IAnnot* annot = CreateAnnotObject(d, 0);
  // Full opacity is what a missing CA already means, so nothing is written.
  annot->SetOpacity(1.0);
  EXPECT_EQ(Syntax(d, "CA"), "(none)");
  EXPECT_EQ(ErrorOf([&] { annot->SetOpacity(1.5); }), ErrorInvalidParam);
  // NaN needs its own check, because it compares false with both ends of the range.
  EXPECT_EQ(ErrorOf([&] { annot->SetOpacity(std::nan("")); }), ErrorInvalidParam);
  annot->SetOpacity(0.5);
  EXPECT_EQ(annot->GetOpacity(), 0.5);

  EXPECT_EQ(annot->GetStructParent(), 7);
  // The value 7 is inherited through Parent, so setting 7 changes nothing and writes no entry of
  // its own. Setting 3 differs from it and is written.
  annot->SetStructParent(7);
  EXPECT_EQ(Syntax(d, "StructParent"), "(none)");
  annot->SetStructParent(3);
  EXPECT_EQ(Syntax(d, "StructParent"), "3");
  d->Set("StructParents", F()->CreateNumeric(4, true, false));
  // A value of -1 means none and removes StructParents as well as StructParent.
  annot->SetStructParent(-1);
  EXPECT_EQ(Syntax(d, "StructParent"), "(none)");
  EXPECT_EQ(Syntax(d, "StructParents"), "(none)");

  // A Parent chain that loops ends the lookup.
  parent->Remove("StructParent");
  // Now d leads to parent and parent back to d, and neither has a number.
  parent->Set("Parent", F()->CreateReference(d));
  EXPECT_EQ(annot->GetStructParent(), -1);
}

TEST_F(AnnotObjectTest, RectanglesNeedFourNumbersAndTransformNeedsOne) {
  IDictionary* d = New("Square");
  IAnnot* annot = CreateAnnotObject(d, 0);
  tq_rect rect;
  EXPECT_FALSE(annot->GetRect(rect));
  // Without a readable Rect there is nothing to transform, so the call is refused.
  EXPECT_EQ(ErrorOf([&] { annot->Transform(tq_matrix(2, 0, 0, 2, 0, 0)); }), ErrorInvalidUse);
  IArray* five = F()->CreateArray(false);
  for (double v : {1, 2, 3, 4, 5}) five->Insert(F()->CreateNumeric(v, true, false), 0xFFFFFFFFu);
  d->Set("Rect", five);
  // Five numbers do not count as a rectangle with one to spare: the count has to be exactly four.
  // SetRect then replaces the unusable array.
  EXPECT_FALSE(annot->GetRect(rect));
  annot->SetRect(tq_rect(5, 8, 5, 12));
  ASSERT_TRUE(annot->GetRect(rect));
  EXPECT_EQ(rect, tq_rect(5, 8, 5, 12));
  // The rectangle covers x 5 to 10 and y 8 to 20. The matrix maps (x, y) to (-y, x), which gives x
  // -20 to -8 and y 5 to 10, so the width and height change places.
  annot->Transform(tq_matrix(0, 1, -1, 0, 0, 0));  // a quarter turn
  ASSERT_TRUE(annot->GetRect(rect));
  EXPECT_EQ(rect, tq_rect(-20, 5, 12, 5));
  EXPECT_EQ(ErrorOf([&] { annot->SetRect(tq_rect(0, 0, std::nan(""), 1)); }), ErrorInvalidParam);
}

TEST_F(AnnotObjectTest, ColoursReadByCountAndWriteByTag) {
  struct Case {
    const char* stored;
    uint8_t tag;
    std::vector<float> components;
    bool cached;
  };
  // The number of entries picks the colour space: 1 is grey, 3 RGB, 4 CMYK, and other counts give
  // ColorTagNone. Among several entries one that is not a number reads as 0, but a lone one gives
  // no colour at all. Numbers too large for a float are held at its limits.
  const std::vector<Case> cases = {
      {"[0.5]", ColorTagGrayFloat, {0.5f}, true},
      {"[(x)]", 0, {}, false},
      {"[1 0 0]", ColorTagRGBFloat, {1, 0, 0}, true},
      {"[0 1 (y) 0]", ColorTagCMYKFloat, {0, 1, 0, 0}, true},
      {"[0.2 0.4]", ColorTagNone, {}, true},
      {"[]", ColorTagNone, {}, true},
      {"[1000000000000000000000000000000000000000 -1000000000000000000000000000000000000000 0]",
       ColorTagRGBFloat,
       {3.4028235e38f, -3.4028235e38f, 0},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CAnnotDoc doc(AnnotFile({std::string("<< /Subtype /Square /C ") + c.stored + " >>"}, {4}));
    IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
    const ColorRecord* colour = GetMarkupOperations(annot)->GetColor();
    // Here cached means that GetColor returns a record. ColorTagNone still comes with a record,
    // while an unreadable colour gives null.
    if (!c.cached) {
      EXPECT_EQ(colour, nullptr);
      continue;
    }
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->tag, c.tag);
    for (size_t i = 0; i < c.components.size(); ++i)
      EXPECT_FLOAT_EQ(colour->GetFloat(static_cast<int>(i)), c.components[i]);
  }

  IDictionary* d = New("Square");
  auto* markup = GetMarkupOperations(CreateAnnotObject(d, 0));
  ColorRecord rgba{};
  rgba.tag = ColorTagRGBA8;
  // Bytes are divided by 255, so 51 becomes .2. The fourth byte, alpha, has no place in C and is
  // dropped.
  rgba.data[0] = 255, rgba.data[1] = 0, rgba.data[2] = 51, rgba.data[3] = 7;
  markup->SetColor(rgba);
  EXPECT_EQ(Syntax(d, "C"), "[1 0 .2]");
  for (uint8_t tag : {ColorTagGray8, ColorTagRGBAFloat, ColorTagN}) {
    ColorRecord refused{};
    refused.tag = tag;
    EXPECT_EQ(ErrorOf([&] { markup->SetColor(refused); }), ErrorInvalidParam) << int(tag);
  }
  // A zeroed record removes C. After that GetColor still returns a record, tagged ColorTagNone,
  // and not null.
  markup->SetColor(ColorRecord{});
  EXPECT_EQ(Syntax(d, "C"), "(none)");
  EXPECT_EQ(markup->GetColor()->tag, ColorTagNone);
}

TEST_F(AnnotObjectTest, ActionsAreServedForAnnotationTriggersOnly) {
  IAnnot* annot = CreateAnnotObject(New("Link"), 0);
  EXPECT_NE(annot->GetActions(0x1000), nullptr);
  EXPECT_NE(annot->GetActions(0x200000), nullptr);
  // A trigger has to be exactly one bit from the annotation range. Among the refused values, 0 has
  // no bit and 0x3000 has two, although 0x1000 alone is accepted.
  for (uint32_t trigger : {0x1u, 0x100u, 0x3000u, 0u, 0x400000u})
    EXPECT_EQ(ErrorOf([&] { annot->GetActions(trigger); }), ErrorInvalidParam) << trigger;
}

TEST_F(AnnotObjectTest, APopupThatNamesItselfOrALoopIsNoHazard) {
  // Popup entries that point back at the annotation, at themselves or at something else.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text /Popup 4 0 R /Rect [0 0 10 10] >>",
                           "<< /Subtype /Popup /Parent 5 0 R /Popup 5 0 R >>",
                           "<< /Subtype /Text /Popup 7 0 R >>", "<< /Subtype /Square >>"},
                          {4, 5, 6, 7}));
  for (uint32_t i = 0; i < 4; ++i) {
    IAnnot* annot = CreateAnnotObject(doc.Annot(i), 0);
    auto* markup = GetMarkupOperations(annot);
    // In turn, Popup leads to the Text itself, to the popup itself and to a Square, and the last
    // annotation has none. None of these yields a popup, and none may send the lookup round in
    // circles.
    EXPECT_EQ(markup->GetPopup(), nullptr) << i;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
