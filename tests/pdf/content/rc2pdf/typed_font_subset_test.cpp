// Typed text written back onto pages embeds its fonts as subsets of the glyphs the document's
// writes show: fontTools finds every shown code's glyph in the subset with the outline and advance
// of the source program's glyph, pdffonts lists each font once, pdftotext reads the text, qpdf
// accepts the file, and a page written before a later write added glyphs draws, in mutool and
// pdftoppm, exactly as a document holding only that page.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/richcontent/rc2pdf_text.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;
namespace fs = std::filesystem;

constexpr const char* kCJKFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// fontTools' view of a subset against its source program. Modes: "simple" (the subset's cmap
// leads each required character to its glyph), "cid" (CIDs are characters of the source's cmap)
// and "gid" (CIDs are the source's glyph ids); in the last two every CID the CIDToGIDMap leads to
// a glyph is checked, and every required CID must lead to one.
constexpr const char* kSubsetChecker = R"PY(
import sys
from fontTools.ttLib import TTFont
source = TTFont(sys.argv[1], fontNumber=0)
subset = TTFont(sys.argv[2])
mode = sys.argv[3]
table = open(sys.argv[4], 'rb').read() if sys.argv[4] != '-' else b''
required = [int(c) for c in sys.argv[5].split(',') if c]

def outline(font, gid):
    order = font.getGlyphOrder()
    if gid >= len(order):
        return None
    glyf = font['glyf']
    coordinates, ends, flags = glyf[order[gid]].getCoordinates(glyf)
    return ([tuple(p) for p in coordinates], list(ends), font['hmtx'][order[gid]][0])

problems = []
pairs = []
source_cmap = source.getBestCmap()
if mode == 'simple':
    subset_cmap = subset.getBestCmap()
    for code in required:
        if code not in subset_cmap:
            problems.append('U+%04X is not in the subset' % code)
        else:
            pairs.append((code, source.getGlyphID(source_cmap[code]), subset.getGlyphID(subset_cmap[code])))
