// The page-content tool through the viewer on a page of rectangles, a line and a text in
// Helvetica (also at /Rotate 90 with a crop box away from the origin): click, Ctrl and band
// selection, moves, resizes, rotations and line-end drags read back from the saved file by qpdf
// and pdftoppm, undo and redo of the edits, the box of a placed form in the inner-content mode,
// the mode rules, the page bitmap and its refresh timer, and the hostile cases.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/model/object_finder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

// Page 0: 612 × 792; page 1 the same content at /Rotate 90 with the crop box [36 48 576 744].
const char kContent[] =
    "1 0 0 rg 100 600 100 80 re f\n"
    "0 0 1 rg 300 600 80 80 re f\n"
    "0 0 0 RG 4 w 100 400 m 300 400 l S\n"
    "0 g BT /F1 24 Tf 100 200 Td (Hello) Tj ET\n";

// The references number the objects by their place in this list: 3 and 4 are the pages, 5 the
// content and 6 the font. Both pages share one content stream, so a test can use the same PDF
// coordinates on either. The content must end in a newline of its own, since "endstream" follows
// it directly.
std::string FixturePdf(const std::string& content = kContent) {
  return ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 6 0 R "
      ">> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [36 48 576 744] /Rotate 90 /Contents 5 "
      "0 R "
      "/Resources << /Font << /F1 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// The fixture shown in a headless viewer with the page-content tool on the shown page.
class CContentView {
 public:
  // The default view of 2200 by 2200 pixels holds page 0 even at zoom 2, where it takes 1632 by
  // 2112 pixels, so the tests can reach every point without scrolling.
  explicit CContentView(const ToolView& setup, uint32_t width = 2200, uint32_t height = 2200,
                        const std::string& pdf = FixturePdf())
      : setup(setup), host(width, height) {
    doc = PDF::CDoc::CreateNew();
    doc->Open(::TQ::Testing::StreamOf(pdf).Get());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetRotation(setup.rotation);
    canvas->SetZoom(setup.zoom);
    host.viewer->ShowPage(setup.page, false);
    // The handler is set before the tool mode so that it hears the tool from its start. A state is
    // recorded before it is refused, so a refused state still shows up in the list.
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (e->GetType() != viewer_event_tool) return;
      const uint32_t state = static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState()->GetState();
      states.push_back(state);
      if (refuse && state == *refuse) static_cast<IViewerCancelableEvent*>(e)->Cancel();
    };
    host.viewer->SetToolMode(tool_mode_page_content);
    tool = dynamic_cast<CToolPageContent*>(host.viewer->GetTool());
    EXPECT_NE(tool, nullptr);
    // Move, resize and rotate grips.
    tool->GetTracker()->SetFlags(7);
    tool->SetPage(setup.page);
    // The overlay places the tracker's grips while it draws, so the view is drawn once before a
    // gesture. Clearing the states afterwards drops what the setup itself reported.
    host.DrawAll();
    states.clear();
  }
  // Members are destroyed in reverse order, so the host outlives the states vector that the
  // handler writes to. The handler is therefore removed first, and the document is detached while
  // its viewable is still held.
  ~CContentView() {
    host.sink.onEvent = nullptr;
    host.viewer->AttachDocument(nullptr);
  }

  // The view pixel of a PDF point, from the fixture's boxes and turns.
  std::pair<int32_t, int32_t> At(double x, double y) {
    const int32_t page = setup.page;
    // Page 1 is seen through its crop box [36 48 576 744], so its corner is (36, 48) and its size
    // 576 - 36 = 540 by 744 - 48 = 696. These numbers must follow the fixture's boxes, and any
    // document shown with page 1 needs the same box and turn.
    const double cx = page == 1 ? 36 : 0, cy = page == 1 ? 48 : 0;
    const double cw = page == 1 ? 540 : 612, ch = page == 1 ? 696 : 792;
    // The page's own /Rotate and the view's turn add up, and the sum picks the axes below. For
    // page 1 in an unturned view the turn is 90: the PDF point (100, 600) lies (600 - 48) × 4/3 =
    // 736 pixels right of the page's corner and (100 - 36) × 4/3 = 85.33 below it.
    const int32_t turn = ((page == 1 ? 90 : 0) + setup.rotation) % 360;
    const double s = setup.zoom * 96.0 / 72.0;
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    tq_rect r;
    EXPECT_TRUE(canvas->GetPageRect(page, r));
    const tq_point o = canvas->GetViewOrigin();
    double vx = 0, vy = 0;
    switch (turn) {
      case 90:
        vx = (y - cy) * s, vy = (x - cx) * s;
        break;
      case 180:
        vx = (cx + cw - x) * s, vy = (y - cy) * s;
        break;
      case 270:
        vx = (cy + ch - y) * s, vy = (cx + cw - x) * s;
        break;
      default:
        vx = (x - cx) * s, vy = (cy + ch - y) * s;
        break;
    }
    // A pointer position is a whole pixel, so a point can be off by up to half a pixel. Where a
    // test compares distances to 0.01 it uses coordinates that land on whole pixels, such as
    // multiples of 3 at zoom 1.
    return {int32_t(std::lround(r.x + o.x + vx)), int32_t(std::lround(r.y + o.y + vy))};
  }
  void Send(double x, double y, uint32_t action, uint32_t extra = 0) {
    const auto p = At(x, y);
    host.viewer->OnPointer(p.first, p.second, action | extra);
  }
  // The drawing at the end is part of the click: it places the grips of the new selection, which a
  // following drag may want to take hold of.
  void Click(double x, double y, uint32_t extra = 0) {
    Send(x, y, PointerPress, extra);
    Send(x, y, PointerRelease, extra);
    host.DrawAll();
  }
  // Press, moves in equal parts, release; then the view is drawn (the overlay places the grips).
  void Drag(double x0, double y0, double x1, double y1, uint32_t extra = 0, int steps = 4) {
    // With the default four steps a drag of 72 points sends moves at 18, 36, 54 and 72, so the
    // last move already stands where the release comes.
    Send(x0, y0, PointerPress, extra);
    for (int i = 1; i <= steps; ++i)
      Send(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, PointerMove, extra);
    Send(x1, y1, PointerRelease, extra);
    host.DrawAll();
  }
  // The path is widened character by character, which keeps it right for ASCII names.
  std::string Save(const std::string& name) {
    const std::string path = folder.File(name);
    doc->SaveFile(std::u16string(path.begin(), path.end()).c_str());
    return path;
  }

  ToolView setup;
  CViewerHost host;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  // Borrowed from the viewer, which owns its tool. It is fetched once, so a test that switched to
  // another tool mode could no longer use it.
  CToolPageContent* tool = nullptr;
  std::vector<uint32_t> states;
  std::optional<uint32_t> refuse;
  ::TQ::Testing::CTempFolder folder{"page-content-test"};
};

// The uncompressed content streams of a file as qpdf writes them.
std::string QdfText(const std::string& path, const std::string& scratch) {
  // The tests search the result with regular expressions, so the streams must come out
  // uncompressed and outside object streams. qpdf writes to the scratch path, which is then read
  // back whole.
  const auto run = ::TQ::Testing::RunProgram(
      {"qpdf", "--qdf", "--object-streams=disable", "--decode-level=all", path, scratch}, false);
  EXPECT_EQ(run.status, 0) << run.output;
  return ::TQ::Testing::ReadFileBytes(scratch);
}

// The box (PDF units, y up) of the pixels of a colour in pdftoppm's 72-dpi drawing of page 0.
tq_rect ColourBox(const std::string& file, const std::string& scratch, uint8_t r, uint8_t g, uint8_t b) {
  const Image image = PeerPage("pdftoppm", file, 0, scratch);
  int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
      // The tolerance leaves out the blended pixels along an edge: one half covered by red over
      // white is about (255, 128, 128), too far from pure red to count.
      if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
  // A colour that is nowhere in the drawing gives an empty box at the origin instead of the
  // inverted one that the start values would make.
  if (maxX < 0) return tq_rect(0, 0, 0, 0);
  // Image rows count down and the result counts up. At 72 dpi a pixel is one PDF unit: the red
  // rectangle covers rows 112 to 191 of 792, which gives y = 792 - 192 = 600 and a height of 80.
  return tq_rect(minX, image.height - (maxY + 1), maxX + 1 - minX, maxY + 1 - minY);
}

