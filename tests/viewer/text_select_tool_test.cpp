// The text selection tool driven by pointer words through the viewer: drags, double clicks and
// touch handles on real pages, checked against what pdftotext reads from the same places.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;
using ::TQ::Testing::RunProgram;

// Pages are opened in a fresh viewer host, pointer events are sent at pixels worked out from word
// boxes, and the selection is read back from the tool as text, region or state. Open has to run
// first, since it creates the host and fetches the tool that the other helpers use. PeerWords
// supplies word boxes in points and ToView turns them into view pixels, so the expected text and
// the pointer positions share one source. RecordStates logs the tool's reports and, through
// cancelState, plays a host that refuses one. The last test needs no viewer and calls the
// reordering function directly.
const std::string kText = std::string(TQ_VIEWER_FIXTURE_DIR) + "/text.pdf";

// Corners in points with y growing downward, as pdftotext's -bbox prints them, so (x0, y0) is the
// upper left corner.
struct Box {
  double x0, y0, x1, y1;
};
struct Word {
  std::string text;
  Box box;
};

// Splits at white space and drops empty pieces, so two texts compare equal when only their spacing
// or line breaks differ.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space flushes the last word: without it "a b" would yield only "a".
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The first page's words in its view at 72 dpi (turned and cropped as shown).
std::vector<Word> PeerWords(const std::string& file, int page = 1) {
  // Pages count from 1 here, as pdftotext does, while ToView and the tool count from 0.
  const std::string n = std::to_string(page);
  const auto run = RunProgram({"pdftotext", "-cropbox", "-bbox", "-f", n, "-l", n, file, "-"}, false);
  EXPECT_EQ(run.status, 0) << "pdftotext is a declared dependency";
  std::vector<Word> words;
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  // The iterators refer to run.output and the regex, so both have to be named locals that outlive
  // the loop.
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), word);
       it != std::sregex_iterator(); ++it)
    words.push_back(
        {(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
  return words;
}

// Reads one rectangle of the first page. pdftotext takes whole pixels at its default 72 dpi, so
// points serve unchanged; the casts cut fractions off, turning a left edge of 71.6 into 71.
std::string PeerText(const std::string& file, const Box& r) {
  const auto run = RunProgram(
      {"pdftotext", "-f", "1", "-l", "1", "-x", std::to_string(int(r.x0)), "-y", std::to_string(int(r.y0)),
       "-W", std::to_string(int(r.x1 - r.x0)), "-H", std::to_string(int(r.y1 - r.y0)), file, "-"},
      false);
  EXPECT_EQ(run.status, 0);
  return run.output;
}

// A null text gives an empty string, so a test that must tell "no text" from "empty text" has to
// look at the pointer itself. Units beyond ASCII become '?', which makes them show up as a
// mismatch against plain words.
std::string Narrow(const ISmartPtr<IStr>& text) {
  std::string out;
  if (!text) return out;
  for (char16_t c : text->GetView()) out += c < 0x80 ? char(c) : '?';
  return out;
}

class TextSelectTool : public ::testing::Test {
 protected:
  // Builds everything a test needs, in order: the document, its viewable, the host, and then the
  // tool, which can be fetched only once the text mode is set. It returns void because the ASSERT
  // macros leave the function with a bare return.
  void Open(const std::string& file, uint32_t width, uint32_t height) {
    doc = PDF::CDoc::CreateNew();
    const std::string bytes = ::TQ::Testing::ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    doc->Open(::TQ::Testing::StreamOf(bytes).Get());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.emplace(width, height);
    host->viewer->AttachDocument(viewable.Get());
    host->viewer->SetToolMode(tool_mode_select_text);
    tool = dynamic_cast<CToolTextSelect*>(host->viewer->GetTool());
    ASSERT_NE(tool, nullptr);
  }
  // Detaches while the whole fixture is alive. The members declared after host are destroyed
  // before it, and a handler set by RecordStates writes to them. A test that has reset its host
  // leaves nothing to do here.
  void TearDown() override {
    if (host) host->viewer->AttachDocument(nullptr);
  }
  // A point of page 0's 72-dpi view in view pixels.
  std::pair<int32_t, int32_t> ToView(double x, double y, int32_t page = 0) {
    // PageToView's result still lacks the view origin; it is added before rounding to the nearest
    // pixel, so a point can shift by up to half a pixel on each axis.
    IViewerCanvasEx* canvas = host->viewer->GetCanvas();
    tq_point out;
    canvas->PageToView(page, {x, y}, out);
    const tq_point origin = canvas->GetViewOrigin();
    return {int32_t(std::lround(out.x + origin.x)), int32_t(std::lround(out.y + origin.y))};
  }
  std::vector<uint32_t> ToolStates() {
    std::vector<uint32_t> states;
    for (uint32_t s : toolStates) states.push_back(s);
    return states;
  }
  // Installs the handler, replacing an earlier one. Tests call it after Open, because it hangs on
  // the host's sink.
  void RecordStates() {
    host->sink.onEvent = [this](IViewerEvent* e) {
      // The type check has to come first, since the static casts below hold only for tool events.
      if (e->GetType() != viewer_event_tool) return;
      auto* state = static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState();
      // The state is stored before any cancel, so a refused report appears in the list too.
      toolStates.push_back(state->GetState());
      // cancelState is looked up at every event, so a test can set or clear it between pointer
      // events without installing the handler again.
      if (cancelState && state->GetState() == *cancelState) static_cast<IViewerCancelableEvent*>(e)->Cancel();
    };
  }

  // Declared ahead of host so that the document and its viewable are destroyed after the viewer
  // that shows them.
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::optional<CViewerHost> host;
  // Borrowed from the viewer: it must not be used after the host is reset or the tool mode
  // changes, until Open fetches a new one.
  CToolTextSelect* tool = nullptr;
  std::vector<uint32_t> toolStates;
  std::optional<uint32_t> cancelState;
};

TEST_F(TextSelectTool, ADragSelectsWhatPdftotextReadsInTheSameLines) {
  const std::vector<Word> words = PeerWords(kText);
  ASSERT_GE(words.size(), 20u);
  // The lines of the fixture, told apart by the words' tops.
  std::vector<std::vector<Word>> lines;
  for (const Word& w : words) {
    // A word opens a new line when its top is more than 2 points from that of the line's first
    // word: tops of 100, 100.5 and 114 give two lines, of two words and one.
    if (lines.empty() || std::abs(lines.back()[0].box.y0 - w.box.y0) > 2) lines.emplace_back();
    lines.back().push_back(w);
  }
  ASSERT_GE(lines.size(), 4u);
  struct Case {
    double zoom;
    int32_t rotation;
    size_t firstLine, lastLine;
  } cases[] = {{1, 0, 1, 2}, {2, 0, 0, 1}, {1, 90, 2, 3}, {2, 90, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " rotation " + std::to_string(c.rotation));
    Open(kText, 2400, 2400);
    host->viewer->GetCanvas()->SetZoom(c.zoom);
    host->viewer->GetCanvas()->SetRotation(c.rotation);
    // Stops if the canvas settled on another zoom, because the case would then not test what it
    // names.
    ASSERT_DOUBLE_EQ(host->viewer->GetCanvas()->GetZoom(), c.zoom);
    const Box first = lines[c.firstLine].front().box, last = lines[c.lastLine].back().box;
    // From inside the first word's first letter to inside the last word's last letter.
    const auto [x0, y0] = ToView(first.x0 + 1, (first.y0 + first.y1) / 2);
    const auto [x1, y1] = ToView(last.x1 - 1, (last.y0 + last.y1) / 2);
    host->Press(x0, y0);
    // A stop halfway makes the selection grow in two steps, so the final text also shows that a
    // later move replaces the earlier end.
    host->viewer->OnPointer((x0 + x1) / 2, (y0 + y1) / 2, PointerMove);
    host->viewer->OnPointer(x1, y1, PointerMove);
    host->Release(x1, y1);
    // The drag runs from the first word of one line to the last word of another, so whole lines
    // are selected and a plain rectangle can describe them. The margin of 1 keeps the outer
    // letters inside after PeerText cuts the fractions off.
    const Box area{first.x0 - 1, std::min(first.y0, last.y0) - 1, 612, last.y1 + 1};
    EXPECT_EQ(Words(Narrow(tool->GetSelectedText())), Words(PeerText(kText, area)));
    // The cast picks the tool's IRefObject base, so both sides compare as the same pointer type.
    EXPECT_EQ(host->viewer->GetCanvas()->GetCurrentObject(), static_cast<IRefObject*>(tool));
    // The highlight the viewer draws is the selection's region.
    ISmartPtr<Graphics::IRegionEx> region = tool->GetSelectionRegion();
    ASSERT_TRUE(region);
    EXPECT_GE(region->GetCount(), c.lastLine - c.firstLine + 1);
    // The document is detached before the host goes, as in TearDown, which then finds no host. The
    // tool pointer is stale from here until the next Open.
    host->viewer->AttachDocument(nullptr);
    host.reset();
  }
}

TEST_F(TextSelectTool, ADoubleClickSelectsTheWordUnderThePointer) {
  Open(kText, 1000, 1200);
  const std::vector<Word> words = PeerWords(kText);
  for (size_t i : {size_t{1}, size_t{3}, size_t{12}}) {
    const Word& w = words[i];
    SCOPED_TRACE(w.text);
    const auto [x, y] = ToView((w.box.x0 + w.box.x1) / 2, (w.box.y0 + w.box.y1) / 2);
    host->Press(x, y);
    host->Release(x, y);
    // The double tap follows a complete click and stands in for the second press, so one more
    // release ends the sequence.
    host->viewer->OnPointer(x, y, PointerDoubleTap);
    host->Release(x, y);
    // Only the end is trimmed, so "dog." is expected as "dog".
    std::string expected = w.text;
    // The delimiter set ends a word at punctuation as well.
    while (!expected.empty() && !std::isalnum(static_cast<unsigned char>(expected.back())))
      expected.pop_back();
    EXPECT_EQ(Narrow(tool->GetSelectedText()), expected);
  }
}

TEST_F(TextSelectTool, OnATurnedAndCroppedPageClicksAndDragsFindTheWordsPdftotextPlacesThere) {
  const std::string rotated = std::string(TQ_VIEWER_FIXTURE_DIR) + "/rotated.pdf";
  const std::vector<Word> words = PeerWords(rotated);
  ASSERT_GE(words.size(), 4u);
  for (const double zoom : {1.0, 2.0}) {
    Open(rotated, 2400, 2400);
    host->viewer->GetCanvas()->SetZoom(zoom);
    for (size_t i = 0; i < 4; ++i) {
      const Word& w = words[i];
      SCOPED_TRACE(w.text + " at zoom " + std::to_string(zoom));
      // The page is turned a quarter: its lines run down the view.
      const double mid = (w.box.x0 + w.box.x1) / 2;
      // Two points below the word's top lies near its first letter, because the text runs down the
      // view here.
      const auto [x, y] = ToView(mid, w.box.y0 + 2);
      host->Press(x, y);
      host->Release(x, y);
      host->viewer->OnPointer(x, y, PointerDoubleTap);
      // A word ends at the delimiters, the full stop among them.
      std::string leading;
      for (char c : w.text) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values, for which its
        // behaviour is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) break;
        leading += c;
      }
      EXPECT_EQ(Narrow(tool->GetSelectedText()), leading);
      // The drag goes from half a point inside one end to half a point inside the other. Unlike
      // the double tap it does not stop at delimiters, so the full word is expected, punctuation
      // included.
      const auto [x0, y0] = ToView(mid, w.box.y0 + 0.5);
      const auto [x1, y1] = ToView(mid, w.box.y1 - 0.5);
      host->Press(x0, y0);
      host->viewer->OnPointer(x1, y1, PointerMove);
      host->Release(x1, y1);
      EXPECT_EQ(Narrow(tool->GetSelectedText()), w.text);
    }
    host->viewer->AttachDocument(nullptr);
    host.reset();
  }
}

TEST_F(TextSelectTool, APageTakenUnreadByACanceledReportIsReadAtTheNextPress) {
  const std::string rotated = std::string(TQ_VIEWER_FIXTURE_DIR) + "/rotated.pdf";
  Open(rotated, 1200, 1400);
  host->viewer->GetCanvas()->SetZoom(0.5);
  // Page 3 for pdftotext is page 2 for the tool and for ToView.
  const Word first = PeerWords(rotated, 1)[0], third = PeerWords(rotated, 3)[0];
  const auto click = [&](const Word& w, int32_t page) {
    // Page 1 is turned a quarter, page 3 upright: a point inside the word's first letter.
    const double x = page == 0 ? (w.box.x0 + w.box.x1) / 2 : w.box.x0 + 2;
    const double y = page == 0 ? w.box.y0 + 2 : (w.box.y0 + w.box.y1) / 2;
    const auto [vx, vy] = ToView(x, y, page);
    host->Press(vx, vy);
    host->Release(vx, vy);
    host->viewer->OnPointer(vx, vy, PointerDoubleTap);
  };
  click(first, 0);
  EXPECT_EQ(tool->GetPage(), 0);
  // The tool must really hold the first page's text before it moves on, or the rest would prove
  // nothing about stale text.
  ASSERT_FALSE(Narrow(tool->GetSelectedText()).empty());
  // The host cancels the report that a selection is about to start: the press moves the tool to
  // page 3 without reading it.
  RecordStates();
  cancelState = 22;
  const auto [vx, vy] = ToView(third.box.x0 + 2, (third.box.y0 + third.box.y1) / 2, 2);
  host->Press(vx, vy);
  // The page number has changed although the report was refused, so the number alone does not tell
  // that the page's text was read.
  EXPECT_EQ(tool->GetPage(), 2);
  // Cleared before the next click, whose own report of state 22 would otherwise be refused as
  // well.
  cancelState.reset();
  click(third, 2);
  std::string leading;
  for (char c : third.text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) break;
    leading += c;
  }
  // This fails if the tool skips reading because its page number is already 2.
  EXPECT_EQ(Narrow(tool->GetSelectedText()), leading);
}

