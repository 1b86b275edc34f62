// Every page of files made by independent tools (rsvg-convert, ps2pdf) and of the manuals Debian
// ships, converted into rich content, against what `mutool trace` reports drawing from the same
// pages: the glyphs shown, the paths filled and stroked, the shadings and the images. Forms and
// soft masks are followed into their own content, as the peer follows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/text/sub_string.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/foundation/text/utf8.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/font_fixture.h"

namespace TQ {
namespace PDF {
namespace {

using namespace ::TQ::Content;
using Testing::RunProgram;
using ::TQ::Content::IRichObject;

struct Counts {
  uint64_t glyphs = 0, fills = 0, strokes = 0, shades = 0, images = 0;
  std::string Text() const {
    return "glyphs " + std::to_string(glyphs) + ", fills " + std::to_string(fills) + ", strokes " +
           std::to_string(strokes) + ", shades " + std::to_string(shades) + ", images " +
           std::to_string(images);
  }
};

Counts PeerCounts(const std::string& path) {
  Counts counts;
  const Testing::ProgramResult trace = RunProgram({"mutool", "trace", path}, false);
  std::istringstream lines(trace.output);
  std::string line;
  const std::regex element("^\\s*<([a-z_]+)");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, match, element)) continue;
    const std::string name = match[1];
    if (name == "g") ++counts.glyphs;
    if (name == "fill_path") ++counts.fills;
    if (name == "stroke_path") ++counts.strokes;
    if (name == "fill_shade") ++counts.shades;
    if (name == "fill_image" || name == "fill_image_mask") ++counts.images;
  }
  return counts;
}

class CCounter {
 public:
  explicit CCounter(Counts& counts) : m_counts(counts) {}

  // The content converted into a page of its own, counted, with the forms it places.
  void Content(Content::IContentStream* stream, IResources* resources, uint32_t depth) {
    if (!stream || !resources || depth > 16) return;
    ISmartPtr<IRichContentEx> page = m_holder.AddPage(1000, 1000, 0);
    page->GetRootCollection();
    RichPDFStateData context;
    InitRichPDFState(context, stream, resources);
    CRichPDFState::Convert(context, page.Get());
    DestroyRichPDFStateData(context);
    Collection(page->GetRootCollection(), depth);
  }

 private:
  void Form(IRichObject* composite, uint32_t depth) {
    auto* form = dynamic_cast<CXOForm*>(dynamic_cast<IDataEx*>(composite)->GetData());
    if (form) Content(form->GetContentStream(), form->GetResources(true), depth + 1);
  }

  void Object(IRichObject* object, uint32_t depth) {
    if (IRichObject* mask = object->GetMask()) {
      if (mask->GetType() == RichObjectComposite) Form(mask, depth);
      if (mask->GetType() == RichObjectText && mask->GetCollection()->IndexOf(mask) == kRichNotFound)
        Object(mask, depth);
    }
    switch (object->GetType()) {
      case RichObjectGroup:
        Collection(GetChildCollection(object), depth);
        break;
      case RichObjectComposite:
        Form(object, depth);
        break;
      case RichObjectRaster:
        ++m_counts.images;
        break;
      case RichObjectVector: {
        auto* vector = static_cast<IRichVectorEx*>(object);
        if (IBrush* fill = vector->GetFillBrush()) {
          const int32_t kind = fill->GetKind();
          ++(kind == BrushLinear || kind == BrushRadial ? m_counts.shades : m_counts.fills);
        }
        if (vector->GetStrokeBrush()) ++m_counts.strokes;
        break;
      }
      case RichObjectText:
        for (ISubText* run = static_cast<IRichTextEx*>(object)->GetFirstRun(); run; run = run->GetNext()) {
          // Line breaks carry no glyph.
          WString text;
          run->GetText(text);
          if (text != u"\n") m_counts.glyphs += Codes(run);
        }
        break;
      default:
        break;
    }
  }

