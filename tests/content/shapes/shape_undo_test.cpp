// Shape changes on the viewer's undo stack: every setter does, undoes and redoes (held as a dump of
// the parameters and of the "tqshape" keys the next rebuild writes), the same value records
// nothing, loading records nothing, and a drag made of steps is grouped only by a transaction.

#include "engine/content/shapes/shape_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ::Content {
namespace {

// A box with one family parameter of its own (kind 5, stored as "P0"), read back through its
// setter as families do.
class CUndoBox final : public CShape2D<IShapeObject> {
 public:
  using CShape2D::CShape2D;
  int32_t GetType() override { return ShapeRect; }

  double GetRadius() const { return m_radius; }
  void SetRadius(double radius) {
    if (!std::isfinite(radius)) return;
    radius = std::fmax(0, radius);
    if (IsSameShapeValue(radius, m_radius)) return;
    if (CUndoShape* undo = BeginUndo()) undo->AddItem(kRadiusKind, m_radius, radius);
    m_radius = radius;
    MarkChanged();
  }

  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override {
    if (CShape2D::ApplyUndoItem(item, undo)) return true;
    if (!item || item->GetKind() != kRadiusKind || !GetShapeUndoValue(item, undo, m_radius)) return false;
    MarkChanged();
    return true;
  }

 protected:
  void Rebuild() override {}
  void LoadParams(PDF::IRawProps* props) override {
    if (props->GetKind(u"P0") == PDF::RawPropNumber) SetRadius(props->GetNumber(u"P0"));
  }
  void SaveParams(PDF::IRawProps* props) override { SetNumberIfChanged(props, u"P0", m_radius); }

 private:
  static constexpr int32_t kRadiusKind = ShapeUndoFirstFamilyKind;
  double m_radius = 0;
};

std::string Number(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000).ptr;
  return std::string(buffer, end);
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(c), 16).ptr;
      out += "\\u" + std::string(buffer, end);
    }
  }
  return out;
}

class ShapeUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    stack.SetLimit(100);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    group->SetMarkTag(u"tqshape");
    group->GetMarkInfo()->ResetProperties(false, false);
    props = group->GetMarkInfo()->GetPropertiesRaw();
    props->SetNumber(u"T", ShapeRect);
    shape = new (page->GetArena()) CUndoBox(group);
    shape->InitNew();
    // A start that is not the default in any parameter, made without recording.
    stack.SetRecording(Viewer::UndoRecordRichContent, false);
    shape->SetPosition({31.5, -12});
    shape->SetSize({140, 60});
    shape->SetAngle(20);
    shape->SetDescription(u"Start");
    shape->SetRadius(4);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    shape->UpdateGroup();
    // Making the group and its block were edits of the content of their own.
    stack.Clear();
  }

  // The parameters, then every key of the block the rebuild wrote, in order.
  std::string Dump() {
    shape->UpdateGroup();
    const tq_point p = shape->GetPosition();
    const tq_size s = shape->GetSize();
    std::string out = "pos " + Number(p.x) + "," + Number(p.y) + " size " + Number(s.width) + "," +
                      Number(s.height) + " angle " + Number(shape->GetAngle()) + " radius " +
                      Number(shape->GetRadius()) + " text " + Utf8(shape->GetDescription()->GetView()) + " |";
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < props->GetCount(); ++i) {
      const std::u16string key(props->GetKeyAt(i)->GetView());
      std::string line = " " + Utf8(key) + "=";
      if (props->GetKind(key.c_str()) == PDF::RawPropNumber)
        line += Number(props->GetNumber(key.c_str()));
      else if (props->GetKind(key.c_str()) == PDF::RawPropString)
        line += "'" + Utf8(props->GetText(key.c_str())->GetView()) + "'";
      else
        line += "?";
      keys.push_back(line);
    }
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) out += key;
    return out;
  }

  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichGroupEx* group = nullptr;
  PDF::IRawProps* props = nullptr;
  CUndoBox* shape = nullptr;
};