TEST_F(TextSelectTool, TouchHandlesExtendTheSelectionByWholeCharacters) {
  Open(kText, 1000, 1200);
  const std::vector<Word> words = PeerWords(kText);
  const Word& w = words[1];  // "quick"
  const auto [x, y] = ToView((w.box.x0 + w.box.x1) / 2, (w.box.y0 + w.box.y1) / 2);
  // With touch, one press and release selects the word; no double tap is sent.
  host->viewer->OnPointer(x, y, PointerPress | PointerDeviceTouch);
  host->viewer->OnPointer(x, y, PointerRelease | PointerDeviceTouch);
  ASSERT_EQ(Narrow(tool->GetSelectedText()), "quick");
  // A tap inside the selection keeps it; a finger moving without a handle is left to panning.
  const auto [ix, iy] = ToView(w.box.x0 + 3, (w.box.y0 + w.box.y1) / 2);
  host->viewer->OnPointer(ix, iy, PointerPress | PointerDeviceTouch);
  // The tool is called directly to see its own answer: false means that it leaves the event to
  // others.
  EXPECT_FALSE(tool->OnPointer(ix + 30, iy + 30, PointerMove | PointerDeviceTouch));
  host->viewer->OnPointer(ix, iy, PointerRelease | PointerDeviceTouch);
  ASSERT_EQ(Narrow(tool->GetSelectedText()), "quick");
  // The handles are placed where they are drawn.
  host->DrawAll();
  const int32_t startHandleBefore = tool->GetSelection().GetStart();
  // The end handle lies 2.5 mm beyond the word's last letter: grab it there and drag it over the
  // next word; the start stays, the end follows the finger letter by letter.
  const auto [hx, hy] = ToView(w.box.x1 + 7, w.box.y1 + 7);
  host->viewer->OnPointer(hx, hy, PointerPress | PointerDeviceTouch);
  ASSERT_EQ(tool->GetHandle(), 2);
  const Word& next = words[2];  // "brown"
  // The same 7 points are added to the middle of "brown", so the finger keeps its distance from
  // the text position it drags, and y stays level with the grab.
  const auto [mx, my] = ToView(next.box.x0 + (next.box.x1 - next.box.x0) * 0.5 + 7, w.box.y1 + 7);
  host->viewer->OnPointer(mx, my, PointerMove | PointerDeviceTouch);
  host->viewer->OnPointer(mx, my, PointerRelease | PointerDeviceTouch);
  EXPECT_EQ(tool->GetSelection().GetStart(), startHandleBefore);
  const std::string text = Narrow(tool->GetSelectedText());
  // rfind from position 0 tests the beginning only. Together with the next check the text has 7 to
  // 10 characters, so the end lies inside "brown" and did not snap to the whole word.
  EXPECT_EQ(text.rfind("quick b", 0), 0u) << text;
  EXPECT_LT(text.size(), std::string("quick brown").size()) << text;
}

