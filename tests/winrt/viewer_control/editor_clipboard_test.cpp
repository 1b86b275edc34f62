// The in-page editor bridge and the clipboard object on the headless host, over real files: a
// page with a multiline text field, a read-only one and a free-text note (editor.pdf), and a page
// of known words (words.pdf) whose selected text is compared with what pdftotext reads in the
// same rectangle. The engine viewer gets the pointer directly (the click that opens a field, the
// drag that selects); the text box, the window's keys and the clipboard go through the control.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/devices/clipboard/clipboard.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/window.h"
#include "tests/common/cpu_time.h"
#include "tests/common/run_program.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;
namespace Clip = Platform::Clipboard;
using TQ::Viewer::IRichTextEditorEx;

const std::string kEditorFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/editor.pdf";
const std::string kWordsFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/words.pdf";

std::u16string Text(IRichTextEditorEx* editor) {
  ISmartPtr<IStr> text = editor->GetText();
  return text ? std::u16string(text->GetView()) : std::u16string();
}

// Words separated by single blanks: the two texts are compared with their whitespace folded.
std::string Fold(const std::u16string& text) {
  std::string out;
  bool blank = true;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f') {
      if (!blank) out += ' ';
      blank = true;
    } else {
      out += c < 0x80 ? char(c) : '?';
      blank = false;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class ControlEditing : public ::testing::Test {
 protected:
  void Open(const std::string& file, float dpi = 96.0f) {
    backend = std::make_shared<Clip::CInProcessBackend>();
    Clip::SetBackend(backend);
    ui = std::make_unique<CUiHost>(dpi);
    control = ui->Activate();
    Engine()->GetConfig()->GetPDFConfig()->SetWidgetSwitch(true);
    document = OpenViewable(file);
    control->SetDocument(document.Get());
    ui->Layout(700, 900);
    ASSERT_TRUE(ui->PumpUntilPicture());
    Canvas()->SetFitMode(0);
    Canvas()->SetZoom(1);
    ui->Pump();
  }
  void TearDown() override {
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    Clip::SetBackend(nullptr);
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }
  TQ::Viewer::IViewerCanvasEx* Canvas() { return Engine()->GetCanvas(); }
  IRichTextEditorEx* Editor() { return control->GetViewport()->GetActiveEditor(); }
  Xaml::CTextBox* Box() { return control->GetPage().editorTextBox.Get(); }
  SystemClipboard* Clipboard() { return control->GetClipboardObject(); }

  // A point of page 0 in points from its top-left corner, in view pixels.
  std::pair<int32_t, int32_t> ToView(double x, double y) {
    tq_point out;
    Canvas()->PageToView(0, tq_point{x, y}, out);
    const tq_point origin = Canvas()->GetViewOrigin();
    return {int32_t(std::lround(out.x + origin.x)), int32_t(std::lround(out.y + origin.y))};
  }
  void Click(double x, double y) {
    const auto [vx, vy] = ToView(x, y);
    Engine()->OnPointer(vx, vy, TQ::Viewer::PointerPress);
    Engine()->OnPointer(vx, vy, TQ::Viewer::PointerRelease);
    ui->Pump();
  }
  // The multiline field "name" (holding "ab") and the read-only "fixed" (holding "kept").
  void OpenName() { Click(150, 792 - 620); }
  void OpenFixed() { Click(150, 792 - 552); }
  void Type(const std::u16string& text) {
    Box()->ReplaceSelection(text);
    ui->Pump();
  }
  void WindowKey(int32_t key, Xaml::CorePhysicalKeyStatus status = {}) {
    Xaml::CCoreWindow* core = Xaml::CWindow::Current()->GetCoreWindow();
    Platform::CRuntimePtr<Xaml::CKeyEventArgs> args = Platform::NewRtObject<Xaml::CKeyEventArgs>(key, status);
    core->KeyDown().Raise(core, args.Get());
    ui->Pump();
  }

  std::shared_ptr<Clip::CInProcessBackend> backend;
  std::unique_ptr<CUiHost> ui;
  PDFOrvaneControl* control = nullptr;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
};

TEST_F(ControlEditing, AnOpenedFieldShowsTheTextBoxAndTypingReachesItsEditor) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor) << "the click opens the field's editor";
  EXPECT_EQ(Box()->GetText(), u"ab");
  EXPECT_EQ(Box()->GetVisibility(), Xaml::Visibility::Visible);
  EXPECT_TRUE(control->IsTextEditorActive()) << "the box took the focus after the click";
  EXPECT_EQ(Clipboard()->GetEditor(), editor);
  // Typing at the box's caret, which stands where the editor's does.
  editor->SetSelection(2, 2);
  ui->Pump();
  EXPECT_EQ(Box()->GetSelectionStart(), 2);
  Type(u"x");
  EXPECT_EQ(Text(editor), u"abx");
  // Two of four characters selected, caret after them: one typed character replaces both.
  Type(u"y");
  editor->SetSelection(1, 3);
  ui->Pump();
  EXPECT_EQ(Box()->GetSelectionStart(), 1);
  EXPECT_EQ(Box()->GetSelectionLength(), 2);
  Type(u"Z");
  EXPECT_EQ(Text(editor), u"aZy");
  EXPECT_EQ(Text(editor), Box()->GetText());
}

