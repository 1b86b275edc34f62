// The viewer's undo stack over a real form (live.pdf): a field edit recorded through a PDF
// transaction, undone and redone with each save read back by qpdf, the events the host hears,
// and transactions kept past a detach and past the viewer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

ISmartPtr<PDF::CDoc> OpenLive() {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->OpenFile(Wide(std::string(TQ_VIEWER_FIXTURE_DIR) + "/live.pdf").c_str(), 0);
  return doc;
}

ISmartPtr<PDF::IFieldText> Field(PDF::CDoc* doc, const char16_t* name) {
  PDF::CFormFields* fields = doc->GetFormFields();
  const int32_t index = fields ? fields->FindFieldIndex(name) : -1;
  if (index < 0) return nullptr;
  ISmartPtr<PDF::IFormField> field = fields->GetField(static_cast<uint32_t>(index));
  return ISmartPtr<PDF::IFieldText>(dynamic_cast<PDF::IFieldText*>(field.Get()));
}

// The value of a field as qpdf reads it from a saved file ("u:" and the text).
std::string QpdfValue(const std::string& path, const std::string& name) {
  const std::string json =
      TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=acroform", path}, false).output;
  const size_t field = json.find("\"fullname\": \"" + name + "\"");
  const size_t value = json.find("\"value\": ", field);
  if (field == std::string::npos || value == std::string::npos) return "?";
  const size_t start = value + 9, end = json.find_first_of(",\n", start);
  return json.substr(start, end - start);
}

class ViewerUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = OpenLive();
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    stack = host.viewer->GetCanvas()->GetUndoStack();
    stack->SetLimit(50);
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (auto* undo = dynamic_cast<IViewerEvent_Undo*>(e)) actions.push_back(undo->GetAction());
    };
  }
  void TearDown() override { host.sink.onEvent = nullptr; }
  std::string SavedValue(const std::string& name) {
    const std::string path = folder.File("saved" + std::to_string(++saves) + ".pdf");
    doc->SaveFile(Wide(path).c_str());
    return QpdfValue(path, name);
  }

  CViewerHost host{300, 300};
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  IUndoStackEx* stack = nullptr;
  std::vector<uint32_t> actions;
  TQ::Testing::CTempFolder folder{"viewer-undo"};
  int saves = 0;
};

