// The text editor over the real text layout of the control renderer: insertion rules, deletion
// with surrogate pairs, word bounds, movement keys and selection, pointer selection, the events
// that announce and refuse edits, the layout pass and hostile input.

#include "engine/viewer/controls/text_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "tests/common/engine_error.h"

namespace TQ::Controls {
namespace {

using Testing::ErrorOf;

constexpr uint32_t kDown = Viewer::KeyDown;
constexpr uint32_t kShift = Viewer::KeyShift;
constexpr uint32_t kCtrl = Viewer::KeyControl;

// Records the editor's events and refuses the codes it is told to.
class CEditorSink final : public Viewer::IViewerEvents {
 public:
  // Codes gets an entry for every event, while actions and texts grow together and only for
  // text-editor events, so the same index in both belongs to one event. The text is copied into a
  // string, which keeps it readable after the event is gone.
  bool OnEvent(Viewer::IViewerEvent* event) override {
    codes.push_back(event->GetType());
    if (auto* edit = dynamic_cast<Viewer::IViewerEvent_TextEditor*>(event)) {
      actions.push_back(edit->GetCode());
      texts.emplace_back(edit->GetText());
      if (edit->GetCode() == refuse) {
        // An edit can be refused in two ways, by marking the event handled or by canceling it. The
        // flag picks one so that a test can run both.
        if (handleOnly)
          edit->SetHandled(true);
        else
          edit->Cancel();
      }
    }
    if (auto* activate = dynamic_cast<Viewer::IViewerEvent_TextEditorActivate*>(event))
      activated.push_back(activate->GetEditor() != nullptr);
    return true;
  }
  std::vector<uint32_t> codes, actions;
  std::vector<WString> texts;
  std::vector<bool> activated;
  uint32_t refuse = 0;
  bool handleOnly = false;
};

// Counts the caret reports an editor makes; the fixture installs one in each editor it prepares,
// and a test can install its own to check the count.
class CCaretCounter final : public Viewer::ITextEditCallback {
 public:
  void OnCaretChanged(Viewer::ITextEditorView*, bool) override { ++calls; }
  int calls = 0;
};

// A real renderer over a bitmap, whose text layouts the editors lay out with.
class TextEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(400, 200, 96, 96, false);
    // The renderer draws to the context's target and keeps the address of m_config. Both are
    // declared before it in the fixture, so they are destroyed after it.
    m_renderer = ISmartPtr<Graphics::CD2DControlRenderer>::Adopt(
        new Graphics::CD2DControlRenderer(m_context->GetD2DTarget(), nullptr, &m_config, nullptr, nullptr));
  }
  // An editor laid out in a 300 by `height` box at size 12.
  void Prepare(CTextEditor& editor, const WString& text, bool multiline, double height = 30) {
    // Everything that affects the layout is set before LayOut runs. Options not covered here, such
    // as the maximum length, the password mode or the vertical alignment, have to be set by the
    // test before it calls Prepare.
    editor.SetMultiline(multiline);
    editor.SetWordWrap(multiline);
    editor.SetFont(u"Liberation Sans", 12);
    // The false leaves the editor unmodified, so a later IsModified answers only for the edits
    // made by the test.
    editor.SetText(text, false);
    editor.SetCaretCallback(&m_caret);
    LayOut(editor, height);
  }
  tq_rect LayOut(CTextEditor& editor, double height = 30) {
    // The box starts at (10, 10), so view point (0, 0) lies outside it, which the pointer test
    // relies on. The 1 is the scale: with 2, the automatic multiline size of 12 comes out as 24.
    return editor.Layout(m_renderer.Get(), tq_rect{10, 10, 300, height}, 0, 1, true, tq_matrix());
  }

  Viewer::CViewerConfig m_config;
  ISmartPtr<Graphics::CD2DBitmapContext> m_context;
  ISmartPtr<Graphics::CD2DControlRenderer> m_renderer;
  CCaretCounter m_caret;
};

