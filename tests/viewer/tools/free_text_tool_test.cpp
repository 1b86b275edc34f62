// The free-text control and tool over real files: the control's colours, parts and commits; boxes
// and callouts created under zoom, view turns, a page /Rotate and a crop box offset, read back with
// qpdf; the minimum size, the pending callout and its placement; typed text committed to
// /Contents; a move as one undo step; damaged callouts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/viewer/controls/control_free_text.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/tool_free_text.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/tools/annot_tool_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CAnnotToolHost;
using Testing::QpdfNumbers;
using Testing::ViewSetup;

const ViewSetup kSetups[] = {
    {"rects.pdf", 0, 1, 0},
    {"rects.pdf", 0, 2, 90},
    {"rotated.pdf", 0, 2, 90},
    {"rotated.pdf", 2, 2, 270},
};

void ExpectNumbers(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << "number " << i;
}

CToolFreeText* Tool(CAnnotToolHost& t) { return dynamic_cast<CToolFreeText*>(t.host.viewer->GetTool()); }

// The host's part of state 42: a free text on the tool's page, a callout when asked.
void MakeOnRequest(CAnnotToolHost& t, bool callout) {
  t.onState = [&t, callout](uint32_t state, IViewerEvent*) {
    if (state != tool_free_text_needs_annot) return;
    ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
    auto* text = dynamic_cast<PDF::IFreeTextEx*>(annot.Get());
    text->SetRect({0, 0, 50, 50});
    if (callout) text->SetIntent(u"FreeTextCallout");
    Tool(t)->SetAnnot(annot.Get());
  };
}

class FreeTextTool : public ::testing::TestWithParam<ViewSetup> {};

TEST_P(FreeTextTool, ABoxDrawnOutIsWrittenTheSameUnderEveryTransform) {
  CAnnotToolHost t(GetParam(), tool_mode_free_text);
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {250, 560});
  ASSERT_EQ(t.states.back(), tool_free_text_created);
  const std::string path = t.Save();
  ExpectNumbers(QpdfNumbers(path, "/FreeText", "/Rect").at(0), {149, 499, 251, 561});
  ExpectNumbers(QpdfNumbers(path, "/FreeText", "/RD").at(0), {0.5, 0.5, 0.5, 0.5});
}

TEST_P(FreeTextTool, ACalloutIsPlacedAtTheReleaseAwayFromItsTip) {
  CAnnotToolHost t(GetParam(), tool_mode_free_text);
  Tool(t)->SetCalloutMode(true);
  MakeOnRequest(t, true);
  // A release within 25 units leaves the callout pending.
  t.Press({100, 500});
  t.Release({110, 500});
  EXPECT_TRUE(Tool(t)->IsCalloutPending());
  EXPECT_TRUE(QpdfNumbers(t.Save(), "/FreeText", "/CL").empty());
  t.Press({300, 500});
  t.Release({300, 500});
  EXPECT_FALSE(Tool(t)->IsCalloutPending());
  const std::string path = t.Save();
  // The box is 100 by 25 in the view's upright; a view turned a quarter stands it across the
  // page's PDF space. The knee lies 25 outside the side facing the tip.
  if (GetParam().rotation % 180 == 0) {
    ExpectNumbers(QpdfNumbers(path, "/FreeText", "/CL").at(0), {100, 500, 225, 500, 250, 500});
    ExpectNumbers(QpdfNumbers(path, "/FreeText", "/Rect").at(0), {89, 486.5, 351, 513.5});
  } else {
    ExpectNumbers(QpdfNumbers(path, "/FreeText", "/CL").at(0), {100, 500, 262.5, 500, 287.5, 500});
    ExpectNumbers(QpdfNumbers(path, "/FreeText", "/Rect").at(0), {89, 449, 313.5, 551});
  }
}

INSTANTIATE_TEST_SUITE_P(Views, FreeTextTool, ::testing::ValuesIn(kSetups));