TEST_F(ControlEditing, LineEndsOfTheBoxBecomeTheEditorsBreaks) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  editor->SetSelection(2, 2);
  ui->Pump();
  Type(u"1\r\n2\r3\n4");
  const std::u16string text = Text(editor);
  EXPECT_EQ(text.find(u"\r\n"), std::u16string::npos);
  size_t breaks = 0;
  for (char16_t c : text) breaks += c == u'\r' || c == u'\n';
  EXPECT_EQ(breaks, 3u) << "one break for each of CR LF, CR and LF";
  EXPECT_EQ(Fold(text), "ab1 2 3 4");
}

TEST_F(ControlEditing, TheControlsKeysAndFocusStepAsideWhileTheBoxHasTheFocus) {
  Open(kEditorFile);
  ASSERT_TRUE(control->Focus(Xaml::FocusState::Programmatic));
  OpenName();
  ASSERT_TRUE(control->IsTextEditorActive());
  // The focus went from the control to the box: the engine was not told the view lost it, and
  // its editor stays open.
  EXPECT_EQ(control->GetFocusState(), Xaml::FocusState::Unfocused);
  ASSERT_TRUE(Editor());
  Canvas()->SetScrollY(40);
  const uint32_t y = Canvas()->GetScrollY();
  Platform::CRuntimePtr<Xaml::CKeyRoutedEventArgs> down =
      Platform::NewRtObject<Xaml::CKeyRoutedEventArgs>(40);
  control->RaiseKeyDown(down.Get());
  EXPECT_EQ(Canvas()->GetScrollY(), y) << "arrows belong to the box";
  EXPECT_TRUE(Editor());
}

TEST_F(ControlEditing, BackspaceInTheBoxInsertsNothingAndTheWindowKeyDeletes) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  editor->SetSelection(2, 2);
  ui->Pump();
  Box()->PressKey(8);
  ui->Pump();
  EXPECT_EQ(Box()->GetText(), u"a");
  EXPECT_EQ(Text(editor), u"ab") << "the box's deletion is not typing";
  WindowKey(8);
  EXPECT_EQ(Text(editor), u"a") << "the window's key reaches the engine's editor";
  // A flood of repeats, and counts that would spill into the flag bits, stay keys.
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    for (int i = 0; i < 10000; ++i) WindowKey(i % 2 ? 37 : 39, {uint32_t(i) * 65537u, false});
    WindowKey(39, {0xFFFFFFFFu, false});
  });
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2));
  EXPECT_EQ(Text(editor), u"a");
}