TEST_F(ShapeUndo, EverySetterDoesUndoesAndRedoes) {
  struct Case {
    const char* name;
    std::function<void(CUndoBox*)> set;
    // A part the dump after the change holds.
    const char* after;
  };
  const Case cases[] = {
      {"position",
       [](CUndoBox* s) {
         s->SetPosition({-250.25, 1e4});
       },
       "Ox=-250.25 Oy=10000"},
      {"size",
       [](CUndoBox* s) {
         s->SetSize({33.5, 480});
       },
       "Sh=480 Sw=33.5"},
      // The clamped value is what is recorded, so redo gives 3 by 3.
      {"size below the minimum",
       [](CUndoBox* s) {
         s->SetSize({0, 0});
       },
       "Sh=3 Sw=3"},
      {"negative size",
       [](CUndoBox* s) {
         s->SetSize({-40, 2.5});
       },
       "Sh=3 Sw=40"},
      // -90 records 270.
      {"angle", [](CUndoBox* s) { s->SetAngle(-90); }, "Ag=270"},
      // An angle of 0 leaves no "Ag"; undo brings it back.
      {"angle to none", [](CUndoBox* s) { s->SetAngle(360); }, "angle 0 "},
      {"description", [](CUndoBox* s) { s->SetDescription(u"Größe ✓"); }, "D='Gr\\uf6\\udfe \\u2713'"},
      // Longer than any string keeps inline: freed with the content, as the shape never is.
      {"long description", [](CUndoBox* s) { s->SetDescription(u"A description of forty-odd characters."); },
       "D='A description of forty-odd characters.'"},
      // An empty description removes "D"; undo writes it again.
      {"description emptied", [](CUndoBox* s) { s->SetDescription(u""); }, "text  |"},
      {"family parameter", [](CUndoBox* s) { s->SetRadius(17.25); }, "P0=17.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Dump();
    const uint32_t count = stack.GetUndoCount();
    c.set(shape);
    const std::string after = Dump();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find(c.after), std::string::npos) << after;
    EXPECT_EQ(stack.GetUndoCount(), count + 1);
    ASSERT_TRUE(stack.Undo());
    EXPECT_TRUE(shape->IsChanged());
    EXPECT_EQ(Dump(), before);
    ASSERT_TRUE(stack.Redo());
    EXPECT_EQ(Dump(), after);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(), before);
    // Back at the start for the next case, with the redo part cut by the next change.
  }
  // Undo records nothing of its own.
  EXPECT_EQ(stack.GetUndoCount(), 0u);
}

TEST_F(ShapeUndo, TheCurrentValueRecordsNothing) {
  const std::string before = Dump();
  const tq_point p = shape->GetPosition();
  const tq_size s = shape->GetSize();
  shape->SetPosition(p);
  shape->SetPosition({p.x + 0.0009, p.y - 0.0009});
  shape->SetSize(s);
  shape->SetSize({-s.width, -s.height});
  shape->SetSize({s.width + 0.0005, s.height});
  shape->SetAngle(20);
  shape->SetAngle(380);
  shape->SetAngle(-340.0004);
  shape->SetDescription(u"Start");
  shape->SetRadius(4);
  shape->SetRadius(4.0009);
  // Non-finite input changes nothing either.
  shape->SetPosition({std::nan(""), 0});
  shape->SetAngle(HUGE_VAL);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(Dump(), before);
  // Beyond the tolerance each is one step.
  shape->SetPosition({p.x + 0.002, p.y});
  shape->SetSize({s.width, s.height + 0.002});
  EXPECT_EQ(stack.GetUndoCount(), 2u);
}

TEST_F(ShapeUndo, LoadingRecordsNothingAndReadsWhatWasWritten) {
  shape->SetRadius(9.5);
  shape->SetAngle(47);
  const std::string written = Dump();
  stack.Clear();
  // The family reads its key through its own setter; nothing of the load is recorded.
  props->SetNumber(u"P0", 2.5);
  shape->LoadData();
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(shape->GetRadius(), 2.5);
  EXPECT_EQ(shape->GetAngle(), 47);
  EXPECT_FALSE(shape->IsChanged());
  // After the load the setters record again.
  shape->SetRadius(3);
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(shape->GetRadius(), 2.5);
  EXPECT_NE(written, Dump());
}

TEST_F(ShapeUndo, NothingRecordsWithoutAStackThatTakesRichContentEdits) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"recording of rich content off", [&] { stack.SetRecording(Viewer::UndoRecordRichContent, false); }},
      {"only other kinds recorded",
       [&] {
         stack.SetRecording(Viewer::UndoRecordRichContent, false);
         stack.SetRecording(Viewer::UndoRecordDefault | Viewer::UndoRecordPDF, true);
       }},
      {"undo off", [&] { stack.SetLimit(0); }},
      {"no stack attached", [&] { page->SetUndoStack(nullptr); }},
  };
  double x = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    x += 10;
    shape->SetPosition({x, 5});
    EXPECT_EQ(shape->GetPosition().x, x);
    EXPECT_EQ(stack.GetUndoCount(), 0u);
    EXPECT_EQ(stack.GetRedoCount(), 0u);
    stack.SetLimit(100);
    stack.SetRecording(0xFFFFFFFF, false);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page->SetUndoStack(&stack);
  }
}

