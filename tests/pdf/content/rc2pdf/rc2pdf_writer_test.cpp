/*
 * Builds small rich contents in memory, runs them through the PDF writer and compares the
 * operators and resource dictionaries that come out with the expected ones. The Writer fixture
 * opens one tiny document, hangs a content on its form object 5 and collects the output in a
 * content stream and a resource dictionary of its own. A test adds and configures objects first,
 * then calls Write() for the text and after that Resource() for what the text names. Tests of a
 * single step, such as the prologue or a tiling pattern, set up and destroy the RC2PDFContext
 * themselves. Spaces and line breaks in the searched strings tell operators apart, so the checks
 * depend on the line layout as well.
 */
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;

// Passes the size explicitly, so a zero byte inside the value does not cut the text short.
std::string Text(const AString& value) { return std::string(value.data(), value.size()); }

// Objects are numbered by their place in the list, starting at 1, and refer to each other by these
// numbers. The tests also load 5, 6, 7 and 8 by number, so a new object belongs at the end. The
// images are 2 by 2 pixels at 8 bits, hence 4 bytes of data each.
std::string WriterPdf() {
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<<>>/Contents 4 0 R>>",
      StreamObject("0 0 1 rg 0 0 10 10 re f"),
      // 5: a form that provides the contents below; 6: a shading pattern and its shading 7.
      StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 100 100]"),
      "<</PatternType 2/Shading 7 0 R>>",
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 "
      "0]/C1[0 0 1]/N 1>>>>",
      // 8: a grey image with a soft mask 9.
      StreamObject(std::string(4, '\x80'),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent "
                   "8/ColorSpace/DeviceGray/SMask 9 0 R"),
      StreamObject(std::string(4, '\xff'),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray"),
  });
}

// The record starts zeroed, so whatever is not set here stays 0. The channels are fractions: 1, 0,
// 0 is full red and comes out as "1 0 0 rg".
ColorRecord Rgb(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r), c.SetFloat(1, g), c.SetFloat(2, b);
  return c;
}

// Fills the rows with one grey value. The size comes from RowSize times the height rather than
// width times height, so the data is long enough even where a row takes more bytes than it has
// pixels.
ISmartPtr<Graphics::CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  const std::string pixels(Graphics::CStreamBitmap::RowSize(Graphics::BitmapGray8, width) * height, '\x40');
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, Graphics::BitmapGray8);
}

