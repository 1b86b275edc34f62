// The text-box tool: a rectangle dragged out on a page under zoom and view turns, the minimum
// size, the create-by-drag switch, the app's rich-text box attached and typed into, the box moved
// by its grips, and clicks away from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/tool_text_box.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/tools/annot_tool_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CAnnotToolHost;
using Testing::ViewSetup;

CToolTextBox* Tool(CAnnotToolHost& t) { return dynamic_cast<CToolTextBox*>(t.host.viewer->GetTool()); }

// The rectangle, in the tool's page space, that two PDF points span in the view.
tq_rect Spanned(CAnnotToolHost& t, tq_point a, tq_point b) {
  const tq_point va = t.View(a), vb = t.View(b);
  IViewerCanvasEx* canvas = t.host.viewer->GetCanvas();
  const tq_point pa =
      AnnotToolPagePoint(canvas, t.page, int32_t(std::lround(va.x)), int32_t(std::lround(va.y)));
  const tq_point pb =
      AnnotToolPagePoint(canvas, t.page, int32_t(std::lround(vb.x)), int32_t(std::lround(vb.y)));
  return tq_rect{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::fabs(pa.x - pb.x), std::fabs(pa.y - pb.y)};
}

void ExpectRect(const tq_rect& got, const tq_rect& want) {
  EXPECT_NEAR(got.x, want.x, 0.01);
  EXPECT_NEAR(got.y, want.y, 0.01);
  EXPECT_NEAR(got.width, want.width, 0.01);
  EXPECT_NEAR(got.height, want.height, 0.01);
}

const ViewSetup kSetups[] = {
    {"rects.pdf", 0, 1, 0},
    {"rects.pdf", 0, 2, 90},
    {"rotated.pdf", 0, 2, 90},
};

class TextBoxTool : public ::testing::TestWithParam<ViewSetup> {};

TEST_P(TextBoxTool, ADragOffTheFrameCreatesTheBoxItSpans) {
  CAnnotToolHost t(GetParam(), tool_mode_text_box);
  CToolTextBox* tool = Tool(t);
  ASSERT_TRUE(tool);
  t.Drag({100, 100}, {220, 160});
  ASSERT_FALSE(t.states.empty());
  EXPECT_EQ(t.states.front(), tool_text_box_started);
  EXPECT_EQ(t.states.back(), tool_text_box_created);
  EXPECT_EQ(tool->GetPage(), t.page);
  ExpectRect(tool->GetBoxRect(), Spanned(t, {100, 100}, {220, 160}));
}

INSTANTIATE_TEST_SUITE_P(Views, TextBoxTool, ::testing::ValuesIn(kSetups));

TEST(TextBoxToolEdges, TinyDragsAndDragsWithoutCreateMakeNoBox) {
  CAnnotToolHost t({"rects.pdf", 0, 1, 0}, tool_mode_text_box);
  CToolTextBox* tool = Tool(t);
  ASSERT_TRUE(tool);
  // Below the tracker's minimum of 12 by 6 the drag only finishes.
  t.Drag({100, 100}, {108, 104});
  EXPECT_EQ(t.states.back(), kToolStateFinished);
  EXPECT_EQ(tool->GetBoxRect().width, 0);
  t.states.clear();
  tool->SetCreateByDrag(false);
  t.Press({100, 100});
  EXPECT_FALSE(tool->GetTracker()->IsCreating());
  t.Move({200, 150});
  t.Release({200, 150});
  EXPECT_EQ(std::count(t.states.begin(), t.states.end(), tool_text_box_created), 0);
  EXPECT_EQ(tool->GetBoxRect().width, 0);
  // A canceled start ends the press before any rubber band.
  tool->SetCreateByDrag(true);
  t.onState = [](uint32_t state, IViewerEvent* e) {
    if (state == tool_text_box_started) dynamic_cast<IViewerCancelableEvent*>(e)->Cancel();
  };
  t.Press({100, 100});
  EXPECT_FALSE(tool->GetTracker()->IsDragging());
  t.Release({100, 100});
}