TEST_F(ShapeUndo, EachCallIsOneStepUnlessATransactionGroupsThem) {
  const tq_point start = shape->GetPosition();
  shape->SetPosition({1, 1});
  shape->SetAngle(90);
  EXPECT_EQ(stack.GetUndoCount(), 2u);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(shape->GetAngle(), 20);
  EXPECT_EQ(shape->GetPosition().x, 1);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(shape->GetPosition().x, start.x);

  // A drag of the body in three steps inside one transaction is one step.
  const tq_matrix view(2, 0, 0, 2, 10, 10);
  Viewer::CTrackerStyle style(3);
  const std::string before = Dump();
  {
    ISmartPtr<Viewer::IUndoTransaction> transaction = stack.BeginTransaction();
    ASSERT_TRUE(transaction);
    tq_point centre(start.x + 70, start.y + 30);
    view.TransformPoint(centre);
    const int32_t body = shape->HitTestHandle(view, centre, &style);
    ASSERT_EQ(shape->GetHandleKind(body), ShapeHandleBody);
    EXPECT_FALSE(shape->TrackHandle(body, view, centre, 0, true));
    for (double step : {4.0, 9.0, 30.0})
      EXPECT_TRUE(shape->TrackHandle(body, view, {centre.x + step, centre.y - step}, 0, false));
  }
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  // 30 device units at scale 2.
  EXPECT_NEAR(shape->GetPosition().x, start.x + 15, 1e-9);
  EXPECT_NEAR(shape->GetPosition().y, start.y - 15, 1e-9);
  const std::string moved = Dump();
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(Dump(), before);
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(Dump(), moved);
}

// A step of another object whose undo and redo move the shape, as a step that edits several
// objects may.
class CMoveStep final : public CRCUndoOperation {
 public:
  CMoveStep(IRichContentEx* content, CUndoBox* shape) : CRCUndoOperation(content), m_shape(shape) {}
  void Undo() override { m_shape->SetPosition({5, 5}); }
  void Redo() override { m_shape->SetPosition({6, 6}); }

 private:
  CUndoBox* m_shape;
};

TEST_F(ShapeUndo, ASetterCalledWhileAStepRunsChangesWithoutRecording) {
  ISmartPtr<CMoveStep> step = MakeRef<CMoveStep>(page.Get(), shape);
  stack.Push(step.Get());
  step = nullptr;
  // The stack takes nothing while a step runs: the setter's operation is refused and no item
  // may be added to it.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(shape->GetPosition().x, 5);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(stack.GetRedoCount(), 1u);
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(shape->GetPosition().x, 6);
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  EXPECT_EQ(stack.GetRedoCount(), 0u);
}

TEST_F(ShapeUndo, ItemsOfUnknownKindsOrTypesChangeNothing) {
  const std::string before = Dump();
  ISmartPtr<CShapeUndoParam> unknown = MakeRef<CShapeUndoItemT<double>>(77, 1.0, 2.0);
  EXPECT_FALSE(shape->ApplyUndoItem(unknown.Get(), true));
  // A position kind that carries a number, not a point.
  ISmartPtr<CShapeUndoParam> mistyped = MakeRef<CShapeUndoItemT<double>>(ShapeUndoPosition, 1.0, 2.0);
  EXPECT_FALSE(shape->ApplyUndoItem(mistyped.Get(), false));
  EXPECT_FALSE(shape->ApplyUndoItem(nullptr, false));
  EXPECT_EQ(Dump(), before);
  // An operation holding them undoes and redoes the items it knows only.
  ISmartPtr<CUndoShape> operation = MakeRef<CUndoShape>(page.Get(), shape);
  operation->AddItem(ShapeUndoAngle, 20.0, 200.0);
  operation->AddItem(99, true, false);
  operation->Redo();
  EXPECT_EQ(shape->GetAngle(), 200);
  operation->Undo();
  EXPECT_EQ(shape->GetAngle(), 20);
}

}  // namespace
}  // namespace TQ::Content
