// The rich-content tour: the first page of a PDF opened as its rich content; a rectangle with a
// text, a block arrow, an elliptic callout with a text and a 3 x 3 table with a text in every cell
// added as shapes; the four gathered into one group (the new group receives copies, then the
// originals are removed) and the group moved; then two steps undone: the move, which puts the
// group back, and the last removal, which brings the rectangle back beside the group. The document
// is saved into a stream: qpdf checks the file, pdftotext reads every text back, and the saved
// page, opened again, holds the rectangle and the group of four shapes where the undo left them.
//
// The page content records undo steps into the viewer canvas's undo stack, which has no public
// header yet: the tours' internal entry attaches an undo stack of the engine's in its place.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/internal/undo_recorder.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/content/balloon_callout.h"
#include "tq/uwp/content/i_rich_object.h"
#include "tq/uwp/content/i_shape_object.h"
#include "tq/uwp/content/pen.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/content/rich_group.h"
#include "tq/uwp/content/rich_vector.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_table.h"
#include "tq/uwp/content/solid_brush.h"
#include "tq/uwp/content/table_cell.h"
#include "tq/uwp/content/text_block.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

constexpr int32_t kRectangle = 52;
constexpr int32_t kBlockArrow = 91;
constexpr int32_t kBalloonCallout = 105;
constexpr int32_t kTable = 200;
constexpr int32_t kGroupKind = 1;
// The page's default format (transforms applied on reading and written back) with the groups that
// edits make tagged, so that the group comes back from the saved page as a group.
constexpr int32_t kRichFormat = 0x1C;

// A new shape of `code` on top of `objects`. Its outline, the group's first child when the shape has
// one (a table's cells draw themselves), is stroked in black and filled in `fill`; a new outline
// has neither and would not be drawn.
Platform::CRuntimePtr<Content::IShapeObject> AddShape(Content::RichContent* content,
                                                      Content::RichCollection* objects, int32_t code,
                                                      tq_color* fill) {
  Platform::CRuntimePtr<Content::RichGroup> group = objects->CreateShape(objects->GetCount(), code);
  Platform::CRuntimePtr<Content::RichCollection> children = group->GetObjects();
  if (auto outline =
          Platform::RtAs<Content::RichVector>(children->GetCount() ? children->GetAt(0) : nullptr)) {
    outline->PutPen(content->CreatePen(1).Get());
    outline->PutStrokeBrush(content->CreateSolidBrush(tq_color_i_rgb::Create(0, 0, 0).Get()).Get());
    outline->PutFillBrush(content->CreateSolidBrush(fill).Get());
  }
  return group->GetShape();
}

std::string CellText(int32_t column, int32_t row) {
  return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1) + "cell";
}