TEST_F(ControlEditing, TheTextBoxFollowsTheCaretAtEitherDpi) {
  for (const float dpi : {96.0f, 144.0f}) {
    SCOPED_TRACE(dpi);
    Open(kEditorFile, dpi);
    OpenName();
    IRichTextEditorEx* editor = Editor();
    ASSERT_TRUE(editor);
    editor->SetSelection(2, 2);
    ui->Pump();
    const CControlPage& page = control->GetPage();
    const double before = page.editingTranslation->GetX();
    Type(u"wide words");
    const tq_rect caret = *editor->GetCaretRect();
    const double scale = dpi / 96.0;
    EXPECT_EQ(page.editingTranslation->GetX(), std::floor(std::max(caret.x / scale, 0.0)));
    EXPECT_EQ(page.editingTranslation->GetY(), std::floor(std::max(caret.y / scale, 0.0)));
    EXPECT_GT(page.editingTranslation->GetX(), before) << "the box moves on with the caret";
    EXPECT_GE(page.editingBox->GetWidth(), 1.0);
    EXPECT_EQ(page.editingRotation->GetAngle(), editor->GetCaretAngle());
    // The caret's place is inside the view.
    EXPECT_LT(caret.x, Engine()->GetViewWidth());
    EXPECT_LT(caret.y, Engine()->GetViewHeight());
    TearDown();
  }
}

TEST_F(ControlEditing, EndingTheEditorHidesTheBoxAndHandsTheFocusOn) {
  Open(kEditorFile);
  OpenName();
  ASSERT_TRUE(Editor());
  ASSERT_TRUE(control->IsTextEditorActive());
  Click(400, 300);
  EXPECT_FALSE(Editor());
  EXPECT_FALSE(Clipboard()->GetEditor());
  EXPECT_EQ(Box()->GetVisibility(), Xaml::Visibility::Collapsed);
  EXPECT_FALSE(control->IsTextEditorActive());
  EXPECT_NE(control->GetPage().focusTextBox->GetFocusState(), Xaml::FocusState::Unfocused);
  // The window's keys no longer go to the engine.
  WindowKey(8);
  OpenName();
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Text(Editor()), u"ab");
}

TEST_F(ControlEditing, AReadOnlyFieldLeavesTheBoxAloneAndCutsNothing) {
  Open(kEditorFile);
  OpenFixed();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(editor->IsReadOnly());
  EXPECT_EQ(Box()->GetVisibility(), Xaml::Visibility::Collapsed);
  EXPECT_EQ(Box()->GetText(), u"");
  EXPECT_EQ(Clipboard()->GetEditor(), editor) << "the clipboard object still acts on it";
  editor->SetSelection(0, 2);
  EXPECT_FALSE(Clipboard()->CanCut());
  EXPECT_FALSE(Clipboard()->Cut());
  EXPECT_EQ(Text(editor), u"kept");
  EXPECT_EQ(backend->GetWriteCount(), 0u);
  backend->WriteText(u"pasted");
  EXPECT_FALSE(Clipboard()->CanPaste());
  EXPECT_FALSE(Clipboard()->Paste());
  EXPECT_TRUE(Clipboard()->Copy());
  EXPECT_EQ(backend->ReadText().value_or(u""), u"ke");
}

TEST_F(ControlEditing, CopyAndCutTakeTheEditorsSelection) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  editor->SetSelection(1, 1);
  EXPECT_FALSE(Clipboard()->CanCopy());
  EXPECT_FALSE(Clipboard()->Copy()) << "an empty selection copies nothing";
  EXPECT_EQ(backend->GetWriteCount(), 0u);
  editor->SetSelection(0, 1);
  EXPECT_TRUE(Clipboard()->CanCut());
  EXPECT_TRUE(Clipboard()->Cut());
  EXPECT_EQ(backend->ReadText().value_or(u""), u"a");
  EXPECT_EQ(Text(editor), u"b");
  // Ctrl+C in the control copies only while the box does not have the keys (it does now).
  EXPECT_TRUE(control->IsTextEditorActive());
}

