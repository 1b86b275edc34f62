// A page's content taken through the public RichContent and written back into the file: drawn by
// pdftoppm it stays as close to mutool's drawing of the source as the source itself is, and
// pdftotext reads the same words; an edit of one object (opacity, blend mode, clip, pen, brush, matrix)
// changes pixels inside that object's box and nowhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/page_pixels.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "tests/winrt/content/rich_content_support.h"
#include "tq/uwp/content/path.h"
#include "tq/uwp/content/pen.h"
#include "tq/uwp/content/rich_vector.h"
#include "tq/uwp/content/solid_brush.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP::Content::Testing {
namespace {

using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::RunProgram;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

ISmartPtr<::TQ::PDF::CDoc> OpenPdf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

using ::TQ::Testing::Pixels;
using ::TQ::Testing::Psnr;
using ::TQ::Testing::ReadPpm;

int Channel(const Pixels& pixels, uint32_t x, uint32_t y, int c) {
  return pixels.rgb[(size_t{y} * pixels.width + x) * 3 + c];
}

// The first page at 72 dpi as pdftoppm draws it.
Pixels Poppler(const CTempFolder& folder, const std::string& pdf, const std::string& name) {
  const std::string base = folder.File(name);
  RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, base});
  return ReadPpm(base + ".ppm");
}

// The first page at 72 dpi as mutool draws it.
Pixels Mupdf(const CTempFolder& folder, const std::string& pdf, const std::string& name) {
  const std::string out = folder.File(name + ".ppm");
  RunProgram({"mutool", "draw", "-q", "-r", "72", "-o", out, pdf, "1"});
  return ReadPpm(out);
}

std::vector<std::string> Words(const std::string& pdf) {
  std::istringstream text(RunProgram({"pdftotext", "-f", "1", "-l", "1", pdf, "-"}, false).output);
  std::vector<std::string> words;
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

bool HavePeers() {
  for (const char* tool : {"pdftoppm", "pdftotext", "mutool", "qpdf"})
    if (RunProgram({"sh", "-c", std::string("command -v ") + tool}).status != 0) return false;
  return true;
}

// Opens `source`, hands its first page's content to `edit` through the public classes and saves
// the file with that content written back.
template <class Edit>
std::string RoundTrip(const CTempFolder& folder, const std::string& source, const std::string& name,
                      Edit edit) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(source);
  {
    CRuntimePtr<PDF::Page> page = PDF::MakePages(doc.Get())->GetPage(0);
    CRuntimePtr<RichContent> content = page->GetRichContent(0);
    CRuntimePtr<RichCollection> objects = content->GetObjects();
    edit(objects.Get());
  }
  const std::string out = folder.File(name + ".pdf");
  std::u16string wide(out.begin(), out.end());
  doc->SaveFile(wide.c_str());
  return out;
}

// An edit that changes nothing but marks the content edited, so that it is written back.
void Unchanged(RichCollection* objects) {
  if (objects->GetCount() == 0) return;
  CRuntimePtr<IRichObject> first = objects->GetAt(0);
  first->PutMatrix(first->GetMatrix());
}

bool WrittenBack(const std::string& pdf) {
  const std::string qdf = RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, "-"}, false).output;
  return qdf.find("/tqcontent MP") != std::string::npos;
}

class RichRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePeers()) GTEST_SKIP() << "poppler-utils, mupdf-tools and qpdf are needed";
    ASSERT_TRUE(folder.Ok());
  }
  CTempFolder folder{"rich-round-trip"};
};

TEST_F(RichRoundTrip, APageWrittenBackUnchangedDrawsAndReadsAsTheSource) {
  const char* fixtures[] = {"paths_caps_joins.pdf",    "paths_dashes.pdf",     "paths_clips.pdf",
                            "paths_curves.pdf",        "ps_eoclip.pdf",        "text_truetype_ops.pdf",
                            "text_type1_embedded.pdf", "svg_text_truetype.pdf"};
  int checked = 0;
  for (const char* name : fixtures) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TQ_RENDER_FIXTURE_DIR) + "/" + name;
    const std::string bytes = ReadAll(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const std::string stem = std::string(name).substr(0, std::string(name).size() - 4);
    const std::string written = RoundTrip(folder, bytes, stem, Unchanged);
    EXPECT_TRUE(WrittenBack(written));

    const Pixels reference = Mupdf(folder, path, stem + "-mutool");
    const Pixels source = Poppler(folder, path, stem + "-source");
    const Pixels result = Poppler(folder, written, stem + "-result");
    ASSERT_FALSE(reference.rgb.empty());
    const double before = Psnr(source, reference);
    const double after = Psnr(result, reference);
    EXPECT_GE(after, before - 0.5) << "source " << before << " dB, written back " << after << " dB";
    EXPECT_EQ(Words(written), Words(path));
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(std::size(fixtures)));
}

// Filled rectangles and a line of text on a 200 × 200 page: A spans x 20..80, y 20..60 and B
// x 120..170, y 120..170 in the page's own space; a grey square drawn before B lies partly under it,
// so that B's blend mode has something to blend with.
std::string Rectangles() {
  const std::string content =
      "0 0 1 rg 20 20 60 40 re f\n0.5 g 110 110 30 30 re f\n1 0 0 rg 120 120 50 50 re f\n0 g BT /F1 14 Tf 20 "
      "100 Td (Kept words) Tj "
      "ET\n";
  return ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

struct Box {
  // Page space, y up.
  double left, bottom, right, top;
};

// Pixels that differ, inside and outside the box (grown by a pixel for edge smoothing).
struct Difference {
  uint64_t inside = 0, outside = 0;
};

Difference Compare(const Pixels& a, const Pixels& b, const Box& box) {
  Difference difference;
  if (a.rgb.size() != b.rgb.size()) return {0, ~uint64_t{0}};
  const double x0 = box.left - 1, x1 = box.right + 1;
  const double y0 = a.height - box.top - 1, y1 = a.height - box.bottom + 1;
  for (uint32_t y = 0; y < a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x) {
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && Channel(a, x, y, c) == Channel(b, x, y, c);
      if (same) continue;
      const bool in = x + 1 > x0 && x < x1 && y + 1 > y0 && y < y1;
      ++(in ? difference.inside : difference.outside);
    }
  }
  return difference;
}