TEST_F(TextEditorTest, InsertionFiltersLineBreaksAndKeepsTheMaximumLengthWithoutSplittingPairs) {
  struct Case {
    const char* name;
    bool multiline;
    int32_t maxLength;
    WString initial;
    int32_t from, to;
    WString typed;
    WString expected;
    int32_t caret;
  };
  // A maximum length of -1 sets no limit, and lengths count UTF-16 units. With a limit of 5, "abc"
  // has room for two units, so "defgh" is cut to "de". A replaced selection frees its room first:
  // "abc" without 1..3 is "a", and all four units of "defg" fit. With a limit of 4, "ab" has room
  // for two units; cutting "x" plus a pair there would keep only the high half, so the pair is
  // dropped whole and the length stays at 3.
  const Case cases[] = {
      {"single line drops the break", false, -1, u"", 0, 0, u"a\r\nb", u"ab", 2},
      {"multiline keeps one carriage return", true, -1, u"", 0, 0, u"a\r\nb", u"a\rb", 3},
      {"a lone line feed becomes a carriage return", true, -1, u"x", 1, 1, u"\n", u"x\r", 2},
      {"cut to the room left", false, 5, u"abc", 3, 3, u"defgh", u"abcde", 5},
      {"the selection goes first", false, 5, u"abc", 1, 3, u"defg", u"adefg", 5},
      {"no room inserts nothing", false, 3, u"abc", 3, 3, u"d", u"abc", 3},
      {"a cut never leaves half a pair", false, 4, u"ab", 2, 2, u"x\U0001F600", u"abx", 3},
      {"a pair that fits is kept", false, 4, u"ab", 2, 2, u"\U0001F600", u"ab\U0001F600", 4},
      {"typed at the caret in the middle", false, -1, u"ad", 1, 1, u"bc", u"abcd", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditor editor(false, nullptr, false);
    editor.SetMaxLength(c.maxLength);
    Prepare(editor, c.initial, c.multiline);
    // Equal ends place the caret without selecting anything.
    editor.SetSelection(c.from, c.to);
    editor.InsertText(c.typed.c_str());
    EXPECT_EQ(editor.Text(), c.expected);
    EXPECT_EQ(editor.GetCaretPos(), c.caret);
    // An insertion that finds no room must not mark the editor as modified.
    EXPECT_EQ(editor.IsModified(), c.expected != c.initial);
  }
}

TEST_F(TextEditorTest, EnterBreaksOnlyMultilineTextAndAReadOnlyEditorTakesNothing) {
  CTextEditor multi(false, nullptr, false);
  Prepare(multi, u"ab", true, 60);
  multi.SetCaretPos(1);
  EXPECT_EQ(multi.OnKey(13, kDown), TextEditorChanged);
  EXPECT_EQ(multi.Text(), u"a\rb");
  CTextEditor single(false, nullptr, false);
  Prepare(single, u"ab", false);
  // Enter in a single line is answered as handled although nothing changes, so the key counts as
  // consumed.
  EXPECT_EQ(single.OnKey(13, kDown), TextEditorHandled);
  EXPECT_EQ(single.Text(), u"ab");
  // The first constructor argument makes the editor read-only. InsertText then does nothing, and
  // Backspace is still consumed without touching the text.
  CTextEditor locked(true, nullptr, false);
  Prepare(locked, u"ab", true, 60);
  locked.InsertText(u"x");
  EXPECT_EQ(locked.OnKey(8, kDown), TextEditorHandled);
  EXPECT_EQ(locked.Text(), u"ab");
  EXPECT_TRUE(locked.CanCopy() == false && locked.CanPaste() == false);
}

TEST_F(TextEditorTest, BackspaceAndDeleteTakeWholePairsAndLoneSurrogatesAlone) {
  struct Case {
    const char* name;
    WString text;
    int32_t caret;
    uint32_t key;
    WString expected;
    int32_t caretAfter;
  };
  const WString loneLow(1, u'\xDC00'), loneHigh(1, u'\xD800');
  // Key 8 is Backspace and 0x2E is Delete. A pair takes two units, so Backspace at 3 in "a" plus a
  // pair leaves the caret at 1. A lone surrogate counts as one character: Delete in front of a
  // high one followed by "b" removes one unit and keeps the "b". At either end of the text the key
  // removes nothing.
  const Case cases[] = {
      {"backspace after a pair", u"a\U0001F600", 3, 8, u"a", 1},
      {"delete before a pair", u"\U0001F600a", 0, 0x2E, u"a", 0},
      {"backspace after a lone low surrogate", u"a" + loneLow, 2, 8, u"a", 1},
      {"backspace after a lone high surrogate", u"a" + loneHigh, 2, 8, u"a", 1},
      {"delete before a lone high surrogate keeps what follows", loneHigh + u"b", 0, 0x2E, u"b", 0},
      {"delete before a single surrogate at the end", u"ab" + loneHigh, 2, 0x2E, u"ab", 2},
      {"backspace at the start", u"ab", 0, 8, u"ab", 0},
      {"delete at the end", u"ab", 2, 0x2E, u"ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditor editor(false, nullptr, false);
    Prepare(editor, c.text, false);
    editor.SetCaretPos(c.caret);
    editor.OnKey(c.key, kDown);
    EXPECT_EQ(editor.Text(), c.expected);
    EXPECT_EQ(editor.GetCaretPos(), c.caretAfter);
  }
}

TEST_F(TextEditorTest, EditsThatJoinLoneSurrogatesLeaveTheCaretPastThePair) {
  // Typing, deleting a selection or a range, and Backspace or Delete can bring a lone high
  // surrogate up to a lone low one: they are one character then, and the caret never lies
  // between them.
  const WString low(1, u'\xDC00'), high(1, u'\xD800');
  enum class Edit { Type, DeleteSelection, Key, DeleteRange };
  struct Case {
    const char* name;
    WString text;
    int32_t from, to;  // the selection (the caret when equal)
    Edit edit;
    WString typed;
    uint32_t key;
    WString expected;
  };
  // In each case the plain caret position after the edit falls between the halves. Typing "x" and
  // a high surrogate over "ab" would leave the caret at 2, right before the low one. In the range
  // case, Delete(1, 2) removes "xy" under a caret at 2, which would fall back to 1, again between
  // the halves.
  const Case cases[] = {
      {"a high surrogate typed before a low one", low, 0, 0, Edit::Type, high, 0, high + low},
      {"typing over a selection up to a low surrogate", u"ab" + low, 0, 2, Edit::Type, u"x" + high, 0,
       u"x" + high + low},
      {"a deleted selection between the halves", high + u"x" + low, 1, 2, Edit::DeleteSelection, u"", 0,
       high + low},
      {"backspace between the halves", high + u"x" + low, 2, 2, Edit::Key, u"", 8, high + low},
      {"delete between the halves", high + u"x" + low, 1, 1, Edit::Key, u"", 0x2E, high + low},
      {"a range deleted under the caret", high + u"xy" + low, 2, 2, Edit::DeleteRange, u"", 0, high + low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditor editor(false, nullptr, false);
    Prepare(editor, c.text, false);
    editor.SetSelection(c.from, c.to);
    switch (c.edit) {
      case Edit::Type:
        editor.InsertText(c.typed.c_str());
        break;
      case Edit::DeleteSelection:
        editor.DeleteSelection();
        break;
      case Edit::Key:
        editor.OnKey(c.key, kDown);
        break;
      case Edit::DeleteRange:
        // The arguments are a start and a count, so this removes units 1 and 2.
        editor.Delete(1, 2);
        break;
    }
    EXPECT_EQ(editor.Text(), c.expected);
    const int32_t caret = editor.GetCaretPos();
    // Only a caret strictly inside the text can split a pair, and the bounds are checked first so
    // that both reads stay within the string. The check accepts either side of the pair.
    EXPECT_FALSE(caret > 0 && caret < editor.GetLength() && editor.Text()[caret - 1] == u'\xD800' &&
                 editor.Text()[caret] == u'\xDC00')
        << "the caret at " << caret << " splits the pair";
    // No edit may leave a selection behind, even when the caret had to be moved off the pair.
    EXPECT_EQ(editor.GetSelStart(), editor.GetSelEnd());
  }
}

// WordAt is static and works on the string alone, so this test needs neither the fixture nor a
// layout.
TEST(TextEditorWords, AWordTakesTheDelimitersThatFollowItAndADelimiterRunThePreviousWord) {
  struct Case {
    int32_t position;
    int32_t start, end;
  };
  // 0123456789012
  // "ab  cd, ef\rgh"
  const WString text = u"ab  cd, ef\rgh";
  // Ranges are half open. Positions 2 and 3 are blanks and belong to "ab", giving 0..4, and the
  // comma and blank at 6 and 7 belong to "cd". The carriage return at 10 is treated differently:
  // from inside "ef" the word ends before it at 10, but asked at the return itself the range
  // includes it and ends at 11.
  const Case cases[] = {
      {0, 0, 4}, {1, 0, 4},  {2, 0, 4},  {3, 0, 4},   {4, 4, 8},
      {6, 4, 8}, {8, 8, 10}, {9, 8, 10}, {10, 8, 11}, {11, 11, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    int32_t start = -1, end = -1;
    ASSERT_TRUE(CTextEditor::WordAt(text, c.position, start, end));
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  int32_t start = 0, end = 0;
  // Valid positions run from 0 to length - 1, so the text end at 13 has no word.
  EXPECT_FALSE(CTextEditor::WordAt(text, 13, start, end));
  EXPECT_FALSE(CTextEditor::WordAt(text, -1, start, end));
}

TEST_F(TextEditorTest, MovementKeysStepWordsLinesAndSelections) {
  struct Case {
    const char* name;
    int32_t from, to;
    uint32_t key, flags;
    int32_t caret, selStart, selEnd;
    int32_t result;
  };
  // "abc def ghi" with a pair at the end: 11 is the pair's first unit.
  const WString text = u"abc def ghi\U0001F600";
  // The keys are 0x25 left, 0x27 right, 0x24 Home and 0x23 End. The result is Changed only when
  // the selection changes; a caret that merely moves answers Handled, and so does Control+A when
  // everything is already selected. The caret is the moving end of a selection, so Shift+Left from
  // 5 selects 4..5 with the caret at 4. Left or Right on a selection collapses it to that side
  // without a further step.
  const Case cases[] = {
      {"right", 0, 0, 0x27, kDown, 1, 1, 1, TextEditorHandled},
      {"right over a pair", 11, 11, 0x27, kDown, 13, 13, 13, TextEditorHandled},
      {"left over a pair", 13, 13, 0x25, kDown, 11, 11, 11, TextEditorHandled},
      {"control right to the end of the word and its blank", 0, 0, 0x27, kDown | kCtrl, 4, 4, 4,
       TextEditorHandled},
      {"control right again", 4, 4, 0x27, kDown | kCtrl, 8, 8, 8, TextEditorHandled},
      {"control left to the word start", 10, 10, 0x25, kDown | kCtrl, 8, 8, 8, TextEditorHandled},
      {"home", 5, 5, 0x24, kDown, 0, 0, 0, TextEditorHandled},
      {"end", 5, 5, 0x23, kDown, 13, 13, 13, TextEditorHandled},
      {"control home", 5, 5, 0x24, kDown | kCtrl, 0, 0, 0, TextEditorHandled},
      {"shift left extends backwards", 5, 5, 0x25, kDown | kShift, 4, 4, 5, TextEditorChanged},
      {"shift end selects to the end", 2, 2, 0x23, kDown | kShift, 13, 2, 13, TextEditorChanged},
      {"left with a selection goes to its start", 2, 6, 0x25, kDown, 2, 2, 2, TextEditorChanged},
      {"right with a selection goes to its end", 2, 6, 0x27, kDown, 6, 6, 6, TextEditorChanged},
      {"a key release does nothing", 5, 5, 0x25, 0, 5, 5, 5, TextEditorHandled},
      {"A without control is not for the editor", 5, 5, 0x41, kDown, 5, 5, 5, TextEditorNone},
      {"control A selects all", 5, 5, 0x41, kDown | kCtrl, 13, 0, 13, TextEditorChanged},
      {"control A when all is selected", 0, 13, 0x41, kDown | kCtrl, 13, 0, 13, TextEditorHandled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditor editor(false, nullptr, false);
    Prepare(editor, text, false);
    editor.SetSelection(c.from, c.to);
    EXPECT_EQ(editor.OnKey(c.key, c.flags), c.result);
    EXPECT_EQ(editor.GetCaretPos(), c.caret);
    EXPECT_EQ(editor.GetSelStart(), c.selStart);
    EXPECT_EQ(editor.GetSelEnd(), c.selEnd);
  }
}

TEST_F(TextEditorTest, UpAndDownMoveBetweenLinesOfAMultilineText) {
  CTextEditor editor(false, nullptr, false);
  Prepare(editor, u"abc\rdef", true, 80);
  // The return is unit 3 and the second line starts at 4. Where Down lands depends on glyph
  // widths, so the checks accept any position on the expected line.
  editor.SetCaretPos(1);
  editor.OnKey(0x28, kDown);
  EXPECT_GE(editor.GetCaretPos(), 4);
  EXPECT_LE(editor.GetCaretPos(), 7);
  editor.OnKey(0x26, kDown);
  EXPECT_LE(editor.GetCaretPos(), 3);
  // End of a line stops before its carriage return; the text end is reached with Control.
  editor.SetCaretPos(0);
  editor.OnKey(0x23, kDown);
  EXPECT_EQ(editor.GetCaretPos(), 3);
  editor.OnKey(0x23, kDown | kCtrl);
  EXPECT_EQ(editor.GetCaretPos(), 7);
}

TEST_F(TextEditorTest, PointerPressesPlaceTheCaretDragsSelectAndDoubleTapsTakeAWord) {
  CTextEditor editor(false, nullptr, false);
  Prepare(editor, u"hello world", false);
  const tq_rect box = editor.Box();
  // Half the height of the laid-out box keeps the pointer on the single line of text.
  const int32_t y = static_cast<int32_t>(box.y + box.height / 2);
  // The press lands far to the right of the short text, so the caret goes to its end at 11.
  EXPECT_EQ(editor.OnPointer(static_cast<int32_t>(box.x + box.width - 1), y, Viewer::PointerPress),
            TextEditorHandled);
  EXPECT_EQ(editor.GetCaretPos(), 11);
  // Outside the box: not for the editor, nothing moves.
  EXPECT_EQ(editor.OnPointer(0, 0, Viewer::PointerPress), TextEditorNone);
  EXPECT_EQ(editor.GetCaretPos(), 11);
  EXPECT_EQ(editor.OnPointer(static_cast<int32_t>(box.x), y, Viewer::PointerPress), TextEditorHandled);
  EXPECT_EQ(editor.GetCaretPos(), 0);
  // The press at the left edge fixed the start of the drag, so this move selects from 0 to 11.
  EXPECT_EQ(editor.OnPointer(static_cast<int32_t>(box.x + box.width - 1), y, Viewer::PointerMove),
            TextEditorChanged);
  EXPECT_EQ(editor.GetSelStart(), 0);
  EXPECT_EQ(editor.GetSelEnd(), 11);
  // The release is outside the box and answers None, but it still has to end the drag; the move
  // that follows proves it.
  EXPECT_EQ(editor.OnPointer(0, 0, Viewer::PointerRelease), TextEditorNone);
  // Moves after the release select nothing more.
  EXPECT_EQ(editor.OnPointer(static_cast<int32_t>(box.x), y, Viewer::PointerMove), TextEditorNone);
  // The double tap takes the word as WordAt finds it, with the blank after it: "hello " is 0..6.
  EXPECT_EQ(editor.OnPointer(static_cast<int32_t>(box.x + 2), y, Viewer::PointerDoubleTap),
            TextEditorChanged);
  EXPECT_EQ(editor.GetSelStart(), 0);
  EXPECT_EQ(editor.GetSelEnd(), 6);
}

TEST_F(TextEditorTest, ARefusedEventLeavesTheTextAsItWas) {
  struct Case {
    const char* name;
    uint32_t refuse;
    int32_t from, to;
    std::function<void(CTextEditor&)> edit;
  };
  // Enter asks under the insert code, and Backspace has a code of its own. Pasting over a
  // selection matters most: were the selection removed before the insertion is asked about, a
  // refusal would lose "bc".
  const Case cases[] = {
      {"typing", TextEditorInsert, 2, 2, [](CTextEditor& e) { e.InsertText(u"x"); }},
      {"pasting over a selection", TextEditorInsert, 1, 3, [](CTextEditor& e) { e.InsertText(u"pasted"); }},
      {"enter", TextEditorInsert, 2, 2, [](CTextEditor& e) { e.OnKey(13, kDown); }},
      {"delete key", TextEditorDelete, 1, 1, [](CTextEditor& e) { e.OnKey(0x2E, kDown); }},
      {"deleting the selection", TextEditorDelete, 0, 2, [](CTextEditor& e) { e.DeleteSelection(); }},
      {"backspace", TextEditorBackspace, 2, 2, [](CTextEditor& e) { e.OnKey(8, kDown); }},
      {"rich-text removal", TextEditorDelete, 2, 2, [](CTextEditor& e) { e.Delete(0, 1); }},
  };
  for (bool handleOnly : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (handleOnly ? " (handled)" : " (canceled)"));
      CTextEditor editor(false, nullptr, false);
      Prepare(editor, u"abcd", true, 60);
      CEditorSink sink;
      editor.Activate(true, &sink);
      editor.SetSelection(c.from, c.to);
      // The refusal is armed only after activation and selection, so that it can meet nothing but
      // the edit under test.
      sink.refuse = c.refuse;
      sink.handleOnly = handleOnly;
      c.edit(editor);
      EXPECT_EQ(editor.Text(), u"abcd");
      EXPECT_FALSE(editor.IsModified());
      EXPECT_EQ(editor.GetSelStart(), c.from);
      EXPECT_EQ(editor.GetSelEnd(), c.to);
      // The sink is declared after the editor and is therefore destroyed first, so the editor is
      // deactivated while the sink still exists.
      editor.Activate(false, nullptr);
    }
  }
}

TEST_F(TextEditorTest, EventsAnnounceEditsAndActivationWaitsForTheFirstLayout) {
  // Prepare is not used here because it would lay the editor out, and the activation must be seen
  // waiting. Without SetMultiline the editor is multiline, as the break that survives below shows.
  CTextEditor editor(false, nullptr, false);
  editor.SetFont(u"Liberation Sans", 12);
  editor.SetText(u"ab", false);
  CEditorSink sink;
  editor.Activate(true, &sink);
  EXPECT_TRUE(sink.activated.empty());
  EXPECT_TRUE(editor.IsActivationPending());
  LayOut(editor, 60);
  ASSERT_EQ(sink.activated, std::vector<bool>{true});
  // The pending activation put the caret at the end.
  EXPECT_EQ(editor.GetCaretPos(), 2);
  // The records made during activation are dropped, so that index 0 below is the insertion.
  sink.actions.clear();
  sink.texts.clear();
  editor.InsertText(u"c\r\nd");
  ASSERT_GE(sink.actions.size(), 1u);
  EXPECT_EQ(sink.actions[0], TextEditorInsert);
  // The event carries the break as a line feed, while the stored text has a carriage return.
  EXPECT_EQ(sink.texts[0], u"c\nd");
  EXPECT_EQ(editor.Text(), u"abc\rd");
  EXPECT_EQ(sink.codes.back(), Viewer::viewer_event_redraw);
  editor.Activate(false, &sink);
  EXPECT_EQ(sink.activated.back(), false);
  EXPECT_EQ(sink.actions.back(), TextEditorDeactivated);
}

TEST_F(TextEditorTest, SelectionAndRangeOperationsCheckTheirPositions) {
  CTextEditor editor(false, nullptr, false);
  Prepare(editor, u"abcdefgh", false);
  EXPECT_EQ(ErrorOf([&] { editor.SetSelection(3, 2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { editor.SetSelection(0, 9); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { editor.SetCaretPos(9); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { editor.InsertText(nullptr); }), ErrorInvalidParam);
  editor.SetSelection(2, 5);
  // Passing -1 for both drops the selection and leaves the caret at its former end, 5.
  editor.SetSelection(-1, -1);
  EXPECT_EQ(editor.GetSelStart(), 5);
  EXPECT_EQ(editor.GetSelEnd(), 5);
  // Removal through the rich-text face: positions inside go to its start, behind it move back.
  EXPECT_EQ(ErrorOf([&] { editor.Delete(2, 7); }), ErrorOutOfRange);
  editor.SetCaretPos(3);
  // This removes "cde". The caret at 3 was inside the range and goes to its start.
  editor.Delete(2, 3);
  EXPECT_EQ(editor.GetCaretPos(), 2);
  EXPECT_EQ(editor.Text(), u"abfgh");
  editor.SetCaretPos(5);
  // The caret at 5 lies behind the two removed units and moves back by two to 3.
  editor.Delete(0, 2);
  EXPECT_EQ(editor.GetCaretPos(), 3);
}

TEST_F(TextEditorTest, RichTextSinkMirrorsEveryEditAndFillsEmptyLines) {
  ISmartPtr<XHTML::CXHTMLText> rich = XHTML::CXHTMLText::Create();
  rich->InsertText(0, u"ab", nullptr);
  CTextEditor editor(false, nullptr, false);
  editor.SetMultiline(true);
  editor.SetFont(u"Liberation Sans", 12);
  // The second argument is the rich text that receives each edit. It already holds "ab", the same
  // text the editor is given, so the positions agree from the first edit on.
  editor.SetLayout(nullptr, rich.Get());
  editor.SetText(u"ab", false);
  LayOut(editor, 80);
  // The editor answers with its own rich-text face, not with the object it mirrors into. Without
  // such an object the answer is null, as checked at the end.
  ASSERT_EQ(editor.GetRichText(), static_cast<XHTML::IRichText*>(&editor));
  editor.SetCaretPos(2);
  editor.InsertText(u"c");
  EXPECT_EQ(GetRefStringText(rich->GetText().Get()), u"abc");
  editor.OnKey(8, kDown);
  editor.OnKey(8, kDown);
  EXPECT_EQ(GetRefStringText(rich->GetText().Get()), u"a");
  editor.InsertLineBreak(1);
  editor.InsertLineBreak(2);
  EXPECT_EQ(editor.Text(), u"a\r\r");
  // Only the empty line between the two returns gets a blank; the empty end after the last return
  // stays empty.
  editor.PadEmptyLines();
  EXPECT_EQ(editor.Text(), u"a\r \r");
  EXPECT_EQ(GetRefStringText(rich->GetText().Get()), u"a\r \r");
  CTextEditor plain(false, nullptr, false);
  EXPECT_EQ(plain.GetRichText(), nullptr);
}

TEST_F(TextEditorTest, LayoutSizesAutomaticFontsAndRefusesTextThatMustNotScroll) {
  // Automatic size: a single line at box height / 1.35, multiline at 12.
  CTextEditor single(false, nullptr, false);
  // SetFont is never called, which leaves the size automatic. A box height of 27 gives 27 / 1.35 =
  // 20, and a line too wide for the box then gets a smaller size.
  single.SetMultiline(false);
  single.SetWordWrap(false);
  single.SetText(u"x", false);
  single.Layout(m_renderer.Get(), tq_rect{0, 0, 300, 27}, 0, 1, true, tq_matrix());
  EXPECT_NEAR(single.GetFontSizeUsed(), 20, 1e-9);
  single.SetText(WString(200, u'W'), false);
  single.Layout(m_renderer.Get(), tq_rect{0, 0, 300, 27}, 0, 1, true, tq_matrix());
  EXPECT_LT(single.GetFontSizeUsed(), 20);
  CTextEditor multi(false, nullptr, false);
  multi.SetText(u"x", false);
  // The box height plays no part for multiline text: 270 / 1.35 would be 200, but the result is 12
  // times the scale of 2.
  multi.Layout(m_renderer.Get(), tq_rect{0, 0, 300, 270}, 0, 2, true, tq_matrix());
  EXPECT_NEAR(multi.GetFontSizeUsed(), 24, 1e-9);

  CTextEditor fixed(false, nullptr, false);
  fixed.SetDoNotScroll(true);
  Prepare(fixed, u"", false);
  WString typed;
  // The editor refuses a letter that would need scrolling, which shows as a length that did not
  // grow. The loop leaves before adding that letter to typed, so typed holds exactly the accepted
  // ones. The limit of 200 ends the loop if nothing is refused, and the check after it then fails.
  for (int i = 0; i < 200; ++i) {
    fixed.InsertText(u"W");
    if (fixed.GetLength() == static_cast<int32_t>(typed.size())) break;
    typed += u"W";
  }
  EXPECT_LT(typed.size(), 200u);
  EXPECT_EQ(fixed.Text(), typed);
}

TEST_F(TextEditorTest, TheCaretFollowsTheTextAndAHiddenCaretIsNeverReported) {
  CTextEditor editor(false, nullptr, false);
  Prepare(editor, u"abc", false);
  editor.SetCaretPos(0);
  editor.OnKey(0x27, kDown);
  const double x1 = editor.GetCaretRect()->x;
  editor.OnKey(0x27, kDown);
  const double x2 = editor.GetCaretRect()->x;
  EXPECT_GT(x2, x1);
  EXPECT_GT(editor.GetCaretRect()->height, 5);
  EXPECT_NEAR(editor.GetCaretAngle(), 0, 1e-9);

  CCaretCounter counter;
  // The third constructor argument hides the caret. Prepare is avoided because it would install
  // the fixture's callback in place of this counter.
  CTextEditor hidden(false, nullptr, true);
  hidden.SetCaretCallback(&counter);
  hidden.SetText(u"abc", false);
  LayOut(hidden);
  hidden.OnKey(0x27, kDown);
  EXPECT_EQ(counter.calls, 0);

  // A long single line scrolls the caret into view and back to 0 at the start.
  CTextEditor line(false, nullptr, false);
  // 300 letters are far wider than the 300-unit box, so End has to scroll, and Home must bring the
  // origin back to exactly 0.
  Prepare(line, WString(300, u'm'), false);
  line.OnKey(0x23, kDown);
  EXPECT_GT(line.GetScrollOrigin().x, 0);
  line.OnKey(0x24, kDown);
  EXPECT_EQ(line.GetScrollOrigin().x, 0);
}

TEST_F(TextEditorTest, APasswordShowsOneMaskPerCharacterAndCannotBeCopied) {
  CTextEditor editor(false, nullptr, false);
  // Set before Prepare, so that the first layout already holds the masks. The text has four units
  // but three characters, which gives three masks.
  editor.SetPassword(true);
  Prepare(editor, u"ab\U0001F600", false);
  ASSERT_NE(editor.GetLayout()->GetText(), nullptr);
  EXPECT_EQ(*editor.GetLayout()->GetText(), u"***");
  editor.SetSelection(0, 4);
  EXPECT_FALSE(editor.CanCopy());
  // The caret after the pair stands after the third mask.
  editor.SetCaretPos(4);
  editor.OnKey(0x23, kDown);
  const double end = editor.GetCaretRect()->x;
  // Text and mask positions differ behind the pair: text position 4 stands after mask 3, and one
  // step left goes to text position 2, after mask 2.
  editor.OnKey(0x25, kDown);
  EXPECT_EQ(editor.GetCaretPos(), 2);
  EXPECT_LT(editor.GetCaretRect()->x, end);
}

TEST_F(TextEditorTest, MultilineTextIsPlacedByItsVerticalAlignment) {
  // Indexed directly by the alignment values 1 to 3; slot 0 stays unused.
  double tops[4] = {};
  for (int32_t alignment : {1, 2, 3}) {
    CTextEditor editor(false, nullptr, false);
    editor.SetVerticalAlign(alignment);
    Prepare(editor, u"one line", true, 100);
    tops[alignment] = editor.Box().y;
    if (alignment > 1) EXPECT_LT(editor.Box().height, 100);
  }
  EXPECT_EQ(tops[1], 10);
  EXPECT_GT(tops[2], tops[1]);
  // Alignment 2 shifts the text by half the free height and 3 by all of it. Were the text 20 high
  // in the box of 100, the shifts would be 40 and 80.
  EXPECT_NEAR(tops[3] - tops[1], 2 * (tops[2] - tops[1]), 1e-9);
}

TEST_F(TextEditorTest, HostileInputStaysBounded) {
  // A megabyte pasted, lone surrogates, and boxes and sizes no layout can use.
  CTextEditor editor(false, nullptr, false);
  Prepare(editor, u"", true, 60);
  const WString megabyte(1 << 20, u'a');
  editor.InsertText(megabyte.c_str());
  EXPECT_EQ(editor.GetLength(), 1 << 20);
  editor.OnKey(0x41, kDown | kCtrl);
  editor.OnKey(8, kDown);
  EXPECT_EQ(editor.GetLength(), 0);

  // The low surrogate comes before the high one, so the two never form a pair, and neither do they
  // when the "a" between them is deleted.
  const WString lone = {u'\xDC00', u'a', u'\xD800'};
  editor.InsertText(lone.c_str());
  // Five presses for three units, so the last ones run into the start of the text and then into
  // its end.
  for (int i = 0; i < 5; ++i) editor.OnKey(0x25, kDown);
  for (int i = 0; i < 5; ++i) editor.OnKey(0x2E, kDown);
  EXPECT_EQ(editor.GetLength(), 0);

  struct Case {
    double size;
    tq_rect box;
  };
  const double nan = std::nan("");
  // Sizes and boxes here include zero, negative, huge and not-a-number values. The returned box
  // and the caret must be finite for each, also after a key and an insertion that follow the
  // layout.
  const Case cases[] = {
      {0, {0, 0, 0, 0}},          {1e30, {0, 0, 300, 40}}, {1, {0, 0, 300, 40}},
      {12, {nan, nan, nan, nan}}, {nan, {0, 0, -5, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CTextEditor e(false, nullptr, false);
    e.SetFont(u"Liberation Sans", c.size);
    e.SetText(u"hostile", false);
    e.SetCaretCallback(&m_caret);
    const tq_rect box = e.Layout(m_renderer.Get(), c.box, 0, 1, true, tq_matrix());
    EXPECT_TRUE(std::isfinite(box.x) && std::isfinite(box.height));
    e.OnKey(0x23, kDown);
    e.InsertText(u"x");
    EXPECT_TRUE(std::isfinite(e.GetCaretRect()->x));
  }
}

}  // namespace
}  // namespace TQ::Controls