// Counts occurrences that do not overlap, since the search goes on behind each hit: "aa" is found
// twice in "aaaa". The piece must not be empty, because the search would then never move on.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// A rich content of a form of the document, written by the writer into content of its own.
struct Writer {
  // The default member initialisers run before this body, so dom is already open when object 5 is
  // loaded. Adopt takes over the reference that new created instead of adding one. The content
  // gets its provider before it is marked as loaded.
  explicit Writer(uint32_t formatFlags = 0) {
    form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(5, 0)));
    content = ISmartPtr<RC::IRichContentEx>::Adopt(new RC::CRichContent(formatFlags, dom.get()));
    content->SetProvider(form->GetRichContentProvider(), 72);
    content->SetLoaded(true);
    // The written content gets a fresh dictionary instead of the form's own resources, so whatever
    // Resource() finds there was put in by the writer.
    resources = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
    stream = MakeRef<Content::CContentStream>(2u);
    graphics = MakeRef<Content::CPDFGraphics>(
        CContentResources::FromDictionary(resources, form->GetDictionary()), stream.Get());
  }
  // Cuts the tie between content and form while the document still exists. The members are
  // destroyed only after this body has run.
  ~Writer() {
    if (content) content->SetProvider(nullptr, 72);
  }
  RC::IRichCollectionEx* Root() { return content->GetRootCollection(); }
  // Appends behind the existing children, so later rectangles are written after earlier ones.
  // Without a target the root collection is used. Path and brush are created by the content even
  // when the vector goes into a group. The last argument of the path's AddRect marks the figure as
  // filled; the hollow figure test passes false there.
  RC::IRichVectorEx* AddRect(const tq_rect& rect, RC::IRichCollectionEx* into = nullptr) {
    if (!into) into = Root();
    auto* vector =
        static_cast<RC::IRichVectorEx*>(into->CreateObject(into->GetCount(), RC::RichObjectVector));
    RC::IPath* path = content->CreatePath();
    path->AddRect(rect, true, true);
    vector->SetPath(path);
    vector->SetFillBrush(content->CreateSolidBrush(Rgb(1, 0, 0)));
    return vector;
  }
  // Writes the whole content from its root with an identity matrix. The context lives for this one
  // call, and the text is taken from the stream after the context has been destroyed.
  std::string Write() {
    RC2PDFContext context;
    InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
    RC2PDFWriteObject(context, content.Get(), tq_matrix(), 0, true);
    DestroyRC2PDFContext(context);
    return WriteContent(*stream);
  }
  // Gives null when the category was never created or has too few entries, so a test can assert on
  // it. The index follows the order of the dictionary, which need not be the order of writing.
  // References are resolved, so the result can be compared by pointer with a loaded object.
  IDictionary* Resource(const char* kind, uint32_t index = 0) {
    IDictionary* category = resources->GetDictionary(kind);
    if (!category || index >= category->GetCount()) return nullptr;
    return static_cast<IDictionary*>(ResolveObject(category->GetEntryAt(index)->second));
  }

  // Declared first so that it is created before and destroyed after the members below, which point
  // into this document.
  std::unique_ptr<CDom> dom = OpenPdf(WriterPdf());
  CXOForm* form = nullptr;
  ISmartPtr<RC::IRichContentEx> content;
  IDictionary* resources = nullptr;
  ISmartPtr<Content::CContentStream> stream;
  ISmartPtr<Content::CPDFGraphics> graphics;
};

// The plainest case fixes the baseline: an opaque object without clip needs a matrix, a colour and
// a fill, but no q and Q around them.
TEST(RC2PDFWriterTest, OpaqueRectangleWritesTheMarkItsMatrixColourAndFillWithoutSavedState) {
  Writer w;
  RC::IRichVectorEx* vector = w.AddRect(tq_rect(0, 0, 10, 5));
  vector->SetMatrix(tq_matrix(1, 0, 0, 1, 5, 7));
  const std::string written = w.Write();
  // Searching backwards from position 0 can only match at the very start, so this demands that the
  // mark comes before anything else.
  EXPECT_EQ(written.rfind("/tqcontent MP", 0), 0u) << written;
  EXPECT_NE(written.find("1 0 0 1 5 7 cm"), std::string::npos) << written;
  EXPECT_NE(written.find("1 0 0 rg"), std::string::npos) << written;
  EXPECT_NE(written.find(" re"), std::string::npos) << written;
  EXPECT_NE(written.find("\nf"), std::string::npos) << written;
  EXPECT_EQ(written.find("\nq\n"), std::string::npos) << "no saved state: " << written;
}