// The bounds of a selection entry in page space (72 dpi, y down).
tq_rect EntryBox(PageContentEntry* entry) {
  // The bounds are taken through the total matrix, so a move or turn held in the object's matrix
  // shows up here although its own coordinates are unchanged.
  tq_matrix total;
  entry->GetTotalMatrix(total);
  tq_rect bounds;
  entry->GetObject()->GetBounds(total, bounds);
  return bounds;
}

// The view centre of the tracker's grip of a hit code, as the last overlay placed it.
std::optional<tq_point> GripCentre(CTracker& tracker, uint32_t code) {
  // The grips exist from the last drawing on, so the view has to be drawn after a change of
  // selection or mode before this is called. No value means that the tracker shows no such grip.
  for (const CTracker::Grip& grip : tracker.GetGrips())
    if (grip.code == code)
      return tq_point(grip.rect.x + grip.rect.width / 2, grip.rect.y + grip.rect.height / 2);
  return std::nullopt;
}

// Works in view pixels, unlike CContentView::Drag, because grips are placed in the view. The casts
// drop fractions toward zero, so distances that are multiples of 4 give four equal steps: 24 moves
// by 6, 12, 18 and 24.
void ViewDrag(CContentView& view, tq_point from, double dx, double dy, uint32_t extra = 0) {
  const int32_t x = int32_t(std::lround(from.x)), y = int32_t(std::lround(from.y));
  view.host.viewer->OnPointer(x, y, PointerPress | extra);
  for (int i = 1; i <= 4; ++i)
    view.host.viewer->OnPointer(x + int32_t(dx * i / 4), y + int32_t(dy * i / 4), PointerMove | extra);
  view.host.viewer->OnPointer(x + int32_t(dx), y + int32_t(dy), PointerRelease | extra);
  view.host.DrawAll();
}

void ExpectRect(const tq_rect& got, const tq_rect& want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.width, want.width, tolerance);
  EXPECT_NEAR(got.height, want.height, tolerance);
}

TEST(PageContentTool, AClickSelectsTheRectangleUnderThePointer) {
  CContentView view({1, 0, 0});
  view.Click(150, 640);
  ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{64}));
  ISmartPtr<PageContentEntry> entry = view.tool->GetSelected(0);
  tq_matrix total;
  entry->GetTotalMatrix(total);
  tq_rect bounds;
  entry->GetObject()->GetBounds(total, bounds);
  // Page space at 72 dpi, y down: the red rectangle's box.
  EXPECT_NEAR(bounds.x, 100, 0.01);
  EXPECT_NEAR(bounds.y, 792 - 680, 0.01);
  EXPECT_NEAR(bounds.width, 100, 0.01);
  view.Click(500, 100);
  EXPECT_EQ(view.tool->GetSelectedCount(), 0u) << "a click on empty page space clears the selection";
}

// pdftoppm's drawing of a page's crop box at 72 dpi, as bytes.
std::string CropRender(const std::string& file, int page, const std::string& scratch) {
  // pdftoppm counts pages from 1. With -singlefile it adds no page number to the output name, so
  // the result is always the scratch name plus ".ppm".
  const std::string n = std::to_string(page + 1);
  ::TQ::Testing::RunProgram(
      {"pdftoppm", "-cropbox", "-r", "72", "-f", n, "-l", n, "-singlefile", file, scratch}, false);
  return ::TQ::Testing::ReadFileBytes(scratch + ".ppm");
}

// The translation of the first "cm" in front of the red fill of a page's content.
std::optional<tq_point> RedShift(const std::string& qdf) {
  // Matches a pure translation that stands straight before the red fill with its operands
  // unchanged. A move written by changing the rectangle's numbers, or with any scaling or turn in
  // the matrix, gives no value, and the caller's assertion then fails.
  std::smatch m;
  if (!std::regex_search(qdf, m,
                         std::regex(R"(1 0 0 1 ([-\d.]+) ([-\d.]+) cm\n1 0 0 rg\n100 600 100 80 re)")))
    return std::nullopt;
  return tq_point(std::stod(m[1]), std::stod(m[2]));
}

TEST(PageContentTool, ADragMovesTheObjectByThePDFDistanceAndUndoAndRedoGiveBackEachSave) {
  // The fields are zoom, view rotation and page index. Between them the setups cover both zooms, a
  // turned view, the page with /Rotate and a crop box, and all of these at once.
  std::vector<ToolView> setups = {{1, 0, 0}, {2, 0, 0}, {1, 90, 0}, {1, 0, 1}, {2, 90, 1}};
  for (size_t i = 0; i < setups.size(); ++i) {
    const ToolView& setup = setups[i];
    // Every other setup draws the edited page through the tool's bitmap.
    const uint32_t cacheMiB = i % 2 ? 64 : 0;
    SCOPED_TRACE(SetupName(setup) + " cache " + std::to_string(cacheMiB));
    CContentView view(setup);
    view.host.viewer->GetConfig()->SetCacheSize(cacheMiB);
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    // Recording needs both a limit on the stack and the tool's own switch; with the switch off, an
    // edit leaves no step even under the same limit.
    stack->SetLimit(50);
    view.tool->SetUndoEnabled(true);
    const std::string original = view.Save("original.pdf");
    view.Click(150, 639);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
    view.states.clear();
    // The row 639 and the distance 72 land on whole pixels in these setups: at zoom 1 the drag is
    // 96 pixels in four steps of 24. The 0.01 check of the saved shift would not survive a rounded
    // position.
    view.Drag(150, 639, 222, 639);
    EXPECT_EQ(view.states, (std::vector<uint32_t>{74, 65}));
    EXPECT_EQ(view.tool->HasPageBitmap(), cacheMiB != 0);
    // The rectangle goes from 100..200 to 172..272. The point at 250 is covered just after the
    // move and the one at 120 just before it, so the pair shows that it was drawn anew and its old
    // place cleared.
    const auto now = view.At(250, 639), before = view.At(120, 639);
    EXPECT_EQ(view.host.At(uint32_t(now.first), uint32_t(now.second)), (Pixel{255, 0, 0})) << "drawn moved";
    EXPECT_EQ(view.host.At(uint32_t(before.first), uint32_t(before.second)), (Pixel{255, 255, 255}));
    const std::string moved = view.Save("moved.pdf");
    const std::optional<tq_point> shift = RedShift(QdfText(moved, view.folder.File("moved.qdf")));
    ASSERT_TRUE(shift.has_value()) << "the content stream carries the shift";
    // The shift is expected along the PDF x axis in every setup, though on the turned page or in
    // the turned view the pointer itself ran along another direction.
    EXPECT_NEAR(shift->x, 72, 0.01);
    EXPECT_NEAR(shift->y, 0, 0.01);
    if (setup.page == 0) {
      const tq_rect box = ColourBox(moved, view.folder.File("moved"), 255, 0, 0);
      EXPECT_NEAR(box.x, 172, 1);
      EXPECT_NEAR(box.y, 600, 1);
    }
    ASSERT_EQ(stack->GetUndoCount(), 1u) << "the move is one step";
    ASSERT_TRUE(stack->Undo());
    const std::string undone = view.Save("undone.pdf");
    // The drawings are compared and not the files, because a save after an undo may write the same
    // page in different bytes.
    EXPECT_EQ(CropRender(undone, setup.page, view.folder.File("undone")),
              CropRender(original, setup.page, view.folder.File("original")))
        << "the undone save draws as the original";
    ASSERT_TRUE(stack->Redo());
    const std::string redone = view.Save("redone.pdf");
    EXPECT_EQ(CropRender(redone, setup.page, view.folder.File("redone")),
              CropRender(moved, setup.page, view.folder.File("moved-render")))
        << "the redone save draws as the first";
  }
}

// The left edge of a word of page 0 as pdftotext -bbox places it (PDF units from the left).
double WordLeft(const std::string& pdf, const std::string& word, const std::string& html) {
  // Gives the first match on the page, or -1 when the word is not there. The word goes into the
  // expression as it is, so it must be free of special characters.
  EXPECT_EQ(::TQ::Testing::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, html}).status, 0);
  const std::string page = ::TQ::Testing::ReadFileBytes(html);
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>"))) return -1;
  return std::stod(m[1]);
}