TEST(TextBoxToolEdges, AttachingNeedsAPage) {
  CAnnotToolHost t({"rects.pdf", 0, 1, 0}, tool_mode_text_box);
  CToolTextBox* tool = Tool(t);
  ISmartPtr<XHTML::CXHTMLTextBox> box = XHTML::CXHTMLTextBox::Create();
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->SetTextObject(box.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->SetPage(99); }), ErrorOutOfRange);
  EXPECT_EQ(tool->GetTextEditor(), nullptr);
}

// The host answers a new box by attaching its rich-text box; typing goes into the box's rich
// text, a drag of a grip resizes the box and a press away from it says so.
TEST(TextBoxToolEdges, TheAttachedBoxIsTypedIntoResizedAndClickedAway) {
  CAnnotToolHost t({"rects.pdf", 0, 1, 0}, tool_mode_text_box);
  CToolTextBox* tool = Tool(t);
  ISmartPtr<XHTML::CXHTMLTextBox> box = XHTML::CXHTMLTextBox::Create();
  box->SetBorderColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  box->SetBorderWidth(1);
  box->SetBorderStyle(1);
  t.onState = [&](uint32_t state, IViewerEvent*) {
    if (state == tool_text_box_created) tool->SetTextObject(box.Get());
  };
  t.Drag({100, 100}, {300, 200});
  ASSERT_EQ(t.states.back(), tool_text_box_created);
  ASSERT_TRUE(tool->GetControl());
  EXPECT_EQ(tool->GetTextObject().Get(), static_cast<XHTML::ITextBoxEx*>(box.Get()));
  t.host.DrawAll();
  IRichTextEditorEx* editor = tool->GetTextEditor();
  ASSERT_TRUE(editor);
  editor->InsertText(u"Ünïcode box");
  EXPECT_EQ(GetRefStringText(box->GetRichText()->GetText().Get()), u"Ünïcode box");
  EXPECT_TRUE(tool->OnKey(8, KeyDown));
  EXPECT_EQ(GetRefStringText(box->GetRichText()->GetText().Get()), u"Ünïcode bo");
  t.host.DrawAll();
  // A press on the text (at the box's top left) goes to the control.
  t.Press({108, 193});
  EXPECT_TRUE(tool->IsEditing());
  t.Release({108, 193});
  EXPECT_FALSE(tool->IsEditing());
  // Read-only: the editor refuses typing.
  tool->SetTextEditable(false);
  editor->InsertText(u"x");
  EXPECT_EQ(GetRefStringText(box->GetRichText()->GetText().Get()), u"Ünïcode bo");
  tool->SetTextEditable(true);

  // The bottom-right grip (as the view sees it) drags the box bigger.
  const tq_rect before = tool->GetBoxRect();
  t.states.clear();
  const tq_point corner = t.View({300, 100});
  const tq_point to = t.View({340, 80});
  auto send = [&](tq_point v, uint32_t flags) {
    t.host.viewer->OnPointer(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)), flags);
  };
  send(corner, PointerPress);
  send(to, PointerMove);
  send(to, PointerRelease);
  ASSERT_FALSE(t.states.empty());
  EXPECT_EQ(t.states.back(), tool_text_box_changed);
  const tq_rect after = tool->GetBoxRect();
  EXPECT_NEAR(after.width - before.width, 40, 0.5);
  EXPECT_NEAR(after.height - before.height, 20, 0.5);
  t.host.DrawAll();

  t.states.clear();
  t.Press({450, 450});
  t.Release({450, 450});
  ASSERT_FALSE(t.states.empty());
  EXPECT_EQ(t.states.front(), tool_text_box_clicked_away);

  // Detaching and resetting leave no control.
  tool->SetTextObject(nullptr);
  EXPECT_EQ(tool->GetTextEditor(), nullptr);
  tool->Reset();
  EXPECT_EQ(tool->GetPage(), -1);
}

}  // namespace
}  // namespace TQ::Viewer
