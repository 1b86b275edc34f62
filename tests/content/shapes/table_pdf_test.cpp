// Tables through a saved PDF: read back from the page content, drawn by an independent renderer;
// and shapes of every family read back from a saved page without a step on the undo stack.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Content {
namespace {

using Testing::CTempFolder;
using Testing::RunProgram;

// RichPageOf passes this for new and for reopened pages alike, so writing and reading back go
// through the same format.
constexpr uint32_t kRichFormat = 0x0C;

// Only component 0 is set; the braces zero the rest. In the saved colour text the tag comes first,
// so Gray(0) is stored as "33,0,0,0,0" and Gray(0.5f) as "33,0.5,0,0,0".
ColorRecord Gray(float value) {
  ColorRecord color{};
  color.tag = ColorTagGrayFloat;
  color.SetFloat(0, value);
  return color;
}

// Looks at the top level of the page only and returns the first table there, or null. The result
// is a raw pointer into the content, so the RichPage it came from has to stay in scope while the
// table is used.
CShapeTable* FindTable(IRichContentEx* content) {
  IRichCollectionEx* root = content->GetRootCollection();
  for (uint32_t i = 0; i < root->GetCount(); ++i) {
    IRichObject* object = root->GetAt(i);
    if (!object || object->GetType() != RichObjectGroup) continue;
    // A group without a shape object gives a null pointer here, and dynamic_cast of null is null,
    // so such a group is passed over just like a group holding another kind of shape.
    if (auto* table = dynamic_cast<CShapeTable*>(static_cast<IRichGroupEx*>(object)->GetShapeObject()))
      return table;
  }
  return nullptr;
}

// One page and its rich content: a new document of one 612 by 792 page, or the first page of a
// saved file. Commit writes the content back into the page; SaveTo saves the document.
struct RichPage {
  // Members are released in reverse order of declaration: the content first, then its page, then
  // the document.
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<PDF::CPage> page;
  ISmartPtr<IRichContentEx> content;