// A text object of the snapshot page (Helvetica, WinAnsi) edited in place in the text-edit mode:
// typed text and keys go into the object, the frame around the text drags it, and the save shows
// the new text to pdftotext; undoing every step gives back the original drawing. Keys reach the
// text only while its control is active.
TEST(PageContentTool, ATextEditedInPlaceSavesTheNewTextAndUndoesToTheOriginal) {
  const std::string snapshot =
      ::TQ::Testing::ReadFileBytes(std::string(TQ_VIEWER_FIXTURE_DIR) + "/snapshot.pdf");
  constexpr uint32_t kBackspace = 0x08;
  const WString original = u"Helvetica at eleven points";
  for (const ToolView& setup : std::vector<ToolView>{{1, 0, 0}, {2, 90, 0}, {1, 0, 1}}) {
    SCOPED_TRACE(SetupName(setup));
    CContentView view(setup, 2200, 2200, snapshot);
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    stack->SetLimit(50);
    view.tool->SetUndoEnabled(true);
    const std::string before = view.Save("original.pdf");
    view.Click(330, 153);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
    ASSERT_EQ(view.tool->GetSelected(0)->GetObject()->GetType(), Content::RichObjectText);
    // The key is tried while the text object is selected but not edited: a selection alone must
    // not let a keystroke change the page.
    EXPECT_FALSE(view.host.Key(kBackspace)) << "no text control outside the text-edit mode";
    const tq_rect start = EntryBox(view.tool->GetSelected(0).Get());

    view.states.clear();
    view.tool->SetMode(pcm_text_edit);
    EXPECT_EQ(view.states.front(), uint32_t(pcs_text_edit_begins));
    // The view is drawn after the mode change so that the control has its layout before the box is
    // read and its pixels are counted.
    view.host.DrawAll();
    ITextEditorView* editor = view.tool->GetTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetRefStringText(editor->GetText().Get()), original);
    // The page layer leaves the text out while it is edited: what shows of it the control draws.
    auto inkIn = [&](const tq_rect& r) {
      // Counts pixels that are clearly bluer than red and not too light, which picks out the
      // text's colour and skips the white page. The count serves as a measure of how much text is
      // drawn.
      int ink = 0;
      for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
          const Pixel p = view.host.At(uint32_t(x), uint32_t(y));
          ink += p.b > p.r + 60 && p.r < 160;
        }
      return ink;
    };
    tq_rect box;
    editor->GetBox(box);
    ASSERT_GT(box.width, 0);
    const int inkBefore = inkIn(box);
    EXPECT_GT(inkBefore, 50);

    // A press on the text places the caret (and moves nothing); near its right end it goes to the end.
    const auto rightEnd = view.At(start.x + start.width - 1, 153);
    view.host.viewer->OnPointer(rightEnd.first, rightEnd.second, PointerPress);
    view.host.viewer->OnPointer(rightEnd.first, rightEnd.second, PointerRelease);
    EXPECT_EQ(editor->GetCaretPos(), int32_t(original.size()));
    editor->InsertText(u", d\u00e9j\u00e0 vu!");
    EXPECT_TRUE(view.host.Key(kBackspace)) << "the key reaches the active control";
    view.host.viewer->SetFocused(false);
    EXPECT_FALSE(view.host.Key(kBackspace)) << "an inactive control takes no keys";
    view.host.viewer->SetFocused(true);
    EXPECT_TRUE(view.host.Key(kBackspace));
    // Two of the three backspaces arrive, since the one sent without focus is refused. They take
    // the exclamation mark and the "u" from the inserted ", déjà vu!".
    const WString edited = original + u", d\u00e9j\u00e0 v";
    EXPECT_EQ(GetRefStringText(editor->GetText().Get()), edited);

    // A drag from the frame just left of the text moves the whole object by the PDF distance.
    view.host.DrawAll();
    // The box is read again because the typing has widened it and the frame now lies around the
    // longer text.
    editor->GetBox(box);
    // The PDF distance of 384 - 312 = 72 is turned into view pixels first, so the same drag works
    // at zoom 2 and under a turn. The result is checked as a length, because the direction in page
    // space differs between the setups.
    const auto from = view.At(312, 153), to = view.At(384, 153);
    ViewDrag(view, {box.x - 3, box.y + box.height / 2}, to.first - from.first, to.second - from.second);
    const tq_rect moved = EntryBox(view.tool->GetSelected(0).Get());
    EXPECT_NEAR(std::hypot(moved.x - start.x, moved.y - start.y), 72, 0.01);
    editor->GetBox(box);
    // The text grew from 26 to 34 characters, about 31 per cent. Asking for more than 15 per cent
    // more ink leaves room for narrow characters and still fails if the added part is not drawn.
    EXPECT_GT(inkIn(box), inkBefore * 23 / 20) << "the longer text is drawn at its new place";

    view.states.clear();
    view.tool->SetMode(pcm_select);
    EXPECT_EQ(view.states.front(), uint32_t(pcs_text_edit_ends));
    // The editor lives as long as the mode does, so the pointer fetched above must not be used
    // from here on.
    EXPECT_EQ(view.tool->GetTextEditor(), nullptr);
    EXPECT_FALSE(view.host.Key(kBackspace)) << "the mode left, the control is gone";
    view.host.DrawAll();
    const std::string after = view.Save("edited.pdf");
    const std::string text = ::TQ::Testing::RunProgram({"pdftotext", after, "-"}).output;
    // pdftotext writes UTF-8, in which é is C3 A9 and à is C3 A0. The check also shows that the
    // accented characters can be read back and not just drawn.
    EXPECT_NE(text.find("Helvetica at eleven points, d\xc3\xa9j\xc3\xa0 v"), std::string::npos) << text;
    if (setup.page == 0) {
      const double shift = WordLeft(after, "Helvetica", view.folder.File("edited.html")) -
                           WordLeft(before, "Helvetica", view.folder.File("original.html"));
      EXPECT_NEAR(shift, 72, 0.05) << "the object moved right by the dragged PDF distance";
    }

    // The number of steps is left open because typing and keys may be joined. Undoing until the
    // stack is empty must reach the original whatever the grouping is.
    ASSERT_GE(stack->GetUndoCount(), 3u);
    while (stack->GetUndoCount() > 0) ASSERT_TRUE(stack->Undo());
    const std::string undone = view.Save("undone.pdf");
    EXPECT_EQ(CropRender(undone, setup.page, view.folder.File("undone")),
              CropRender(before, setup.page, view.folder.File("original")))
        << "the undone save draws as the original";
    // The line break right after "points" matters: without it the edited text, which begins with
    // the same words, would pass as well.
    EXPECT_NE(
        ::TQ::Testing::RunProgram({"pdftotext", undone, "-"}).output.find("Helvetica at eleven points\n"),
        std::string::npos);
  }
}