TEST(FreeTextToolGestures, ASmallBoxCreatesNothingAndANearReleaseMovesTheBoxAway) {
  CAnnotToolHost t(kSetups[0], tool_mode_free_text);
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {160, 505});
  EXPECT_EQ(t.states.back(), kToolStateFinished);
  EXPECT_TRUE(QpdfNumbers(t.Save(), "/FreeText", "/Rect").empty());

  // 30 units right of the press: the box goes 25 units below the tip (page space y down).
  CAnnotToolHost u(kSetups[0], tool_mode_free_text);
  Tool(u)->SetCalloutMode(true);
  MakeOnRequest(u, true);
  u.Press({100, 500});
  u.Release({100, 500});
  u.Press({130, 500});
  u.Release({130, 500});
  const auto rd = QpdfNumbers(u.Save(), "/FreeText", "/Rect");
  ASSERT_EQ(rd.size(), 1u);
  tq_rect box;
  ISmartPtr<PDF::IAnnot> annot = Tool(u)->GetAnnot();
  ASSERT_TRUE(dynamic_cast<PDF::IFreeTextEx*>(annot.Get())->GetTextRect(box));
  EXPECT_NEAR(box.y + box.height / 2, 475, 0.01);
  EXPECT_NEAR(box.x + box.width / 2, 130, 0.01);
}

TEST(FreeTextToolGestures, AnAnnotationOnARotatedPageGetsItsTurn) {
  CAnnotToolHost t({"rotated.pdf", 0, 1, 0}, tool_mode_free_text);
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {250, 560});
  ExpectNumbers(QpdfNumbers(t.Save(), "/FreeText", "/Rotate").at(0), {90});
}

TEST(FreeTextToolEditing, TypedTextIsCommittedToContentsAndDrawnInsideTheRect) {
  CAnnotToolHost t(kSetups[0], tool_mode_free_text);
  const std::string before = t.Save();
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {300, 560});
  ASSERT_TRUE(Tool(t)->GetEditor());
  t.host.DrawAll();
  Tool(t)->GetEditor()->InsertText(u"Caf\u00e9 texts");
  // Keys reach the control through the tool: the backspace takes the last character.
  EXPECT_TRUE(t.host.Key(0x08));
  // A press outside the box ends the editing and commits after state 41.
  t.Press({400, 200});
  t.Release({400, 200});
  EXPECT_NE(std::find(t.states.begin(), t.states.end(), tool_free_text_changing), t.states.end());
  const std::string after = t.Save();
  const std::string json =
      TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", after}, false).output;
  EXPECT_NE(json.find("\"/Contents\": \"u:Caf\u00e9 text\""), std::string::npos);
  const auto rect = QpdfNumbers(after, "/FreeText", "/Rect").at(0);
  for (const char* peer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(peer);
    const auto box = Testing::ChangedBox(before, after, 1, peer);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_GE(box[0], rect[0] - 1);
    EXPECT_GE(box[1], rect[1] - 1);
    EXPECT_LE(box[2], rect[2] + 1);
    EXPECT_LE(box[3], rect[3] + 1);
  }
}

TEST(FreeTextToolEditing, AMoveIsOneUndoStepAndACanceledMoveIsTakenBack) {
  CAnnotToolHost t(kSetups[2], tool_mode_free_text);
  t.Undo()->SetLimit(50);
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {250, 560});
  const uint32_t steps = t.Undo()->GetUndoCount();
  t.host.DrawAll();
  // Inside the box and off the (empty) text: the tracker moves it.
  t.Drag({200, 530}, {220, 500});
  ASSERT_EQ(t.states.back(), tool_free_text_moved);
  EXPECT_EQ(t.Undo()->GetUndoCount(), steps + 1);
  ExpectNumbers(QpdfNumbers(t.Save(), "/FreeText", "/Rect").at(0), {169, 469, 271, 531});
  ASSERT_TRUE(t.Undo()->Undo());
  ExpectNumbers(QpdfNumbers(t.Save(), "/FreeText", "/Rect").at(0), {149, 499, 251, 561});
  ASSERT_TRUE(t.Undo()->Redo());
  t.host.DrawAll();
  t.onState = [](uint32_t state, IViewerEvent* e) {
    if (state == tool_free_text_moved) dynamic_cast<IViewerCancelableEvent*>(e)->Cancel();
  };
  t.Drag({220, 500}, {260, 520});
  ExpectNumbers(QpdfNumbers(t.Save(), "/FreeText", "/Rect").at(0), {169, 469, 271, 531});
}