CRuntimePtr<RichVector> VectorAt(RichCollection* objects, int32_t index) {
  return CRuntimePtr<RichVector>(
      Platform::RtCast<RichVector>(dynamic_cast<Platform::IRuntimeObject*>(objects->GetAt(index).Get())));
}

TEST_F(RichRoundTrip, AnEditShowsOnlyInsideTheEditedObjectsBox) {
  const std::string source = Rectangles();
  const std::string unchanged = RoundTrip(folder, source, "unchanged", Unchanged);
  ASSERT_TRUE(WrittenBack(unchanged));
  EXPECT_EQ(Words(unchanged), (std::vector<std::string>{"Kept", "words"}));
  const Pixels base = Poppler(folder, unchanged, "unchanged");
  ASSERT_EQ(base.width, 200u);

  struct Case {
    const char* name;
    int32_t index;
    void (*edit)(RichVector*);
    Box box;
  } cases[] = {
      {"opacity", 0, [](RichVector* v) { v->PutOpacity(0.5); }, {20, 20, 80, 60}},
      {"brush",
       2,
       [](RichVector* v) {
         CRuntimePtr<RichContent> content = v->GetCollection()->GetContent();
         v->PutFillBrush(content->CreateSolidBrush(tq_color_i_rgb::Create(0, 160, 0).Get()).Get());
       },
       {120, 120, 170, 170}},
      {"blend mode", 2, [](RichVector* v) { v->PutBlendMode(HString(u"Difference")); }, {120, 120, 170, 170}},
      // Clipped to the left half of its own bounds.
      {"clip",
       0,
       [](RichVector* v) {
         const Graphics::tq_rect bounds = v->GetBounds({1, 0, 0, 1, 0, 0});
         CRuntimePtr<Path> clip = v->GetCollection()->GetContent()->CreatePath();
         clip->AddRect({bounds.x, bounds.y, bounds.width / 2, bounds.height}, false, true);
         v->PutClip(clip.Get());
       },
       {20, 20, 80, 60}},
      // An outline 4 wide grows the drawing by 2 on every side.
      {"pen",
       0,
       [](RichVector* v) {
         CRuntimePtr<RichContent> content = v->GetCollection()->GetContent();
         v->PutPen(content->CreatePen(4).Get());
         v->PutStrokeBrush(content->CreateSolidBrush(tq_color_i_rgb::Create(0, 0, 0).Get()).Get());
       },
       {18, 18, 82, 62}},
      // Moved 30 to the right: the old and the new place together.
      {"matrix",
       0,
       [](RichVector* v) {
         Graphics::tq_matrix m = v->GetMatrix();
         m.e += 30;
         v->PutMatrix(m);
       },
       {20, 20, 110, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edited = RoundTrip(folder, source, c.name, [&](RichCollection* objects) {
      ASSERT_GE(objects->GetCount(), 3);
      CRuntimePtr<RichVector> vector = VectorAt(objects, c.index);
      ASSERT_TRUE(vector);
      c.edit(vector.Get());
    });
    const Difference difference = Compare(base, Poppler(folder, edited, c.name), c.box);
    EXPECT_GT(difference.inside, 0u);
    EXPECT_EQ(difference.outside, 0u);
    EXPECT_EQ(Words(edited), (std::vector<std::string>{"Kept", "words"}));
  }
}

}  // namespace
}  // namespace TQ::UWP::Content::Testing

namespace TQ::UWP::Content::Testing {
namespace {

// A new text of a table cell stands as a new text of a text block does on the same page: on a PDF
// page, whose y axis points up, both are flipped upright, so cells do not read upside down.
TEST(RichShapesOnAPage, TableCellTextStandsAsTextBlockTextDoes) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Rectangles());
  CRuntimePtr<PDF::Page> page = PDF::MakePages(doc.Get())->GetPage(0);
  CRuntimePtr<RichContent> content = page->GetRichContent(0);
  ::TQ::Content::IRichContentEx* engine = UnwrapRichContent(content.Get());
  ASSERT_TRUE(engine);
  ::TQ::Content::IRichCollectionEx* root = engine->GetRootCollection();
  auto* rect = static_cast<::TQ::Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), 52));
  auto* table = static_cast<::TQ::Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), 200));
  ASSERT_TRUE(rect && table);
  auto* block = dynamic_cast<::TQ::Content::IShapeTextHelper*>(rect->GetShapeObject());
  auto* grid = dynamic_cast<::TQ::Content::IShapeTable*>(table->GetShapeObject());
  ASSERT_TRUE(block && grid);
  tq_matrix blockText, cellText;
  block->GetTextObject(true)->GetMatrix(blockText);
  grid->GetCell(0, 0)->GetTextObject(true)->GetMatrix(cellText);
  EXPECT_EQ(blockText.d, -1) << "the page's text is flipped upright";
  EXPECT_EQ(cellText.a, blockText.a);
  EXPECT_EQ(cellText.b, blockText.b);
  EXPECT_EQ(cellText.c, blockText.c);
  EXPECT_EQ(cellText.d, blockText.d);
}

}  // namespace
}  // namespace TQ::UWP::Content::Testing