// A drag of the edited text's frame cut short: an exit puts the object down at the last pointer
// position, another page or no document ends the editing cleanly.
TEST(PageContentTool, ATextDragCutShortEndsCleanly) {
  enum Cut { exit_view, other_page, no_document };
  for (const Cut cut : {exit_view, other_page, no_document}) {
    SCOPED_TRACE(cut);
    CContentView view({1, 0, 0});
    view.Click(120, 208);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
    const tq_rect start = EntryBox(view.tool->GetSelected(0).Get());
    view.tool->SetMode(pcm_text_edit);
    view.host.DrawAll();
    tq_rect box;
    view.tool->GetTextEditor()->GetBox(box);
    // Three pixels left of the text box lies the frame, which drags the object; a press inside the
    // box would place the caret instead.
    const int32_t x = int32_t(box.x) - 3, y = int32_t(box.y + box.height / 2);
    view.host.viewer->OnPointer(x, y, PointerPress);
    view.host.viewer->OnPointer(x + 48, y, PointerMove);
    // The exit's own position (-1, -1) must not count as a move. The object stays where the last
    // move put it, 48 pixels or 36 points to the right.
    if (cut == exit_view) view.host.viewer->OnPointer(-1, -1, PointerExit);
    if (cut == other_page) view.tool->SetPage(1);
    if (cut == no_document) view.host.viewer->AttachDocument(nullptr);
    // These events come after the cut and must not take the drag up again: a resumed drag would
    // end at 90 pixels, which is 67.5 points, and not at 36.
    view.host.viewer->OnPointer(x + 90, y, PointerMove);
    view.host.viewer->OnPointer(x + 90, y, PointerRelease);
    view.host.DrawAll();
    if (cut == exit_view) {
      EXPECT_EQ(view.tool->GetMode(), uint32_t(pcm_text_edit));
      EXPECT_NEAR(EntryBox(view.tool->GetSelected(0).Get()).x - start.x, 36, 0.01) << "48 px at zoom 1";
      EXPECT_TRUE(view.host.Key(0x08)) << "the editing goes on";
    } else {
      // Changing the page and losing the document end the editing in the same way: editor,
      // selection and key handling are all gone, and the late pointer events above find nothing to
      // act on.
      EXPECT_EQ(view.tool->GetTextEditor(), nullptr);
      EXPECT_EQ(view.tool->GetSelectedCount(), 0u);
      EXPECT_FALSE(view.host.Key(0x08));
    }
  }
}