TEST(FreeTextToolHostile, ACalloutOfOnePointAndNoRDIsDrawnAndDraggedSafely) {
  CAnnotToolHost t(kSetups[0], tool_mode_free_text);
  ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
  PDF::IDictionary* dict = AnnotDictionary(annot.Get());
  PDF::IObjectFactory* factory = dict->GetObjectFactory();
  PDF::IArray* rect = factory->CreateArray(false);
  for (double v : {100.0, 100.0, 300.0, 200.0}) rect->Add(factory->CreateNumeric(v, true, false));
  dict->Set("Rect", rect);
  PDF::IArray* cl = factory->CreateArray(false);
  for (double v : {50.0, 50.0}) cl->Add(factory->CreateNumeric(v, true, false));
  dict->Set("CL", cl);
  dynamic_cast<PDF::IFreeTextEx*>(annot.Get())->SetIntent(u"FreeTextCallout");
  t.Press({150, 150});
  t.Release({150, 150});
  Tool(t)->SetAnnot(annot.Get());
  t.host.DrawAll();
  t.Drag({50, 50}, {60, 70});
  t.Drag({150, 150}, {160, 160});
  t.host.DrawAll();
  EXPECT_EQ(QpdfNumbers(t.Save(), "/FreeText", "/Rect").size(), 1u);
}

// The control on its own: colours, parts and commits.
TEST(FreeTextControl, TakesItsColoursBorderAndPartsFromTheAnnotation) {
  CAnnotToolHost t(kSetups[0], tool_mode_none);
  ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
  auto* text = dynamic_cast<PDF::CFreeText*>(annot.Get());
  text->SetRect({100, 100, 200, 100});
  text->SetBorderWidth(4);
  AnnotDictionary(annot.Get())
      ->Set(
          "DA",
          AnnotDictionary(annot.Get())->GetObjectFactory()->CreateString("0.5 g /Helv 12 Tf", false, false));
  auto control = ISmartPtr<Controls::CControlFreeText>::Adopt(new Controls::CControlFreeText(text));
  ColorRecord fill = control->GetFillColor(), colour = control->GetTextColor();
  EXPECT_EQ(fill.tag, ColorTagRGBFloat);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(fill.GetFloat(i), 1.0f);
    EXPECT_NEAR(colour.GetFloat(i), 0.5f, 0.001f);
  }
  control->SetView(tq_matrix(), {0, 0, 1000, 1000}, 96, nullptr);
  tq_rect border, area, hit;
  control->GetPartRect(Controls::CControlFreeText::PartBorder, border);
  control->GetPartRect(Controls::CControlFreeText::PartText, area);
  control->GetPartRect(Controls::CControlFreeText::PartBorderHit, hit);
  EXPECT_NEAR(border.x, 102, 1e-9);
  EXPECT_NEAR(border.width, 196, 1e-9);
  EXPECT_NEAR(area.x, 104, 1e-9);
  EXPECT_NEAR(area.height, 92, 1e-9);
  EXPECT_EQ(TQ::Testing::ErrorOf([&] { control->GetPartRect(8, hit); }), ErrorOutOfRange);
  // Inside the widened border box but outside the widened text area: not the control's.
  EXPECT_EQ(control->OnPointer(93, 150, PointerPress), Controls::ControlResultNone);
  EXPECT_EQ(control->OnPointer(150, 150, PointerMove), Controls::ControlResultHandled);
}