else:
    mapped = {c: table[2 * c] << 8 | table[2 * c + 1] for c in range(len(table) // 2) if table[2 * c] or table[2 * c + 1]}
    for code in required:
        if code not in mapped:
            problems.append('CID %d leads to no glyph' % code)
    for cid, gid in mapped.items():
        if mode == 'gid':
            pairs.append((cid, cid, gid))
        elif cid in source_cmap:
            pairs.append((cid, source.getGlyphID(source_cmap[cid]), gid))
        else:
            problems.append('CID %d is no character of the program' % cid)
for code, old, new in pairs:
    if outline(source, old) != outline(subset, new):
        problems.append('code %d: subset glyph %d is not glyph %d' % (code, new, old))
print('%d of %d glyphs' % (subset['maxp'].numGlyphs, source['maxp'].numGlyphs))
print('\n'.join(problems[:20]))
sys.exit(1 if problems else 0)
)PY";

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string DejaVuFile() {
  const std::string file = Testing::RunProgram({"fc-match", "-f", "%{file}", "DejaVu Sans"}).output;
  return file.find("DejaVuSans.ttf") == std::string::npos ? std::string() : file;
}

std::string DecodedBytes(IStreamObject* stream) {
  if (!stream) return std::string();
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  return StreamBytes(data.Get());
}

std::string Utf8(const std::u16string& text) {
  const AString bytes = WideToUtf8(WString(text.begin(), text.end()));
  return std::string(bytes.begin(), bytes.end());
}

// The glyph ids hb-shape gives a right-to-left line in the font file.
std::vector<uint32_t> HbShape(const std::string& file, const std::u16string& text) {
  const Testing::ProgramResult shaped =
      Testing::RunProgram({"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters",
                           "--direction=rtl", file, Utf8(text)});
  std::vector<uint32_t> glyphs;
  const size_t open = shaped.output.find('['), close = shaped.output.find(']');
  if (shaped.status != 0 || close == std::string::npos) return glyphs;
  std::istringstream list(shaped.output.substr(open + 1, close - open - 1));
  for (std::string glyph; std::getline(list, glyph, '|');) glyphs.push_back(std::stoul(glyph));
  return glyphs;
}

// One line of typed text: in a family by name, or in a font program given as a stream.
struct Line {
  Line(std::u16string t, const char16_t* f = u"DejaVu Sans", std::string p = "", bool s = false)
      : text(std::move(t)), family(f), program(std::move(p)), shape(s) {}
  std::u16string text;
  const char16_t* family;
  std::string program;  // a font file given as a font stream instead of the family
  bool shape;           // written with shaping asked for (right-to-left scripts as glyph ids)
};

// A document of blank pages, typed text committed into each page's rich content and saved.
struct TypedDocument {
  explicit TypedDocument(int pages) : pageCount(pages) {
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) +
                      "/MediaBox[0 0 200 100]>>");
    for (int i = 0; i < pages; ++i)
      objects.push_back("<</Type/Page/Parent 2 0 R/Contents " + std::to_string(3 + pages) + " 0 R>>");
    objects.push_back(StreamObject("0 0 1 rg 2 2 4 4 re f"));
    dom = OpenPdf(MakePdf(objects));
  }
  // A document read back from the bytes a session saved.
  TypedDocument(const std::string& saved, int pages) : pageCount(pages), dom(OpenPdf(saved)) {}

  // Writes the lines onto the page, one text object each, and commits the page.
  void Type(int index, const std::vector<Line>& lines) {
    bool shaping = false;
    for (const Line& line : lines) shaping |= line.shape;
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, index));
    {
      auto content = ISmartPtr<RC::IRichContentEx>::Adopt(dynamic_cast<RC::IRichContentEx*>(
          page->GetRichContentWith(0x0C | (shaping ? RC::RichFormatShapeText : 0))));
      ASSERT_TRUE(content);
      RC::IRichCollectionEx* root = content->GetRootCollection();
      ColorRecord black{};
      black.tag = ColorTagRGBFloat;
      double y = 80;
      for (const Line& line : lines) {
        auto* text = static_cast<RC::IRichTextEx*>(root->CreateObject(root->GetCount(), RC::RichObjectText));
        text->SetMatrix(tq_matrix(1, 0, 0, 1, 10, y));
        y -= 20;
        RC::ITextStyle* style = content->CreateDefaultTextStyle();
        if (line.program.empty()) {
          style->SetFontAndFill(black, line.family, 12, 400, false, 5);
        } else {
          ISmartPtr<RC::IRichFontStream> stream =
              content->CreateFontStream(BytesStream(ReadFile(line.program)).Get(), 400, false, 5);
          ASSERT_TRUE(stream);
          style->SetFontData(stream.Get());
          style->SetFontSize(12);
          style->SetFillBrush(content->CreateSolidBrush(black));
        }
        text->AppendText(style, line.text.data(), static_cast<uint32_t>(line.text.size()), 0, nullptr);
      }
      content->SetModified();
      page->CommitRichContent();
      ASSERT_TRUE(page->IsRichContentComplete());
    }
    page->Compact(1);
  }

  std::string Save(const std::string& name) {
    const std::string path =
        (fs::temp_directory_path() / ("tq-typed-subset-" + std::to_string(getpid()) + "-" + name + ".pdf"))
            .string();
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    dom->Save(output, false);
    std::ofstream(path, std::ios::binary) << StreamBytes(saved.Get());
    files.push_back(path);
    return path;
  }

  // The font dictionaries of the pages' resources, each once.
  std::vector<IDictionary*> Fonts() {
    std::vector<IDictionary*> found;
    for (int i = 0; i < pageCount; ++i) {
      IDictionary* resources = PageDictionary(*dom, i)->GetDictionary("Resources");
      IDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
      for (uint32_t k = 0; fonts && k < fonts->GetCount(); ++k) {
        auto* font = static_cast<IDictionary*>(ResolveObject(fonts->GetEntryAt(k)->second));
        if (font && std::find(found.begin(), found.end(), font) == found.end()) found.push_back(font);
      }
    }
    return found;
  }

  ~TypedDocument() {
    for (const std::string& file : files) std::remove(file.c_str());
  }

  int pageCount;
  std::unique_ptr<CDom> dom;
  std::vector<std::string> files;
};

