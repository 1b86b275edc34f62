/*
 * Nests a cell in a form and the form in a page through two composites, then checks the trunk that
 * leads from an object in the cell out to the page. Trunks of single objects are joined end to
 * end, so a total matrix, a lookup by index or a move through the joined trunk takes both
 * composites into account. The fixture builds the nesting afresh for each test, so removing an
 * object in one does not reach another.
 */
#include <gtest/gtest.h>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

ISmartPtr<IObjectTrunkEx> TrunkOf(IRichObject* object) {
  ISmartPtr<IRefObject> trunk = object->CreateTrunk();
  return ISmartPtr<IObjectTrunkEx>(dynamic_cast<IObjectTrunkEx*>(trunk.Get()));
}

void ExpectMatrix(const tq_matrix& got, const tq_matrix& want) {
  const double g[6] = {got.a, got.b, got.c, got.d, got.e, got.f};
  const double w[6] = {want.a, want.b, want.c, want.d, want.e, want.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << "coefficient " << i;
}

// A page placing a form that places a cell, each composite with a matrix of its own.
class Trunks : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    form = holder.AddPage(100, 100, 0);
    cell = holder.AddPage(10, 10, 0);
    outer = static_cast<IRichCompositeEx*>(page->GetRootCollection()->CreateObject(0, RichObjectComposite));
    outer->SetContent(form.Get());
    outer->SetMatrix(tq_matrix(2, 0, 0, 2, 100, 0));
    inner = static_cast<IRichCompositeEx*>(form->GetRootCollection()->CreateObject(0, RichObjectComposite));
    inner->SetContent(cell.Get());
    inner->SetMatrix(tq_matrix(1, 0, 0, 1, 0, 30));
    group = static_cast<IRichGroupEx*>(cell->GetRootCollection()->CreateObject(0, RichObjectGroup));
    leaf = group->GetChildren()->CreateObject(0, RichObjectComposite);
    leaf->SetMatrix(tq_matrix(1, 0, 0, 1, 5, 5));
  }

  // The trunk of an object of the cell out to the page: the inner composite's own trunk runs
  // through the outer one, and continues the object's.
  ISmartPtr<IObjectTrunkEx> PageTrunk(IRichObject* object) {
    ISmartPtr<IObjectTrunkEx> innerTrunk = TrunkOf(inner);
    // AppendTo changes its argument, adding this trunk's steps at the outer end. innerTrunk
    // therefore gains the outer composite before it is itself appended to the object's trunk.
    TrunkOf(outer)->AppendTo(innerTrunk.Get());
    ISmartPtr<IObjectTrunkEx> trunk = TrunkOf(object);
    innerTrunk->AppendTo(trunk.Get());
    return trunk;
  }
  ISmartPtr<IObjectTrunkEx> LeafTrunk() { return PageTrunk(leaf); }

  // Members are destroyed in reverse order, so the smart pointers let go of the contents before
  // the holder goes. The plain pointers below hold no reference of their own.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page, form, cell;
  IRichCompositeEx* outer = nullptr;
  IRichCompositeEx* inner = nullptr;
  IRichGroupEx* group = nullptr;
  IRichObject* leaf = nullptr;
};

TEST_F(Trunks, ChainsReachTheOutermostPage) {
  ISmartPtr<IObjectTrunkEx> alone = TrunkOf(outer);
  EXPECT_EQ(alone->GetType(), kRichTrunkType);
  // An object that sits directly on the page has no composite on its way out, so both ends of the
  // index give null.
  EXPECT_EQ(alone->GetComposite(0), nullptr);
  EXPECT_EQ(alone->GetComposite(-1), nullptr);
  tq_matrix total, own;
  alone->GetTotalMatrix(total);
  outer->GetTotalMatrix(own);
  ExpectMatrix(total, own);

  ISmartPtr<IObjectTrunkEx> trunk = LeafTrunk();
  // Index 0 is the outermost composite and -1 the innermost. With two composites, 0 and -2 name
  // the same one and 2 is past the end.
  EXPECT_EQ(trunk->GetComposite(0), outer);
  EXPECT_EQ(trunk->GetComposite(-2), outer);
  EXPECT_EQ(trunk->GetComposite(-1), inner);
  EXPECT_EQ(trunk->GetComposite(2), nullptr);
  EXPECT_EQ(trunk->GetOuterContent().Get(), page.Get());
  trunk->GetTotalMatrix(total);
  tq_matrix expected;
  leaf->GetTotalMatrix(expected);
  tq_matrix step;
  // The expected total is built from the leaf outward: its own total, then the inner placement,
  // then the outer one.
  inner->GetContentMatrix(step);
  expected.Multiply(step, true);
  outer->GetContentMatrix(step);
  expected.Multiply(step, true);
  ExpectMatrix(total, expected);
  // A move of 20 page units is 10 units inside the doubled form.
  trunk->Transform(tq_matrix::MakeTranslate(20, 0));
  leaf->GetMatrix(own);
  // The leaf starts at 5 and the page move of 20 is halved by the outer scale of 2: 5 + 20 / 2 =
  // 15.
  EXPECT_NEAR(own.e, 15, 1e-9);
  EXPECT_EQ(trunk->GetParentObject(), group);
}

TEST_F(Trunks, ContainmentAndEquality) {
  ISmartPtr<IObjectTrunkEx> groupTrunk = PageTrunk(group);
  ISmartPtr<IObjectTrunkEx> leafTrunk = LeafTrunk();
  EXPECT_TRUE(groupTrunk->Contains(leafTrunk.Get()));
  // Containment is strict: a trunk does not contain itself, nor anything further out.
  EXPECT_FALSE(groupTrunk->Contains(groupTrunk.Get()));
  EXPECT_FALSE(leafTrunk->Contains(groupTrunk.Get()));
  EXPECT_TRUE(TrunkOf(outer)->Contains(leafTrunk.Get()));
  // This trunk stops at the cell, while leafTrunk goes on to the page: the same object by a
  // different path. Since outer places the form and not the cell, it is also refused as an
  // extension below.
  ISmartPtr<IObjectTrunkEx> shortTrunk = TrunkOf(leaf);
  EXPECT_TRUE(shortTrunk->IsSameObject(leafTrunk.Get()));
  EXPECT_FALSE(shortTrunk->IsEqual(leafTrunk.Get()));
  EXPECT_TRUE(LeafTrunk()->IsEqual(leafTrunk.Get()));
  EXPECT_EQ(ErrorOf([&] { shortTrunk->Contains(nullptr); }), ErrorInvalidParam);
  // A composite that does not place the trunk's outermost content cannot extend it.
  EXPECT_EQ(ErrorOf([&] { outer->ExtendTrunk(shortTrunk.Get()); }), ErrorInvalidUse);
}

TEST_F(Trunks, RemovedObjectsInvalidateTheirTrunks) {
  ISmartPtr<IObjectTrunkEx> trunk = LeafTrunk();
  group->GetChildren()->RemoveAt(0);
  EXPECT_FALSE(trunk->IsValid());
  // On an invalid trunk the object getters return null, while asking for a matrix throws.
  EXPECT_EQ(trunk->GetObject(), nullptr);
  EXPECT_EQ(trunk->GetParentObject(), nullptr);
  tq_matrix total;
  EXPECT_EQ(ErrorOf([&] { trunk->GetTotalMatrix(total); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace TQ::Content
