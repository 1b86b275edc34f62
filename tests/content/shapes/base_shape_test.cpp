/*
 * Checks the rules that the shape template CShape2D gives its subclasses: clamping, undo
 * recording, the stored keys, the local frame and the shape's lifetime. A minimal box derived from
 * it counts the requests for an undo record. Each fixture test starts with a group, its raw props
 * and a bare shape bound to them. Data goes from the setters into the shape, through UpdateGroup
 * into the props, and back through LoadData, often into a second shape on the same group so that
 * nothing held in memory can hide a missing key.
 */
#include "engine/content/shapes/base_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A box shape as the figure classes will be: the template's own rules with counted recording.
class CTestBox final : public CShape2D<IShapeObject> {
 public:
  using CShape2D::CShape2D;
  int32_t GetType() override { return ShapeRect; }
  int records = 0;
  int rebuilds = 0;
  // Stays at -1 until LoadParams finds its key, so a test can tell a value that was loaded from
  // one that was not.
  double loadedSize = -1;

 protected:
  // Returning null means no undo record is built; the tests only need to know how often one was
  // asked for. Requests during a load are left out of the count.
  CUndoShape* BeginUndo() override {
    if (!IsLoading()) ++records;
    return nullptr;
  }
  void Rebuild() override { ++rebuilds; }
  // Families load through their setters; nothing of it may be recorded.
  void LoadParams(PDF::IRawProps* props) override {
    if (props->GetKind(u"Xs") == PDF::RawPropNumber) {
      // SetSize is used on purpose, so the load passes through the same clamp as an edit. The
      // width is read back afterwards: a stored 1 shows up in loadedSize as 3.
      SetSize({props->GetNumber(u"Xs"), props->GetNumber(u"Xs")});
      loadedSize = m_keys.size.width;
    }
  }
};

class ShapeModel : public ::testing::Test {
 protected:
  // The shape is left without InitNew or LoadData, so each test picks its own starting state. It
  // is placed in the page's arena and must not be deleted by hand.
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    group->SetMarkTag(u"tqshape");
    group->GetMarkInfo()->ResetProperties(false, false);
    props = group->GetMarkInfo()->GetPropertiesRaw();
    props->SetNumber(u"T", ShapeRect);
    shape = new (page->GetArena()) CTestBox(group);
  }

  // Members are destroyed in reverse order, so the reference to the page is released before the
  // holder that made it. The raw pointers below own nothing.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichGroupEx* group = nullptr;
  PDF::IRawProps* props = nullptr;
  CTestBox* shape = nullptr;
};

TEST_F(ShapeModel, InitNewGivesAHundredSquareWithOneOutlineChild) {
  shape->InitNew();
  EXPECT_EQ(shape->GetSize().width, 100);
  EXPECT_EQ(shape->GetSize().height, 100);
  EXPECT_EQ(shape->GetPosition().x, 0);
  EXPECT_EQ(shape->GetAngle(), 0);
  ASSERT_EQ(group->GetChildren()->GetCount(), 1u);
  EXPECT_EQ(group->GetChildren()->GetAt(0)->GetType(), RichObjectVector);
  // Filling in the defaults does not count as an edit: the changed flag stays clear and no undo is
  // asked for.
  EXPECT_FALSE(shape->IsChanged());
  EXPECT_EQ(shape->records, 0);
}