  // The character codes of a run, as its font's encoding splits the bytes.
  static uint64_t Codes(ISubText* run) {
    const tq_array<uint8_t>& bytes = run->GetCodes();
    auto* font = dynamic_cast<IFontEx*>(run->GetFontData());
    IFontEncoding* encoding = font ? font->GetEncoding() : nullptr;
    if (!encoding) return bytes.Count();
    uint64_t count = 0;
    const uint8_t* at = bytes.Data();
    const uint8_t* end = at + bytes.Count();
    while (at < end) {
      uint32_t code = 0;
      const uint8_t* next = encoding->NextCode(at, end, code);
      if (!next || next <= at) break;
      at = next;
      ++count;
    }
    return count;
  }

  void Collection(IRichCollectionEx* collection, uint32_t depth) {
    for (uint32_t i = 0; i < collection->GetCount(); ++i) Object(collection->GetAt(i), depth);
  }

  Counts& m_counts;
  CRCHolder m_holder;
};

Counts OurCounts(const std::string& path) {
  Counts counts;
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Content::Test::ReadFile(path));
  CCounter counter(counts);
  for (IDictionary* dictionary : dom->GetDocProps()->GetPageTree()->GetPageDictionaries()) {
    CPage* page = CPage::FromDictionary(dictionary);
    counter.Content(page->GetContentStream(), page->GetResources(true, false), 0);
  }
  return counts;
}

const char kSvg[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="200" height="150">
  <defs>
    <linearGradient id="lg" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>
    <radialGradient id="rg"><stop offset="0" stop-color="yellow"/><stop offset="1" stop-color="green"/></radialGradient>
    <clipPath id="cp"><circle cx="150" cy="40" r="30"/></clipPath>
  </defs>
  <rect x="5" y="5" width="60" height="40" fill="url(#lg)"/>
  <circle cx="100" cy="30" r="20" fill="url(#rg)"/>
  <g clip-path="url(#cp)"><rect x="110" y="0" width="80" height="80" fill="#3a6"/><path d="M110 10 L190 70" stroke="black" stroke-width="3"/></g>
  <path d="M10 100 C 30 60, 60 140, 90 100 S 150 60, 180 100" fill="none" stroke="#800" stroke-width="4" stroke-dasharray="6 3.5" stroke-linecap="round"/>
  <g opacity="0.5"><rect x="20" y="110" width="40" height="30" fill="navy"/><rect x="40" y="120" width="40" height="25" fill="orange" stroke="black"/></g>
  <path d="M120 110 h50 v30 h-50 z M130 118 h30 v14 h-30 z" fill="purple" fill-rule="evenodd"/>
  <image x="150" y="110" width="40" height="30" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAMAAAACAQMAAACnuvRZAAAABlBMVEX/AAAAAP9sof2OAAAADElEQVQI12NgYHAAAABEAEFGrHeUAAAAAElFTkSuQmCC"/>
  <image x="100" y="120" width="30" height="20" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAMAAAACAQMAAACnuvRZAAAAA1BMVEX/AAAZ4gk3AAAAAXRSTlOArV5bRgAAAAxJREFUCNdjYGBgAAAABAABJzQnCgAAAABJRU5ErkJggg=="/>
</svg>
)svg";

const char kPostScript[] = R"ps(%!PS
/Times-Roman findfont 14 scalefont setfont
72 700 moveto (Hello rich content) show
72 680 moveto 2 0 (spaced out) ashow
0.2 0.4 0.8 setrgbcolor 72 650 moveto (Blue line) show
gsave 60 560 moveto 200 0 rlineto 0 60 rlineto -200 0 rlineto closepath clip
1 0 0 setrgbcolor 50 550 moveto 300 550 lineto 300 640 lineto fill
0 setgray 72 600 moveto (Clipped text here) show
grestore
gsave 300 500 translate 80 40 scale 8 4 true [8 0 0 -4 0 4] {<f0f00f0f33cc55aa>} imagemask grestore
gsave 400 500 translate 60 60 scale 2 2 8 [2 0 0 -2 0 2] {<00ff8040>} image grestore
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 400 272 400]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> shfill
1 setlinewidth 72 300 moveto 300 300 lineto stroke
showpage
)ps";