TEST_F(ViewerUndo, AFieldEditIsUndoneAndRedoneInTheSavedFile) {
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<PDF::IFieldText> a = Field(doc.Get(), u"a");
  ASSERT_TRUE(a);
  {
    CPDFUndoScope scope(stack);
    ASSERT_TRUE(scope.IsRecording());
    a->SetValue(u"h\u00e9llo");
  }
  EXPECT_FALSE(stack->IsInTransaction());
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  // Plain transactions are open again once the PDF transaction has ended.
  EXPECT_TRUE(stack->BeginTransaction());
  EXPECT_EQ(SavedValue("a"), "\"u:h\u00e9llo\"");
  actions.clear();
  ASSERT_TRUE(stack->Undo());
  EXPECT_EQ(actions, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(SavedValue("a"), "\"u:a\"");
  actions.clear();
  ASSERT_TRUE(stack->Redo());
  EXPECT_EQ(actions, (std::vector<uint32_t>{2, 0}));
  EXPECT_EQ(SavedValue("a"), "\"u:h\u00e9llo\"");
}

TEST_F(ViewerUndo, TransactionsKeptPastADetachEndNothing) {
  ISmartPtr<IUndoTransaction> stale = stack->BeginPDFTransaction();
  ASSERT_TRUE(stale);
  Field(doc.Get(), u"a")->SetValue(u"lost");
  host.viewer->AttachDocument(nullptr);
  EXPECT_FALSE(stack->IsInTransaction());
  // The next document records its own edits, and the old transaction's end changes nothing.
  ISmartPtr<PDF::CDoc> next = OpenLive();
  ISmartPtr<IViewableDocument> nextView = ISmartPtr<IViewableDocument>::Adopt(next->CreateViewable());
  host.viewer->AttachDocument(nextView.Get());
  ISmartPtr<PDF::IFieldText> a = Field(next.Get(), u"a");
  ASSERT_TRUE(a);
  {
    CPDFUndoScope scope(stack);
    ASSERT_TRUE(scope.IsRecording());
    stale = nullptr;
    EXPECT_TRUE(stack->IsInTransaction());
    a->SetValue(u"kept");
  }
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  ASSERT_TRUE(stack->Undo());
  EXPECT_TRUE(Field(next.Get(), u"a")) << "the field is found after the undo";
  ISmartPtr<IStr> value = a->GetValue();
  ASSERT_TRUE(value);
  EXPECT_EQ(std::u16string(value->GetText()), u"a");
  host.viewer->AttachDocument(nullptr);
}

// Looking a field up is no edit: the first lookup of a document, made inside the transaction
// that edits the field, leaves nothing for the undo to take away.
TEST_F(ViewerUndo, AFieldFirstLookedUpInsideATransactionIsFoundAfterTheUndo) {
  ISmartPtr<PDF::CDoc> fresh = OpenLive();
  ISmartPtr<IViewableDocument> view = ISmartPtr<IViewableDocument>::Adopt(fresh->CreateViewable());
  host.viewer->AttachDocument(view.Get());
  {
    CPDFUndoScope scope(stack);
    ASSERT_TRUE(scope.IsRecording());
    ISmartPtr<PDF::IFieldText> a = Field(fresh.Get(), u"a");
    ASSERT_TRUE(a);
    a->SetValue(u"\u00fcber");
  }
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  ASSERT_TRUE(stack->Undo());
  ISmartPtr<PDF::IFieldText> a = Field(fresh.Get(), u"a");
  ASSERT_TRUE(a) << "the field is still found";
  EXPECT_EQ(std::u16string(a->GetValue()->GetText()), u"a");
  ASSERT_TRUE(stack->Redo());
  EXPECT_EQ(std::u16string(Field(fresh.Get(), u"a")->GetValue()->GetText()), u"\u00fcber");
  host.viewer->AttachDocument(nullptr);
}

// Typing into a field's control and tabbing away is one undo step; a read-only field takes the
// focus and the typing, but keeps its value and records nothing.
TEST_F(ViewerUndo, TypingIntoAFieldAndTabbingAwayIsOneStep) {
  host.Resize(700, 1700);
  host.viewer->GetConfig()->GetPDFConfig()->SetWidgetSwitch(true);
  host.viewer->GetCanvas()->SetZoom(0.75);
  ISmartPtr<ITextEditorView> editor;
  host.sink.onEvent = [&](IViewerEvent* e) {
    if (auto* open = dynamic_cast<IViewerEvent_TextEditorActivate*>(e)) editor.Assign(open->GetEditor());
    if (auto* undo = dynamic_cast<IViewerEvent_Undo*>(e)) actions.push_back(undo->GetAction());
  };
  std::function<void()> leave;
  auto typeInto = [&](double pdfY, const char16_t* text) {
    tq_rect r;
    host.viewer->GetCanvas()->GetPageRect(0, r);
    const tq_point o = host.viewer->GetCanvas()->GetViewOrigin();
    const int32_t x = int32_t(r.x + o.x + 140), y = int32_t(r.y + o.y + 792 - pdfY);
    host.DrawAll();
    host.Press(x, y);
    host.Release(x, y);
    host.DrawAll();
    EXPECT_TRUE(editor) << "the field takes the focus";
    if (editor) editor->InsertText(text);
    if (leave)
      leave();
    else
      host.Key(9);
    host.DrawAll();
  };
  struct Case {
    const char16_t* field;
    double y;
    uint32_t steps;
    std::u16string value;
  };
  const Case cases[] = {{u"a", 495, 1, u"ax\u00e9"}, {u"b", 445, 0, u"b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field, c.field + 1));
    stack->Clear();
    editor = nullptr;
    typeInto(c.y, u"x\u00e9");
    ISmartPtr<IStr> value = Field(doc.Get(), c.field)->GetValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(std::u16string(value->GetText()), c.value);
    EXPECT_EQ(stack->GetUndoCount(), c.steps);
    if (c.steps == 0) continue;
    ASSERT_TRUE(stack->Undo());
    value = Field(doc.Get(), c.field)->GetValue();
    EXPECT_EQ(std::u16string(value->GetText()), u"a");
  }
  // A change of the settings rebuilds the live list: the open control writes its text first.
  stack->Clear();
  editor = nullptr;
  leave = [&] { host.viewer->GetConfig()->NotifyChanged(); };
  typeInto(495, u"z");
  EXPECT_EQ(std::u16string(Field(doc.Get(), u"a")->GetValue()->GetText()), u"az");
  EXPECT_EQ(stack->GetUndoCount(), 1u);
}

TEST(ViewerUndoLifetime, TransactionsKeptPastTheViewerEndNothing) {
  ISmartPtr<PDF::CDoc> doc = OpenLive();
  ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<IUndoTransaction> plain, pdf;
  {
    CViewerHost first(200, 200);
    first.viewer->AttachDocument(viewable.Get());
    IUndoStackEx* undo = first.viewer->GetCanvas()->GetUndoStack();
    undo->SetLimit(50);
    pdf = undo->BeginPDFTransaction();
    ASSERT_TRUE(pdf);
    Field(doc.Get(), u"a")->SetValue(u"x");
  }
  pdf = nullptr;  // reaches only the forgotten handle
  // The document is free for the next viewer, whose undo works.
  CViewerHost second(200, 200);
  second.viewer->AttachDocument(viewable.Get());
  IUndoStackEx* undo = second.viewer->GetCanvas()->GetUndoStack();
  undo->SetLimit(50);
  plain = undo->BeginTransaction();
  ASSERT_TRUE(plain);
  plain = nullptr;
  {
    CPDFUndoScope scope(undo);
    Field(doc.Get(), u"a")->SetValue(u"y");
  }
  EXPECT_EQ(undo->GetUndoCount(), 1u);
  EXPECT_TRUE(undo->Undo());
  second.viewer->AttachDocument(nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
