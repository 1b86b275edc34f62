// Text objects of page content edited in place: the rich-content text layout's caret cells and
// hit tests against the word boxes pdftotext reads from the saved page, the control's edits
// through the object and their undo back to the original drawing, the move drag and its pointer
// answers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/graphics/renderers/controls/rc_text_layout.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/controls/control_rc_text.h"
#include "engine/viewer/tools/tracker.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/file_bytes.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Controls {
namespace {

using Testing::CTempFolder;
using Testing::RunProgram;

constexpr uint32_t kRichFormat = 0x0C;
constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyDelete = 0x2E;

// A page of 612 by 792 with one Helvetica text object of two words.
std::string TextPage() {
  const std::string content = "BT /F1 24 Tf 100 700 Td (Hello World) Tj ET";
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 "
       "R >> >> /Contents 4 0 R >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

struct RichPage {
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<PDF::CPage> page;
  ISmartPtr<Content::IRichContentEx> content;
  ISmartPtr<Content::IObjectTrunk> entry;

  explicit RichPage(const std::string& bytes) {
    doc = PDF::CDoc::CreateNew();
    doc->Open(Testing::StreamOf(bytes).Get());
    page = PDF::CPage::GetOrCreatePage(doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
    content = ISmartPtr<Content::IRichContentEx>::Adopt(
        dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(kRichFormat)));
    Content::IRichCollectionEx* root = content ? content->GetRootCollection() : nullptr;
    for (uint32_t i = 0; root && i < root->GetCount(); ++i) {
      Content::IRichObject* object = root->GetAt(i);
      if (object && object->GetType() == Content::RichObjectText) {
        entry = ISmartPtr<Content::IObjectTrunk>::Adopt(new Content::CRichTrunk(object, content.Get()));
        break;
      }
    }
  }
  Content::CRichText* Text() { return Content::AsRichText(entry->GetObject()); }
  void Save(const std::string& path) {
    content->SetModified();
    page->CommitRichContent();
    doc->SaveFile(PDF::Utf8ToWide(AString(path.c_str())).c_str());
  }
};

struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

std::vector<Word> WordBoxes(const std::string& pdf, const std::string& html) {
  EXPECT_EQ(RunProgram({"pdftotext", "-bbox", pdf, html}).status, 0);
  const std::string page = Testing::ReadFileBytes(html);
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(
        {(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

std::string PageText(const std::string& pdf) { return RunProgram({"pdftotext", "-layout", pdf, "-"}).output; }

// The page drawn by pdftoppm at 72 dpi, as its PPM bytes.
std::string Render(const std::string& pdf, const std::string& stem) {
  EXPECT_EQ(RunProgram({"pdftoppm", "-r", "72", "-singlefile", pdf, stem}).status, 0);
  return Testing::ReadFileBytes(stem + ".ppm");
}

// The rich content of a page runs from its top-left corner downwards: at zoom 1 and 72 pixels per
// inch the view is the page.
const tq_matrix kView(1, 0, 0, 1, 0, 0);

// A bitmap context whose control renderer gives the control its rich-content layout.
struct Drawing {
  Drawing() {
    context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(612, 792, 96, 96, false);
  }
  ISmartPtr<Graphics::CD2DControlRenderer> RendererFor(IControl* control) {
    Graphics::RenderSettings settings;
    auto renderer = Graphics::CreateControlRendererOfKind(context->GetD2DTarget(), control, &config,
                                                          &settings, nullptr, 0, context.Get());
    renderer->SetTargetSize(tq_size{612, 792});
    return renderer;
  }
  // Draws the control over white and gives the pixels (blue, green, red, alpha).
  std::vector<uint8_t> Draw(IControl* control) {
    ColorRecord white{ColorTagRGB8, {255, 255, 255}, 0};
    EXPECT_TRUE(context->BeginDraw());
    context->Clear(white, true, 1);
    RendererFor(control)->Draw(kView, 1);
    context->EndDraw();
    uint32_t w = 0, h = 0;
    const uint8_t* bgra = context->LockPixels(w, h);
    std::vector<uint8_t> copy(bgra, bgra ? bgra + size_t{w} * h * 4 : bgra);
    context->UnlockPixels();
    return copy;
  }
  ISmartPtr<Graphics::CD2DBitmapContext> context;
  Viewer::CViewerConfig config;
};

ISmartPtr<CControlRCText> ControlOf(RichPage& rich, Drawing& drawing) {
  auto control = MakeRef<CControlRCText>(rich.entry.Get());
  control->SetVisible(true);
  control->SetView(kView, tq_rect(0, 0, 612, 792), 96, drawing.RendererFor(control.Get()).Get());
  return control;
}

tq_point Centre(const tq_rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

class RCTextControl : public ::testing::Test {
 protected:
  void SetUp() override {
    original = folder.File("original.pdf");
    RichPage fresh(TextPage());
    ASSERT_TRUE(fresh.entry);
    fresh.Save(original);
  }
  CTempFolder folder{"rc_text_" + std::to_string(getpid())};
  std::string original;
  Drawing drawing;
};

// The cells lie on the glyphs pdftotext finds in the saved page (to 0.05 pt): each word's first cell starts
// at its left, its last cell ends at its right, caret positions inside a word stand on the right edge of the
// cell before them, and a hit test at every cell's centre finds that cell.
TEST_F(RCTextControl, CaretCellsAndHitTestsLieOnTheSavedGlyphBoxes) {
  const std::vector<Word> words = WordBoxes(original, folder.File("words.html"));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "Hello");
  EXPECT_EQ(words[1].text, "World");

  RichPage rich(Testing::ReadFileBytes(original));
  ASSERT_TRUE(rich.entry);
  auto control = ControlOf(rich, drawing);
  Graphics::CD2DRCTextLayout* layout = control->GetTextLayout();
  ASSERT_TRUE(layout);
  ASSERT_EQ(*layout->GetText(), u"Hello World");
  tq_matrix matrix;
  control->GetTextMatrix(matrix);

  // The view rectangle of the cell at a text index, and its caret's x.
  auto cellAt = [&](int32_t index) {
    for (const auto& line : layout->GetLines())
      for (const auto& cell : line.cells)
        if (cell.first == index && !cell.text.empty()) {
          tq_rect r = cell.rect;
          matrix.TransformRect(r);
          return r;
        }
    ADD_FAILURE() << "no cell at " << index;
    return tq_rect{0, 0, 0, 0};
  };
  auto caretX = [&](int32_t index) {
    tq_rect cell{0, 0, 0, 0};
    bool right = false;
    layout->GetCaretRect(index, cell, right);
    tq_point edge{right ? cell.x + cell.width : cell.x, cell.y};
    tq_point other{edge.x, cell.y + cell.height};
    matrix.TransformPoint(edge);
    matrix.TransformPoint(other);
    EXPECT_NEAR(edge.x, other.x, 1e-6);
    return edge.x;
  };
  const struct {
    int32_t first, last;
    const Word& word;
  } spans[] = {{0, 4, words[0]}, {6, 10, words[1]}};
  for (const auto& span : spans) {
    SCOPED_TRACE(span.word.text);
    EXPECT_NEAR(cellAt(span.first).x, span.word.xMin, 0.05);
    const tq_rect last = cellAt(span.last);
    EXPECT_NEAR(last.x + last.width, span.word.xMax, 0.05);
    // The caret after the word's last character is on that cell's right edge.
    EXPECT_NEAR(caretX(span.last + 1), span.word.xMax, 0.05);
    for (int32_t i = span.first; i <= span.last; ++i) {
      SCOPED_TRACE(i);
      const tq_rect cell = cellAt(i);
      const tq_point centre = Centre(cell);
      EXPECT_GT(centre.y, span.word.yMin);
      EXPECT_LT(centre.y, span.word.yMax);
      if (i > span.first) {
        EXPECT_NEAR(caretX(i), cell.x, 1e-6);
      }
      EXPECT_EQ(layout->HitTest(centre.x - cell.width / 4, centre.y, false), i);
      EXPECT_EQ(layout->HitTest(centre.x + cell.width / 4, centre.y, true), i + 1);
      EXPECT_TRUE(control->HitTest(centre.x, centre.y));
    }
  }
  // Right of the line's end, with advance, the answer is the line's last cell.
  const tq_rect end = cellAt(10);
  EXPECT_EQ(layout->HitTest(end.x + 300, Centre(end).y, true), 11);
  // The range shape of a word has a quadrilateral per character.
  ISmartPtr<Graphics::IRegion> range = ISmartPtr<Graphics::IRegion>::Adopt(layout->GetRangeShape(6, 11));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->GetCount(), 5u);
  EXPECT_EQ(layout->GetRangeShape(4, 4), nullptr);
}

// Under zoom and view turns the hit tests go through the same matrix the cells are shown with.
TEST_F(RCTextControl, HitTestsFollowZoomAndViewTurns) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  const tq_matrix views[] = {tq_matrix(2, 0, 0, 2, -100, -1300), tq_matrix(0, 1, -1, 0, 792, 0),
                             tq_matrix(0, -1.5, 1.5, 0, -1000, 1000)};
  for (const tq_matrix& view : views) {
    SCOPED_TRACE(view.a);
    control->SetView(view, tq_rect(0, 0, 2000, 2000), 96, drawing.RendererFor(control.Get()).Get());
    Graphics::CD2DRCTextLayout* layout = control->GetTextLayout();
    tq_matrix matrix;
    control->GetTextMatrix(matrix);
    for (const auto& line : layout->GetLines())
      for (const auto& cell : line.cells) {
        if (cell.text.empty()) continue;
        SCOPED_TRACE(cell.first);
        tq_point centre = Centre(cell.rect);
        matrix.TransformPoint(centre);
        EXPECT_EQ(layout->HitTest(centre.x, centre.y, false), cell.first);
        EXPECT_TRUE(control->HitTest(centre.x, centre.y));
      }
  }
}

TEST_F(RCTextControl, NavigationWalksCellsAndStopsAtTheEnds) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  Graphics::CD2DRCTextLayout* layout = control->GetTextLayout();
  ASSERT_TRUE(layout);
  const struct {
    int32_t index, direction, expected;
  } cases[] = {
      {3, 2, 2}, {3, 3, 4}, {10, 3, 11}, {0, 0, 0}, {4, 1, 11}, {5, 4, 0}, {5, 5, 10}, {5, 9, 5}, {400, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.direction);
    EXPECT_EQ(layout->Navigate(c.index, c.direction), c.expected);
  }
}

// Typing and deleting go into the text object: the save shows the new text, and undoing every
// step gives back a page drawn exactly as the original.
TEST_F(RCTextControl, InsertsAndDeletesUndoToTheOriginalSave) {
  RichPage rich(Testing::ReadFileBytes(original));
  ASSERT_TRUE(rich.entry);
  Viewer::CUndoStack stack{nullptr};
  stack.SetLimit(50);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  rich.content->SetUndoStack(&stack);
  auto control = ControlOf(rich, drawing);
  control->SetActive(true, nullptr);
  CTextEditor& editor = control->Editor();
  editor.SetCaretPos(5);
  editor.InsertText(u", dear");
  editor.SetCaretPos(0);
  EXPECT_NE(control->OnKey(kKeyDelete, Viewer::KeyDown), ControlResultNone);
  editor.SetCaretPos(static_cast<int32_t>(editor.Text().size()));
  EXPECT_NE(control->OnKey(kKeyBackspace, Viewer::KeyDown), ControlResultNone);
  EXPECT_EQ(editor.Text(), u"ello, dear Worl");
  EXPECT_EQ(*control->GetTextLayout()->GetText(), u"ello, dear Worl");
  drawing.Draw(control.Get());

  const std::string edited = folder.File("edited.pdf");
  rich.Save(edited);
  EXPECT_NE(PageText(edited).find("ello, dear Worl"), std::string::npos) << PageText(edited);
  const std::string before = Render(original, folder.File("original"));
  ASSERT_FALSE(before.empty());
  EXPECT_FALSE(before == Render(edited, folder.File("edited")));
  EXPECT_GE(stack.GetUndoCount(), 3u);
  while (stack.GetUndoCount() > 0) ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(GetRefStringText(rich.Text()->GetText().Get()), u"Hello World");
  const std::string undone = folder.File("undone.pdf");
  rich.Save(undone);
  rich.content->SetUndoStack(nullptr);
  EXPECT_TRUE(before == Render(undone, folder.File("undone"))) << "the undone page draws differently";
  EXPECT_NE(PageText(undone).find("Hello World"), std::string::npos);
}

// A press in the move area drags the whole object once the editor's custom flag is set; the
// release moves the object by the drag in page space.
TEST_F(RCTextControl, MoveDragTranslatesTheObjectInPageSpace) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  Viewer::CTracker tracker(true, 3);
  control->SetTracker(&tracker);
  const tq_rect box = control->GetTextBox();
  const tq_point inside = Centre(box);
  const int32_t x = int32_t(inside.x), y = int32_t(inside.y);
  control->SetMoveArea(box);
  // Without the custom flag, a press in the move area is a press on the text.
  EXPECT_NE(control->OnPointer(x, y, Viewer::PointerPress), ControlResultNone);
  EXPECT_FALSE(control->IsMoving());
  EXPECT_TRUE(control->IsPressing());
  control->OnPointer(x, y, Viewer::PointerRelease);
  EXPECT_FALSE(control->IsPressing());

  control->Editor().SetCustomFlag(true);
  tq_matrix before;
  rich.entry->GetTotalMatrix(before);
  EXPECT_EQ(control->OnPointer(x, y, Viewer::PointerPress), ControlResultRedraw);
  EXPECT_TRUE(control->IsMoving());
  EXPECT_EQ(control->OnPointer(x + 30, y + 20, Viewer::PointerMove), ControlResultRedraw);
  EXPECT_EQ(control->GetDragOffset().x, 30);
  EXPECT_EQ(control->GetDragOffset().y, 20);
  tq_rect frame{0, 0, 0, 0};
  control->GetMoveFrame(frame);
  EXPECT_NEAR(frame.x, box.x + 30, 1e-9);
  EXPECT_NEAR(frame.y, box.y + 20, 1e-9);
  // The move area stays while the drag is under way.
  control->SetMoveArea(tq_rect(0, 0, 1, 1));
  drawing.Draw(control.Get());
  EXPECT_EQ(control->OnPointer(x + 30, y + 20, Viewer::PointerRelease), ControlResultRedraw);
  EXPECT_FALSE(control->IsMoving());
  tq_matrix after;
  rich.entry->GetTotalMatrix(after);
  EXPECT_NEAR(after.e - before.e, 30, 1e-9);
  EXPECT_NEAR(after.f - before.f, 20, 1e-9);

  // Releasing a drag where it began moves by nothing and still asks for a redraw.
  control->SetView(kView, tq_rect(0, 0, 612, 792), 96, drawing.RendererFor(control.Get()).Get());
  control->SetMoveArea(control->GetTextBox());
  const tq_point again = Centre(control->GetTextBox());
  EXPECT_EQ(control->OnPointer(int32_t(again.x), int32_t(again.y), Viewer::PointerPress),
            ControlResultRedraw);
  EXPECT_EQ(control->OnPointer(int32_t(again.x), int32_t(again.y), Viewer::PointerRelease),
            ControlResultRedraw);
  tq_matrix still;
  rich.entry->GetTotalMatrix(still);
  EXPECT_NEAR(still.e, after.e, 1e-9);
  EXPECT_NEAR(still.f, after.f, 1e-9);
}

// The renderer draws the tracker's frame around the text, the text itself inside it, and the
// selection over the selected characters; without a tracker the frame is left out.
TEST_F(RCTextControl, RendererDrawsTheFrameTheTextAndTheSelection) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  auto at = [](const std::vector<uint8_t>& pixels, double x, double y) {
    const size_t i = (size_t(y) * 612 + size_t(x)) * 4;
    return std::array<int, 3>{pixels[i + 2], pixels[i + 1], pixels[i]};
  };
  auto darkIn = [&](const std::vector<uint8_t>& pixels, const tq_rect& r) {
    int dark = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = int(r.x); x < int(r.x + r.width); ++x) dark += at(pixels, x, y)[0] < 100;
    return dark;
  };
  const tq_rect box = control->GetTextBox();
  const std::vector<uint8_t> bare = drawing.Draw(control.Get());
  EXPECT_GT(darkIn(bare, box), 50);
  // No frame without a tracker.
  EXPECT_EQ(at(bare, box.x + box.width / 2, box.y - 3), (std::array<int, 3>{255, 255, 255}));