TEST_F(TextSelectTool, StatesOfADragAndWhatACanceledReportTakesBack) {
  Open(kText, 1000, 1200);
  RecordStates();
  const std::vector<Word> words = PeerWords(kText);
  const auto [x0, y0] = ToView(words[0].box.x0 + 1, (words[0].box.y0 + words[0].box.y1) / 2);
  const auto [x1, y1] = ToView(words[2].box.x1 - 1, (words[2].box.y0 + words[2].box.y1) / 2);
  EXPECT_TRUE(host->Press(x0, y0));
  // Five pixels on both axes is no drag yet and is not the tool's.
  EXPECT_FALSE(tool->OnPointer(x0 + 5, y0 + 5, PointerMove));
  // Six pixels on a single axis are enough, so the axes are judged separately and the limit lies
  // between 5 and 6.
  EXPECT_TRUE(tool->OnPointer(x0 + 6, y0, PointerMove));
  host->viewer->OnPointer(x1, y1, PointerMove);
  host->Release(x1, y1);
  std::vector<uint32_t> states = ToolStates();
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[0], 22u);
  EXPECT_EQ(states[1], 2u);
  EXPECT_EQ(states.back(), 3u);
  // Apart from 22 and 2 at the start and 3 at the end, everything must be 20: a list of 22, 2, 20,
  // 20, 3 has five entries and two of them are 20.
  EXPECT_EQ(std::count(states.begin(), states.end(), 20u), long(states.size()) - 3);
  EXPECT_EQ(Narrow(tool->GetSelectedText()), "The quick brown");

  // A host that cancels the selection report leaves no current object behind.
  toolStates.clear();
  cancelState = 3;
  host->Press(x0, y0);
  host->viewer->OnPointer(x1, y1, PointerMove);
  host->Release(x1, y1);
  EXPECT_EQ(host->viewer->GetCanvas()->GetCurrentObject(), nullptr);
  // The refused 3 is followed by 4, the last state reported.
  EXPECT_EQ(ToolStates().back(), 4u);

  // A press beside every page resets the selection and reports nothing.
  toolStates.clear();
  // The small zoom shrinks the pages, so a point near the lower right corner of the 1000 by 1200
  // view misses them all.
  host->viewer->GetCanvas()->SetZoom(0.25);
  EXPECT_TRUE(host->Press(990, 1190));
  EXPECT_TRUE(ToolStates().empty());
  EXPECT_EQ(tool->GetPage(), -1);
  EXPECT_TRUE(tool->GetSelection().GetBoxes().empty());
  // Compared as a pointer, since Narrow would turn null into an empty string.
  EXPECT_EQ(tool->GetSelectedText(), nullptr);
}

