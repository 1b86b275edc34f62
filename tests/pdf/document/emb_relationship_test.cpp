/*
 * Checks the dictionary wrapper that describes how to reach an embedded file: the direction in R,
 * a page in P, an annotation in A, and nested targets. Setters are checked against the dictionary
 * right away, with no flush between.
 */
#include "engine/pdf/document/files/emb_relationship.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

WString Text(const ISmartPtr<IStr>& text) { return GetRefStringText(text.Get()); }

TEST(EmbRelationship, PageAndAnnotationByIndexOrName) {
  CDocTestDom dom;
  // 1e30 is far too large for an index, so the annotation index below reads as -1, the same as for
  // none.
  IDictionary* target = dom.Dict({{"R", dom.Name("C")}, {"P", dom.Num(3)}, {"A", dom.Num(1e30)}});
  ISmartPtr<CEmbRelationship> relation = GetOrCreateDocObject<CEmbRelationship>(target);
  EXPECT_TRUE(relation->IsChild());
  EXPECT_EQ(relation->GetPageIndex(), 3);
  EXPECT_EQ(relation->GetPageName().Get(), nullptr);
  EXPECT_EQ(relation->GetAnnotIndex(), -1);
  // P holds either a name or a number. A name that is not empty wins, so the 5 is ignored and the
  // page index then reads -1.
  relation->SetPage(u"Chapter2", 5);
  EXPECT_EQ(relation->GetPageIndex(), -1);
  EXPECT_EQ(Text(relation->GetPageName()), WString(u"Chapter2"));
  relation->SetPage(nullptr, 0);
  EXPECT_EQ(target->GetNumeric("P")->GetReal(), 0);
  // An empty name counts as none and -1 is no index, so the call is refused and P keeps its 0.
  EXPECT_EQ(ErrorOf([&] { relation->SetPage(u"", -1); }), ErrorInvalidParam);
  EXPECT_EQ(relation->GetPageIndex(), 0);
  relation->SetAnnot(u"Résumé", -1);
  EXPECT_EQ(Text(relation->GetAnnotName()), WString(u"Résumé"));
  EXPECT_EQ(ErrorOf([&] { relation->SetAnnot(nullptr, -1); }), ErrorInvalidParam);
}

TEST(EmbRelationship, RelationFileNameAndPathOfThreeLevels) {
  CDocTestDom dom;
  IDictionary* target = dom.Dict({{"R", dom.Name("C")}});
  ISmartPtr<CEmbRelationship> relation = GetOrCreateDocObject<CEmbRelationship>(target);
  relation->SetChild(false);
  EXPECT_EQ(target->GetName("R")->GetValue(), "P");
  // Keeping the pointer shows that setting the same direction again leaves the existing R object
  // in place.
  IObject* written = target->Get("R");
  relation->SetChild(false);
  EXPECT_EQ(target->Get("R"), written);
  EXPECT_FALSE(relation->IsChild());

  EXPECT_EQ(ErrorOf([&] { relation->SetFileName(u""); }), ErrorInvalidParam);
  relation->SetFileName(u"Anhang Ä.pdf");
  EXPECT_EQ(Text(relation->GetFileName()), WString(u"Anhang Ä.pdf"));

  // Passing true creates the missing level; passing false only looks it up and gives null at the
  // end of the chain.
  ISmartPtr<CEmbRelationship> second = relation->GetTarget(true);
  second->SetChild(true);
  ISmartPtr<CEmbRelationship> third = second->GetTarget(true);
  EXPECT_EQ(relation->GetTarget(false).Get(), second.Get());
  EXPECT_EQ(third->GetTarget(false).Get(), nullptr);
  // Without "R" the relation cannot be told, while the other entries still read.
  EXPECT_EQ(ErrorOf([&] { third->IsChild(); }), ErrorInvalidFormat);
  EXPECT_EQ(third->GetPageIndex(), -1);
  EXPECT_EQ(third->GetFileName().Get(), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