TEST(PageContentTool, EachGripResizesTheSelectedRectangleAndShiftResizesAboutTheCentre) {
  // The red rectangle in page space is (100, 112, 100, 80); each drag is 24 view pixels (18 pt)
  // right and down.
  struct Case {
    uint32_t grip;
    bool shift;
    tq_rect want;
  };
  // At zoom 1 the 24 pixels are 24 / (4/3) = 18 points. The bottom-right grip adds them to the
  // size: 118 by 98. The top-left one moves the corner to (118, 130) and leaves 82 by 62. With
  // Shift the opposite side mirrors the change, so bottom-right grows by 36 in both directions and
  // starts at (82, 94). A side grip ignores the movement along its side.
  const Case cases[] = {
      {tracker_hit_bottom_right, false, {100, 112, 118, 98}},
      {tracker_hit_top_left, false, {118, 130, 82, 62}},
      {tracker_hit_top_right, false, {100, 130, 118, 62}},
      {tracker_hit_bottom_left, false, {118, 112, 82, 98}},
      {tracker_hit_right, false, {100, 112, 118, 80}},
      {tracker_hit_left, false, {118, 112, 82, 80}},
      {tracker_hit_top, false, {100, 130, 100, 62}},
      {tracker_hit_bottom, false, {100, 112, 100, 98}},
      {tracker_hit_bottom_right, true, {82, 94, 136, 116}},
      {tracker_hit_right, true, {82, 112, 136, 80}},
      {tracker_hit_top, true, {100, 130, 100, 44}},
      {tracker_hit_left, true, {118, 112, 64, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grip " << c.grip << (c.shift ? " with Shift" : ""));
    // Each case starts from a new view, so the wanted rectangles can all be worked out from the
    // same untouched rectangle.
    CContentView view({1, 0, 0});
    view.Click(150, 640);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
    const std::optional<tq_point> grip = GripCentre(*view.tool->GetTracker(), c.grip);
    ASSERT_TRUE(grip.has_value());
    ViewDrag(view, *grip, 24, 24, c.shift ? uint32_t(PointerShift) : 0u);
    ExpectRect(EntryBox(view.tool->GetSelected(0).Get()), c.want, 0.01);
  }
}

TEST(PageContentTool, TheRotateGripTurnsTheObjectAboutItsCentreAndCtrlSnapsTheAngle) {
  CContentView view({1, 0, 0});
  view.Click(150, 640);
  const std::optional<tq_point> grip = GripCentre(*view.tool->GetTracker(), tracker_hit_rotate);
  ASSERT_TRUE(grip.has_value());
  // The frame's centre in view pixels, and a pointer 47 degrees clockwise from straight up.
  const auto c = view.At(150, 640);
  // The pointer goes along the circle on which the grip already lies. The view's y axis points
  // down, so straight up is minus the cosine.
  const double radius = std::hypot(grip->x - c.first, grip->y - c.second);
  const double a = 47 * M_PI / 180;
  const tq_point to(c.first + radius * std::sin(a), c.second - radius * std::cos(a));
  // Ctrl brings the 47 degrees to 45. Without it the box would be about 126.71 by 127.70 instead
  // of 127.28 on both sides, which the tolerance of 0.01 tells apart. The snap also absorbs the
  // whole pixels that ViewDrag cuts the distance to.
  ViewDrag(view, *grip, to.x - grip->x, to.y - grip->y, PointerControl);
  ISmartPtr<PageContentEntry> entry = view.tool->GetSelected(0);
  const tq_rect box = EntryBox(entry.Get());
  // A 100 × 80 rectangle turned by 45 degrees: (100 + 80) / sqrt 2 on each side.
  EXPECT_NEAR(box.width, 180 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(box.height, 180 / std::sqrt(2.0), 0.01);
  // The centre must stay at (150, 152) in page space, since 792 - 640 = 152. A turn about a corner
  // or the page's origin would give the same box size at another place.
  EXPECT_NEAR(box.x + box.width / 2, 150, 0.01);
  EXPECT_NEAR(box.y + box.height / 2, 152, 0.01);
  view.host.DrawAll();
  EXPECT_NEAR(view.tool->GetTracker()->GetAngle(), 45, 0.01) << "the frame follows the object's turn";
}

TEST(PageContentTool, DraggingALineEndMovesThatEndAndCtrlSnapsItTo45Degrees) {
  struct Case {
    double toX, toY;
    uint32_t extra;
    tq_point end;
  };
  // Ctrl drops the pointer at a right angle onto the nearest 45-degree line through the fixed end
  // (100, 400). (330, 441) is about 10 degrees up, so it falls to the horizontal at (330, 400).
  // (273, 564) lies 173 right and 164 up, about 43 degrees; on the diagonal both become (173 +
  // 164) / 2 = 168.5, which gives (268.5, 568.5).
  const Case cases[] = {
      {300, 474, 0, {300, 474}},
      {330, 441, PointerControl, {330, 400}},
      {273, 564, PointerControl, {268.5, 568.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.toX << ", " << c.toY);
    CContentView view({1, 0, 0});
    view.Click(200, 400);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u) << "the line is picked along its outline";
    view.Drag(300, 400, c.toX, c.toY, c.extra);
    EXPECT_EQ(view.states.back(), 65u);
    const std::string text = QdfText(view.Save("line.pdf"), view.folder.File("line.qdf"));
    std::smatch m;
    // The rectangles are written with "re", so the first "m" and "l" pair in the content is the
    // line. Its first point is checked too, since the end that was not dragged must keep its
    // place.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(([-\d.]+) ([-\d.]+) m\n([-\d.]+) ([-\d.]+) l)")))
        << text;
    EXPECT_NEAR(std::stod(m[1]), 100, 0.01);
    EXPECT_NEAR(std::stod(m[2]), 400, 0.01);
    EXPECT_NEAR(std::stod(m[3]), c.end.x, 0.01);
    EXPECT_NEAR(std::stod(m[4]), c.end.y, 0.01);
  }
}

TEST(PageContentTool, BandAndCtrlSelectObjectsAsMultiSelectAllows) {
  struct Case {
    bool multi;
    bool ctrlBand;
    size_t count;
    double lastX;  // PDF x of the last selected object's box
  };
  // The band encloses the red and the blue rectangle and nothing else. With multiple selection
  // both are taken; without it one remains, the blue one at x = 300. With Ctrl the band toggles:
  // red, clicked before, drops out and blue comes in, so the count is 1 again.
  const Case cases[] = {{true, false, 2, 300}, {false, false, 1, 300}, {true, true, 1, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "multi " << c.multi << " ctrl " << c.ctrlBand);
    CContentView view({1, 0, 0});
    view.tool->SetOptions(kPageContentDefaultOptions | pco_band_and_drag);
    view.tool->SetMultiSelect(c.multi);
    if (c.ctrlBand) view.Click(150, 640);
    view.Drag(50, 750, 450, 560, c.ctrlBand ? uint32_t(PointerControl) : 0u);
    ASSERT_EQ(view.tool->GetSelectedCount(), c.count);
    EXPECT_NEAR(EntryBox(view.tool->GetSelected(uint32_t(c.count - 1)).Get()).x, c.lastX, 0.01);
  }
  CContentView view({1, 0, 0});
  view.tool->SetMultiSelect(true);
  view.Click(150, 640);
  view.Click(340, 640, PointerControl);
  EXPECT_EQ(view.tool->GetSelectedCount(), 2u) << "Ctrl adds";
  view.Click(150, 640, PointerControl);
  ASSERT_EQ(view.tool->GetSelectedCount(), 1u) << "Ctrl on a selected object removes it";
  EXPECT_NEAR(EntryBox(view.tool->GetSelected(0).Get()).x, 300, 0.01);
  // Switching multiple selection off with one object selected leaves that object selected.
  view.tool->SetMultiSelect(false);
  EXPECT_EQ(view.tool->GetSelectedCount(), 1u);
}

// The object of a content under a page-space point, as the finder locates it.
ISmartPtr<PageContentEntry> EntryAt(Content::IRichContent* content, const tq_point& point) {
  // The smart pointer keeps the finder alive while the plain pointer from the cast is used. The
  // point is in page space with y down, so a PDF point (150, 640) is passed as (150, 152). The
  // first hit is returned.
  ISmartPtr<IRefObject> made = content->CreateObjectFinder();
  auto* finder = dynamic_cast<Content::IObjectFinder*>(made.Get());
  finder->SetPoint(point, Content::FindOpenOutlines | Content::FindReverse | Content::FindCompositeWhole |
                              Content::FindGroupWhole);
  return finder->FindNext();
}

TEST(PageContentTool, AMoveOfSeveralObjectsAndALineEditAreOneUndoStepEach) {
  CContentView view({1, 0, 0});
  IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
  stack->SetLimit(50);
  view.tool->SetUndoEnabled(true);
  view.tool->SetMultiSelect(true);
  view.Click(150, 640);
  view.Click(340, 640, PointerControl);
  ASSERT_EQ(view.tool->GetSelectedCount(), 2u);
  // The drag starts on the red rectangle but carries the whole selection: both objects shift by
  // 72, from 100 to 172 and from 300 to 372, and one undo brings both back.
  view.Drag(150, 639, 222, 639);
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  EXPECT_NEAR(EntryBox(view.tool->GetSelected(0).Get()).x, 172, 0.01);
  EXPECT_NEAR(EntryBox(view.tool->GetSelected(1).Get()).x, 372, 0.01);
  ASSERT_TRUE(stack->Undo());
  EXPECT_NEAR(EntryBox(view.tool->GetSelected(0).Get()).x, 100, 0.01);
  EXPECT_NEAR(EntryBox(view.tool->GetSelected(1).Get()).x, 300, 0.01);
  view.Click(200, 400);
  ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
  view.Drag(300, 400, 300, 474);
  // The undone move has left the count at 0, and the click on the line adds nothing to it, so the
  // single step here is the line edit itself.
  EXPECT_EQ(stack->GetUndoCount(), 1u) << "both ends of the line in one step";
  ASSERT_TRUE(stack->Undo());
  const tq_rect line = EntryBox(view.tool->GetSelected(0).Get());
  // The box may include the stroke, which is 4 wide, so half of that is allowed at the end of the
  // line and the full width in its height.
  EXPECT_NEAR(line.x + line.width, 300, 2.01) << "the end is back";
  EXPECT_NEAR(line.height, 0, 4.01);
  view.tool->SetUndoEnabled(false);
  view.Drag(300, 400, 300, 474);
  EXPECT_EQ(stack->GetUndoCount(), 0u) << "edits without recording leave no step";
}

TEST(PageContentTool, EachModeAsksForTheSelectionItEdits) {
  using ::TQ::Testing::ErrorOf;
  struct Case {
    std::vector<tq_point> selected;  // PDF points clicked (the second with Ctrl)
    uint32_t mode;
    EngineErrorCode error;
  };
  const tq_point red{150, 640}, blue{340, 640}, text{120, 208};
  // An error of 0 stands for a call that does not throw. The table fixes what a mode wants: the
  // rectangle mode takes an empty selection and refuses a selected object, text editing takes a
  // single text object, and path editing takes the red vector but not an empty selection. Plain
  // selection is accepted with one object and with two.
  const Case cases[] = {
      {{}, pcm_rect, EngineErrorCode(0)},
      {{}, pcm_text_edit, ErrorInvalidUse},
      {{}, pcm_path_edit, ErrorInvalidUse},
      {{}, pcm_polyline, EngineErrorCode(0)},
      {{red}, pcm_rect, ErrorInvalidUse},
      {{red}, pcm_text_edit, ErrorInvalidUse},
      {{red}, pcm_path_edit, EngineErrorCode(0)},
      {{red}, pcm_shape_edit, ErrorInvalidUse},
      {{red}, pcm_select_inner, ErrorInvalidUse},
      {{red}, pcm_linear_gradient, ErrorInvalidUse},
      {{red}, pcm_select, EngineErrorCode(0)},
      {{red, blue}, pcm_text_edit, ErrorInvalidUse},
      {{red, blue}, pcm_select, EngineErrorCode(0)},
      {{text}, pcm_text_edit, EngineErrorCode(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " with " << c.selected.size() << " selected");
    CContentView view({1, 0, 0});
    view.tool->SetMultiSelect(true);
    for (size_t i = 0; i < c.selected.size(); ++i)
      view.Click(c.selected[i].x, c.selected[i].y, i ? uint32_t(PointerControl) : 0u);
    ASSERT_EQ(view.tool->GetSelectedCount(), c.selected.size());
    EXPECT_EQ(ErrorOf([&] { view.tool->SetMode(c.mode); }), c.error);
    // A refused change must leave the tool in the select mode it was in, not halfway into the new
    // one.
    EXPECT_EQ(view.tool->GetMode(), c.error ? uint32_t(pcm_select) : c.mode);
  }
  CContentView view({1, 0, 0});
  view.Click(150, 640);
  view.tool->SetMode(pcm_path_edit);
  view.states.clear();
  // Path editing cannot outlive the object it edits, so clearing the selection first leaves the
  // mode. A host that listens to the states can count on that order.
  EXPECT_TRUE(view.tool->ClearSelection(false));
  EXPECT_EQ(view.tool->GetMode(), uint32_t(pcm_select));
  EXPECT_EQ(view.states, (std::vector<uint32_t>{73, 64})) << "the mode falls back, then the selection goes";
  EXPECT_FALSE(view.tool->ClearSelection(false)) << "nothing left to clear";
}

TEST(PageContentTool, SelectionCallsCheckTheirEntries) {
  using ::TQ::Testing::ErrorOf;
  CContentView view({1, 0, 0});
  EXPECT_EQ(ErrorOf([&] { view.tool->SelectObject(nullptr, true, true); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { view.tool->GetSelected(0); }), ErrorOutOfRange);
  ISmartPtr<PDF::IPageEx> other = view.doc->GetPages()->GetPage(1);
  ISmartPtr<Content::IRichContent> otherContent =
      ISmartPtr<Content::IRichContent>::Adopt(other->GetRichContent());
  // Both pages draw the same stream, so the foreign object looks just like one of page 0. What
  // makes the tool refuse it is the content it belongs to, not its shape or place.
  ISmartPtr<IRefObject> trunk = otherContent->GetRootCollection()->GetAt(0)->CreateTrunk();
  ISmartPtr<PageContentEntry> foreign(dynamic_cast<PageContentEntry*>(trunk.Get()));
  ASSERT_NE(foreign.Get(), nullptr);
  EXPECT_EQ(ErrorOf([&] { view.tool->SelectObject(foreign.Get(), true, true); }), ErrorInvalidUse)
      << "an object of another page's content";
  ISmartPtr<Content::IRichContent> own = view.tool->GetPageContent();
  // The entry is taken from the content that the tool itself holds, which is what makes it
  // acceptable to SelectObject.
  ISmartPtr<PageContentEntry> red = EntryAt(own.Get(), {150, 152});
  ASSERT_NE(red.Get(), nullptr);
  view.tool->SelectObject(red.Get(), true, true);
  EXPECT_EQ(view.tool->GetSelectedCount(), 1u);
  view.states.clear();
  // Setting the current page again must do nothing: a reload would drop the selection and the
  // entries the caller holds.
  view.tool->SetPage(0);
  EXPECT_TRUE(view.states.empty()) << "the page already edited: no page change, the content stays";
  EXPECT_EQ(view.tool->GetSelectedCount(), 1u);
  view.tool->SetPage(1);
  EXPECT_EQ(view.states.back(), 5u);
  EXPECT_EQ(view.tool->GetSelectedCount(), 0u) << "another page drops the selection";
}

TEST(PageContentTool, AMoveOfOnePageUnitIsNoDragAndAnExitCommitsTheDrag) {
  // At zoom 0.75 one view pixel is one page unit.
  struct Case {
    int32_t dx;
    bool exit;
    double wantX;
  };
  // One pixel is one unit here, as 0.75 × 4/3 = 1. A move of 1 counts as a click and reports
  // nothing. A move of 2 is a drag by the full 2 units, with nothing taken off for the threshold.
  // The exit after 96 ends the drag like a release, at 196.
  const Case cases[] = {{1, false, 100}, {2, false, 102}, {96, true, 196}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << (c.exit ? " then exit" : ""));
    CContentView view({0.75, 0, 0});
    view.Click(150, 640);
    ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
    const auto at = view.At(150, 640);
    view.states.clear();
    view.host.viewer->OnPointer(at.first, at.second, PointerPress);
    view.host.viewer->OnPointer(at.first + c.dx, at.second, PointerMove);
    view.host.viewer->OnPointer(at.first + c.dx, at.second, c.exit ? PointerExit : PointerRelease);
    EXPECT_NEAR(EntryBox(view.tool->GetSelected(0).Get()).x, c.wantX, 0.01);
    EXPECT_EQ(view.states.size(), c.wantX == 100 ? 0u : 2u);
  }
}

TEST(PageContentTool, GestureModesReportTheirPointsAndARefusedStartStopsThem) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "accepted");
    CContentView view({1, 0, 0});
    view.tool->SetMode(pcm_line);
    // Set after the mode change, so that it is the start of the gesture that is refused. A refused
    // gesture ends with 4 in place of 3, and the moves and the release that follow report nothing
    // more.
    if (refuse) view.refuse = 2;
    view.Drag(99, 99, 300, 201);
    EXPECT_EQ(view.states, (refuse ? std::vector<uint32_t>{2, 4} : std::vector<uint32_t>{2, 3}));
    if (refuse) continue;
    // Page space, y down.
    EXPECT_NEAR(view.tool->GetStartPoint().x, 99, 0.01);
    // The tool reports page space, so the PDF y of 99 comes back as 792 - 99 = 693. The points
    // stay readable after the gesture has ended.
    EXPECT_NEAR(view.tool->GetStartPoint().y, 792 - 99, 0.01);
    EXPECT_NEAR(view.tool->GetCurrentPoint().x, 300, 0.01);
    EXPECT_NEAR(view.tool->GetCurrentPoint().y, 792 - 201, 0.01);
  }
}

TEST(PageContentTool, PolylineAndFreehandStrokesBecomeFiguresOfTheSelectedVector) {
  struct Case {
    uint32_t mode;
    size_t figuresAdded;
  };
  // Three clicks make one polyline stroke, while in the freehand mode each press begins a stroke
  // of its own. The freehand click without a move is kept among the strokes but has a single
  // point, and it does not become a figure: three strokes add two.
  for (const Case& c : {Case{pcm_polyline, 1}, Case{pcm_freehand, 2}}) {
    SCOPED_TRACE(c.mode);
    CContentView view({1, 0, 0});
    view.tool->SetMode(c.mode);
    if (c.mode == pcm_polyline) {
      view.Click(420, 300);
      view.Send(480, 300, PointerMove);
      view.Click(480, 330);
      view.Click(450, 360);
      ASSERT_EQ(view.tool->GetStrokes().size(), 1u);
      EXPECT_EQ(view.tool->GetStrokes()[0].size(), 3u) << "moves between the clicks add nothing";
    } else {
      view.Drag(420, 300, 480, 360);
      view.Drag(420, 360, 480, 300);
      view.Send(420, 300, PointerPress);
      view.Send(420, 300, PointerRelease);
      ASSERT_EQ(view.tool->GetStrokes().size(), 3u);
    }
    ISmartPtr<Content::IRichContent> content = view.tool->GetPageContent();
    ISmartPtr<PageContentEntry> red = EntryAt(content.Get(), {150, 152});
    auto* vector = dynamic_cast<Content::IRichVectorEx*>(red->GetObject());
    ASSERT_NE(vector, nullptr);
    const uint32_t before = vector->GetPath()->GetFigureCount();
    // The selection is what hands the strokes over: they are collected while nothing is selected
    // and go into the vector chosen here. The figure count is therefore read before this call.
    view.tool->SelectObject(red.Get(), true, true);
    ASSERT_EQ(vector->GetPath()->GetFigureCount(), before + c.figuresAdded);
    // The stroke's first point, in the rectangle's own (PDF) coordinates.
    tq_point start;
    // The old count is also the index of the first figure added, since new figures go to the end
    // of the path.
    vector->GetPath()->GetFigure(before)->GetStartPoint(start);
    EXPECT_NEAR(start.x, 420, 0.01);
    EXPECT_NEAR(start.y, 300, 0.01);
  }
}

TEST(PageContentTool, ThePageBitmapFitsTheCacheBudgetIn64Bits) {
  struct Case {
    double width, height;
    uint32_t mib;
    bool fits;
  };
  // A bitmap takes 4 bytes a pixel and must stay below the budget. 1000 × 1000 is 4,000,000 bytes
  // against 4,194,304 and fits; 1024 × 1024 is exactly 4 MiB and does not. An empty size never
  // fits. 65536 × 16384 also comes to 4 GiB, by sides of different length.
  const Case cases[] = {
      {1000, 1000, 4, true},       {1024, 1024, 4, false},  // exactly the budget: drawn uncached
      {32768, 32768, 1024, false},                          // 4 GiB, which wraps to 0 in 32 bits
      {65536, 16384, 1024, false}, {0, 100, 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.mib << " MiB");
    EXPECT_EQ(CToolPageContent::BitmapFitsBudget(c.width, c.height, c.mib), c.fits);
  }
  CContentView view({1, 0, 0});
  view.host.viewer->GetConfig()->SetCacheSize(64);
  view.tool->Refresh(1);
  view.host.DrawAll();
  EXPECT_TRUE(view.tool->HasPageBitmap());
  view.host.viewer->GetConfig()->SetCacheSize(1);
  view.tool->Refresh(1);
  view.host.DrawAll();
  // The page at zoom 1 needs 3,446,784 bytes and the budget is now 1,048,576, so the bitmap made
  // under the larger budget has to go as well.
  EXPECT_FALSE(view.tool->HasPageBitmap()) << "816 x 1056 x 4 bytes are more than 1 MiB";
  EXPECT_EQ(view.host.At(uint32_t(view.At(150, 640).first), uint32_t(view.At(150, 640).second)),
            (Pixel{255, 0, 0}))
      << "the page is drawn straight into the view";
}

TEST(PageContentTool, AZoomChangeRendersThePageAgainAtOnceOrAfterTheDelay) {
  ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                              ? OS::CDispatcher::GetForCurrentThread()
                                              : OS::CDispatcher::Create();
  OS::CVirtualClock clock;
  // With no delay the zoom change is rendered in the drawing itself and no timer is left. With a
  // delay the drawing leaves a timer running, and the new bitmap comes when it has fired and the
  // view is drawn again.
  for (const uint32_t delay : {0u, 300u}) {
    SCOPED_TRACE(delay);
    CContentView view({1, 0, 0});
    view.host.viewer->GetConfig()->SetCacheDelay(delay);
    view.host.viewer->GetConfig()->SetCacheSize(64);
    view.tool->Refresh(1);
    view.host.DrawAll();
    ASSERT_TRUE(view.tool->HasPageBitmap());
    view.host.viewer->GetCanvas()->SetZoom(1.5);
    // The view computes its pixel positions from this copy of the zoom, so it has to follow the
    // canvas or the colour check below would look at the wrong place.
    view.setup.zoom = 1.5;
    view.host.DrawAll();
    EXPECT_EQ(view.tool->HasRefreshTimer(), delay != 0);
    // One past the delay, so the timer is due for certain. The virtual clock makes this happen
    // without waiting.
    clock.Advance(delay + 1);
    EXPECT_FALSE(view.tool->HasRefreshTimer());
    view.host.DrawAll();
    ASSERT_TRUE(view.tool->HasPageBitmap());
    const auto red = view.At(150, 640);
    EXPECT_EQ(view.host.At(uint32_t(red.first), uint32_t(red.second)), (Pixel{255, 0, 0}));
  }
}

// A page that places a form of two squares, red then blue, each 100 × 100, with its box [0 0 200
// 100], at (200, 500).
std::string FormPdf(const std::string& placement = "1 0 0 1 200 500") {
  // The placement is the matrix in front of the form, so a test can turn or shift the form without
  // touching its content. The q and Q keep that matrix from reaching anything drawn later.
  const std::string page = "q " + placement + " cm /Fm Do Q\n";
  const std::string form = "1 0 0 rg 0 0 100 100 re f\n0 0 1 rg 100 0 100 100 re f\n";
  return ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /XObject << /Fm 5 0 R >> >> >>",
      "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "endstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Length " + std::to_string(form.size()) +
          " >>\nstream\n" + form + "endstream",
  });
}

