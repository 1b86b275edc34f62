/*
 * Checks two guards that keep an edit to one page or form from leaking into others that share its
 * objects. The first test asks which owners hold a Resources dictionary that nobody else reaches.
 * The second has one Do operator's form prepared for rewriting, then checks the operator, the
 * page's XObject entries, the copy and the original form. Both run on the same small PDF, loading
 * its objects by number.
 */
#include "engine/pdf/content/processors/shared_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// Pages 1 and 2 share one Resources dictionary; page 3 names its own, which form 9 names too;
// page 4 names its own alone; page 5 inherits the tree's.
std::string OwnersPdf() {
  // Objects are numbered from 1 in list order, so inserting one shifts every reference and
  // LoadObject number after it. Objects 9 and 10 form a cycle: the form's Resources is 10, whose
  // Fm is form 9 again.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R 7 0 R]/Count 5/Resources 8 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources 8 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources 8 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources 10 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</X 11 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R>>",
      "<</Font<<>>>>",
      StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 10 0 R"),
      "<</XObject<</Fm 9 0 R>>>>",
      StreamObject("0 0 1 1 re f", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<<>>"),
  });
}

TEST(SharedObjectsTest, OnlyAResourcesDictionaryItsOwnerAloneNamesMayBePruned) {
  std::unique_ptr<CDom> dom = OpenPdf(OwnersPdf());
  const auto& pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
  CResourceOwners owners(pages);
  // Page 5 has no Resources entry, yet gets false because the dictionary it inherits, object 8, is
  // also named by pages 1 and 2.
  const bool expected[] = {false, false, false, true, false};
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(owners.OwnsAlone(pages[i]), expected[i]);
  }
  EXPECT_FALSE(owners.OwnsAlone(static_cast<IDictionary*>(dom->LoadObject(9, 0)))) << "shares page 3's";
  // An empty inline dictionary still counts as the form's own.
  EXPECT_TRUE(owners.OwnsAlone(static_cast<IDictionary*>(dom->LoadObject(11, 0))));
}

TEST(SharedObjectsTest, ARewrittenFormIsACopyTheDoNamesWithResourcesOfItsOwn) {
  std::unique_ptr<CDom> dom = OpenPdf(OwnersPdf());
  auto* pageResources = static_cast<IDictionary*>(dom->LoadObject(10, 0));
  IResources* resources = GetContentResources(pageResources, nullptr);
  // Two uses of one name show that renaming the first operator leaves the second alone.
  ISmartPtr<CContentStream> content = ParseContent("/Fm Do /Fm Do", pageResources);
  auto& ops = *content->GetOperators();
  auto* original = static_cast<IStreamObject*>(dom->LoadObject(9, 0));
  CXObjectCopies copies;

  auto* first = static_cast<Operator_Do*>(ops[0]);
  IStreamObject* copy = copies.PrepareForRewrite(*resources, *content, *first, original);
  ASSERT_NE(copy, original);
  EXPECT_TRUE(copies.IsCopy(copy));
  // Saved as a string now, so the repeated call below can be checked against it.
  const std::string name(first->name.bytes, first->name.length);
  EXPECT_NE(name, "Fm");
  IDictionary* xobjects = pageResources->GetDictionary("XObject");
  EXPECT_EQ(xobjects->GetResolved(name), copy);
  EXPECT_EQ(xobjects->GetResolved("Fm"), original) << "the other Do still draws the original";
  EXPECT_EQ(std::string(static_cast<Operator_Do*>(ops[1])->name.bytes, 2), "Fm");

  // The copy's resources and their categories are its own; their entries are the same objects.
  IDictionary* copied = copy->GetDictionary("Resources");
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, pageResources);
  EXPECT_NE(copied->GetDictionary("XObject"), xobjects);
  // The copying stops at the entries, so the cycle back to form 9 is not followed.
  EXPECT_EQ(copied->GetDictionary("XObject")->GetResolved("Fm"), original);
  EXPECT_EQ(original->GetDictionary("Resources"), pageResources);

  // Asked again for its own copy (a nested walk), it hands the copy back unchanged.
  EXPECT_EQ(copies.PrepareForRewrite(*resources, *content, *first, copy), copy);
  EXPECT_EQ(std::string(first->name.bytes, first->name.length), name);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