struct CountingSink final : Controls::IFreeTextEvents {
  bool OnBeforeChange(bool) override {
    ++calls;
    return refuse;
  }
  int calls = 0;
  bool refuse = false;
};

TEST(FreeTextControl, CommitsOnceAChangeAndRefusedChangesLeaveTheAnnotation) {
  CAnnotToolHost t(kSetups[0], tool_mode_none);
  ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
  auto* text = dynamic_cast<PDF::CFreeText*>(annot.Get());
  text->SetRect({100, 100, 200, 100});
  text->SetContents(u"old");
  auto control = ISmartPtr<Controls::CControlFreeText>::Adopt(new Controls::CControlFreeText(text));
  CountingSink sink;
  control->SetChangeSink(&sink);
  control->Commit(true);  // before the first layout: nothing
  EXPECT_FALSE(control->IsChanged());
  control->SetView(tq_matrix(), {0, 0, 1000, 1000}, 96, nullptr);
  EXPECT_EQ(control->GetLoadedText(), u"old");
  sink.refuse = true;
  control->Editor().SetText(u"refused", false);
  control->Commit(false);
  EXPECT_EQ(GetRefStringText(text->GetContents().Get()), u"old");
  sink.refuse = false;
  control->Editor().SetText(u"new", false);
  control->Commit(false);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(GetRefStringText(text->GetContents().Get()), u"new");
  control->Commit(false);
  EXPECT_EQ(sink.calls, 2) << "the same text again is no change";
  // Reload with the text dropped loads the annotation's text at the next layout.
  control->Editor().SetText(u"unsaved", false);
  control->Reload(true);
  control->SetView(tq_matrix(), {0, 0, 1000, 1000}, 96, nullptr);
  EXPECT_EQ(control->Editor().Text(), u"new");
}

// A handler may switch tools while the tool reports: the tool outlives its report and leaves
// nothing half-written.
TEST(AnnotToolLifetimes, SwitchingToolsInsideTheStateHandlerEndsTheGestureCleanly) {
  for (uint32_t mode : {uint32_t(tool_mode_free_text), uint32_t(tool_mode_shape)}) {
    SCOPED_TRACE(mode);
    CAnnotToolHost t(kSetups[1], mode);
    t.onState = [&t](uint32_t state, IViewerEvent*) {
      if (state == tool_free_text_needs_annot || state == 51)
        t.host.viewer->SetToolMode(tool_mode_select_text);
    };
    t.Drag({150, 500}, {250, 560});
    t.host.DrawAll();
    EXPECT_EQ(t.host.viewer->GetToolMode(), uint32_t(tool_mode_select_text));
    EXPECT_TRUE(QpdfNumbers(t.Save(), "/FreeText", "/Rect").empty());
  }
}

// An annotation with rich contents edits their text and gets both back: the plain contents and
// rich contents that hold the new text.
TEST(FreeTextControl, RichContentsAreEditedAndWrittenBack) {
  CAnnotToolHost t(kSetups[0], tool_mode_none);
  ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
  auto* text = dynamic_cast<PDF::CFreeText*>(annot.Get());
  text->SetRect({100, 100, 200, 100});
  text->SetContents(u"old words");
  text->GetRichText()->SetRichContents(
      u"<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>old words</p></body>");
  auto control = ISmartPtr<Controls::CControlFreeText>::Adopt(new Controls::CControlFreeText(text));
  control->SetView(tq_matrix(), {0, 0, 1000, 1000}, 96, nullptr);
  EXPECT_EQ(control->GetLoadedText(), u"old words");
  control->Editor().SetText(u"new w\u00f6rds", false);
  control->Commit(false);
  EXPECT_EQ(GetRefStringText(text->GetContents().Get()), u"new w\u00f6rds");
  ISmartPtr<IStr> rich = text->GetRichText()->GetRichContents();
  ASSERT_TRUE(rich);
  const WString xhtml = GetRefStringText(rich.Get());
  // The writer spells the umlaut as a character reference.
  EXPECT_NE(xhtml.find(u">new w&#x00F6;rds<"), WString::npos);
  EXPECT_EQ(xhtml.find(u"old"), WString::npos);
}