Content::IRichCompositeEx* SelectedComposite(CContentView& view) {
  // Null unless exactly one object is selected and it is a composite. The plain pointer outlives
  // the temporary entry it came from, so it relies on the object staying in the page's content.
  if (view.tool->GetSelectedCount() != 1) return nullptr;
  return dynamic_cast<Content::IRichCompositeEx*>(view.tool->GetSelected(0)->GetObject());
}

tq_rect InnerBox(Content::IRichCompositeEx* composite) {
  tq_rect box(0, 0, 0, 0);
  // A composite without placed content gives an empty box.
  if (ISmartPtr<Content::IRichContentEx> inner = composite->GetPlacedContent()) inner->GetPageBox(box);
  return box;
}

TEST(PageContentTool, TheInnerContentModeMovesAndResizesTheBoxOfTheCompositesContent) {
  // Drags in view pixels at zoom 1 (4/3 px a point); the form's box and the red pixels that
  // pdftoppm draws (PDF units, y up) after each. The form's box has its y axis up, so a move or
  // an edge that goes up raises its y.
  struct Case {
    const char* name;
    uint32_t grip;  // 0 for a move from inside the frame
    double dx, dy;
    tq_rect box, red;
  };
  // 48 pixels are 36 points and 32 pixels are 24. Moving the box right by 36 cuts the red square
  // at form x = 36, so 64 of its 100 units stay visible from 236 on. Moving it left and down keeps
  // the full width but ends the box at y = 76. Edge drags change the same side of the box and hold
  // the opposite one: the top edge pulled down by 24 leaves a height of 76.
  const Case cases[] = {
      {"move right", 0, 48, 0, {36, 0, 200, 100}, {236, 500, 64, 100}},
      {"move up", 0, 0, -32, {0, 24, 200, 100}, {200, 524, 100, 76}},
      {"move left and down", 0, -48, 32, {-36, -24, 200, 100}, {200, 500, 100, 76}},
      {"left edge", tracker_hit_left, 48, 0, {36, 0, 164, 100}, {236, 500, 64, 100}},
      {"top edge", tracker_hit_top, 0, 32, {0, 0, 200, 76}, {200, 500, 100, 76}},
      {"bottom edge", tracker_hit_bottom, 0, -32, {0, 24, 200, 76}, {200, 524, 100, 76}},
      {"top-left corner", tracker_hit_top_left, 48, 32, {36, 0, 164, 76}, {236, 500, 64, 76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CContentView view({1, 0, 0}, 2200, 2200, FormPdf());
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    stack->SetLimit(50);
    view.tool->SetUndoEnabled(true);
    const std::string original = view.Save("original.pdf");
    // A click picks the placed form as a whole, not one of its squares.
    view.tool->SetOptions(kPageContentDefaultOptions & ~pco_composite_after_members);
    view.Click(250, 550);
    Content::IRichCompositeEx* composite = SelectedComposite(view);
    ASSERT_NE(composite, nullptr) << "the click selects the placed form";
    view.tool->SetMode(pcm_select_inner);
    view.host.DrawAll();
    // The frame is the inner content's box on the page (y down).
    ExpectRect(view.tool->GetTracker()->GetRect(), {200, 192, 200, 100}, 0.01);
    // Taken before the gesture to prove that the box changes and the composite does not: its
    // matrix must be the same afterwards, to rounding.
    tq_matrix before;
    view.tool->GetSelected(0)->GetTotalMatrix(before);
    view.states.clear();
    if (c.grip == 0) {
      const auto from = view.At(250, 550);
      ViewDrag(view, tq_point(from.first, from.second), c.dx, c.dy);
    } else {
      const std::optional<tq_point> grip = GripCentre(*view.tool->GetTracker(), c.grip);
      ASSERT_TRUE(grip.has_value());
      ViewDrag(view, *grip, c.dx, c.dy);
    }
    EXPECT_EQ(view.states, (std::vector<uint32_t>{74, 65}));
    ExpectRect(InnerBox(composite), c.box, 0.01);
    // The view draws the form through its new box, and the frame follows that box.
    auto pixel = [&](double x, double y) {
      const auto p = view.At(x, y);
      return view.host.At(uint32_t(p.first), uint32_t(p.second));
    };
    // Away from the frame's grips.
    EXPECT_EQ(pixel(c.red.x + 12, c.red.y + 12), (Pixel{255, 0, 0}));
    // Tells whether the square's lower-left corner at (200, 500) is still inside the box. After a
    // move to the right or up, or a drag of the left or bottom edge, that corner is cut off and
    // the page shows white there.
    const bool cornerShown = c.red.x < 201 && c.red.y < 501;
    EXPECT_EQ(pixel(212, 512), cornerShown ? (Pixel{255, 0, 0}) : (Pixel{255, 255, 255}));
    // The wanted frame is the form's box shifted by its placement and flipped to y down. For the
    // move up that is 792 - (500 + 24 + 100) = 168 as its top.
    ExpectRect(view.tool->GetTracker()->GetRect(),
               {200 + c.box.x, 792 - (500 + c.box.y + c.box.height), c.box.width, c.box.height}, 0.01);
    tq_matrix after;
    view.tool->GetSelected(0)->GetTotalMatrix(after);
    double v0[6], v1[6];
    before.GetValues(v0);
    after.GetValues(v1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(v1[i], v0[i], 1e-9) << "the composite itself stays";
    const std::string edited = view.Save("edited.pdf");
    ExpectRect(ColourBox(edited, view.folder.File("edited"), 255, 0, 0), c.red, 1);
    EXPECT_NE(QdfText(edited, view.folder.File("edited.qdf")).find("1 0 0 1 200 500 cm"), std::string::npos)
        << "the placement is written as it was";
    ASSERT_EQ(stack->GetUndoCount(), 1u) << "the gesture is one step";
    ASSERT_TRUE(stack->Undo());
    // Undo is checked on the live object first and then in a save, since either could be put back
    // without the other.
    ExpectRect(InnerBox(composite), {0, 0, 200, 100}, 1e-9);
    const std::string undone = view.Save("undone.pdf");
    EXPECT_EQ(CropRender(undone, 0, view.folder.File("undone")),
              CropRender(original, 0, view.folder.File("original")))
        << "the undone save draws as the original";
    ASSERT_TRUE(stack->Redo());
    ExpectRect(InnerBox(composite), c.box, 0.01);
  }
}

TEST(PageContentTool, TheInnerContentOfATurnedCompositeMovesInItsOwnUnits) {
  // The form turned a quarter about the page: its x axis runs up the page from (400, 500).
  CContentView view({1, 0, 0}, 2200, 2200, FormPdf("0 1 -1 0 400 500"));
  view.tool->SetOptions(kPageContentDefaultOptions & ~pco_composite_after_members);
  view.Click(350, 550);
  Content::IRichCompositeEx* composite = SelectedComposite(view);
  ASSERT_NE(composite, nullptr);
  view.tool->SetMode(pcm_select_inner);
  view.host.DrawAll();
  // The remainder accepts 90 as well as 270 degrees, because the frame looks the same for both.
  EXPECT_NEAR(std::fmod(view.tool->GetTracker()->GetAngle(), 180), 90, 1e-6)
      << "the frame turns with the form";
  // 36 pt right on the page is 36 down the form's y axis.
  const auto from = view.At(350, 550);
  ViewDrag(view, tq_point(from.first, from.second), 48, 0);
  // The placement maps a form point (x, y) to (400 - y, 500 + x). Moving 36 right on the page
  // therefore lowers the box's y to -36, and its visible part is y from 0 to 64. On the page that
  // is x from 336 to 400, with the red square's full 100 units in height.
  ExpectRect(InnerBox(composite), {0, -36, 200, 100}, 0.01);
  const tq_rect red = ColourBox(view.Save("moved.pdf"), view.folder.File("moved"), 255, 0, 0);
  ExpectRect(red, {336, 500, 64, 100}, 1);
}

TEST(PageContentTool, AFormWhoseContentWasEditedSavesItsNewBoxAsTheViewDrawsIt) {
  CContentView view({1, 0, 0}, 2200, 2200, FormPdf());
  // The red square inside the form goes up 24 pt; then the form's box goes right 36 and up 24.
  view.Click(250, 550);
  ASSERT_EQ(view.tool->GetSelectedCount(), 1u);
  // With the default options the click goes through the form to the square inside it, so the drag
  // that follows edits the form's content and not its placement.
  ASSERT_EQ(view.tool->GetSelected(0)->GetObject()->GetType(), Content::RichObjectVector);
  view.Drag(250, 550, 250, 574);
  view.tool->ClearSelection(false);
  view.tool->SetOptions(kPageContentDefaultOptions & ~pco_composite_after_members);
  view.Click(350, 550);
  Content::IRichCompositeEx* composite = SelectedComposite(view);
  ASSERT_NE(composite, nullptr);
  view.tool->SetMode(pcm_select_inner);
  view.host.DrawAll();
  const auto from = view.At(350, 550);
  ViewDrag(view, tq_point(from.first, from.second), 48, -32);
  ExpectRect(InnerBox(composite), {36, 24, 200, 100}, 0.01);
  const tq_rect red = ColourBox(view.Save("edited.pdf"), view.folder.File("edited"), 255, 0, 0);
  // In form units the square now spans 0..100 by 24..124 and the box 36..236 by 24..124. Their
  // overlap is 64 by 100, which lies at (236, 524) on the page. A save that kept the old box or
  // the old square would show less.
  ExpectRect(red, {236, 524, 64, 100}, 1);
  auto pixel = [&](double x, double y) {
    const auto p = view.At(x, y);
    return view.host.At(uint32_t(p.first), uint32_t(p.second));
  };
  // The point is at y = 115 in the form, above the old box's top of 100, so it can be red just
  // when both the moved square and the new box are used. The next one is at x = 20, left of the
  // box's new edge at 36.
  EXPECT_EQ(pixel(250, 615), (Pixel{255, 0, 0})) << "the view shows the moved square through the box";
  EXPECT_EQ(pixel(220, 550), (Pixel{255, 255, 255})) << "and clips what the box left";
}

// A page of n small filled squares in rows.
std::string ManySquares(int n) {
  std::string content = "0 0 1 rg\n";
  content.reserve(size_t(n) * 20);
  for (int i = 0; i < n; ++i) {
    // Rows of 400 squares keep the whole set on the page: the last column starts at x = 568, and
    // for 100,000 squares the last of the 250 rows starts at y = 757. No square is out of a
    // page-wide band's reach.
    const int x = 10 + (i % 400) * 1.4, y = 10 + (i / 400) * 3;
    content += std::to_string(x) + " " + std::to_string(y) + " 1 1 re f\n";
  }
  return FixturePdf(content);
}

TEST(PageContentTool, HostileInputEndsCleanlyWithinItsBudget) {
  using ::TQ::Testing::CpuLimit;
  using ::TQ::Testing::CpuSeconds;
  {
    SCOPED_TRACE("a band over 100000 objects");
    const std::string pdf = ManySquares(100000);
    // At this zoom the page takes 612 by 792 pixels and fits into the view, so one drag can span
    // it from corner to corner.
    CContentView view(ToolView{0.75, 0, 0}, 700, 900, pdf);
    view.tool->SetOptions(kPageContentDefaultOptions | pco_band_and_drag);
    view.tool->SetMultiSelect(true);
    // The band's search, the selection and the overlay that frames it; loading the page is the
    // content's own business.
    const double seconds = CpuSeconds([&] { view.Drag(1, 790, 611, 1); });
    EXPECT_EQ(view.tool->GetSelectedCount(), 100000u);
    EXPECT_LT(seconds, CpuLimit(2)) << "band and draw";
  }
  {
    SCOPED_TRACE("a turn of 1e30 degrees");
    CContentView view({1, 0, 0});
    view.Click(150, 640);
    const std::optional<tq_point> grip = GripCentre(*view.tool->GetTracker(), tracker_hit_rotate);
    ASSERT_TRUE(grip.has_value());
    const int32_t x = int32_t(grip->x), y = int32_t(grip->y);
    view.host.viewer->OnPointer(x, y, PointerPress);
    view.host.viewer->OnPointer(x + 40, y + 40, PointerMove);
    // The angle is set between the last move and the release, so the release has to commit it. The
    // result must stay finite and keep its centre at x = 150, and the page must still be able to
    // be saved.
    view.tool->GetTracker()->SetAngle(1e30);
    view.host.viewer->OnPointer(x + 40, y + 40, PointerRelease);
    view.host.DrawAll();
    const tq_rect box = EntryBox(view.tool->GetSelected(0).Get());
    EXPECT_TRUE(std::isfinite(box.x) && std::isfinite(box.width) && box.width > 0);
    EXPECT_NEAR(box.x + box.width / 2, 150, 0.01) << "the turn stays about the centre";
    view.Save("turned.pdf");
  }
  for (const bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "the document goes mid-drag" : "another page mid-drag");
    CContentView view({1, 0, 0});
    view.Click(150, 640);
    const auto at = view.At(150, 640);
    view.host.viewer->OnPointer(at.first, at.second, PointerPress);
    view.host.viewer->OnPointer(at.first + 50, at.second, PointerMove);
    if (detach) {
      view.host.viewer->AttachDocument(nullptr);
    } else {
      view.tool->SetPage(1);
    }
    // The button is still down for the user after the interruption, so a move and a release arrive
    // for a drag that no longer has an object. They must find an empty selection and change
    // nothing.
    view.host.viewer->OnPointer(at.first + 90, at.second, PointerMove);
    view.host.viewer->OnPointer(at.first + 90, at.second, PointerRelease);
    view.host.DrawAll();
    EXPECT_EQ(view.tool ? view.tool->GetSelectedCount() : 0u, 0u);
  }
  {
    SCOPED_TRACE("the viewer goes with the refresh timer pending");
    ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                                ? OS::CDispatcher::GetForCurrentThread()
                                                : OS::CDispatcher::Create();
    OS::CVirtualClock clock;
    std::optional<CContentView> view;
    view.emplace(ToolView{1, 0, 0});
    view->host.viewer->GetConfig()->SetCacheDelay(300);
    view->host.viewer->GetConfig()->SetCacheSize(64);
    view->tool->Refresh(1);
    view->host.DrawAll();
    view->host.viewer->GetCanvas()->SetZoom(2);
    view->host.DrawAll();
    ASSERT_TRUE(view->tool->HasRefreshTimer());
    // The viewer is destroyed while the timer started by the zoom change still waits. The clock
    // then runs well past the delay of 300, so a timer that was not cancelled would call into the
    // destroyed tool.
    view.reset();
    clock.Advance(1000);
  }
}

}  // namespace
}  // namespace TQ::Viewer