TEST(RichConversionPeers, ConvertedPagesDrawWhatMutoolTraces) {
  Testing::CTempFolder folder("rich-peers");
  ASSERT_TRUE(folder.Ok());
  std::vector<std::string> files;
  const std::string svg = folder.Write("shapes.svg", kSvg);
  ASSERT_EQ(RunProgram({"rsvg-convert", "-f", "pdf", "-o", folder.File("shapes.pdf"), svg}).status, 0);
  files.push_back(folder.File("shapes.pdf"));
  const std::string ps = folder.Write("text.ps", kPostScript);
  ASSERT_EQ(RunProgram({"ps2pdf", ps, folder.File("text.pdf")}).status, 0);
  files.push_back(folder.File("text.pdf"));
  // JPEG images in grey, RGB and CMYK, one page each.
  std::vector<std::string> jpegs;
  for (const char* space : {"Gray", "sRGB", "CMYK"}) {
    jpegs.push_back(folder.File(std::string("image-") + space + ".jpg"));
    ASSERT_EQ(
        RunProgram({"convert", "-size", "48x32", "gradient:red-blue", "-colorspace", space, jpegs.back()})
            .status,
        0);
  }
  std::vector<std::string> img2pdf = {"img2pdf", "-o", folder.File("jpeg.pdf")};
  img2pdf.insert(img2pdf.end(), jpegs.begin(), jpegs.end());
  ASSERT_EQ(RunProgram(img2pdf).status, 0);
  files.push_back(folder.File("jpeg.pdf"));
  // The fonts of the drawing fixture: standard, TrueType, Identity-H and Identity-V, in the
  // render modes that show, stroke, hide and clip, with kerning and a form drawn twice.
  files.push_back(folder.Write(
      "fonts.pdf", Content::Test::DrawingPdf(
                       "BT /F1 12 Tf 10 380 Td (Standard) Tj [(Ke) 120 (rned)] TJ ET "
                       "BT /F2 12 Tf 1 Tr 10 360 Td (TrueType) Tj 3 Tr (hidden) Tj ET "
                       "BT /F3 12 Tf 10 340 Td <0041004200430020004100420043> Tj ET "
                       "BT /F4 12 Tf 300 380 Td <004100420043> Tj ET "
                       "BT /F1 20 Tf 7 Tr 10 200 Td (Clip) Tj ET 0 0 400 400 re f "
                       "/Fm Do 1 0 0 1 50 0 cm /Fm Do",
                       "<</Font<</F1 6 0 R/F2 7 0 R/F3 10 0 R/F4 18 0 R>>/XObject<</Fm 14 0 R>>>>")));
  for (const char* manual :
       {"/usr/share/doc/bzip2/manual.pdf.gz", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"}) {
    if (!std::filesystem::exists(manual)) continue;
    const Testing::ProgramResult unpacked = RunProgram({"gunzip", "-c", manual}, false);
    files.push_back(folder.Write(std::filesystem::path(manual).stem().string(), unpacked.output));
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Counts peer = PeerCounts(file);
    ASSERT_GT(peer.fills + peer.strokes + peer.glyphs + peer.images, 0u);
    EXPECT_EQ(OurCounts(file).Text(), peer.Text());
  }
}

// The visible characters of a text: white space, line and paragraph separators and the
// replacement character left out and ligatures spelt out, so that texts set apart differently
// compare equal.
std::u16string Visible(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c <= 0x20 || c == 0x7F || c == 0xA0 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 || c == 0x2029 ||
        c == 0xFFFD || c == u'?')
      continue;
    // pdftotext writes ligatures as their letters.
    static const char16_t* const ligatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
    if (c >= 0xFB00 && c <= 0xFB06)
      out += ligatures[c - 0xFB00];
    else
      out.push_back(c);
  }
  return out;
}