TEST_F(ControlEditing, PasteReachesTheEditorActiveWhenTheTextArrives) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(Clipboard()->CanPaste()) << "nothing on the clipboard";
  backend->WriteText(u"Q");
  ASSERT_TRUE(Clipboard()->CanPaste());
  editor->SetSelection(2, 2);
  ASSERT_TRUE(Clipboard()->Paste());
  EXPECT_EQ(Text(editor), u"ab") << "the text has not arrived yet";
  ui->Pump();
  EXPECT_EQ(Text(editor), u"abQ");
  // Editing ends before the text arrives: it goes nowhere.
  ASSERT_TRUE(Clipboard()->Paste());
  Click(400, 300);
  ASSERT_FALSE(Editor());
  ui->Pump();
  OpenName();
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Fold(Text(Editor())), "abQ");
  // Without an editor nothing can be pasted, whatever the clipboard holds.
  Click(400, 300);
  EXPECT_FALSE(Clipboard()->CanPaste());
  EXPECT_FALSE(Clipboard()->Paste());
}

// The whole megabyte reaches the editor, cleanly and quickly; Paste itself returns before the
// read. (The engine lays out the field's text again on the insertion, which is the bulk of the
// time.)
TEST_F(ControlEditing, AMegabytePasteArrivesWhole) {
  Open(kEditorFile);
  OpenName();
  IRichTextEditorEx* editor = Editor();
  ASSERT_TRUE(editor);
  backend->WriteText(std::u16string(1 << 20, u'w'));
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    ASSERT_TRUE(Clipboard()->Paste());
    EXPECT_EQ(editor->GetLength(), 2);
    // Until the text is in the editor; drawing a field that holds it is not this test's.
    Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher =
        Platform::CCoreDispatcher::GetForCurrentThread();
    for (int i = 0; i < 100 && editor->GetLength() == 2; ++i) dispatcher->RunOne();
  });
  EXPECT_EQ(editor->GetLength(), 2 + (1 << 20));
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2));
  control->SetDocument(nullptr);
}

TEST_F(ControlEditing, TheClipboardObjectAnswersFalseOnceTheViewerHasGone) {
  Open(kEditorFile);
  OpenName();
  ASSERT_TRUE(Editor());
  Editor()->SetSelection(0, 2);
  backend->WriteText(u"x");
  Platform::CRuntimePtr<SystemClipboard> kept(Clipboard());
  ASSERT_TRUE(kept->CanCopy());
  control->SetDocument(nullptr);
  document.Reset();
  control = nullptr;
  ui->Release();
  EXPECT_FALSE(kept->GetKeyboardCopyEnabled());
  EXPECT_FALSE(kept->CanCopy());
  EXPECT_FALSE(kept->CanCut());
  EXPECT_FALSE(kept->CanPaste());
  EXPECT_FALSE(kept->Copy());
  EXPECT_FALSE(kept->Cut());
  EXPECT_FALSE(kept->Paste());
  EXPECT_EQ(backend->ReadText().value_or(u""), u"x");
  kept.Reset();
}

TEST_F(ControlEditing, TheControlGoesWithItsEditorOpen) {
  Open(kEditorFile);
  OpenName();
  ASSERT_TRUE(Editor());
  Type(u"x");
  Platform::CRuntimePtr<SystemClipboard> kept(Clipboard());
  control = nullptr;
  ui->Release();
  EXPECT_FALSE(kept->Copy());
  EXPECT_FALSE(kept->Paste());
  kept.Reset();
  document.Reset();
}

TEST_F(ControlEditing, ClipboardFailuresReachTheCaller) {
  Open(kEditorFile);
  OpenName();
  ASSERT_TRUE(Editor());
  Editor()->SetSelection(0, 2);
  backend->SetAccessDenied(true);
  try {
    Clipboard()->Copy();
    ADD_FAILURE() << "no failure";
  } catch (const Platform::CRuntimeException& e) {
    EXPECT_EQ(e.GetResult(), Platform::kAccessDenied);
  }
  backend->SetAccessDenied(false);
}