  Viewer::CTracker tracker(true, 3);
  control->SetTracker(&tracker);
  const std::vector<uint8_t> framed = drawing.Draw(control.Get());
  EXPECT_NE(at(framed, box.x + box.width / 2, box.y - 3), (std::array<int, 3>{255, 255, 255}));
  EXPECT_NE(at(framed, box.x - 3, box.y + box.height / 2), (std::array<int, 3>{255, 255, 255}));

  // The selection of "World" tints the cells of that word only.
  control->Editor().SetSelection(6, 11);
  const std::vector<uint8_t> selected = drawing.Draw(control.Get());
  tq_rect world{0, 0, 0, 0}, hello{0, 0, 0, 0};
  tq_matrix matrix;
  control->GetTextMatrix(matrix);
  for (const auto& line : control->GetTextLayout()->GetLines())
    for (const auto& cell : line.cells) {
      if (cell.first == 8) world = cell.rect;
      if (cell.first == 2) hello = cell.rect;
    }
  matrix.TransformRect(world);
  matrix.TransformRect(hello);
  auto changed = [&](const tq_rect& r) {
    int n = 0;
    for (int y = int(r.y) + 1; y < int(r.y + r.height) - 1; ++y)
      for (int x = int(r.x) + 1; x < int(r.x + r.width) - 1; ++x) n += at(selected, x, y) != at(framed, x, y);
    return n;
  };
  EXPECT_GT(changed(world), 5);
  EXPECT_EQ(changed(hello), 0);
}