  // Shape edits have to be in the group already, through UpdateGroup, when this runs. Marking the
  // content as modified first means the write does not depend on whether the edits set that mark
  // themselves.
  void Commit() {
    content->SetModified();
    page->CommitRichContent();
  }
  // Saves what the page holds, so Commit has to come first for edits to the rich content to reach
  // the file. The path is taken as UTF-8 and widened for SaveFile.
  void SaveTo(const std::string& path) { doc->SaveFile(PDF::Utf8ToWide(AString(path.c_str())).c_str()); }
};

// The document needs at least one page, since entry 0 of the page dictionaries is taken without a
// check. The result keeps the document alive together with the page and its content.
RichPage RichPageOf(ISmartPtr<PDF::CDoc> doc) {
  RichPage result;
  result.doc = std::move(doc);
  result.page = PDF::CPage::GetOrCreatePage(
      result.doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  // If the page's content is not an IRichContentEx the cast gives null and content stays empty,
  // which is why the tests assert on it before they use it.
  result.content = ISmartPtr<IRichContentEx>::Adopt(
      dynamic_cast<IRichContentEx*>(result.page->GetRichContentWith(kRichFormat)));
  return result;
}

RichPage NewRichPage() {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  // The page has to exist before RichPageOf runs, because that takes the first page of the tree.
  doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage()->SetMediaBox(tq_rect(0, 0, 612, 792));
  return RichPageOf(std::move(doc));
}

// A one-page PDF holding a table of three fixed columns (100, 60, 140) and two fixed rows (40, 70)
// at (100, 150), every line a black border of 2.
void WriteTablePage(const std::string& path, std::string* keys) {
  // A failing ASSERT returns from this function only, not from the calling test. The caller
  // carries on and then fails on the missing file or the missing keys.
  RichPage rich = NewRichPage();
  {
    IRichContentEx* content = rich.content.Get();
    ASSERT_TRUE(content);
    auto* group = static_cast<CRichGroup*>(content->GetRootCollection()->CreateObject(0, RichObjectGroup));
    ASSERT_TRUE(group->MakeShape(ShapeTable));
    auto* table = dynamic_cast<CShapeTable*>(group->GetShapeObject());
    ASSERT_NE(table, nullptr);
    table->SetDimensions(3, 2);
    // Positive specs are fixed widths in content units, so the grid lines fall at x = 100, 200,
    // 260 and 400, which the rendering test samples.
    const int32_t widths[] = {100, 60, 140};
    for (uint32_t i = 0; i < 3; ++i) table->GetColumn(i)->SetSizeSpec(widths[i]);
    table->GetRow(0)->SetSizeSpec(40);
    table->GetRow(1)->SetSizeSpec(70);
    ISmartPtr<CBorderLine> line = table->CreateBorderLine(2, Gray(0));
    // 63 is 15 + 48: the four sides of the outline plus the column and row separators. All of them
    // share this one line object.
    table->SetBorder(line.Get(), 63);
    // Cells are addressed as column, then row: (2, 1) is the last cell of the second row.
    table->GetCell(2, 1)->SetFill(Gray(0.5f));
    table->GetCell(0, 0)->GetTextBlock()->SetText(u"Ärger");
    table->SetPosition({100, 150});
    // Asking for nothing gives the smallest size the fixed columns allow: 100 + 60 + 140 plus
    // 0.01, hence the 300.01 that the tests expect as the width and as "Sw".
    table->SetSize({0, 0});
    // Writes the table into the group's children and properties. The keys read below, and the page
    // content after them, come from there and not from the shape.
    table->UpdateGroup();
    if (keys) {
      PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
      for (uint32_t i = 0; i < props->GetCount(); ++i) {
        ISmartPtr<IStr> key = props->GetKeyAt(i);
        const int32_t kind = props->GetKind(key->GetText());
        // Every key is listed, with a value only for numbers, as in "Sw=300.01;" or "TCs=;".
        // Comparing two such strings therefore compares which keys exist and their order too.
        // Narrowing the characters one by one works because the keys are ASCII.
        keys->append(std::string(key->GetView().begin(), key->GetView().end()) + "=");
        if (kind == PDF::RawPropNumber) {
          // Written without the host locale, as the engine writes it.
          char number[32];
          // to_chars gives the shortest text that reads back as the same double, at most 24
          // characters, so the buffer of 32 is large enough. It adds no terminator; the end
          // pointer marks the length.
          const std::to_chars_result end =
              std::to_chars(number, number + sizeof number, props->GetNumber(key->GetText()));
          keys->append(number, end.ptr);
        }
        keys->append(";");
      }
      // The table uses a single line object, so entry "0" is its only border entry. Without a
      // "Brz" child the colour is left out, and the caller's search for it fails.
      ISmartPtr<PDF::IRawProps> brz = props->GetChild(u"Brz");
      ISmartPtr<IStr> clr = brz ? brz->GetChild(u"0")->GetText(u"Clr") : nullptr;
      if (clr) keys->append(std::string(clr->GetView().begin(), clr->GetView().end()));
    }
    rich.Commit();
    ASSERT_TRUE(rich.page->IsRichContentComplete());
  }
  rich.SaveTo(path);
}

// Loads the whole file into memory, so the document does not depend on the file afterwards. A file
// that cannot be opened gives an empty stream here, and the failure shows up in what the caller
// finds in the document.
ISmartPtr<PDF::CDoc> OpenPdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data.data(), static_cast<uint32_t>(data.size()));
  // Writing leaves the position at the end of the data; the document has to read from the start.
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

RichPage OpenRichPage(const std::string& path) { return RichPageOf(OpenPdf(path)); }

// A binary PGM of pdftoppm.
struct Gray8 {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // Rows follow each other without padding, top row first, one byte per pixel. The coordinates are
  // not checked against the size.
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Returns false for a file that cannot be opened, a header other than "P5", an empty image or too
// few pixel bytes.
bool ReadPgm(const std::string& path, Gray8& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  // One whitespace byte separates the header from the pixels, and the extraction above leaves it
  // unread. Without this step every pixel would be shifted by one.
  in.get();
  if (magic != "P5" || image.width <= 0 || image.height <= 0) return false;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  // A read that comes up short sets the stream's fail state, so a truncated image is reported as
  // false.
  return static_cast<bool>(in);
}

TEST(TablePdf, SavedTableReadsBackAndRendersItsGridWhereTheLayoutPutsIt) {
  CTempFolder folder("table-pdf");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("table.pdf");
  WriteTablePage(path, nullptr);
  // qpdf exits with a non-zero status for warnings as well as for errors, so 0 rules out both.
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);