// What each kind of font must show: characters of simple and composite parts, glyph ids of
// shaped lines.
struct Shown {
  std::set<uint32_t> simple, composite, glyphs;
};

Shown ShownBy(const std::vector<Line>& lines, const std::string& dejaVu) {
  Shown shown;
  for (const Line& line : lines) {
    if (line.shape) {
      for (uint32_t glyph : HbShape(line.program.empty() ? dejaVu : line.program, line.text))
        shown.glyphs.insert(glyph);
      continue;
    }
    for (char16_t c : line.text) {
      const bool letter = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
      if (!RC2PDFIsSimpleEncodable(c)) {
        shown.composite.insert(c);
      } else if (letter) {
        shown.simple.insert(c);
      }
    }
  }
  return shown;
}

std::string Joined(const std::set<uint32_t>& values) {
  std::string text;
  for (uint32_t v : values) text += std::to_string(v) + ",";
  return text;
}

// Checks every font of the document against its source program with fontTools; `source` is the
// program file of the fonts (one program per document here).
void ExpectSubsetsShow(TypedDocument& document, const std::string& source, const Shown& shown) {
  const uint64_t sourceSize = fs::file_size(source);
  const std::string dir = fs::temp_directory_path().string() + "/tq-typed-subset-" + std::to_string(getpid());
  fs::create_directories(dir);
  for (IDictionary* dictionary : document.Fonts()) {
    CFont* font = CFont::FromDictionary(dictionary);
    IName* base = dictionary->GetName("BaseFont");
    const std::string name = base ? std::string(base->GetValue()) : "?";
    SCOPED_TRACE(name);
    IDictionary* descriptor = font->GetDescriptor();
    ASSERT_NE(descriptor, nullptr);
    IStreamObject* program = descriptor->GetStream("FontFile2");
    ASSERT_NE(program, nullptr) << "embedded";
    const std::string bytes = DecodedBytes(program);
    EXPECT_LT(bytes.size() * 8, sourceSize) << "a subset, not the whole program";
    EXPECT_EQ(name.size() > 7 ? name[6] : ' ', '+') << "tagged";
    std::string mode = "simple", required = Joined(shown.simple), table = "-";
    if (font->IsComposite()) {
      IStreamObject* toUnicode = dictionary->GetStream("ToUnicode");
      const bool characters = DecodedBytes(toUnicode).find("<0000> <ffff> <0000>") != std::string::npos;
      mode = characters ? "cid" : "gid";
      required = Joined(characters ? shown.composite : shown.glyphs);
      table = dir + "/map";
      std::ofstream(table, std::ios::binary) << DecodedBytes(font->GetDescendant()->GetStream("CIDToGIDMap"));
    }
    const std::string subset = dir + "/subset.ttf";
    std::ofstream(subset, std::ios::binary) << bytes;
    const Testing::ProgramResult checked = Testing::RunProgram(
        {"/usr/bin/python3", "-c", kSubsetChecker, source, subset, mode, table, required});
    EXPECT_EQ(checked.status, 0) << mode << ": " << checked.output;
  }
  fs::remove_all(dir);
}

// pdffonts' rows: name, type, emb and sub of each font.
std::vector<std::string> PdfFonts(const std::string& path) {
  std::vector<std::string> rows;
  std::istringstream lines(Testing::RunProgram({"pdffonts", path}).output);
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line))
    if (!line.empty()) rows.push_back(line);
  return rows;
}