// The text object leaves its page while it is edited (its creation undone, another tool deleting
// it): the control lays out, draws and takes input without it.
TEST_F(RCTextControl, AnObjectRemovedWhileEditedLeavesAnEmptyControl) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  control->SetActive(true, nullptr);
  control->Editor().SetCustomFlag(true);
  const tq_rect box = control->GetTextBox();
  control->SetMoveArea(box);
  const int32_t x = int32_t(box.x + box.width / 2), y = int32_t(box.y + box.height / 2);
  control->OnPointer(x, y, Viewer::PointerPress);
  ASSERT_TRUE(control->IsMoving());
  Content::IRichCollectionEx* root = rich.content->GetRootCollection();
  for (uint32_t i = 0; i < root->GetCount(); ++i)
    if (root->GetAt(i) == rich.entry->GetObject()) root->RemoveAt(i);
  ASSERT_EQ(rich.entry->GetObject(), nullptr);
  control->OnPointer(x + 10, y, Viewer::PointerMove);
  EXPECT_EQ(control->OnPointer(x + 10, y, Viewer::PointerRelease), ControlResultRedraw);
  drawing.Draw(control.Get());
  EXPECT_TRUE(control->GetTextBox().IsEmpty());
  control->OnKey(kKeyDelete, Viewer::KeyDown);
  control->Editor().InsertText(u"x");
  EXPECT_EQ(control->GetHolder()->text, nullptr);
  EXPECT_EQ(control->GetTextLayout()->GetLines().size(), 0u);
}