  {
    RichPage rich = OpenRichPage(path);
    ASSERT_TRUE(rich.content);
    CShapeTable* table = FindTable(rich.content.Get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetColumnCount(), 3u);
    ASSERT_EQ(table->GetRowCount(), 2u);
    EXPECT_EQ(table->GetColumn(2)->GetSizeSpec(), 140);
    EXPECT_EQ(table->GetRow(1)->GetSizeSpec(), 70);
    ASSERT_NE(table->GetBorder(1), nullptr);
    // Comparing pointers shows that the sharing survives: the outline side and the column
    // separator come back as one line object, not as two equal ones.
    EXPECT_EQ(table->GetBorder(1), table->GetColumn(1)->GetBorder());
    EXPECT_EQ(table->GetCell(2, 1)->GetFill().tag, ColorTagGrayFloat);
    EXPECT_EQ(table->GetCell(0, 0)->GetTextBlock()->GetText(), u"Ärger");
    EXPECT_NEAR(table->GetPosition().x, 100, 1e-6);
    EXPECT_NEAR(table->GetSize().width, 300.01, 1e-4);
  }

  // At 72 dpi one pixel is one PDF unit, so content coordinates can be used as pixel indexes and
  // the 612 by 792 page becomes an image 612 pixels wide. The output name gets "-1.pgm" added for
  // the first page.
  const int status = RunProgram({"pdftoppm", "-r", "72", "-gray", path, folder.File("page")}).status;
  ASSERT_EQ(status, 0);
  Gray8 image;
  ASSERT_TRUE(ReadPgm(folder.File("page-1.pgm"), image));
  ASSERT_EQ(image.width, 612);
  // Content y grows downward from the top of the page: the grid lines at x = 100, 200, 260 and
  // 400.01, y = 150, 190 and 260 (pixel centres half a unit off).
  auto dark = [&](int x, int y) { return image.At(x, y) < 100; };
  // A line of width 2 centred on x = 100 covers pixels 99 and 100, so a hit on either side counts.
  // The y values lie between the horizontal lines: 160 and 175 in the first row, 220 and 250 in
  // the second. Thus only a vertical line can make them dark.
  for (const int x : {100, 200, 260, 399}) {
    for (const int y : {160, 175, 220, 250}) {
      EXPECT_TRUE(dark(x, y) || dark(x - 1, y)) << x << "," << y;
    }
  }
  // The same the other way round: the x values keep clear of the vertical lines and touch each
  // column at least once.
  for (const int y : {150, 190, 259}) {
    for (const int x : {120, 230, 330, 390}) {
      EXPECT_TRUE(dark(x, y) || dark(x, y - 1)) << x << "," << y;
    }
  }
  // Inside the cells: white, and the grey fill of the last cell.
  EXPECT_GT(image.At(150, 230), 200);
  // The first row is sampled in the middle column, because the text sits in the first column of
  // that row and could darken a sample there.
  EXPECT_GT(image.At(230, 170), 200);
  // A grey of 0.5 is about 127 of 255; the tolerance of 10 leaves room for the renderer's
  // rounding.
  EXPECT_NEAR(image.At(330, 230), 127, 10);
  // Outside the table.
  EXPECT_GT(image.At(90, 200), 200);
  // Each of these four points lies 10 units beyond one edge of the table, far enough to miss the
  // border's half width of 1.
  EXPECT_GT(image.At(410, 200), 200);
  EXPECT_GT(image.At(200, 140), 200);
  EXPECT_GT(image.At(200, 270), 200);
}

// Writes the same table twice, once under the current numeric locale and once under one with a
// decimal comma, and compares the stored keys as text.
TEST(TablePdf, KeysUnderADecimalCommaLocaleAreTheKeysUnderC) {
  CTempFolder folder("table-locale");
  ASSERT_TRUE(folder.Ok());
  std::string plain;
  WriteTablePage(folder.File("c.pdf"), &plain);
  // A scratch locale: the host need not have one installed.
  const std::string locales = folder.File("locales");
  std::filesystem::create_directories(locales);
  const Testing::ProgramResult made =
      RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
  const char* previousPath = std::getenv("LOCPATH");
  // Copied before setenv, which may invalidate the pointer that getenv returned. The separate null
  // test on previousPath later tells an unset variable from an empty one.
  const std::string keepPath = previousPath ? previousPath : "";
  setenv("LOCPATH", locales.c_str(), 1);
  // With a null name setlocale only reports the current locale. The returned string may be
  // overwritten by the next call, so it is copied.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A null result means that the locale could not be loaded, and the current one then stays in
  // force.
  const bool active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::string comma;
  if (active) {
    WriteTablePage(folder.File("de.pdf"), &comma);
    // Put back before any check can leave the test, since the locale belongs to the whole process
    // and later tests parse numbers with it.
    std::setlocale(LC_NUMERIC, previous.c_str());
  }
  if (previousPath) {
    setenv("LOCPATH", keepPath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  // The skip returns from the test, so it comes only after LOCPATH has been restored.
  if (!active) GTEST_SKIP() << "no decimal-comma locale could be made: " << made.output;
  EXPECT_EQ(comma, plain);
  // Also guards the comparison above, which two empty strings would pass.
  EXPECT_NE(plain.find("Sw=300.01"), std::string::npos) << plain;
  // The comma-separated colour text is unchanged as well.
  EXPECT_NE(plain.find("33,0,0,0,0"), std::string::npos) << plain;
}

TEST(TablePdf, RaggedRowsOfAForeignWriterLoadAsAFullGrid) {
  CTempFolder folder("table-ragged");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("ragged.pdf");
  {
    // Written as another producer would: a plain group with the table's block, rows of 2, 5 and 0
    // cells, and column entries "0" and "5" for two columns.
    RichPage rich = NewRichPage();
    ASSERT_TRUE(rich.content);
    auto* group =
        static_cast<IRichGroupEx*>(rich.content->GetRootCollection()->CreateObject(0, RichObjectGroup));
    for (const uint32_t cells : {2u, 5u, 0u}) {
      auto* row = static_cast<IRichGroupEx*>(
          group->GetChildren()->CreateObjectAt(group->GetChildren()->GetCount(), RichObjectGroup));
      row->SetMarkTag(u"TR");
      row->GetMarkInfo()->ResetProperties(false, false);
      row->GetMarkInfo()->GetPropertiesRaw()->SetNumber(u"PH", 30);
      for (uint32_t i = 0; i < cells; ++i) {
        IRichObject* cell = row->GetChildren()->CreateObjectAt(i, RichObjectGroup);
        cell->SetMarkTag(u"TC");
        cell->GetMarkInfo()->ResetProperties(false, false);
        // The text form of a grey of 0.5: the tag first, then the components. It is put on every
        // cell so that a cell read from the file can be told from one the loader adds.
        cell->GetMarkInfo()->GetPropertiesRaw()->SetText(u"Clr", u"33,0.5,0,0,0", false);
      }
    }
    // This tag and the type number in "T" are what make the reopened plain group load as a table;
    // MakeShape is not called here.
    group->SetMarkTag(u"tqshape");
    group->GetMarkInfo()->ResetProperties(false, false);
    PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
    props->SetNumber(u"T", ShapeTable);
    for (const char16_t* key : {u"Ox", u"Oy"}) props->SetNumber(key, 50);
    props->SetNumber(u"Sw", 200);
    props->SetNumber(u"Sh", 90);
    props->CreateChild(u"TCs", true);
    ISmartPtr<PDF::IRawProps> columns = props->GetChild(u"TCs");
    // Two entries mean two columns, but the second is looked up as "1", which does not exist.
    // Column 1 therefore gets the spec 0, and the 80 stored under "5" is not used.
    for (const char16_t* key : {u"0", u"5"}) {
      columns->CreateChild(key, true);
      columns->GetChild(key)->SetNumber(u"PW", 80);
    }
    rich.Commit();
    rich.SaveTo(path);
  }
  RichPage rich = OpenRichPage(path);
  ASSERT_TRUE(rich.content);
  CShapeTable* table = FindTable(rich.content.Get());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetColumnCount(), 2u);
  ASSERT_EQ(table->GetRowCount(), 3u);
  EXPECT_EQ(table->GetColumn(0)->GetSizeSpec(), 80);
  EXPECT_EQ(table->GetColumn(1)->GetSizeSpec(), 0);
  for (uint32_t r = 0; r < 3; ++r) {
    // The column entries decide the grid: the row of 5 cells is cut to 2 and the row without cells
    // is filled up to 2.
    ASSERT_EQ(table->GetRow(r)->GetCellCount(), 2u) << r;
    EXPECT_EQ(table->GetRow(r)->GetSizeSpec(), 30);
  }
  // Cell (1, 1) was in the file and keeps its grey; (1, 2) belongs to the row that had no cells,
  // so it was added on loading and has no fill.
  EXPECT_EQ(table->GetCell(1, 1)->GetFill().tag, ColorTagGrayFloat);
  EXPECT_EQ(table->GetCell(1, 2)->GetFill().tag, ColorTagNone);
  table->UpdateGroup();
  // The automatic column takes what the fixed one leaves of the stored width: 200 - 80 = 120.
  EXPECT_NEAR(table->GetColumn(1)->GetWidth(), 120, 1e-9);
  // The update carries the corrected grid over to the stored groups, so the surplus cell groups
  // are gone and the missing ones exist.
  for (uint32_t r = 0; r < 3; ++r)
    EXPECT_EQ(table->GetRow(r)->GetRowGroup()->GetChildren()->GetCount(), 2u) << r;
}

TEST(TextBlockPdf, TextBlockShapeKeepsItsTextThroughASavedPage) {
  CTempFolder folder("text-block-pdf");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("text.pdf");
  {
    RichPage rich = NewRichPage();
    ASSERT_TRUE(rich.content);
    auto* group =
        static_cast<CRichGroup*>(rich.content->GetRootCollection()->CreateObject(0, RichObjectGroup));
    ASSERT_TRUE(group->MakeShape(ShapeTextBlock));
    auto* shape = dynamic_cast<CShapeTextBlock*>(group->GetShapeObject());
    ASSERT_NE(shape, nullptr);
    shape->SetPosition({72, 72});
    shape->SetSize({200, 80});
    shape->SetAngle(30);
    CTextBlock* block = shape->GetTextBlock();
    block->SetText(u"Straße über Öl");
    block->SetAlignment(TextAlignCenter);
    block->SetVerticalAlignment(TextAlignBottom);
    block->SetWordWrap(false);
    shape->UpdateGroup();
    rich.Commit();
    rich.SaveTo(path);
  }
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);
  const Testing::ProgramResult text = RunProgram({"pdftotext", path, "-"});
  // The turned line comes out of pdftotext in pieces: its characters, in order, are what counts.
  std::string glyphs;
  // Only ASCII bytes are dropped, and these never occur inside a multi-byte UTF-8 character, so
  // going byte by byte leaves the umlauts and the ß whole. The form feed is pdftotext's page end.
  for (const char c : text.output)
    if (c != ' ' && c != '\n' && c != '\f') glyphs.push_back(c);
  EXPECT_EQ(glyphs, "StraßeüberÖl") << text.output;

  RichPage rich = OpenRichPage(path);
  ASSERT_TRUE(rich.content);
  IRichObject* object = rich.content->GetRootCollection()->GetAt(0);
  ASSERT_EQ(object->GetType(), RichObjectGroup);
  auto* shape = dynamic_cast<CShapeTextBlock*>(static_cast<IRichGroupEx*>(object)->GetShapeObject());
  ASSERT_NE(shape, nullptr);
  EXPECT_NEAR(shape->GetAngle(), 30, 1e-6);
  CTextBlock* block = shape->GetTextBlock();
  EXPECT_EQ(block->GetText(), u"Straße über Öl");
  EXPECT_EQ(block->GetAlignment(), TextAlignCenter);
  EXPECT_EQ(block->GetVerticalAlignment(), TextAlignBottom);
  EXPECT_FALSE(block->GetWordWrap());
  // The margin was not set above, so this is the default of 3 coming back from the file.
  EXPECT_EQ(block->GetMargins()->GetMargin(MarginLeft), 3);
}


// A page with one shape of each family, its common parameters away from the defaults, saved and
// opened again: reading every shape back gives its type and parameters, records nothing on the
// recording stack attached to the content, and leaves the shapes editable on that stack.
TEST(ShapesPdf, ShapesReadBackFromASavedPageLeaveTheUndoStackEmpty) {
  // The order counts: shapes are appended in this order, and both the recorded values and the
  // shapes read back are matched to it by index.
  const int32_t codes[] = {ShapeLine,    ShapeArc,       ShapeCurve,  ShapeElbow,   ShapeTextBlock,
                           ShapeCircle,  ShapeRect,      ShapeTriangle, ShapeRhombus, ShapeTrapezoid,
                           ShapeHexagon, ShapeOctagon,   ShapeTable};
  struct Written {
    tq_point position;
    tq_size size;
    double angle;
  };
  std::vector<Written> written;
  CTempFolder folder("shapes-pdf");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("shapes.pdf");
  {
    RichPage rich = NewRichPage();
    IRichContentEx* content = rich.content.Get();
    ASSERT_TRUE(content);
    double y = 20;
    for (const int32_t code : codes) {
      SCOPED_TRACE(code);
      auto* group = static_cast<CRichGroup*>(
          content->GetRootCollection()->CreateObject(content->GetRootCollection()->GetCount(), RichObjectGroup));
      ASSERT_TRUE(group->MakeShape(code)) << code;
      IShapeObject* shape = group->GetShapeObject();
      if (code == ShapeTable) static_cast<CShapeTable*>(shape)->SetDimensions(2, 2);
      // Each shape gets a position of its own, (60, 20), then (115, 75) and so on in steps of 55,
      // so shapes read back in the wrong order would fail the position checks.
      shape->SetPosition({40 + y, y});
      shape->SetSize({120, 40});
      shape->SetAngle(code == ShapeTable ? 0 : 15);
      shape->SetDescription(u"shape");
      ASSERT_TRUE(shape->UpdateGroup());
      // Taken from the shape after the update rather than from the arguments, because a shape may
      // settle on another size than the one asked for, as a table with fixed columns does.
      written.push_back({shape->GetPosition(), shape->GetSize(), shape->GetAngle()});
      y += 55;
    }
    rich.Commit();
    ASSERT_TRUE(rich.page->IsRichContentComplete());
    rich.SaveTo(path);
  }
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);

