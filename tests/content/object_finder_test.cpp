/*
 * Checks the search that walks a page's objects by point, rectangle, target object or
 * marked-content identifier. A Set call starts a search, and each FindNext then yields one hit as
 * a trunk, which names the object and the composites leading to it. The end of the hits is
 * reported once as null; going on after that, or after an edit to a walked content, is an invalid
 * use. Tests therefore finish building their objects first and start a new search for each case.
 */
#include "engine/content/model/object_finder.h"

#include <gtest/gtest.h>

#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

class Finder : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    root = page->GetRootCollection();
    ISmartPtr<IRefObject> made = page->CreateObjectFinder();
    // The page hands out a general reference type; the dynamic_cast gives null if the object does
    // not implement the finder interface.
    finder.Assign(dynamic_cast<IObjectFinder*>(made.Get()));
  }

  // Appends a rectangle on top of what the collection already holds, so call order is stacking
  // order. The path is made by the collection's own content, which matters when the collection
  // belongs to a placed form and not to the page.
  IRichVectorEx* Rect(IRichCollectionEx* in, const tq_rect& rect) {
    auto* vector = static_cast<IRichVectorEx*>(in->CreateObject(in->GetCount(), RichObjectVector));
    IPath* path = in->GetContent()->CreatePath();
    path->AddRect(rect, true, true);
    vector->SetPath(path);
    return vector;
  }

  // Reduces a hit to its object and the end of the search to null. The trunk is released on
  // return; the object pointer remains usable because the content owns the object.
  IRichObject* Next() {
    ISmartPtr<IObjectTrunkEx> trunk = finder->FindNext();
    return trunk ? trunk->GetObject() : nullptr;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichCollectionEx* root = nullptr;
  ISmartPtr<IObjectFinder> finder;
};

TEST_F(Finder, PointsFindTheTopmostFirstAndThenRunOut) {
  // The squares cover 0 to 100 and 50 to 150 on both axes, so (75, 75) lies in both and only the
  // search direction decides which comes first.
  IRichVectorEx* lower = Rect(root, {0, 0, 100, 100});
  IRichVectorEx* upper = Rect(root, {50, 50, 100, 100});
  // No search has been started yet, which is an error and not an empty result.
  EXPECT_EQ(ErrorOf([&] { finder->FindNext(); }), ErrorInvalidUse);
  finder->SetPoint({75, 75}, FindReverse);
  EXPECT_EQ(Next(), upper);
  EXPECT_EQ(Next(), lower);
  EXPECT_EQ(Next(), nullptr);
  EXPECT_EQ(ErrorOf([&] { finder->FindNext(); }), ErrorInvalidUse);
  finder->SetPoint({75, 75}, 0);
  EXPECT_EQ(Next(), lower);
  // Hidden objects are left out unless asked for.
  upper->SetFlags(1);
  finder->SetPoint({75, 75}, FindReverse);
  EXPECT_EQ(Next(), lower);
  finder->SetPoint({75, 75}, FindReverse | FindHidden);
  EXPECT_EQ(Next(), upper);
  EXPECT_EQ(ErrorOf([&] { finder->SetMarkedContentId(-1, 0); }), ErrorInvalidParam);
}