TEST_F(RCTextControl, HoverChangesAnswerRedrawAndTheWheelIsTakenInside) {
  RichPage rich(Testing::ReadFileBytes(original));
  auto control = ControlOf(rich, drawing);
  const tq_point inside = Centre(control->GetTextBox());
  const int32_t x = int32_t(inside.x), y = int32_t(inside.y);
  EXPECT_EQ(control->OnPointer(x, y, Viewer::PointerMove), ControlResultRedraw);
  EXPECT_EQ(control->OnPointer(x + 1, y, Viewer::PointerMove), ControlResultNone);
  EXPECT_TRUE(control->IsHovered());
  EXPECT_EQ(control->OnPointer(5, 5, Viewer::PointerMove), ControlResultRedraw);
  EXPECT_FALSE(control->IsHovered());
  EXPECT_EQ(control->OnPointer(x, y, Viewer::PointerWheel), ControlResultHandled);
  EXPECT_EQ(control->OnPointer(5, 5, Viewer::PointerWheel), ControlResultNone);
  EXPECT_EQ(control->OnPointer(5, 5, Viewer::PointerPress), ControlResultNone);
  // Keys reach the editor only while the control is active.
  EXPECT_EQ(control->OnKey(kKeyDelete, Viewer::KeyDown), ControlResultNone);
  EXPECT_EQ(control->GetKind(), ControlRCText);
  EXPECT_FALSE(control->KeepsAppearance());
  tq_rect bounds{0, 0, 0, 0};
  control->GetBounds(bounds);
  EXPECT_NEAR(bounds.x, control->GetTextBox().x - 5, 1e-9);
  EXPECT_NEAR(bounds.width, control->GetTextBox().width + 10, 1e-9);
}

}  // namespace
}  // namespace TQ::Controls
