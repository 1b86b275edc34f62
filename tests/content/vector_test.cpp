/*
 * Exercises the vector objects of a page and the pens, dash styles, brushes and paths they use,
 * through the engine's own interfaces. The tests share one fixture: a page whose edits are
 * recorded on an undo stack. Edits go in through setters and come back through getters, often
 * after Undo or Redo, so the order of the edits decides what the later checks expect. A second
 * page from the same holder stands for foreign content, whose resources must be refused by setters
 * and cloned by copies.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

class Vectors : public ::testing::Test {
 protected:
  // Recording is switched on before the stack is given to the page, so edits made by a test body
  // are recorded from the first one.
  void SetUp() override {
    stack.SetLimit(1000);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    root = page->GetRootCollection();
  }

  // Appends at index GetCount(), so earlier objects keep their places. The cast relies on
  // RichObjectVector being the type created.
  IRichVectorEx* NewVector() {
    return static_cast<IRichVectorEx*>(root->CreateObject(root->GetCount(), RichObjectVector));
  }

  // Declared first and so destroyed last: the page holds this stack's address and must go before
  // it.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  // Plain pointer taken from the page, not a reference of its own; the page member keeps its
  // source alive.
  IRichCollectionEx* root = nullptr;
};

TEST_F(Vectors, PensAndDashStylesAreRecordedAndMarkTheContent) {
  IPen* pen = page->CreatePen(1.5);
  EXPECT_EQ(pen->GetWidth(), 1.5);
  EXPECT_EQ(pen->GetLineCap(), 0);
  EXPECT_EQ(pen->GetLineJoin(), 0);
  EXPECT_EQ(pen->GetMiterLimit(), 10.0);
  EXPECT_EQ(pen->GetDashStyle(), nullptr);
  ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
  // A null style and a style of another page fail with different errors, and neither may touch the
  // pen.
  EXPECT_EQ(ErrorOf([&] { pen->SetDashStyle(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { pen->SetDashStyle(other->CreateDashStyle()); }), ErrorInvalidUse);
  EXPECT_EQ(pen->GetDashStyle(), nullptr);

  IDashStyle* dashes = page->CreateDashStyle();
  page->SetLoaded(true);
  dashes->AddDash(3);
  EXPECT_TRUE(page->IsModified());
  dashes->AddDash(1);
  dashes->SetPhase(0.5);
  pen->SetDashStyle(dashes);
  page->SetLoaded(true);
  pen->SetWidth(4);
  EXPECT_TRUE(page->IsModified());
  // Undo runs backwards through width, dash style, phase and the second dash. The two Redo calls
  // bring back just the dash and the phase, so ClearDashes starts from two dashes and phase 0.5.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(pen->GetWidth(), 1.5);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(pen->GetDashStyle(), nullptr);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(dashes->GetPhase(), 0);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(dashes->GetCount(), 1u);
  ASSERT_TRUE(stack.Redo());
  ASSERT_TRUE(stack.Redo());
  dashes->ClearDashes();
  EXPECT_EQ(dashes->GetCount(), 0u);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(dashes->GetCount(), 2u);
  EXPECT_EQ(dashes->GetDash(1), 1);
  EXPECT_EQ(dashes->GetPhase(), 0.5);
  EXPECT_EQ(ErrorOf([&] { dashes->GetDash(2); }), ErrorOutOfRange);
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(dashes->GetCount(), 0u);

  // The style has to be set again, since its step was undone above and not redone.
  pen->SetDashStyle(dashes);
  IPen* copy = pen->Clone(other.Get());
  // Cloning a pen twice into one content gives the same copy, while a dash style gives a new
  // object each time.
  EXPECT_EQ(pen->Clone(other.Get()), copy);
  EXPECT_NE(copy->GetDashStyle(), nullptr);
  EXPECT_NE(dashes->Clone(other.Get()), dashes->Clone(other.Get()));
}

TEST_F(Vectors, BoundsIncludeWidePensAndThinLines) {
  IRichVectorEx* vector = NewVector();
  tq_rect bounds{1, 2, 3, 4};
  vector->GetBounds(tq_matrix(), bounds);
  // With no path, and then with an empty one, GetBounds must leave the caller's rectangle as it
  // was.
  EXPECT_EQ(bounds, tq_rect(1, 2, 3, 4));
  IPath* path = page->CreatePath();
  vector->SetPath(path);
  vector->GetBounds(tq_matrix(), bounds);
  EXPECT_EQ(bounds, tq_rect(1, 2, 3, 4));
  path->AddRect({10, 10, 20, 30}, true, true);
  struct Case {
    double width;
    tq_rect expected;
  };
  // Scale 2 turns the rectangle into 20, 20, 40, 60. Pen width 2 adds half its width times the
  // scale, 1 * 2 = 2, on each side: 18, 18, 44, 64. Width 0.5 adds nothing.
  for (const Case& c : {Case{0.5, {20, 20, 40, 60}}, Case{2, {18, 18, 44, 64}}}) {
    SCOPED_TRACE(c.width);
    vector->SetPen(page->CreatePen(c.width));
    vector->GetBounds(tq_matrix(2, 0, 0, 2, 0, 0), bounds);
    EXPECT_EQ(bounds, c.expected);
  }
  IRichVectorEx* line = NewVector();
  IPath* flat = page->CreatePath();
  flat->AddLine({0, 5}, {50, 5});
  line->SetPath(flat);
  line->GetBounds(tq_matrix(), bounds);
  // A level line has no height of its own, so the bounds get 0.001 instead of zero.
  EXPECT_EQ(bounds, tq_rect(0, 5, 50, 0.001));
}

TEST_F(Vectors, ResourcesAreCheckedRecordedAndUndone) {
  IRichVectorEx* vector = NewVector();
  ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
  // Read after NewVector, so that steps made by creating the vector do not count.
  const uint32_t steps = stack.GetUndoCount();
  EXPECT_EQ(ErrorOf([&] { vector->SetPath(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { vector->SetPath(other->CreatePath()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { vector->SetFillBrush(other->CreateBrush(BrushSolid)); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { vector->SetPen(other->CreatePen(1)); }), ErrorInvalidUse);
  EXPECT_EQ(stack.GetUndoCount(), steps);

  IPath* path = page->CreatePath();
  IBrush* fill = page->CreateBrush(BrushSolid);
  IPen* pen = page->CreatePen(1);
  vector->SetPath(path);
  vector->SetFillBrush(fill);
  vector->SetPen(pen);
  vector->SetPen(nullptr);
  // Four setters, four steps: creating the resources adds none, and a null pen is a valid value,
  // unlike a null path.
  EXPECT_EQ(stack.GetUndoCount(), steps + 4);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(vector->GetPen(), pen);
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(vector->GetFillBrush(), nullptr);
  EXPECT_EQ(vector->GetPath(), path);
  // Three steps have been undone, so the sum is steps + 1 to undo plus 3 to redo. AttachPath must
  // neither add a step nor drop those waiting for Redo.
  const uint32_t before = stack.GetUndoCount() + stack.GetRedoCount();
  vector->AttachPath(nullptr);
  EXPECT_EQ(vector->GetPath(), nullptr);
  EXPECT_EQ(stack.GetUndoCount() + stack.GetRedoCount(), before);
}

TEST_F(Vectors, CopiesShareWhatTheirSourcesShared) {
  IBrush* fill = page->CreateBrush(BrushSolid);
  IBrush* stroke = page->CreateBrush(BrushLinear);
  IPen* pen = page->CreatePen(2);
  IPath* path = page->CreatePath();
  path->AddRect({0, 0, 5, 5}, true, true);
  IMarkInfoEx* mark = page->CreateMarkInfo(u"Figure", nullptr);
  mark->ResetProperties(false, false);
  for (int i = 0; i < 1000; ++i) {
    IRichVectorEx* vector = NewVector();
    vector->SetFillBrush(fill);
    vector->SetStrokeBrush(stroke);
    vector->SetPen(pen);
    vector->SetPath(path);
    ToRichObjectEx(vector)->SetMarkInfo(mark);
  }
  ISmartPtr<IRichContentEx> target = holder.AddPage(612, 792, 0);
  IRichCollectionEx* into = target->GetRootCollection();
  into->InsertCollection(0, root);
  ASSERT_EQ(into->GetCount(), 1000u);
  // Sets of addresses: a size of 1 after 1000 copies proves that a shared resource was cloned once
  // for the whole insertion, not once per object.
  std::set<const void*> fills, strokes, pens, paths, marks;
  for (uint32_t i = 0; i < into->GetCount(); ++i) {
    auto* copy = static_cast<IRichVectorEx*>(into->GetAt(i));
    fills.insert(copy->GetFillBrush());
    strokes.insert(copy->GetStrokeBrush());
    pens.insert(copy->GetPen());
    paths.insert(copy->GetPath());
    marks.insert(copy->GetMarkInfo());
  }
  for (const auto* set : {&fills, &strokes, &pens, &paths, &marks}) EXPECT_EQ(set->size(), 1u);
  EXPECT_NE(*fills.begin(), fill);
  EXPECT_EQ(static_cast<IBrush*>(const_cast<void*>(*fills.begin()))->GetContent().Get(), target.Get());
  EXPECT_NE(*marks.begin(), mark);
  // Within one content a copy shares the very resources.
  auto* again = static_cast<IRichVectorEx*>(root->Insert(0, root->GetAt(0)));
  EXPECT_EQ(again->GetFillBrush(), fill);
  EXPECT_EQ(again->GetPath(), path);
}

}  // namespace
}  // namespace TQ::Content