std::u16string FromUtf8(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    uint32_t c = b, extra = 0;
    if (b >= 0xF0)
      c = b & 0x07, extra = 3;
    else if (b >= 0xE0)
      c = b & 0x0F, extra = 2;
    else if (b >= 0xC0)
      c = b & 0x1F, extra = 1;
    ++i;
    for (uint32_t k = 0; k < extra && i < bytes.size(); ++k, ++i) c = (c << 6) | (bytes[i] & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The characters of every converted page, in the order the model's text extraction gives them,
// are those pdftotext reads from the page. Word gaps that the content makes with TJ numbers are
// adjustments of the runs, not characters, so spaces are not compared.
TEST(RichConversionPeers, TheTextOfConvertedManualsIsWhatPdftotextReads) {
  Testing::CTempFolder folder("rich-text-peers");
  ASSERT_TRUE(folder.Ok());
  const char* manual = "/usr/share/doc/bzip2/manual.pdf.gz";
  if (!std::filesystem::exists(manual)) GTEST_SKIP() << "no bzip2 manual";
  const std::string path = folder.Write("bzip2.pdf", RunProgram({"gunzip", "-c", manual}, false).output);
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Content::Test::ReadFile(path));
  CRCHolder holder;
  const auto& pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
  size_t characters = 0, missing = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    CPage* page = CPage::FromDictionary(pages[i]);
    ISmartPtr<IRichContentEx> rich = holder.AddPage(612, 792, 0);
    rich->GetRootCollection();
    RichPDFStateData context;
    InitRichPDFState(context, page->GetContentStream(), page->GetResources(true, false));
    CRichPDFState::Convert(context, rich.Get());
    DestroyRichPDFStateData(context);
    WString text;
    rich->GetRootCollection()->ExtractText(nullptr, tq_matrix(), text);
    const std::string number = std::to_string(i + 1);
    const std::u16string ours = Visible(text);
    const std::u16string peer = Visible(
        FromUtf8(RunProgram({"pdftotext", "-raw", "-f", number, "-l", number, path, "-"}, false).output));
    characters += peer.size();
    // Characters the model cannot name come out as '?', which is left out: the peer's text may
    // hold a few characters more, never other ones.
    size_t at = 0, j = 0;
    for (; at < ours.size() && j < peer.size(); ++j) {
      if (ours[at] == peer[j])
        ++at;
      else
        ++missing;
    }
    missing += peer.size() - j;
    if (at != ours.size()) {
      auto near = [](const std::u16string& t, size_t at) {
        std::string out;
        for (size_t k = at > 20 ? at - 20 : 0; k < t.size() && k < at + 20; ++k)
          out += t[k] < 0x80 ? std::string(1, static_cast<char>(t[k])) : "<" + std::to_string(t[k]) + ">";
        return out;
      };
      ADD_FAILURE() << "page " << number << ": ours " << near(ours, at) << " | pdftotext " << near(peer, j);
    }
  }
  EXPECT_GT(characters, 50000u);
  EXPECT_LE(missing * 1000, characters) << missing << " of " << characters << " characters missing";
}