// An editor whose selection the test sets to anything, in range or not.
class CRangeEditor final : public IRichTextEditorEx {
 public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  ISmartPtr<IStr> GetText() override { return CRefString::CreateFromWide(text); }
  int32_t GetLength() override { return int32_t(text.size()); }
  XHTML::IRichText* GetRichText() override { return nullptr; }
  bool GetCustomFlag() override { return false; }
  void SetCustomFlag(bool) override {}
  bool IsReadOnly() override { return false; }
  int32_t GetCaretPos() override { return end; }
  void SetCaretPos(int32_t) override {}
  int32_t GetSelStart() override { return start; }
  int32_t GetSelEnd() override { return end; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return nullptr; }
  ISmartPtr<IRefObject> GetDynNote() override { return nullptr; }
  void SetSelection(int32_t, int32_t) override {}
  void SetCaretCallback(TQ::Viewer::ITextEditCallback*) override {}
  const tq_rect* GetCaretRect() override { return &caret; }
  double GetCaretAngle() override { return 0; }
  void InsertText(const char16_t*) override {}
  void GetBox(tq_rect& box) override { box = caret; }
  bool CanCopy() override { return true; }
  bool CanPaste() override { return true; }
  void DeleteSelection() override { ++deletions; }
  TQ::Viewer::CTracker* GetTracker() override { return nullptr; }
  tq_point GetScrollOrigin() override { return tq_point{0, 0}; }
  bool GetSelection(int32_t& from, int32_t& to, bool) override {
    from = start;
    to = end;
    return start != end;
  }

  WString text = u"hello";
  int32_t start = 0, end = 0;
  int deletions = 0;
  tq_rect caret{0, 0, 1, 10};
};