// The shape type codes of the groups in `objects`, in order; 0 for an object that is no shape.
std::vector<int32_t> ShapeTypes(Content::RichCollection* objects) {
  std::vector<int32_t> types;
  for (int32_t i = 0; i < objects->GetCount(); ++i) {
    auto group = Platform::RtAs<Content::RichGroup>(objects->GetAt(i));
    Platform::CRuntimePtr<Content::IShapeObject> shape = group ? group->GetShape() : nullptr;
    types.push_back(shape ? shape->GetShapeType() : 0);
  }
  return types;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

bool SameBox(const Graphics::tq_rect& a, const Graphics::tq_rect& b, double tolerance) {
  return Near(a.x, b.x, tolerance) && Near(a.y, b.y, tolerance) && Near(a.width, b.width, tolerance) &&
         Near(a.height, b.height, tolerance);
}

// The words of pdftotext's reading of `pdf`; empty when it could not read it.
std::vector<std::string> WordsOf(const std::string& pdf) {
  const std::string text = pdf + ".txt";
  if (!RunTool({"pdftotext", pdf, text})) return {};
  std::ifstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

}  // namespace

int RunRichContent() {
  const char* tour = "rich content";
  if (!MakePdf("rich-source.pdf", "Rich", 1)) return Fail(tour, "ps2pdf could not make the PDF");
  int failures = 0;
  const std::string saved = TourFile("rich-saved.pdf");
  const double dx = 36, dy = 54;
  int32_t before = 0;
  Graphics::tq_rect moved{};
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(Platform::HString::FromUtf8(TourFile("rich-source.pdf")));
    Platform::CRuntimePtr<Content::RichContent> content =
        doc->GetPages()->GetPage(0)->GetRichContent(kRichFormat);
    Platform::CRuntimePtr<Content::RichCollection> objects = content->GetObjects();
    before = objects->GetCount();
    std::unique_ptr<Internal::CUndoRecorder> undo = Internal::CUndoRecorder::Attach(content.Get());
    if (!undo) return Fail(tour, "no undo history for the page's content");

    // The four shapes, each added on top of the page's own objects.
    Platform::CRuntimePtr<tq_color_i_rgb> pale = tq_color_i_rgb::Create(220, 235, 255);
    auto rect =
        Platform::RtAs<Content::ShapeRect>(AddShape(content.Get(), objects.Get(), kRectangle, pale.Get()));
    auto arrow = Platform::RtAs<Content::ShapeBlockArrow>(
        AddShape(content.Get(), objects.Get(), kBlockArrow, pale.Get()));
    auto callout = Platform::RtAs<Content::BalloonCallout>(
        AddShape(content.Get(), objects.Get(), kBalloonCallout, pale.Get()));
    auto table =
        Platform::RtAs<Content::ShapeTable>(AddShape(content.Get(), objects.Get(), kTable, pale.Get()));
    if (!rect || !arrow || !callout || !table) return Fail(tour, "a shape of the wrong class");

    rect->PutOrigin({72, 160});
    rect->PutSize({150, 60});
    rect->PutCornerRadius(6);
    rect->GetTextBlock()->PutText(Platform::HString(u"Framed"));
    rect->Update();

    arrow->PutOrigin({250, 160});
    arrow->PutSize({120, 60});
    arrow->PutDoubleHeaded(true);
    arrow->PutShaftWidth(0.4);
    arrow->Update();

    callout->PutOrigin({400, 140});
    callout->PutSize({150, 80});
    // The tail point is in the shape's own frame: below and left of its box.
    callout->PutTailPoint({-30, 120});
    callout->GetTextBlock()->PutText(Platform::HString(u"Callout"));
    callout->Update();

    table->PutOrigin({72, 300});
    table->PutSize({330, 90});
    table->Resize(3, 3);
    for (int32_t row = 0; row < 3; ++row)
      for (int32_t column = 0; column < 3; ++column)
        table->GetCell(column, row)
            ->GetTextBlock()
            ->PutText(Platform::HString::FromUtf8(CellText(column, row)));
    table->Update();
    if (table->GetColumnCount() != 3 || table->GetRowCount() != 3) failures += Fail(tour, "the table's size");

    const std::vector<int32_t> shapes{kRectangle, kBlockArrow, kBalloonCallout, kTable};
    if (objects->GetCount() != before + 4) failures += Fail(tour, "the count after adding four shapes");

    // Grouping: objects keep their collection, so the group receives copies and the originals go.
    auto made = Platform::RtAs<Content::RichGroup>(objects->CreateObject(objects->GetCount(), kGroupKind));
    if (!made) return Fail(tour, "no group");
    Platform::CRuntimePtr<Content::RichCollection> members = made->GetObjects();
    for (int32_t i = 0; i < 4; ++i) members->InsertCopy(i, objects->GetAt(before + i).Get());
    for (int32_t i = 3; i >= 0; --i) objects->RemoveAt(before + i);
    if (objects->GetCount() != before + 1) failures += Fail(tour, "the count after grouping");

    auto group = Platform::RtAs<Content::RichGroup>(objects->GetAt(before));
    if (!group) return Fail(tour, "the group is not where the shapes were");
    if (ShapeTypes(group->GetObjects().Get()) != shapes) failures += Fail(tour, "the group's shapes");

    // Moved as one in page space: its box on the page, under its total matrix, follows the move.
    const Graphics::tq_rect grouped = group->GetBounds(group->GetTotalMatrix());
    if (grouped.width < 450 || grouped.height < 150) failures += Fail(tour, "the group's bounds");
    group->Transform({1, 0, 0, 1, dx, dy});
    moved = group->GetBounds(group->GetTotalMatrix());
    if (!SameBox(moved, {grouped.x + dx, grouped.y + dy, grouped.width, grouped.height}, 0.01))
      failures += Fail(tour, "the moved group's bounds");

    // Two steps back: the move, then the removal of the rectangle (the last one removed).
    if (!undo->Undo() || !undo->Undo()) failures += Fail(tour, "two steps could not be undone");
    objects = content->GetObjects();
    if (objects->GetCount() != before + 2) failures += Fail(tour, "the count after undoing twice");
    if (ShapeTypes(objects.Get()) != [&] {
          std::vector<int32_t> types(static_cast<size_t>(before), 0);
          types.push_back(kRectangle);
          types.push_back(0);
          return types;
        }()) {
      // The group itself is no shape: only the rectangle before it is.
      failures += Fail(tour, "the rectangle is not back before the group");
    }
    group = Platform::RtAs<Content::RichGroup>(objects->GetAt(before + 1));
    if (!group) return Fail(tour, "the group is not after the rectangle");
    moved = group->GetBounds(group->GetTotalMatrix());
    if (!SameBox(moved, grouped, 0.01)) failures += Fail(tour, "the undone move left the group moved");

    Platform::CRuntimePtr<SequentialStream> stored = factory->CreateStream();
    doc->Save(stored.Get());
    if (!WriteFile(saved, BytesOf(stored.Get()))) return Fail(tour, "the saved file could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved})) failures += Fail(tour, "qpdf does not accept the saved file");

  std::vector<std::string> expected{"Rich", "1", "Framed", "Callout"};
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column) expected.push_back(CellText(column, row));
  const std::vector<std::string> words = WordsOf(saved);
  // The rectangle back from the undo lies exactly under its copy in the group, which the undone
  // move put back in place: pdftotext reads text drawn twice at one place once.
  for (const std::string& word : expected)
    if (std::count(words.begin(), words.end(), word) != 1)
      failures += Fail(tour, ("pdftotext does not read \"" + word + "\" once").c_str());

  // The saved page read again: its own objects, the rectangle and the group of the four shapes.
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(Platform::HString::FromUtf8(saved));
    Platform::CRuntimePtr<Content::RichCollection> objects =
        doc->GetPages()->GetPage(0)->GetRichContent(kRichFormat)->GetObjects();
    Platform::CRuntimePtr<Content::RichGroup> group;
    if (objects->GetCount() == before + 2) group = Platform::RtAs<Content::RichGroup>(objects->GetAt(before + 1));
    if (!group) {
      failures += Fail(tour, "the saved page does not hold the rectangle and the group after its own objects");
    } else {
      if (group->GetObjects()->GetCount() != 4) failures += Fail(tour, "the saved group's members");
      if (ShapeTypes(objects.Get())[static_cast<size_t>(before)] != kRectangle)
        failures += Fail(tour, "the saved page lost the rectangle brought back");
      if (!SameBox(group->GetBounds(group->GetTotalMatrix()), moved, 0.5))
        failures += Fail(tour, "the saved group's place");
    }
  }
  return failures;
}

}  // namespace AppTour