// The words of the converted manuals, as the model's text extraction sets them apart by where
// the runs stand, are those pdftotext reads (rich_text_words_vs_pdftotext.py): for the pages
// read from the file and for the pages written back through their rich content and read again.
// The CRC paper sets much of its text as formulas. Its large delimiters have no character:
// pdftotext writes their codes as control characters, the model their private-use images, so
// they are left out on both sides. And pdftotext ends a word where a sub- or superscript returns
// to the baseline ("B0 (x)", "x3 ,", "xW -D" for what the model reads as "B0(x)", "x3," and
// "xW-D"), which costs about 1.3% of its words: that file needs 98% of them found.
TEST(RichConversionPeers, TheWordsOfConvertedManualsAreThoseOfPdftotext) {
  Testing::CTempFolder folder("rich-word-peers");
  ASSERT_TRUE(folder.Ok());
  struct Manual {
    const char* path;
    std::vector<std::string> options;
  };
  const Manual manuals[] = {
      {"/usr/share/doc/bzip2/manual.pdf.gz", {}},
      {"/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", {}},
      {"/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", {"--textless", "--found", "0.98"}},
  };
  for (const auto& [manual, options] : manuals) {
    SCOPED_TRACE(manual);
    if (!std::filesystem::exists(manual)) continue;
    const std::string path =
        folder.Write("manual.pdf", RunProgram({"gunzip", "-c", manual}, false).output);
    std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Content::Test::ReadFile(path));
    CRCHolder holder;
    const auto& pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    auto words = [&](Content::IContentStream* content, IResources* resources, std::u16string& all) {
      ISmartPtr<IRichContentEx> rich = holder.AddPage(612, 792, 0);
      RichPDFStateData context;
      InitRichPDFState(context, content, resources);
      CRichPDFState::Convert(context, rich.Get());
      DestroyRichPDFStateData(context);
      WString text;
      rich->GetRootCollection()->ExtractText(nullptr, tq_matrix(), text);
      all.append(text.data(), text.size());
      all += u"\n\f";
    };
    std::u16string read, written;
    for (size_t i = 0; i < pages.size(); ++i) {
      ISmartPtr<CPage> page = CPage::GetOrCreatePage(pages[i]);
      words(page->GetContentStream(), page->GetResources(true, false), read);
      {
        // Transform data kept, as `orvane rich --commit` writes pages.
        auto rich =
            ISmartPtr<IRichContentEx>::Adopt(dynamic_cast<IRichContentEx*>(page->GetRichContentWith(0x0C)));
        ASSERT_TRUE(rich);
        rich->GetRootCollection();
        rich->SetModified();
        page->CommitRichContent();
      }
      words(page->GetContentStream(), page->GetResources(true, false), written);
      page->Compact(1);
    }
    for (const std::u16string* all : {&read, &written}) {
      SCOPED_TRACE(all == &read ? "read" : "written back");
      const std::string ours = folder.Write("ours.txt", Utf16ToUtf8(*all));
      std::vector<std::string> check = {
          "python3", std::string(TQ_TEST_SOURCE_DIR) + "/pdf/content/rich_text_words_vs_pdftotext.py", ours,
          path};
      check.insert(check.end(), options.begin(), options.end());
      const Testing::ProgramResult peer = RunProgram(check, false);
      EXPECT_EQ(peer.status, 0) << peer.output;
    }
  }
}

// The plain text of the first page of `dom` converted into rich content, as the model extracts it.
std::u16string ConvertedText(CDom& dom) {
  CPage* page = CPage::FromDictionary(dom.GetDocProps()->GetPageTree()->GetPageDictionaries().at(0));
  CRCHolder holder;
  ISmartPtr<IRichContentEx> rich = holder.AddPage(400, 400, 0);
  RichPDFStateData context;
  InitRichPDFState(context, page->GetContentStream(), page->GetResources(true, false));
  CRichPDFState::Convert(context, rich.Get());
  DestroyRichPDFStateData(context);
  WString text;
  rich->GetRootCollection()->ExtractText(nullptr, tq_matrix(), text);
  return std::u16string(text.data(), text.size());
}

// The converter breaks a run for every rise and fall of the baseline; the text keeps a sub- or
// superscript in the word it follows and starts a line only where the glyphs do.
TEST(RichConversionPeers, SubscriptsAndSuperscriptsStayInTheirWords) {
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Content::Test::DrawingPdf(
      "BT /F1 10 Tf 100 300 Td (x) Tj /F1 7 Tf 5 3.6 Td (2) Tj /F1 10 Tf 3.892 -3.6 Td (, and CRC) Tj "
      "/F1 7 Tf 46.68 -1.5 Td (u) Tj /F1 10 Tf 3.892 1.5 Td (\\(M\\) again) Tj 0 -14 TL T* (next line) Tj ET",
      "<</Font<</F1 6 0 R>>>>"));
  EXPECT_EQ(ConvertedText(*dom), u"x2, and CRCu(M) again\nnext line");
}