  RichPage rich = OpenRichPage(path);
  IRichContentEx* content = rich.content.Get();
  ASSERT_TRUE(content);
  Viewer::CUndoStack stack{nullptr};
  stack.SetLimit(100);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  // Attached before the first shape is asked for, so anything that reading the shapes records
  // would show in the counts below.
  content->SetUndoStack(&stack);

  IRichCollectionEx* root = content->GetRootCollection();
  std::vector<IShapeObject*> shapes;
  for (uint32_t i = 0; i < root->GetCount(); ++i) {
    IRichObject* object = root->GetAt(i);
    if (!object || object->GetType() != RichObjectGroup) continue;
    if (IShapeObject* shape = static_cast<IRichGroupEx*>(object)->GetShapeObject()) shapes.push_back(shape);
  }
  // Has to be fatal: the loop below indexes codes and written by the number of shapes found.
  ASSERT_EQ(shapes.size(), std::size(codes));
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_EQ(shapes[i]->GetType(), codes[i]);
    EXPECT_NEAR(shapes[i]->GetPosition().x, written[i].position.x, 1e-3);
    EXPECT_NEAR(shapes[i]->GetPosition().y, written[i].position.y, 1e-3);
    EXPECT_NEAR(shapes[i]->GetSize().width, written[i].size.width, 1e-3);
    EXPECT_NEAR(shapes[i]->GetSize().height, written[i].size.height, 1e-3);
    EXPECT_NEAR(shapes[i]->GetAngle(), written[i].angle, 1e-6);
    EXPECT_EQ(shapes[i]->GetDescription()->GetView(), u"shape");
  }
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(stack.GetRedoCount(), 0u);
  // The stack is live: a change after the load is one step, and undoing it restores the value read.
  IShapeObject* rect = shapes[std::find(std::begin(codes), std::end(codes), ShapeRect) - std::begin(codes)];
  rect->SetAngle(40);
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  ASSERT_TRUE(stack.Undo());
  EXPECT_NEAR(rect->GetAngle(), 15, 1e-6);
  // The stack is declared after the page and so is destroyed before it; detaching it keeps the
  // content from holding a pointer to a dead stack.
  content->SetUndoStack(nullptr);
}