TEST_F(TextSelectTool, SwitchingToolsFromInsideAStateHandlerIsSafe) {
  Open(kText, 1000, 1200);
  const std::vector<Word> words = PeerWords(kText);
  // The mode changes while the tool is still inside its own report of state 2, so the tool has to
  // get through the rest of the press after the viewer has let go of it.
  host->sink.onEvent = [this](IViewerEvent* e) {
    if (e->GetType() == viewer_event_tool &&
        static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState()->GetState() == 2)
      host->viewer->SetToolMode(tool_mode_none);
  };
  const auto [x, y] = ToView(words[0].box.x0 + 1, (words[0].box.y0 + words[0].box.y1) / 2);
  host->Press(x, y);
  host->sink.onEvent = nullptr;
  EXPECT_EQ(host->viewer->GetTool(), nullptr);
  // The rest of the drag reaches a viewer without a tool and must pass through quietly.
  host->viewer->OnPointer(x + 40, y, PointerMove);
  host->Release(x + 40, y);
}

TEST_F(TextSelectTool, WordModeSelectsOneCharacterAndTellsItsSide) {
  Open(kText, 1000, 1200);
  tool->SetWordMode(true);
  RecordStates();
  const std::vector<Word> words = PeerWords(kText);
  const Box& b = words[0].box;  // "The": the T is wider than 8 units
  const double mid = (b.y0 + b.y1) / 2;
  // Both points lie on the T. At a width of just over 8 its middle is near 4, so 1.5 falls on the
  // left and 7.5 on the right.
  struct Case {
    double x;
    bool right;
  } cases[] = {{b.x0 + 1.5, false}, {b.x0 + 7.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const auto [x, y] = ToView(c.x, mid);
    toolStates.clear();
    EXPECT_TRUE(host->Press(x, y));
    EXPECT_EQ(Narrow(tool->GetSelectedText()), "T");
    EXPECT_EQ(tool->IsPointRightOfWordMiddle(), c.right);
    // Checked before the release: in this mode the press alone completes the selection.
    EXPECT_EQ(ToolStates().back(), 3u);
    host->Release(x, y);
  }
  tool->SetWordMode(false);
  // The last press was on the right half, so false shows that the answer does not outlast the
  // mode.
  EXPECT_FALSE(tool->IsPointRightOfWordMiddle());
}

TEST(TextSelectToolOrder, RightToLeftRunsComeBackInLogicalOrder) {
  // "abc " then three Hebrew letters: the letters reversed, the word unchanged.
  EXPECT_EQ(CToolTextSelect::ToLogicalOrder(u"abc \u05D0\u05D1\u05D2"), u"abc \u05D2\u05D1\u05D0");
  // Runs are reversed one by one: the Latin x keeps its place, and the line break keeps the two
  // Hebrew pairs from trading places.
  EXPECT_EQ(CToolTextSelect::ToLogicalOrder(u"\u05D0\u05D1 x\n\u05D2\u05D3"),
            u"\u05D1\u05D0 x\n\u05D3\u05D2");
  EXPECT_EQ(CToolTextSelect::ToLogicalOrder(u"plain text"), u"plain text");
}

}  // namespace
}  // namespace TQ::Viewer