TEST_F(ShapeModel, SettersClampNormaliseAndRecordOnlyRealChanges) {
  shape->InitNew();
  struct SizeCase {
    tq_size in;
    tq_size want;
  };
  // The sign is dropped first and the minimum of 3 applied after: -10 becomes 10, not 3, while 0
  // and 2.5 are raised to 3.
  const SizeCase sizes[] = {{{0, -10}, {3, 10}}, {{2.5, 3}, {3, 3}}, {{3.01, -3.01}, {3.01, 3.01}}};
  for (const SizeCase& c : sizes) {
    shape->SetSize(c.in);
    EXPECT_EQ(shape->GetSize().width, c.want.width);
    EXPECT_EQ(shape->GetSize().height, c.want.height);
  }
  struct AngleCase {
    double in;
    double want;
  };
  // Angles are brought into the range from 0 up to but not including 360. The last case is the
  // trap: -1e-18 + 360 rounds to exactly 360 in a double, which is outside the range and has to
  // come out as 0.
  const AngleCase angles[] = {{-90, 270}, {720, 0}, {359.5, 359.5}, {-360, 0}, {-1e-18, 0}};
  for (const AngleCase& c : angles) {
    SCOPED_TRACE(c.in);
    shape->SetAngle(c.in);
    EXPECT_EQ(shape->GetAngle(), c.want);
    EXPECT_LT(shape->GetAngle(), 360);
  }
  // The tables above end at a size of 3.01 by 3.01 and an angle of 0, so the calls below repeat
  // the current state. The height -3.01 matches only if it is normalised before it is compared.
  const int before = shape->records;
  // The same values and non-finite input change and record nothing.
  shape->SetSize({3.01, -3.01});
  shape->SetSize({kNaN, 5});
  shape->SetAngle(0);
  shape->SetAngle(kInf);
  shape->SetPosition({0, 0});
  shape->SetPosition({kNaN, 1});
  shape->SetDescription(u"");
  EXPECT_EQ(shape->records, before);
  EXPECT_EQ(shape->GetSize().width, 3.01);
  shape->SetDescription(u"Größe");
  EXPECT_EQ(shape->records, before + 1);
  // Null is an error, unlike the empty string, which is a valid description. The failed call
  // leaves the earlier text in place.
  EXPECT_EQ(ErrorOf([&] { shape->SetDescription(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(shape->GetDescription()->GetView(), u"Größe");
}

TEST_F(ShapeModel, UpdateGroupWritesTheCommonKeysThatLoadDataReadsBack) {
  struct Case {
    double angle;
    const char16_t* description;
    bool angleKey;
  };
  // An angle of 0.5 or 1 is not stored and reads back as 0, while 1.5 is stored. The order
  // matters: the last case follows 270, so its small angle must also remove the key left by the
  // case before.
  const Case cases[] = {{0.5, u"", false}, {1.5, u"Straße", true}, {270, u"x", true}, {1, u"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // Plants an old description, so the cases with an empty text prove that the key is removed and
    // not merely left unwritten.
    props->SetText(u"D", u"old", false);
    shape->SetPosition({1234.56789, -20});
    shape->SetSize({40, 60});
    shape->SetAngle(c.angle);
    shape->SetDescription(c.description);
    ASSERT_TRUE(shape->UpdateGroup());
    EXPECT_FALSE(shape->IsChanged());
    EXPECT_EQ(props->GetKind(u"Ag") == PDF::RawPropNumber, c.angleKey);
    EXPECT_EQ(props->GetKind(u"D") == PDF::RawPropString, *c.description != 0);
    CTestBox* back = new (page->GetArena()) CTestBox(group);
    back->LoadData();
    EXPECT_NEAR(back->GetPosition().x, 1234.5679, 1e-4);
    EXPECT_EQ(back->GetSize().height, 60);
    EXPECT_EQ(back->GetAngle(), c.angleKey ? c.angle : 0);
    EXPECT_EQ(back->GetDescription()->GetView(), std::u16string_view(c.description));
    EXPECT_EQ(back->records, 0);
  }
}

TEST_F(ShapeModel, LoadDataTakesStoredValuesAsTheyAreAndRecordsNothing) {
  props->SetNumber(u"Ox", 5);
  props->SetNumber(u"Oy", 6);
  props->SetNumber(u"Sw", 1);
  props->SetNumber(u"Sh", 2);
  props->SetNumber(u"Ag", 400);
  // The common keys give a size of 1 by 2, then LoadParams runs SetSize on this value and replaces
  // it with 3 by 3. The expected width of 3 therefore depends on LoadParams running last.
  props->SetNumber(u"Xs", 1);
  shape->SetDescription(u"kept");
  const int before = shape->records;
  shape->LoadData();
  EXPECT_EQ(shape->GetSize().width, 3) << "a family setter still clamps while loading";
  EXPECT_EQ(shape->loadedSize, 3);
  // 400 is kept as stored; the setter would have turned it into 40.
  EXPECT_EQ(shape->GetAngle(), 400);
  // The props hold no description here, and a load without that key leaves the current text alone.
  EXPECT_EQ(shape->GetDescription()->GetView(), u"kept");
  EXPECT_EQ(shape->records, before);
  EXPECT_FALSE(shape->IsChanged());
  // Recording is back after the load.
  shape->SetAngle(10);
  EXPECT_EQ(shape->records, before + 1);
  EXPECT_EQ(shape->GetAngle(), 10);

  props->SetText(u"Ag", u"12", false);
  // Without this key LoadParams never calls SetSize, so the stored width of 1 stays visible.
  props->Remove(u"Xs");
  CTestBox* textAngle = new (page->GetArena()) CTestBox(group);
  textAngle->LoadData();
  EXPECT_EQ(textAngle->GetAngle(), 0);
  EXPECT_EQ(textAngle->GetSize().width, 1) << "stored sizes are not clamped";

  // Stored numbers that are not finite: a required key fails as a missing one, the angle is 0.
  struct Hostile {
    const char16_t* key;
    double value;
    bool fails;
  };
  const Hostile hostile[] = {{u"Ox", kNaN, true},  {u"Sw", kInf, true},  {u"Sh", -kInf, true},
                             {u"Ag", kNaN, false}, {u"Ag", kInf, false}, {u"Oy", 1e30, false}};
  for (const Hostile& c : hostile) {
    SCOPED_TRACE(std::u16string_view(c.key).size() + c.value);
    // Every key is put back first, so each case has just one unusual value.
    props->SetNumber(u"Ox", 5);
    props->SetNumber(u"Oy", 6);
    props->SetNumber(u"Sw", 1);
    props->SetNumber(u"Sh", 2);
    props->Remove(u"Ag");
    props->SetNumber(c.key, c.value);
    CTestBox* loaded = new (page->GetArena()) CTestBox(group);
    const int error = ErrorOf([&] { loaded->LoadData(); });
    // The value is read back from the props because they may not keep a NaN or an infinity. A
    // failure is expected only if the number is still not finite there; 1e30 is finite and has to
    // load.
    EXPECT_EQ(error != 0, c.fails && !std::isfinite(props->GetNumber(c.key)));
    // Checked after failed loads too: the exception must not leave a bad number in the shape.
    EXPECT_TRUE(std::isfinite(loaded->GetPosition().x) && std::isfinite(loaded->GetPosition().y));
    EXPECT_TRUE(std::isfinite(loaded->GetSize().width) && std::isfinite(loaded->GetSize().height));
    EXPECT_TRUE(std::isfinite(loaded->GetAngle()));
  }
  props->SetNumber(u"Sw", 1);
  props->SetNumber(u"Oy", 6);
  props->Remove(u"Ag");

  props->Remove(u"Sh");
  CTestBox* broken = new (page->GetArena()) CTestBox(group);
  EXPECT_NE(ErrorOf([&] { broken->LoadData(); }), 0);
  EXPECT_EQ(broken->GetSize().width, 1) << "keys read before the missing one keep their values";
  // If the exception left the shape in its loading state, BeginUndo would skip this edit and the
  // count would stay at 0.
  broken->SetAngle(20);
  EXPECT_EQ(broken->records, 1) << "a failed load leaves recording on";
}

TEST_F(ShapeModel, TheLocalFrameSitsAtTheBoxCentreTurnedByTheAngle) {
  shape->SetPosition({10, 20});
  shape->SetSize({40, 60});
  struct Case {
    double angle;
  };
  // The box centre is (10 + 40 / 2, 20 + 60 / 2) = (30, 50). At 90 degrees the local point (5, -3)
  // goes to (30 + 3, 50 + 5) = (33, 55).
  for (const Case& c : {Case{0}, Case{90}, Case{37}, Case{270}}) {
    SCOPED_TRACE(c.angle);
    shape->SetAngle(c.angle);
    const double radians = c.angle * M_PI / 180;
    for (const tq_point& local : {tq_point(0, 0), tq_point(5, -3), tq_point(-20, 30)}) {
      tq_point turned = local;
      tq_matrix matrix;
      shape->GetMatrix(matrix, true);
      matrix.TransformPoint(turned);
      EXPECT_NEAR(turned.x, 30 + local.x * std::cos(radians) - local.y * std::sin(radians), 1e-9);
      EXPECT_NEAR(turned.y, 50 + local.x * std::sin(radians) + local.y * std::cos(radians), 1e-9);
      tq_point moved = local;
      // The matrix still holds the turned frame from above, so GetMatrix has to replace its
      // contents, not multiply into them. Passing false leaves out the turn and keeps the shift to
      // the centre.
      shape->GetMatrix(matrix, false);
      matrix.TransformPoint(moved);
      EXPECT_NEAR(moved.x, 30 + local.x, 1e-9);
      EXPECT_NEAR(moved.y, 50 + local.y, 1e-9);
    }
  }
  // The angle is still 270 here, yet the local rectangle stays upright and centred on the origin,
  // from -40 / 2 and -60 / 2.
  const tq_rect local = shape->GetLocalRect();
  EXPECT_EQ(local.x, -20);
  EXPECT_EQ(local.y, -30);
  EXPECT_EQ(local.width, 40);
  EXPECT_EQ(local.height, 60);
}

TEST_F(ShapeModel, SetNumberIfChangedKeepsValuesWithinAThousandth) {
  struct Case {
    bool preset;
    double stored;
    double value;
    double want;
  };
  // 1.0005 is within 0.001 of the stored 1 and is dropped; 1.002 is written. A stored NaN must not
  // block the write, although a test for a difference above the limit is false for NaN.
  const Case cases[] = {
      {false, 0, 2.5, 2.5}, {true, 1, 1.0005, 1}, {true, 1, 1.002, 1.002}, {true, kNaN, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    props->Remove(u"k");
    if (c.preset) props->SetNumber(u"k", c.stored);
    SetNumberIfChanged(props, u"k", c.value);
    EXPECT_NEAR(props->GetNumber(u"k"), c.want, 1e-6);
  }
  props->SetText(u"k", u"1", false);
  // The text reads as the same value, but the key must still be rewritten as a number.
  SetNumberIfChanged(props, u"k", 1);
  EXPECT_EQ(props->GetKind(u"k"), PDF::RawPropNumber);
  EXPECT_EQ(ReadShapeInt(props, u"k", 0, 5, 4), 1);
  // The last argument is the fallback, returned when the key is missing.
  EXPECT_EQ(ReadShapeInt(props, u"missing", 0, 5, 4), 4);
}

// A shape's life ends once, with its content, whoever made it: the factory or a family of its own
// carved from the arena by hand; the heap it holds goes with it (the sanitizer's leak check).
class CCountedBox final : public CShape2D<IShapeObject> {
 public:
  // The counter belongs to the test and is written by the destructor, so it must outlive the
  // content that holds the shape.
  CCountedBox(IRichGroupEx* group, int* ended) : CShape2D(group), m_ended(ended) {}
  ~CCountedBox() override { ++*m_ended; }
  int32_t GetType() override { return ShapeRect; }

 protected:
  void Rebuild() override {}

 private:
  int* m_ended;
};

TEST(ShapeLifetime, EndsOnceWhenTheContentGoes) {
  // Declared outside the inner block, because the shape's destructor runs while that block is
  // being left.
  int ended = 0;
  {
    CRCHolder holder;
    ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
    auto* group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    auto* shape = new (page->GetArena()) CCountedBox(group, &ended);
    shape->InitNew();
    shape->SetDescription(u"A description long enough to live on the heap, not in the string");
    // A table made by the factory holds rows, columns and cells on the heap.
    auto* tableGroup =
        static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(1, RichObjectGroup));
    ASSERT_TRUE(static_cast<CRichGroup*>(tableGroup)->MakeShape(ShapeTable));
    ASSERT_NE(tableGroup->GetShapeObject(), nullptr);
    EXPECT_EQ(ended, 0);
  }
  // Exactly 1 rules out both a destructor that was skipped, which would leak the description, and
  // one that ran twice.
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace TQ::Content
