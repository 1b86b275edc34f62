/*
 * Checks the counting of resource names and the pruning that rests on it. Uses are added and
 * dropped by name, and the counts then drive two ways to prune a category: by names counted down
 * to zero, or by names without a counted use. The last test covers whether a Resources dictionary
 * is named by one page alone. The pruning and ownership tests run on the four-page document built
 * below.
 */
#include "engine/pdf/content/processors/remove_ref_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::PDF::Content {
namespace {

using namespace Test;

// Two pages share Resources 5; page 4 has its own direct dictionary; page 6 names none.
std::string UsagePdf() {
  // Objects are numbered from 1 in list order, so the pages at index 0 to 3 are objects 3, 4, 6
  // and 7. The three XObject names share object 8, which shows that pruning goes by name and not
  // by object.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 6 0 R 7 0 R]/Count 4/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Im1 8 0 R/Im2 8 0 R/Fm3 8 0 R>>>>>>",
      "<</Font<</F1 9 0 R>>>>",
      "<</Type/Page/Parent 2 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>",
      StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  });
}

std::string Keys(IDictionary* category) {
  std::string out;
  if (!category) return "missing";
  // Entries come in the dictionary's own order, not the file's: Im1 and Fm3 are listed as "Fm3 Im1
  // ". A null category reads as "missing", which tells it apart from an empty one.
  for (uint32_t i = 0; i < category->GetCount(); ++i) {
    const DictEntry* entry = category->GetEntryAt(i);
    out += std::string(entry->first.data(), entry->first.size()) + " ";
  }
  return out;
}

TEST(RemoveRefStateTest, CountsNeverGoBelowZeroAndIgnoreEmptyNames) {
  CRemoveRefState state;
  state.AddUse("Im1");
  state.AddUse("Im1");
  state.AddUse("");
  state.DropUse("Im1");
  state.DropUse("Im1");
  state.DropUse("Im1");
  state.DropUse("Fm9");
  EXPECT_EQ(state.GetUse("Im1"), 0);
  EXPECT_EQ(state.GetUse("Fm9"), -1) << "dropping an uncounted name does not count it";
  EXPECT_FALSE(state.Contains(""));
}

TEST(RemoveRefStateTest, PrunesCountedZeroesOrUncountedNamesAndLeavesMissingCategoriesMissing) {
  std::unique_ptr<CDom> dom = OpenPdf(UsagePdf());
  IDictionary* page = PageDictionary(*dom, 1);
  IResources* resources = GetContentResources(page->GetDictionary("Resources"), page);

  CRemoveRefState counted;
  counted.AddUse("Im1");
  counted.AddUse("Im2");
  counted.DropUse("Im2");
  counted.RemoveUnusedCounted(ResourceXObject, resources);
  EXPECT_EQ(Keys(FindResourceCategory(resources, ResourceXObject)), "Fm3 Im1 ")
      << "only a name counted down to 0 goes; uncounted Fm3 stays";
  counted.RemoveUnusedCounted(ResourceShading, resources);
  EXPECT_EQ(FindResourceCategory(resources, ResourceShading), nullptr);

  // This way is stricter: a name without a counted use goes as well. Im2 left in the first pass,
  // so Fm3 is the one name reported, and a second run finds nothing and returns false.
  CRemoveRefState used;
  used.AddUse("Im1");
  tq_set<AString, std::less<>> removed;
  EXPECT_TRUE(used.RemoveUnUsedResources(ResourceXObject, resources, &removed));
  EXPECT_EQ(Keys(FindResourceCategory(resources, ResourceXObject)), "Im1 ");
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.count("Fm3"), 1u);
  EXPECT_FALSE(used.RemoveUnUsedResources(ResourceXObject, resources, nullptr));
  EXPECT_FALSE(used.RemoveUnUsedResources(ResourceFont, resources, nullptr));
  EXPECT_EQ(FindResourceCategory(resources, ResourceFont), nullptr);
}

TEST(RemoveRefStateTest, OnlyAResourcesDictionaryTheOwnerAloneNamesIsPrunable) {
  std::unique_ptr<CDom> dom = OpenPdf(UsagePdf());
  IDictionary* pages[4] = {PageDictionary(*dom, 0), PageDictionary(*dom, 1), PageDictionary(*dom, 2),
                           PageDictionary(*dom, 3)};
  // Page 0 names object 5, as page 3 does. With 4 peers the other reference is seen; with 1 the
  // page sees just itself, and indirectIsShared decides. A direct dictionary belongs to its page
  // whatever the flag says, while a page without an entry owns none.
  struct Case {
    const char* what;
    uint32_t page;
    uint32_t peerCount;
    bool indirectIsShared;
    bool alone;
  } cases[] = {
      {"indirect, named by another page too", 0, 4, false, false},
      {"indirect, no other page looked at", 0, 1, false, true},
      {"indirect, peers unknown", 0, 1, true, false},
      {"direct dictionary", 1, 4, true, true},
      {"inherited (no entry)", 2, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResourcesNamedAlone(pages[c.page], pages, c.peerCount, c.indirectIsShared), c.alone);
  }
}

}  // namespace
}  // namespace TQ::PDF::Content