// Text of a text-block shape and of a rectangle on a PDF page, top, middle and bottom aligned,
// saved: the words poppler finds lie inside the box, against the edge the alignment names. (The
// page's text keeps its baseline frame upward inside the shape's downward one.)
TEST(ShapesPdf, TextOnAPdfPageStaysInsideItsBox) {
  CTempFolder folder("shape-text-pdf");
  ASSERT_TRUE(folder.Ok());
  for (const int32_t code : {ShapeTextBlock, ShapeRect}) {
    for (const int32_t vertical : {TextAlignTop, TextAlignMiddle, TextAlignBottom}) {
      SCOPED_TRACE(testing::Message() << code << "/" << vertical);
      const std::string path = folder.File("text-" + std::to_string(code) + "-" + std::to_string(vertical) + ".pdf");
      {
        RichPage rich = NewRichPage();
        ASSERT_TRUE(rich.content);
        auto* group =
            static_cast<CRichGroup*>(rich.content->GetRootCollection()->CreateObject(0, RichObjectGroup));
        ASSERT_TRUE(group->MakeShape(code));
        // The text block is reached through the interface that both shape kinds share, so the same
        // steps serve the text block and the rectangle.
        auto* shape = dynamic_cast<IClosedShape*>(group->GetShapeObject());
        ASSERT_NE(shape, nullptr);
        shape->SetPosition({100, 100});
        shape->SetSize({200, 80});
        CTextBlock* block = shape->GetTextBlock();
        ASSERT_NE(block, nullptr);
        block->SetText(u"Ghost Top");
        block->SetVerticalAlignment(vertical);
        ASSERT_TRUE(shape->UpdateGroup());
        rich.Commit();
        rich.SaveTo(path);
      }
      const Testing::ProgramResult words = RunProgram({"pdftotext", "-bbox", path, "-"});
      ASSERT_EQ(words.status, 0);
      // Searching from the first word onwards makes the lambda below read that word's attributes
      // and not those of an element before it.
      const size_t at = words.output.find("<word ");
      ASSERT_NE(at, std::string::npos) << words.output;
      // The name includes the opening quote, so atof starts at the digits and stops at the closing
      // quote. A missing attribute gives -1, which fails the lower bound on top.
      auto number = [&](const char* name) {
        const size_t p = words.output.find(name, at);
        return p == std::string::npos ? -1.0 : std::atof(words.output.c_str() + p + std::strlen(name));
      };
      const double top = number("yMin=\""), bottom = number("yMax=\"");
      // Poppler's box runs from the font's ascent to its descent: inside the outline, and within
      // the margin of 3 and the ascent's overshoot of the edge it is placed against.
      EXPECT_GE(top, 100);
      EXPECT_LE(bottom, 180);
      if (vertical == TextAlignTop) {
        // The box spans y from 100 to 180. Top-aligned text starts at about 103, after the margin
        // of 3, and the limit of 106 leaves another 3 for the ascent; 174 mirrors this at the
        // bottom.
        EXPECT_LT(top, 106);
      }
      if (vertical == TextAlignBottom) {
        EXPECT_GT(bottom, 174);
      }
      if (vertical == TextAlignMiddle) {
        // 140 is the middle of the box: 100 + 80 / 2.
        EXPECT_NEAR((top + bottom) / 2, 140, 3);
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Content