TEST_F(Finder, GroupsAreEnteredOrReportedByTheOptions) {
  auto* group = static_cast<IRichGroupEx*>(root->CreateObject(0, RichObjectGroup));
  // The children span x from 0 to 10 and from 90 to 100. The point (50, 5) is thus inside the
  // group's bounds but on neither child.
  IRichVectorEx* left = Rect(group->GetChildren(), {0, 0, 10, 10});
  IRichVectorEx* right = Rect(group->GetChildren(), {90, 0, 10, 10});
  struct Case {
    const char* name;
    tq_point point;
    uint32_t options;
    IRichObject* first;
  };
  const Case cases[] = {
      {"a child", {5, 5}, 0, left},
      {"between the children", {50, 5}, 0, nullptr},
      {"between, reporting empty groups", {50, 5}, FindGroupIfEmpty, group},
      {"the group as a whole", {5, 5}, FindGroupWhole, group},
      {"outside the group", {200, 200}, FindGroupIfEmpty, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finder->SetPoint(c.point, c.options);
    EXPECT_EQ(Next(), c.first);
  }
  // A target is found inside groups that are not the target.
  auto* inner = static_cast<IRichGroupEx*>(group->GetChildren()->CreateObject(0, RichObjectGroup));
  // Lies two groups deep and far from the other objects: a target is matched by identity, with no
  // point or area involved.
  IRichVectorEx* deep = Rect(inner->GetChildren(), {500, 500, 1, 1});
  finder->SetTarget(deep, 0);
  EXPECT_EQ(Next(), deep);
  EXPECT_EQ(Next(), nullptr);
  // This child only widens the group; the cast keeps the compiler from warning about an unused
  // variable.
  static_cast<void>(right);
}

TEST_F(Finder, RectanglesOutlinesAndIdentifiers) {
  // Covers 10 to 50 on both axes. The area from 0 to 20 cuts it, and the area from 0 to 60
  // contains it, which is what FindInside demands.
  IRichVectorEx* box = Rect(root, {10, 10, 40, 40});
  auto* line = static_cast<IRichVectorEx*>(root->CreateObject(1, RichObjectVector));
  IPath* path = page->CreatePath();
  // A level line encloses no area, so it can be hit only through its outline.
  path->AddLine({100, 100}, {200, 100});
  line->SetPath(path);
  struct Case {
    const char* name;
    tq_rect rect;
    uint32_t options;
    IRichObject* first;
  };
  const Case cases[] = {
      {"cutting the box", {0, 0, 20, 20}, 0, box},
      {"cutting the box, inside only", {0, 0, 20, 20}, FindInside, nullptr},
      {"around the box, inside only", {0, 0, 60, 60}, FindInside, box},
      {"across the line's outline", {150, 95, 5, 10}, FindOpenOutlines, line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finder->SetRect(c.rect, c.options);
    EXPECT_EQ(Next(), c.first);
  }
  // The point is 3 units off the line: the outline option allows some distance, and without it the
  // same point finds nothing.
  finder->SetPoint({150, 103}, FindOpenOutlines);
  EXPECT_EQ(Next(), line);
  finder->SetPoint({150, 103}, 0);
  EXPECT_EQ(Next(), nullptr);

  // The order matters: the tag creates the mark information, the reset gives it a list, and only
  // then can an identifier be stored.
  box->SetMarkTag(u"Figure");
  box->GetMarkInfo()->ResetProperties(false, false);
  box->GetMarkInfo()->SetMCID(4);
  finder->SetMarkedContentId(4, 0);
  EXPECT_EQ(Next(), box);
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(Finder, PlacedContentsAreEnteredThroughTheirComposites) {
  ISmartPtr<IRichContentEx> form = holder.AddPage(100, 100, 0);
  IRichVectorEx* inside = Rect(form->GetRootCollection(), {10, 10, 20, 20});
  auto* composite = static_cast<IRichCompositeEx*>(root->CreateObject(0, RichObjectComposite));
  composite->SetContent(form.Get());
  // Shifts the form by 300 both ways. The page point (315, 315) becomes (15, 15) in the form,
  // inside the rectangle from 10 to 30, while (340, 340) becomes (40, 40), on the form but off the
  // rectangle.
  composite->SetMatrix(tq_matrix(1, 0, 0, 1, 300, 300));
  finder->SetPoint({315, 315}, 0);
  // Keeps the trunk, as the path through the composite is checked too.
  ISmartPtr<IObjectTrunkEx> trunk = finder->FindNext();
  ASSERT_TRUE(trunk);
  EXPECT_EQ(trunk->GetObject(), inside);
  EXPECT_EQ(trunk->GetComposite(0), composite);
  finder->SetPoint({315, 315}, FindCompositeWhole);
  EXPECT_EQ(Next(), composite);
  finder->SetPoint({340, 340}, FindCompositeIfEmpty);
  EXPECT_EQ(Next(), composite);
  // An edit of a content the search is walking ends the search.
  struct Case {
    const char* name;
    IRichObject* edited;
  };
  // The hit lies in the form but is reached through the page, so an edit to either content must
  // end the search.
  for (const Case& c : {Case{"the page", composite}, Case{"the placed content", inside}}) {
    SCOPED_TRACE(c.name);
    finder->SetPoint({315, 315}, 0);
    EXPECT_EQ(Next(), inside);
    c.edited->SetOpacity(0.5);
    EXPECT_EQ(ErrorOf([&] { finder->FindNext(); }), ErrorInvalidUse);
  }
}

// With the character option a point must fall on a character's box, not just inside the text.
TEST_F(Finder, TextCharactersAreHitOnlyOnTheirBoxes) {
  auto* text = AsRichText(root->CreateObject(0, RichObjectText));
  text->InsertText(0, u"W\nWWWWWW", nullptr);
  text->SetMatrix(tq_matrix(1, 0, 0, 1, 100, 100));
  ISmartPtr<ITextRegionEx> region = text->CreateTextRegion(tq_matrix(1, 0, 0, 1, 100, 100));
  // Seven, not eight: the line break has no character in the region. Index 6 is therefore the last
  // W of the second line.
  ASSERT_EQ(region->GetLength(), 7u);
  tq_quad first, last;
  region->GetCharQuad(0, first);
  region->GetCharQuad(6, last);
  const tq_rect w = first.GetBounds(), end = last.GetBounds();
  // On the first W, in the empty end of the first line, and on the last W of the second line.
  const tq_point onFirst{w.x + w.width / 2, w.y + w.height / 2};
  // Takes x from the end of the longer second line and y from the first line, which gives a point
  // within the text's bounds where no character stands.
  const tq_point inTheGap{end.x + end.width / 2, w.y + w.height / 2};
  const tq_point onLast{end.x + end.width / 2, end.y + end.height / 2};
  struct Case {
    const char* name;
    tq_point point;
    uint32_t options;
    IRichObject* found;
  } cases[] = {
      {"a character, by box", onFirst, FindTextCharacters, text},
      {"the gap, by box", inTheGap, FindTextCharacters, nullptr},
      {"the gap, by bounds", inTheGap, 0, text},
      {"the last character, by box", onLast, FindTextCharacters, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finder->SetPoint(c.point, c.options);
    EXPECT_EQ(Next(), c.found);
  }
  // An edit after the search started ends it.
  Rect(root, {0, 0, 612, 792});
  finder->SetPoint(onFirst, FindTextCharacters | FindReverse);
  EXPECT_NE(Next(), nullptr);
  text->InsertText(0, u"x", nullptr);
  EXPECT_EQ(ErrorOf([&] { finder->FindNext(); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace TQ::Content