// The fixture gets format flags 0x08 here, while the other tests leave them at 0. An identity
// matrix and full opacity are left out of the block, and when both apply there is no block at all.
TEST(RC2PDFWriterTest, TransformDataBlocksCarryGroupMatrixAndOpacity) {
  struct Case {
    const char* name;
    tq_matrix matrix;
    double opacity;
    const char* block;  // the properties as the dictionary writes them; null: no block
  };
  const Case cases[] = {
      {"matrix and opacity", tq_matrix(2, 0, 0, 2, 10, 10), 0.5,
       "/tqrc<</dx 10/dy 10/m11 2/m12 0/m21 0/m22 2/op .5>> BDC"},
      {"identity and opaque", tq_matrix(), 1.0, nullptr},
      {"opacity only", tq_matrix(), 0.25, "/tqrc<</op .25>> BDC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w(0x08);
    auto* group = static_cast<RC::IRichGroupEx*>(w.Root()->CreateObject(0, RC::RichObjectGroup));
    // The child keeps an identity matrix and full opacity, so it adds no block of its own and the
    // single EMC counted below belongs to the group.
    w.AddRect(tq_rect(0, 0, 4, 4), group->GetChildren())->SetMatrix(tq_matrix());
    group->SetMatrix(c.matrix);
    group->SetOpacity(c.opacity);
    const std::string written = w.Write();
    if (!c.block) {
      EXPECT_EQ(written.find("tqrc"), std::string::npos) << written;
      continue;
    }
    const size_t at = written.find(c.block);
    ASSERT_NE(at, std::string::npos) << written;
    EXPECT_EQ(Count(written, "EMC"), 1u) << written;
    // The last Q must come before EMC, because saved states and marked blocks have to nest: the
    // state opened inside the block ends inside it.
    EXPECT_GT(written.rfind("EMC"), written.rfind("Q")) << "the block closes after the object's state";
  }
}

// A figure becomes re only if its sides run along the axes and it returns to its start, by closing
// or by a fourth line. An open figure of three lines must stay a path, since re would add the
// missing side. The parallelogram has parallel opposite sides, but 10,0 to 12,5 is slanted.
TEST(RC2PDFWriterTest, AxisParallelRectanglesBecomeReAndOtherFiguresPathOperators) {
  struct Case {
    const char* name;
    std::vector<tq_point> points;  // after the start 0,0
    bool closed;
    bool rectangle;
  };
  const Case cases[] = {
      {"closed rectangle of three lines", {{10, 0}, {10, 5}, {0, 5}}, true, true},
      {"four lines back to the start", {{10, 0}, {10, 5}, {0, 5}, {0, 0}}, false, true},
      {"a fifth point", {{10, 0}, {10, 5}, {0, 5}, {0, 2}}, true, false},
      {"open three lines", {{10, 0}, {10, 5}, {0, 5}}, false, false},
      {"a parallelogram", {{10, 0}, {12, 5}, {2, 5}}, true, false},
      // As a transformed clip comes out: written as lines it would read back as a rectangle.
      {"a rectangle within rounding", {{10, 1e-9}, {10, 5}, {1e-9, 5}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    auto* vector = static_cast<RC::IRichVectorEx*>(w.Root()->CreateObject(0, RC::RichObjectVector));
    RC::IPath* path = w.content->CreatePath();
    RC::IFigure* figure = path->InsertFigure(0);
    figure->SetStartPoint({0, 0});
    // Inserts one line per point and returns the first of them. The loop fills them in order
    // through GetNext, and what it returns after the last point is not used.
    RC::ISegment* segment =
        figure->InsertSegments(RC::SegmentLine, 0, static_cast<uint32_t>(c.points.size()));
    for (const tq_point& p : c.points) {
      static_cast<RC::ILine*>(segment)->SetPoints(p);
      segment = segment->GetNext();
    }
    figure->SetClosed(c.closed);
    vector->SetPath(path);
    vector->SetFillBrush(w.content->CreateSolidBrush(Rgb(0, 0, 0)));
    const std::string written = w.Write();
    // The numbers are compared too, so in the rounding case the 1e-9 has to vanish and the output
    // is exactly "0 0 10 5 re".
    EXPECT_EQ(written.find("0 0 10 5 re") != std::string::npos, c.rectangle) << written;
    // The leading space keeps the m of a cm from matching. A path operator and re exclude each
    // other here.
    EXPECT_EQ(written.find(" m") != std::string::npos, !c.rectangle) << written;
    // A rectangle needs no h, since re closes its own figure. Of the others only those marked
    // closed get one.
    EXPECT_EQ(written.find("\nh") != std::string::npos, !c.rectangle && c.closed) << written;
  }
}

// Both brushes are linear and differ only in the state that ties them to the PDF: one names a
// whole pattern, the other just a shading. The first must be reused as the same object, the second
// wrapped in a new pattern dictionary that points to the existing shading.
TEST(RC2PDFWriterTest, BrushesReadFromPdfAreWrittenAsTheirPatternOrOverTheirShading) {
  Writer w;
  IDictionary* pattern = static_cast<IDictionary*>(w.dom->LoadObject(6, 0));
  IDictionary* shading = static_cast<IDictionary*>(w.dom->LoadObject(7, 0));
  RC::IRichVectorEx* fromPattern = w.AddRect(tq_rect(0, 0, 5, 5));
  RC::IBrush* patternBrush = w.content->CreateBrush(RC::BrushLinear);
  RC::GetBrushEx(patternBrush)->GetState().source = pattern;
  fromPattern->SetFillBrush(patternBrush);
  RC::IRichVectorEx* fromSh = w.AddRect(tq_rect(5, 5, 5, 5));
  RC::IBrush* shBrush = w.content->CreateBrush(RC::BrushLinear);
  RC::GetBrushEx(shBrush)->GetState().shading = shading;
  fromSh->SetFillBrush(shBrush);
  const std::string written = w.Write();
  EXPECT_EQ(Count(written, "/Pattern cs"), 2u) << written;
  ASSERT_NE(w.Resource("Pattern", 0), nullptr);
  ASSERT_NE(w.Resource("Pattern", 1), nullptr);
  IDictionary* first = w.Resource("Pattern", 0);
  IDictionary* second = w.Resource("Pattern", 1);
  // The two names may sort either way in the dictionary, so the entries are put in order by
  // identity before they are told apart.
  if (first != pattern) std::swap(first, second);
  EXPECT_EQ(first, pattern) << "the pattern itself is named again";
  ASSERT_NE(second, pattern);
  EXPECT_EQ(second->GetNumeric("PatternType")->GetInt(), 2);
  EXPECT_EQ(second->GetResolved("Shading"), shading) << "a new pattern over the same shading";
}

TEST(RC2PDFWriterTest, RastersFromInlineImagesStayInlineAndOthersBecomeXObjects) {
  for (bool inlineImage : {true, false}) {
    SCOPED_TRACE(inlineImage ? "inline" : "XObject");
    Writer w;
    auto* raster = static_cast<RC::IRichRasterEx*>(w.Root()->CreateObject(0, RC::RichObjectRaster));
    // Small images are marked inline when they are set; a large one is not.
    const uint32_t width = inlineImage ? 3 : 60, height = inlineImage ? 2 : 40;
    raster->SetBitmap(MakeBitmap(width, height).Get());
    // Checked before writing, so a failure shows whether the mark was missing already or the
    // writer ignored it.
    EXPECT_EQ((RC::ToRichObjectEx(raster)->GetInternalFlags() & RC::RichFlagInlineImage) != 0, inlineImage);
    const std::string written = w.Write();
    EXPECT_EQ(written.find("BI") != std::string::npos, inlineImage) << written;
    EXPECT_EQ(written.find(" Do") != std::string::npos, !inlineImage) << written;
    // The unit square of the image is scaled to its pixels, in the one matrix that places it.
    EXPECT_NE(written.find("q\n" + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 100 cm\n"),
              std::string::npos)
        << written;
    // Operators of type cm multiply, so a second one would scale or shift the image again.
    EXPECT_EQ(Count(written, " cm"), 1u) << written;
  }
}

// Only the image data is handed to the raster, not the soft mask 9. Drawing object 8 directly
// would apply that mask, and removing it from the shared image would change other uses, hence the
// copy.
TEST(RC2PDFWriterTest, ARasterDrawnWithoutItsMaskGetsAnUnmaskedCopyAndTheImageKeepsItsMask) {
  Writer w;
  auto* image = static_cast<IStreamObject*>(w.dom->LoadObject(8, 0));
  auto* raster = static_cast<RC::IRichRasterEx*>(w.Root()->CreateObject(0, RC::RichObjectRaster));
  dynamic_cast<RC::IDataEx*>(static_cast<RC::IRichObject*>(raster))->SetData(GetXObject(image));
  const std::string written = w.Write();
  EXPECT_NE(written.find(" Do"), std::string::npos) << written;
  IDictionary* drawn = w.Resource("XObject");
  ASSERT_NE(drawn, nullptr);
  EXPECT_NE(drawn, image) << "a copy is drawn";
  EXPECT_EQ(drawn->Get("SMask"), nullptr);
  EXPECT_EQ(drawn->GetNumeric("Width")->GetInt(), 2);
  EXPECT_NE(image->Get("SMask"), nullptr) << "the image other pages draw keeps its mask";
  EXPECT_NE(written.find("2 0 0 2 0 0 cm"), std::string::npos) << written;
}

// RC2PDFWriteObjectBody returns true when it has saved the graphics state, and the caller then has
// to restore it, as done after the translucent object. On false nothing was saved, so there is
// nothing to restore.
TEST(RC2PDFWriterTest, ObjectPrologueSavesStateOnlyForOpacityClipOrState) {
  Writer w;
  RC::IRichVectorEx* translucent = w.AddRect(tq_rect(0, 0, 5, 5));
  translucent->SetOpacity(0.5);
  RC2PDFContext context;
  InitRC2PDFContext(context, w.graphics.Get(), nullptr, nullptr);
  EXPECT_TRUE(RC2PDFWriteObjectBody(context, translucent));
  w.graphics->RestoreState();
  RC::IRichVectorEx* opaque = w.AddRect(tq_rect(0, 0, 5, 5));
  opaque->SetMatrix(tq_matrix(1, 0, 0, 1, 3, 4));
  EXPECT_FALSE(RC2PDFWriteObjectBody(context, opaque));
  // The current matrix is the object's now: a second prologue writes no cm.
  const std::string before = WriteContent(*w.stream);
  EXPECT_FALSE(RC2PDFWriteObjectBody(context, opaque));
  EXPECT_EQ(WriteContent(*w.stream), before);
  EXPECT_EQ(Count(before, "1 0 0 1 3 4 cm"), 1u) << before;
  DestroyRC2PDFContext(context);
}

// A cm can only be undone by its inverse, and an all zero matrix has none. It therefore sits
// between q and Q, and the next object starts from the restored matrix with its plain 1 0 0 1 2 2.
// Dividing by the zero determinant would show up as nan.
TEST(RC2PDFWriterTest, ASingularMatrixIsKeptInsideASavedState) {
  Writer w;
  RC::IRichVectorEx* flat = w.AddRect(tq_rect(0, 0, 5, 5));
  flat->SetMatrix(tq_matrix(0, 0, 0, 0, 0, 0));
  RC::IRichVectorEx* after = w.AddRect(tq_rect(0, 0, 5, 5));
  after->SetMatrix(tq_matrix(1, 0, 0, 1, 2, 2));
  const std::string written = w.Write();
  EXPECT_NE(written.find("q\n0 0 0 0 0 0 cm"), std::string::npos) << written;
  EXPECT_NE(written.find("Q\n1 0 0 1 2 2 cm"), std::string::npos) << written;
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
}

// The viewport of 20 by 10 is the base cell. Mode 1 repeats it as it is, mode 2 makes the cell
// twice as wide with two images, mode 4 doubles both directions with four. Mode 0 keeps the single
// cell and multiplies the step by a million: 20 becomes 2e7 and 10 becomes 1e7.
TEST(RC2PDFWriterTest, ImageBrushesBecomeTilingPatternsByTileMode) {
  struct Case {
    int32_t mode;
    double xStep, yStep;
    size_t images;
    double boxWidth, boxHeight;
  };
  const Case cases[] = {
      {1, 20, 10, 1, 20, 10},
      {2, 40, 10, 2, 40, 10},
      {4, 40, 20, 4, 40, 20},
      // A cell shown once repeats far beyond its box, never every unit.
      {0, 2e7, 1e7, 1, 20, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Writer w;
    RC::IRichVectorEx* vector = w.AddRect(tq_rect(0, 0, 50, 50));
    auto* brush = static_cast<RC::IImageBrushEx*>(w.content->CreateBrush(RC::BrushImage));
    brush->SetImageSource(MakeBitmap(4, 2).Get());
    brush->SetViewbox(tq_rect(0, 0, 4, 2));
    brush->SetViewport(tq_rect(0, 0, 20, 10));
    brush->SetTileMode(c.mode);
    vector->SetFillBrush(brush);
    RC2PDFContext context;
    InitRC2PDFContext(context, w.graphics.Get(), nullptr, nullptr);
    IStreamObject* pattern = RC2PDFWritePatternBrush(context, brush);
    // The pattern is examined after the context is gone, so it must not depend on it.
    DestroyRC2PDFContext(context);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(Text(pattern->GetName("Type")->GetValue()), "Pattern");
    EXPECT_EQ(pattern->GetNumeric("PatternType")->GetInt(), 1);
    EXPECT_EQ(pattern->GetNumeric("PaintType")->GetInt(), 1);
    EXPECT_EQ(pattern->GetNumeric("XStep")->GetReal(), c.xStep);
    EXPECT_EQ(pattern->GetNumeric("YStep")->GetReal(), c.yStep);
    IArray* box = pattern->GetArray("BBox");
    ASSERT_NE(box, nullptr);
    // Entries 2 and 3 are the right and upper edges. They equal the width and height because the
    // viewport starts at 0,0.
    EXPECT_EQ(box->GetNumericAt(2)->GetReal(), c.boxWidth);
    EXPECT_EQ(box->GetNumericAt(3)->GetReal(), c.boxHeight);
    ISmartPtr<IStream> data;
    pattern->GetDecodedData(data, true);
    // Each Do in the decoded cell content draws the image once.
    EXPECT_EQ(Count(StreamBytes(data.Get()), "Do"), c.images) << StreamBytes(data.Get());
  }
}

// The brush gets no viewport or tile step. A step equal to the 8 by 8 cell would repeat it across
// the 50 by 50 rectangle, so the pattern must use a step far larger than anything drawn.
TEST(RC2PDFWriterTest, PatternCellsWithoutStepAreShownOnce) {
  Writer w;
  // The cell: a generated content in the same document, placed by a pattern brush.
  RC::CRCHolder holder;
  ISmartPtr<RC::IRichContentEx> cell = holder.AddPage(8, 8, 0);
  RC::IRichVectorEx* vector = w.AddRect(tq_rect(0, 0, 50, 50));
  auto* brush = static_cast<RC::IPatternBrushEx*>(w.content->CreateBrush(RC::BrushPattern));
  RC::GetBrushEx(brush)->GetState().pattern = cell;
  vector->SetFillBrush(brush);
  const std::string written = w.Write();
  IDictionary* pattern = w.Resource("Pattern");
  ASSERT_NE(pattern, nullptr) << written;
  EXPECT_EQ(pattern->GetNumeric("PatternType")->GetInt(), 1);
  EXPECT_GE(pattern->GetNumeric("XStep")->GetReal(), 1e6);
  EXPECT_GE(pattern->GetNumeric("YStep")->GetReal(), 1e6);
  // Cleared only after writing and checking, since the brush refers to the page that the holder
  // created.
  holder.Clear();
}

// Without a fill brush the path is only stroked, so the paint operator is S. Cap 1, join 2 and
// miter limit 4 differ from the PDF defaults 0, 0 and 10, so they have to be written out.
TEST(RC2PDFWriterTest, PensWriteDashWidthCapJoinAndMiterKeepingAFractionalPhase) {
  Writer w;
  RC::IRichVectorEx* vector = w.AddRect(tq_rect(0, 0, 5, 5));
  vector->SetFillBrush(nullptr);
  vector->SetStrokeBrush(w.content->CreateSolidBrush(Rgb(0, 0, 1)));
  RC::IPen* pen = w.content->CreatePen(2.5);
  RC::IDashStyle* dash = w.content->CreateDashStyle();
  dash->AddDash(3);
  dash->AddDash(1);
  dash->SetPhase(0.5);
  pen->SetDashStyle(dash);
  pen->SetLineCap(1);
  pen->SetLineJoin(2);
  pen->SetMiterLimit(4);
  vector->SetPen(pen);
  const std::string written = w.Write();
  // The dash lengths are written as given, not multiplied by the pen width, which would turn 3 and
  // 1 into 7.5 and 2.5. A phase rounded to a whole number would shift the dashes.
  EXPECT_NE(written.find("[3 1] .5 d"), std::string::npos) << written;
  EXPECT_NE(written.find("2.5 w"), std::string::npos) << written;
  EXPECT_NE(written.find("1 J"), std::string::npos) << written;
  EXPECT_NE(written.find("2 j"), std::string::npos) << written;
  EXPECT_NE(written.find("4 M"), std::string::npos) << written;
  EXPECT_NE(written.find("\nS"), std::string::npos) << written;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ

namespace TQ::PDF {
namespace {

// Hollow figures are not filled, as the screen draws them: with a fill brush the filled figures
// are filled on their own and every figure is then stroked; without a stroke the hollow ones write
// nothing. A path whose figures are all filled is one path, as before.
TEST(RC2PDFWriterTest, HollowFiguresAreStrokedButNotFilled) {
  struct Case {
    const char* name;
    bool stroke;
    bool secondFilled;
    const char* expected;  // the paint operators in order
  };
  const Case cases[] = {
      {"fill and stroke, one hollow", true, false, "f S"},
      {"fill only, one hollow", false, false, "f"},
      {"fill and stroke, all filled", true, true, "B"},
      {"fill only, all filled", false, true, "f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    RC::IRichVectorEx* vector = w.AddRect(tq_rect(0, 0, 10, 5));
    // This is the path the vector already holds, so the second figure joins the filled first one
    // in the same object.
    RC::IPath* path = vector->GetPath();
    path->AddRect(tq_rect(20, 0, 10, 5), true, c.secondFilled);
    if (c.stroke) vector->SetStrokeBrush(w.content->CreateSolidBrush(Rgb(0, 0, 1)));
    const std::string written = w.Write();
    // Reduces the output to its paint operators. Splitting at white space matches whole tokens
    // only, and keeping the first letter treats f* like f and B* like B, so the fill rule does not
    // matter here.
    std::string ops;
    std::istringstream in(written);
    for (std::string token; in >> token;)
      if (token == "f" || token == "f*" || token == "S" || token == "B" || token == "B*")
        ops += (ops.empty() ? "" : " ") + token.substr(0, 1);
    EXPECT_EQ(ops, c.expected) << written;
    // What the first paint covers: the hollow rectangle only when it is filled after all.
    const size_t paint = std::min(written.find("\nf"), written.find("\nB"));
    ASSERT_NE(paint, std::string::npos) << written;
    // The rectangle 20,0 with size 10 by 5 is written from its corner 20,5 with height -5, which
    // covers the same area. In front of the first paint it would be filled, so it may stand there
    // only when its figure is filled.
    EXPECT_EQ(written.substr(0, paint).find("20 5 10 -5 re") != std::string::npos, c.secondFilled) << written;
    if (c.stroke && !c.secondFilled)
      EXPECT_NE(written.substr(paint).find("20 5 10 -5 re"), std::string::npos) << "stroked: " << written;
  }
}

}  // namespace
}  // namespace TQ::PDF