// The text of a form the page draws is read where the form stands, though the form is converted
// only once something looks inside it; a form drawn twice gives its text twice.
TEST(RichConversionPeers, TheTextOfPlacedFormsIsExtracted) {
  using Content::Test::StreamObject;
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Testing::MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Resources<</Font<</F1 5 0 R>>/XObject<</Fm 6 0 R>>>>"
      "/Contents 4 0 R>>",
      StreamObject("BT /F1 10 Tf 20 300 Td (Before the chart) Tj ET q 1 0 0 1 20 200 cm /Fm Do Q "
                   "q 1 0 0 1 20 100 cm /Fm Do Q BT /F1 10 Tf 20 50 Td (After it) Tj ET"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      StreamObject("BT /F1 12 Tf 0 10 Td (Slicing 2.5) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 200 40]/Resources<</Font<</F1 5 0 R>>>>"),
  }));
  EXPECT_EQ(ConvertedText(*dom), u"Before the chart\nSlicing 2.5\nSlicing 2.5\nAfter it");
}

// A glyph that a symbolic Type 1 program names outside the glyph lists (the manual's
// "arrowhookright" at code 45 of CMMI10 on page 26) reads as the character of its code, as
// pdftotext reads it, and that character turns back into the same code.
TEST(RichConversionPeers, CodesOfSymbolicType1FontsWithoutTextReadAsTheirOwnCharacters) {
  Testing::CTempFolder folder("rich-symbolic-peers");
  ASSERT_TRUE(folder.Ok());
  const char* manual = "/usr/share/doc/bzip2/manual.pdf.gz";
  if (!std::filesystem::exists(manual)) GTEST_SKIP() << "no bzip2 manual";
  const std::string path = folder.Write("bzip2.pdf", RunProgram({"gunzip", "-c", manual}, false).output);
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Content::Test::ReadFile(path));
  CRCHolder holder;
  CPage* page = CPage::FromDictionary(dom->GetDocProps()->GetPageTree()->GetPageDictionaries().at(25));
  ISmartPtr<IRichContentEx> rich = holder.AddPage(612, 792, 0);
  RichPDFStateData context;
  InitRichPDFState(context, page->GetContentStream(), page->GetResources(true, false));
  CRichPDFState::Convert(context, rich.Get());
  DestroyRichPDFStateData(context);
  uint32_t found = 0;
  IRichCollectionEx* root = rich->GetRootCollection();
  for (uint32_t i = 0; i < root->GetCount(); ++i) {
    auto* text = AsRichText(root->GetAt(i));
    if (!text) continue;
    for (auto* run = text->GetFirstSubString(); run; run = run->GetNextRun()) {
      auto* font = dynamic_cast<IFontEx*>(run->GetFontData());
      const tq_array<uint8_t>& codes = run->GetStoredCodes();
      if (!font || codes.Count() != 1 || codes[0] != 45 || !font->IsSymbolic()) continue;
      ++found;
      WString shown;
      run->GetText(shown);
      EXPECT_EQ(shown, u"-");
      run->DropCodes();
      ASSERT_EQ(run->GetCodes().Count(), 1u);
      EXPECT_EQ(run->GetCodes()[0], 45);
    }
  }
  EXPECT_EQ(found, 1u);
  WString all;
  root->ExtractText(nullptr, tq_matrix(), all);
  const std::u16string_view view(all.data(), all.size());
  EXPECT_NE(view.find(u"pretty\n\u2190-\npointless"), std::u16string_view::npos) << Utf16ToUtf8(view);
  EXPECT_EQ(view.find(u'?'), std::u16string_view::npos) << Utf16ToUtf8(view);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