TEST(FreeTextToolHostile, ARectOfNaNOrHugeNumbersIsDrawnAndRefusedSafely) {
  CAnnotToolHost t(kSetups[0], tool_mode_free_text);
  for (double bad : {std::nan(""), 1e38}) {
    SCOPED_TRACE(bad);
    ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindFreeText);
    PDF::IDictionary* dict = AnnotDictionary(annot.Get());
    PDF::IObjectFactory* factory = dict->GetObjectFactory();
    PDF::IArray* rect = factory->CreateArray(false);
    for (double v : {bad, 100.0, bad, 200.0}) rect->Add(factory->CreateNumeric(v, true, false));
    dict->Set("Rect", rect);
    t.Press({150, 150});
    t.Release({150, 150});
    Tool(t)->SetAnnot(annot.Get());
    t.host.DrawAll();
    t.Drag({150, 150}, {170, 170});
    t.host.DrawAll();
    Tool(t)->SetAnnot(nullptr);
  }
  EXPECT_EQ(QpdfNumbers(t.Save(), "/FreeText", "/Subtype").size(), 2u);
}

// While the box is edited the tool draws the control over the page: the box filled white (no
// colour of its own) inside a dark border, in the view's turn.
TEST(FreeTextToolDrawing, TheEditedBoxIsDrawnOverThePageWhereTheAnnotationIs) {
  for (const ViewSetup& setup : {kSetups[0], kSetups[2]}) {
    SCOPED_TRACE(setup.rotation);
    CAnnotToolHost t(setup, tool_mode_free_text);
    MakeOnRequest(t, false);
    t.Drag({150, 500}, {300, 600});
    t.host.DrawAll();
    const tq_point inside = t.View({225, 550}), left = t.View({149.5, 550});
    const Testing::Pixel fill = t.host.At(uint32_t(inside.x), uint32_t(inside.y));
    EXPECT_GE(fill.r + fill.g + fill.b, 3 * 250);
    const Testing::Pixel border = t.host.At(uint32_t(std::lround(left.x)), uint32_t(std::lround(left.y)));
    EXPECT_LE(border.r + border.g + border.b, 3 * 120);
  }
}

// The geometry the tool writes into a new annotation is one step and the committed text another.
TEST(FreeTextToolEditing, CreationAndCommittedTextAreUndoneStepByStep) {
  CAnnotToolHost t(kSetups[0], tool_mode_free_text);
  t.Undo()->SetLimit(50);
  MakeOnRequest(t, false);
  t.Drag({150, 500}, {250, 560});
  EXPECT_EQ(t.Undo()->GetUndoCount(), 1u);
  t.host.DrawAll();
  Tool(t)->GetEditor()->InsertText(u"words");
  Tool(t)->SetAnnot(nullptr);
  EXPECT_EQ(t.Undo()->GetUndoCount(), 2u);
  const std::string json = TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", t.Save()}, false).output;
  EXPECT_NE(json.find("\"/Contents\": \"u:words\""), std::string::npos);
  ASSERT_TRUE(t.Undo()->Undo());
  const std::string undone = TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", t.Save()}, false).output;
  EXPECT_EQ(undone.find("u:words"), std::string::npos);
  ExpectNumbers(QpdfNumbers(t.folder.File("saved2.pdf"), "/FreeText", "/Rect").at(0), {149, 499, 251, 561});
  ASSERT_TRUE(t.Undo()->Undo());
  ExpectNumbers(QpdfNumbers(t.Save(), "/FreeText", "/Rect").at(0), {0, 0, 50, 50});
}

}  // namespace
}  // namespace TQ::Viewer