// Whatever range the editor reports, only characters of its text are copied, and a range that
// ends before it starts copies nothing.
TEST_F(ControlEditing, TheCopiedRangeIsTakenWithinTheText) {
  Open(kEditorFile);
  CRangeEditor editor;
  Clipboard()->SetEditor(&editor);
  struct Case {
    int32_t start, end;
    bool copies;
    std::u16string text;
  };
  const Case cases[] = {{1, 3, true, u"el"},
                        {3, 99, true, u"lo"},
                        {-5, 2, true, u"he"},
                        {4, 1, false, u""},
                        {7, 9, false, u""},
                        {-9, -2, false, u""},
                        {INT32_MIN, INT32_MAX, true, u"hello"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
    backend->Clear();
    editor.start = c.start;
    editor.end = c.end;
    EXPECT_EQ(Clipboard()->Copy(), c.copies);
    EXPECT_EQ(backend->ReadText().value_or(u""), c.text);
  }
  Clipboard()->SetEditor(nullptr);
}

// The platform's clipboard: the text of a view arrives only after the caller has returned, a
// view without text ends in error, and a package without text writes nothing.
TEST_F(ControlEditing, TheSystemClipboardHandsTextOutLater) {
  Open(kEditorFile);
  backend->WriteText(u"later");
  Platform::CRuntimePtr<Clip::CDataPackageView> view = Clip::GetContent();
  ASSERT_TRUE(view->Contains(Clip::kTextFormat));
  EXPECT_FALSE(view->Contains(u"Bitmap"));
  Platform::CRuntimePtr<Clip::CTextOperation> read = view->GetTextAsync();
  EXPECT_EQ(read->GetStatus(), Platform::AsyncStatus::Started);
  ui->Pump();
  ASSERT_EQ(read->GetStatus(), Platform::AsyncStatus::Completed);
  EXPECT_EQ(read->GetResults(), u"later");
  backend->Clear();
  Platform::CRuntimePtr<Clip::CDataPackageView> empty = Clip::GetContent();
  EXPECT_FALSE(empty->Contains(Clip::kTextFormat));
  Platform::CRuntimePtr<Clip::CTextOperation> none = empty->GetTextAsync();
  ui->Pump();
  EXPECT_EQ(none->GetStatus(), Platform::AsyncStatus::Error);
  EXPECT_EQ(none->GetErrorCode(), Clip::kDataNotAvailable);
  const uint64_t writes = backend->GetWriteCount();
  Clip::SetContent(Platform::NewRtObject<Clip::CDataPackage>().Get());
  EXPECT_EQ(backend->GetWriteCount(), writes);
}

// A drag of the selection tool over two lines of the words page, then Copy and Ctrl+C: the
// clipboard holds what pdftotext reads in the same rectangle.
TEST_F(ControlEditing, SelectedTextCopiesWhatPdftotextReadsThere) {
  Open(kWordsFile);
  Engine()->SetToolMode(TQ::Viewer::tool_mode_select_text);
  // Lines 2 and 3: from inside the first letter of "echo" to inside the last of "lima", where
  // pdftotext places the two words.
  const auto boxes =
      TQ::Testing::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", kWordsFile, "-"}, false);
  ASSERT_EQ(boxes.status, 0);
  auto box = [&](const std::string& word) {
    const std::regex pattern(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re" + word +
        "</word>");
    std::smatch m;
    if (!std::regex_search(boxes.output, m, pattern)) return std::vector<double>();
    return std::vector<double>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
  };
  const std::vector<double> first = box("echo"), last = box("lima");
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(last.size(), 4u);
  const double top = first[1] - 1, bottom = last[3] + 1;
  const auto [x0, y0] = ToView(first[0] + 1, (first[1] + first[3]) / 2);
  const auto [x1, y1] = ToView(last[2] - 1, (last[1] + last[3]) / 2);
  Engine()->OnPointer(x0, y0, TQ::Viewer::PointerPress);
  Engine()->OnPointer((x0 + x1) / 2, (y0 + y1) / 2, TQ::Viewer::PointerMove);
  Engine()->OnPointer(x1, y1, TQ::Viewer::PointerMove);
  Engine()->OnPointer(x1, y1, TQ::Viewer::PointerRelease);
  ui->Pump();
  const auto peer =
      TQ::Testing::RunProgram({"pdftotext", "-f", "1", "-l", "1", "-x", "60", "-y", std::to_string(int(top)),
                               "-W", "480", "-H", std::to_string(int(bottom - top) + 1), kWordsFile, "-"},
                              false);
  ASSERT_EQ(peer.status, 0);
  const std::u16string peerText(peer.output.begin(), peer.output.end());
  ASSERT_EQ(Fold(peerText), "echo foxtrot golf hotel india juliet kilo lima");

  ASSERT_TRUE(Clipboard()->CanCopy());
  ASSERT_TRUE(Clipboard()->Copy());
  EXPECT_EQ(Fold(backend->ReadText().value_or(u"")), Fold(peerText));

  // The keys: Ctrl+C and Ctrl+Insert copy, C and Insert alone do not, and with the keyboard
  // switch off Ctrl+C copies nothing while Copy still does.
  struct Case {
    int32_t key;
    bool ctrl, keyboardCopy, copies;
  };
  const Case cases[] = {{67, true, true, true},
                        {45, true, true, true},
                        {67, false, true, false},
                        {45, false, true, false},
                        {67, true, false, false}};
  Xaml::CCoreWindow* core = Xaml::CWindow::Current()->GetCoreWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " ctrl " << c.ctrl << " switch " << c.keyboardCopy);
    backend->Clear();
    Clipboard()->SetKeyboardCopyEnabled(c.keyboardCopy);
    core->SetKeyState(17, c.ctrl ? Platform::KeyStateDown : Platform::KeyStateNone);
    Platform::CRuntimePtr<Xaml::CKeyRoutedEventArgs> args =
        Platform::NewRtObject<Xaml::CKeyRoutedEventArgs>(c.key);
    control->RaiseKeyDown(args.Get());
    core->SetKeyState(17, Platform::KeyStateNone);
    EXPECT_EQ(backend->ReadText().has_value(), c.copies);
    if (c.copies) EXPECT_EQ(Fold(backend->ReadText().value_or(u"")), Fold(peerText));
  }
  EXPECT_TRUE(Clipboard()->Copy()) << "the application's Copy ignores the keyboard switch";
  EXPECT_EQ(Fold(backend->ReadText().value_or(u"")), Fold(peerText));
}

}  // namespace
}  // namespace TQ::UWP::Testing