std::string WithoutEmbeddingMarks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // U+202A to U+202E, which pdftotext puts around right-to-left lines.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) >= 0xAA &&
        static_cast<unsigned char>(text[i + 2]) <= 0xAE) {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST(TypedFontSubsetTest, TypedTextEmbedsSubsetsThatShowTheProgramsGlyphs) {
  const std::string dejaVu = DejaVuFile();
  if (dejaVu.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct Case {
    const char* name;
    std::vector<Line> lines;
    // What pdftotext reads, a line each (logical order); none for shaped lines.
    std::vector<std::u16string> read;
  };
  std::vector<Case> cases = {
      {"Latin and Greek by name", {{u"Typed Latin"}, {u"Ωμέγα λόγος"}}, {u"Typed Latin", u"Ωμέγα λόγος"}},
      {"Greek from a font stream", {{u"Ωμέγα and more", nullptr, dejaVu}}, {u"Ωμέγα and more"}},
      {"Hebrew and Arabic characters", {{u"שלום עולם"}, {u"مرحبا"}}, {u"שלום עולם", u"مرحبا"}},
      {"shaped Arabic", {{u"مرحبا بالعالم", u"DejaVu Sans", "", true}}, {u"مرحبا بالعالم"}},
      {"shaped Arabic from a font stream", {{u"مرحبا", nullptr, dejaVu, true}}, {u"مرحبا"}},
  };
  if (fs::exists(kCJKFont))
    cases.push_back({"CJK from a font stream", {{u"漢字かな", nullptr, kCJKFont}}, {u"漢字かな"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedDocument document(1);
    document.Type(0, c.lines);
    const std::string path = document.Save("one");
    const std::string source = c.lines[0].program.empty() ? dejaVu : c.lines[0].program;
    ExpectSubsetsShow(document, source, ShownBy(c.lines, dejaVu));
    const std::vector<std::string> rows = PdfFonts(path);
    EXPECT_EQ(rows.size(), document.Fonts().size());
    for (const std::string& row : rows) EXPECT_NE(row.find(" yes yes "), std::string::npos) << row;
    const std::string text = WithoutEmbeddingMarks(Testing::RunProgram({"pdftotext", path, "-"}).output);
    for (const std::u16string& line : c.read) EXPECT_NE(text.find(Utf8(line)), std::string::npos) << text;
    EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
  }
}

// Pixels of page `page` (1-based) drawn by a peer at 72 dpi, as PGM bytes.
std::string Drawn(const std::string& peer, const std::string& path, int page) {
  const std::string out = path + "." + peer + std::to_string(page);
  if (peer == "mutool") {
    Testing::RunProgram(
        {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out + ".pgm", path, std::to_string(page)});
  } else {
    Testing::RunProgram({"pdftoppm", "-r", "72", "-gray", "-singlefile", "-f", std::to_string(page), "-l",
                         std::to_string(page), path, out});
  }
  const std::string pixels = ReadFile(out + ".pgm");
  std::remove((out + ".pgm").c_str());
  return pixels;
}

// A later write showing glyphs the subset lacks writes the subset again from the program, with
// the glyphs of both writes: the first page still draws as it did alone, the second draws its own
// glyphs, and the pages share each font.
TEST(TypedFontSubsetTest, ALaterWriteAddsItsGlyphsToTheSubsetOfEarlierWrites) {
  const std::string dejaVu = DejaVuFile();
  if (dejaVu.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<Line> first = {{u"Ωμέγα abc"}, {u"سلام", u"DejaVu Sans", "", true}};
  const std::vector<Line> second = {{u"λόγος xyz"}, {u"مرحبا", u"DejaVu Sans", "", true}};
  TypedDocument both(2);
  both.Type(0, first);
  both.Type(1, second);
  const std::string path = both.Save("both");
  std::vector<Line> all = first;
  all.insert(all.end(), second.begin(), second.end());
  ExpectSubsetsShow(both, dejaVu, ShownBy(all, dejaVu));
  // A simple, a composite and a glyph font, each once for both pages.
  EXPECT_EQ(both.Fonts().size(), 3u);
  EXPECT_EQ(PdfFonts(path).size(), 3u);
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);

  TypedDocument alone1(1), alone2(1);
  alone1.Type(0, first);
  alone2.Type(0, second);
  const std::string path1 = alone1.Save("first"), path2 = alone2.Save("second");
  for (const char* peer : {"mutool", "pdftoppm"}) {
    SCOPED_TRACE(peer);
    const std::string page1 = Drawn(peer, path, 1), page2 = Drawn(peer, path, 2);
    ASSERT_FALSE(page1.empty());
    EXPECT_TRUE(page1 == Drawn(peer, path1, 1)) << "the first page draws as it did alone";
    EXPECT_TRUE(page2 == Drawn(peer, path2, 1)) << "the second page draws its own glyphs";
    EXPECT_FALSE(page1 == page2);
  }
}

// A session that opens a file an earlier session wrote shows its text with the fonts the file
// holds for the same program and kind: their subsets are written again, over the same streams,
// with the glyphs both sessions show. A font that does not have the form of ours is left alone.
TEST(TypedFontSubsetTest, ALaterSessionReusesTheFontsTheFileHolds) {
  const std::string dejaVu = DejaVuFile();
  if (dejaVu.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct Case {
    const char* name;
    std::vector<Line> first, second;
    size_t fonts;
    std::vector<const char*> read;
  };
  const std::vector<Case> cases = {
      {"by name, shaped",
       {{u"Ωμέγα abc"}, {u"سلام", u"DejaVu Sans", "", true}},
       {{u"λόγος xyz"}, {u"مرحبا", u"DejaVu Sans", "", true}},
       3,
       {"Ωμέγα abc", "λόγος xyz"}},
      {"from a font stream",
       {{u"Σ abc", nullptr, dejaVu}},
       {{u"Ψ xyz", nullptr, dejaVu}},
       2,
       {"Σ abc", "Ψ xyz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedDocument earlier(2);
    earlier.Type(0, c.first);
    const std::string firstPath = earlier.Save("earlier");
    const std::string saved = ReadFile(firstPath);
    ASSERT_EQ(earlier.Fonts().size(), c.fonts);

    TypedDocument later(saved, 2);
    std::set<IStreamObject*> programs;
    for (IDictionary* font : later.Fonts())
      programs.insert(CFont::FromDictionary(font)->GetDescriptor()->GetStream("FontFile2"));
    later.Type(1, c.second);
    const std::string path = later.Save("later");
    std::vector<Line> all = c.first;
    all.insert(all.end(), c.second.begin(), c.second.end());
    ExpectSubsetsShow(later, dejaVu, ShownBy(all, dejaVu));
    EXPECT_EQ(later.Fonts().size(), c.fonts);
    EXPECT_EQ(PdfFonts(path).size(), c.fonts);
    for (IDictionary* font : later.Fonts())
      EXPECT_EQ(programs.count(CFont::FromDictionary(font)->GetDescriptor()->GetStream("FontFile2")), 1u)
          << "written into the same stream";
    const std::string text = WithoutEmbeddingMarks(Testing::RunProgram({"pdftotext", path, "-"}).output);
    for (const char* line : c.read) EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);

    TypedDocument alone(1);
    alone.Type(0, c.second);
    const std::string alonePath = alone.Save("alone");
    for (const char* peer : {"mutool", "pdftoppm"}) {
      SCOPED_TRACE(peer);
      const std::string page1 = Drawn(peer, path, 1);
      ASSERT_FALSE(page1.empty());
      EXPECT_TRUE(page1 == Drawn(peer, firstPath, 1)) << "the first session's page draws as before";
      EXPECT_TRUE(Drawn(peer, path, 2) == Drawn(peer, alonePath, 1))
          << "the second page draws its own glyphs";
    }

    // Fonts of the same program with another maker's descriptor are not shown with new text.
    TypedDocument foreign(saved, 2);
    for (IDictionary* font : foreign.Fonts())
      CFont::FromDictionary(font)->GetDescriptor()->Set("StemV",
                                                        foreign.dom->GetObjectStorage()->CreateInteger(80));
    foreign.Type(1, c.second);
    EXPECT_EQ(foreign.Fonts().size(), 2 * c.fonts);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
