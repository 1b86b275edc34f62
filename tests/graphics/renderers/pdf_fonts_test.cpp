// The renderer's font part: which program a font is drawn from in each font mode, glyph
// geometries built once per program and glyph, outlines that fill by the non-zero rule, and the
// faces: installed ones preferred, the document's collection for programs of their own, and
// text formats made from them.

#include "engine/graphics/renderers/pdf/pdf_fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

TComPtr<ID2D1Factory> Factory() { return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateFactory(); }

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 5: DejaVu Sans embedded as TrueType (an installed font has its name); 7: Helvetica, not
// embedded (a standard font's program stands in); 8: a symbolic TrueType that is not embedded
// and matches no font here; 10: a kind no reader knows; 11: the DejaVu program under a name
// nothing installed has; 12: Arial, not embedded (served by its metric-compatible family);
// 13: an embedded Type 1 program named like an installed font.
struct Fonts {
  Fonts() {
    const std::string program = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string type1 = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    file.FlateStream(4, "", program)
        .Object(6,
                "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 /FontFile2 4 0 R >>")
        .Object(5,
                "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                "/FontDescriptor 6 0 R >>")
        .Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        .Object(9,
                "<< /Type /FontDescriptor /FontName /NoSuchSymbols /Flags 4 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 >>")
        .Object(8, "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchSymbols /FontDescriptor 9 0 R >>")
        .Object(10, "<< /Type /Font /Subtype /Type42 /BaseFont /NoSuchSymbols /FontDescriptor 9 0 R >>")
        .Object(11,
                "<< /Type /Font /Subtype /TrueType /BaseFont /QXZPrivateFace /Encoding /WinAnsiEncoding "
                "/FontDescriptor 14 0 R >>")
        .Object(14,
                "<< /Type /FontDescriptor /FontName /QXZPrivateFace /Flags 32 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 /FontFile2 4 0 R >>")
        .Object(
            12,
            "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding "
            "/FontDescriptor << /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [0 0 1000 1000] "
            "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 >> >>")
        .Stream(15, "/Length1 " + std::to_string(type1.size()), type1)
        .Object(13,
                "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor << /Type "
                "/FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 /FontFile 15 0 R >> >>");
  }
  PDF::Test::CFontFile file;
};

TEST(PDFFontsTest, EachFontModeDrawsFromOutlinesOrTheRightFace) {
  Fonts fonts;
  // What a font is drawn from: outlines of its own program, of a stand-in program, of none, or
  // a face: an installed one, or its own program in the document's collection.
  enum Source { Own, StandIn, None, Installed, Collection };
  struct Case {
    uint32_t font;
    const char* what;
    Source modes[3];  // fill-only text in font modes 0, 1, 2
  } cases[] = {
      // An installed TrueType of the font's name is preferred to the embedded program.
      {5, "embedded TrueType named like an installed one", {Own, Own, Installed}},
      {11, "embedded TrueType named like nothing installed", {Own, Own, Collection}},
      {12, "Arial, not embedded", {StandIn, Installed, Installed}},
      // Type 1 programs are never replaced by installed fonts, and the collection takes only
      // TrueType and OpenType programs.
      {13, "embedded Type 1 named like an installed font", {Own, Own, Own}},
      {7, "standard font, not embedded", {StandIn, StandIn, StandIn}},
      {8, "symbolic font: the Sans stand-in", {StandIn, StandIn, StandIn}},
      {10, "a kind no reader knows, with no program anywhere", {None, None, None}},
  };
  for (const Case& c : cases) {
    PDF::CFont* font = fonts.file.Font(c.font);
    ASSERT_NE(font, nullptr);
    for (int32_t mode : {0, 1, 2}) {
      // Stroked, clipped and pattern-filled text always draws from outlines.
      for (bool outlineWanted : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode) +
                     (outlineWanted ? ", outlines" : ""));
        CPDFFonts pdfFonts(mode);
        pdfFonts.SetDocument(&fonts.file.Open());
        TComPtr<IDWriteFontFace> face;
        ISmartPtr<IFontFile> program;
        const int32_t result =
            pdfFonts.ChooseFace(font, outlineWanted, face.ReleaseAndGetAddressOf(), program);
        Source expected = c.modes[mode];
        if (outlineWanted && (expected == Installed || expected == Collection))
          expected = font->IsEmbedded() ? Own : StandIn;
        const bool faced = expected == Installed || expected == Collection;
        EXPECT_EQ(result, faced ? 0 : 1);
        EXPECT_EQ(static_cast<bool>(face), faced);
        EXPECT_EQ(static_cast<bool>(program), expected == Own || expected == StandIn);
        EXPECT_EQ(pdfFonts.FaceHasProgramGlyphs(font), expected == Collection);
        if (program) {
          ISmartPtr<IFontFile> own;
          font->GetFontFile(own, false, true);
          EXPECT_EQ(program.Get() == own.Get() && font->IsEmbedded(), expected == Own);
        }
        if (!face) continue;
        // A second request is answered from the face map.
        TComPtr<IDWriteFontFace> again;
        EXPECT_EQ(pdfFonts.ChooseFace(font, outlineWanted, again.ReleaseAndGetAddressOf(), program), 0);
        EXPECT_EQ(again.Get(), face.Get());
      }
    }
  }
}

TEST(PDFFontsTest, TheDocumentsRenderersShareOneCollectionKeyedByTheWholeFontAddress) {
  Fonts fonts;
  PDF::IDOMService* document = &fonts.file.Open();
  EXPECT_EQ(document->GetFontCollection(), nullptr);
  CPDFFonts first(2);
  first.SetDocument(document);
  TComPtr<IDWriteFontFace> face;
  ISmartPtr<IFontFile> program;
  ASSERT_EQ(first.ChooseFace(fonts.file.Font(11), false, face.ReleaseAndGetAddressOf(), program), 0);
  OS::ICustomFontCollection* collection = nullptr;
  first.GetCollection(collection, document);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(document->GetFontCollection(), static_cast<IRefObject*>(collection));

  // Another renderer of the document finds the program already registered under the font.
  CPDFFonts second(2);
  second.SetDocument(document);
  OS::ICustomFontCollection* shared = nullptr;
  second.GetCollection(shared, document);
  EXPECT_EQ(shared, collection);
  const std::string key = OS::CFontCollection::NameOfObject(fonts.file.Font(11)->GetDictionary());
  EXPECT_EQ(key.size(), sizeof(void*));
  TComPtr<IDWriteFontFace> registered = TComPtr<IDWriteFontFace>::Adopt(
      collection->CreateFontFace(key.data(), static_cast<uint32_t>(key.size()), 0, 0, true));
  EXPECT_TRUE(registered);
  // The first four bytes alone name nothing.
  EXPECT_EQ(collection->CreateFontFace(key.data(), 4, 0, 0, true), nullptr);
}

uint16_t GlyphCount(const std::string& path) {
  TComPtr<IDWriteFontFace> face;
  ISmartPtr<IStream> data(CMemoryStream::Create().Get());
  const std::string bytes = ReadFile(path.c_str());
  data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!library->FindFontFaceInStream(data.Get(), face.ReleaseAndGetAddressOf(), nullptr, nullptr, 0))
    return 0;
  return face->GetGlyphCount();
}

// Font mode 2 finds a document's embedded program through the collection the document holds,
// with the renderer given no document of its own: the face is the one the collection caches for
// the font object.
TEST(PDFFontsTest, AnEmbeddedProgramIsFoundThroughTheDocumentsCollection) {
  Fonts fonts;
  PDF::CFont* font = fonts.file.Font(11);
  PDF::IDOMService* document = &fonts.file.Open();
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  ISmartPtr<OS::ICustomFontCollection> own =
      ISmartPtr<OS::ICustomFontCollection>::Adopt(library->CreateFontCollection());
  ASSERT_TRUE(own);
  document->SetFontCollection(own.Get());

  CPDFFonts pdfFonts(2);
  TComPtr<IDWriteFontFace> face;
  ISmartPtr<IFontFile> program;
  ASSERT_EQ(pdfFonts.ChooseFace(font, false, face.ReleaseAndGetAddressOf(), program), 0);
  ASSERT_TRUE(face);
  EXPECT_TRUE(pdfFonts.FaceHasProgramGlyphs(font));
  const std::string key = OS::CFontCollection::NameOfObject(font->GetDictionary());
  TComPtr<IDWriteFontFace> cached = TComPtr<IDWriteFontFace>::Adopt(
      own->CreateFontFace(key.data(), static_cast<uint32_t>(key.size()), 0, 0, true));
  EXPECT_EQ(cached.Get(), face.Get());
  EXPECT_EQ(face->GetGlyphCount(), GlyphCount("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // Embedded programs are the font's own: the document keeps no application program for it.
  EXPECT_EQ(document->GetFontStreamMap()->count(font->GetDictionary()), 0u);
}

// An application font is fetched once per font object and document: a renderer of the document
// with a new collection registers the program the document kept, not a new copy from the
// application.
TEST(PDFFontsTest, TheDocumentKeepsTheApplicationsProgramOfAFontObject) {
  const char* math = "/usr/share/fonts/opentype/asana-math/Asana-Math.otf";
  const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  {
    ISmartPtr<IStream> program(CMemoryStream::Create().Get());
    const std::string bytes = ReadFile(math);
    ASSERT_FALSE(bytes.empty());
    program->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    CApp::Instance()->GetSettings()->AddCustomFont(u"QXZApplicationFace", program.Get());
  }
  PDF::Test::CFontFile file;
  file.Object(3,
              "<< /Type /FontDescriptor /FontName /QXZApplicationFace /Flags 32 /FontBBox [0 0 1000 1000] "
              "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 >>")
      .Object(2,
              "<< /Type /Font /Subtype /TrueType /BaseFont /QXZApplicationFace /Encoding /WinAnsiEncoding "
              "/FontDescriptor 3 0 R >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /QXZApplicationFace /FontDescriptor 3 0 R >>");
  PDF::IDOMService* document = &file.Open();
  PDF::CFont* font = file.Font(2);
  auto faceOf = [&](uint16_t& glyphs) {
    CPDFFonts pdfFonts(2);
    TComPtr<IDWriteFontFace> face;
    ISmartPtr<IFontFile> program;
    glyphs = 0;
    ASSERT_EQ(pdfFonts.ChooseFace(font, false, face.ReleaseAndGetAddressOf(), program), 0);
    ASSERT_TRUE(face);
    EXPECT_FALSE(pdfFonts.FaceHasProgramGlyphs(font)) << "reached through the codes' text";
    glyphs = face->GetGlyphCount();
  };
  uint16_t glyphs = 0;
  faceOf(glyphs);
  EXPECT_EQ(glyphs, GlyphCount(math));
  tq_map<PDF::IDictionary*, ISmartPtr<IStream>>* streams = document->GetFontStreamMap();
  ASSERT_EQ(streams->count(font->GetDictionary()), 1u);
  EXPECT_GT((*streams)[font->GetDictionary()]->GetSize(), 0u);

  // What the document kept is what the next collection gets: the kept program is swapped for
  // another, and a new collection's face shows it.
  ISmartPtr<IStream> other(CMemoryStream::Create().Get());
  const std::string bytes = ReadFile(sans);
  other->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  (*streams)[font->GetDictionary()] = other;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  ISmartPtr<OS::ICustomFontCollection> fresh =
      ISmartPtr<OS::ICustomFontCollection>::Adopt(library->CreateFontCollection());
  document->SetFontCollection(fresh.Get());
  faceOf(glyphs);
  EXPECT_EQ(glyphs, GlyphCount(sans));
  EXPECT_NE(GlyphCount(sans), GlyphCount(math));

  // A Type 1 font, which no installed font stands in for, is still served by the application's
  // font of its name.
  CPDFFonts pdfFonts(2);
  TComPtr<IDWriteFontFace> face;
  ISmartPtr<IFontFile> program;
  ASSERT_EQ(pdfFonts.ChooseFace(file.Font(4), false, face.ReleaseAndGetAddressOf(), program), 0);
  EXPECT_EQ(face->GetGlyphCount(), GlyphCount(math));
}

// Every page has a renderer of its own; the installed face of a font is made once and shared by
// them, rather than looked up and opened for each page.
TEST(PDFFontsTest, AnInstalledFaceIsMadeOnceForEveryRenderer) {
  Fonts fonts;
  IDWriteFontFace* first = nullptr;
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    CPDFFonts pdfFonts(2);
    TComPtr<IDWriteFontFace> face;
    ISmartPtr<IFontFile> program;
    ASSERT_EQ(pdfFonts.ChooseFace(fonts.file.Font(12), false, face.ReleaseAndGetAddressOf(), program), 0);
    if (!first) first = face.Get();
    EXPECT_EQ(face.Get(), first);
  }
}

TEST(PDFFontsTest, AGlyphIsBuiltOnceAndUnknownGlyphsGiveEmptySlots) {
  Fonts fonts;
  ISmartPtr<IFontFile> program;
  fonts.file.Font(5)->GetFontFile(program, false, true);
  ASSERT_TRUE(program);
  CPDFFonts pdfFonts(0);
  EXPECT_EQ(ErrorOf([&] { pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7); }), ErrorInvalidUse)
      << "no factory yet";
  TComPtr<ID2D1Factory> factory = Factory();
  pdfFonts.SetFactory(factory.Get());

  TComPtr<ID2D1PathGeometry>& first = pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7);
  ASSERT_TRUE(first);
  ID2D1PathGeometry* geometry = first.Get();
  // The same glyph again, whatever size it is shown at, is the same geometry.
  EXPECT_EQ(pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7).Get(), geometry);
  EXPECT_EQ(pdfFonts.GetGlyphGeometry(program.Get(), 36, 12).Get(), geometry);
  D2DGlyphCache* cache = pdfFonts.FindGlyphCache(program.Get());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetCount(), 1u);
  EXPECT_EQ(cache->GetType(), D2DGlyphCache::kKind);
  // 'A' in em units: inside its crossbar region, not beside it.
  D2D1_RECT_F bounds;
  ASSERT_EQ(geometry->GetBounds(nullptr, &bounds), S_OK);
  EXPECT_NEAR(bounds.top, 0, 0.01);
  EXPECT_NEAR(bounds.bottom, 0.729, 0.01);

  EXPECT_FALSE(pdfFonts.GetGlyphGeometry(program.Get(), 65000, 1)) << "past the last glyph";
  EXPECT_EQ(cache->GetCount(), 2u);
  EXPECT_FALSE(pdfFonts.GetGlyphGeometry(program.Get(), 65000, 1));
  EXPECT_EQ(cache->GetCount(), 2u) << "an empty glyph is not built again";
}

TEST(PDFFontsTest, OverlappingContoursFillByTheNonZeroRule) {
  TComPtr<ID2D1Factory> factory = Factory();
  ISmartPtr<D2DGlyphCache> cache = MakeRef<D2DGlyphCache>(factory.Get());
  // Two squares wound the same way overlap between 0.4 and 0.6; a third contour is left open.
  cache->BeginGlyph(7);
  for (double x : {0.0, 0.4}) {
    cache->MoveTo(x, x);
    cache->LineTo(x, x + 0.6);
    cache->LineTo(x + 0.6, x + 0.6);
    cache->LineTo(x + 0.6, x);
    cache->ClosePath();
  }
  cache->MoveTo(2, 0);
  cache->QuadTo(2.5, 1, 3, 0);
  cache->EndGlyph();
  TComPtr<ID2D1PathGeometry>* slot = cache->Find(7);
  ASSERT_TRUE(slot && *slot);
  struct Probe {
    float x, y;
    bool inside;
  } probes[] = {
      {0.5f, 0.5f, true}, {0.1f, 0.1f, true}, {0.9f, 0.9f, true}, {0.1f, 0.9f, false}, {2.5f, 0.2f, true}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    bool contains = false;
    ASSERT_EQ((*slot)->FillContainsPoint({p.x, p.y}, nullptr, &contains), S_OK);
    EXPECT_EQ(contains, p.inside);
  }
  EXPECT_EQ(cache->Find(8), nullptr);
}

TEST(PDFFontsTest, TextFormatsAreMadeOnceForFontsWithAFace) {
  Fonts fonts;
  CPDFFonts pdfFonts(2);
  pdfFonts.SetDocument(&fonts.file.Open());
  // A font without an entry in the face map has no text format.
  EXPECT_EQ(ErrorOf([&] { pdfFonts.GetTextFace(fonts.file.Font(5)); }), ErrorInvalidFormat);
  for (uint32_t number : {5u, 11u}) {
    SCOPED_TRACE(number);
    TComPtr<IDWriteFontFace> face;
    ISmartPtr<IFontFile> program;
    ASSERT_EQ(pdfFonts.ChooseFace(fonts.file.Font(number), false, face.ReleaseAndGetAddressOf(), program), 0);
    IDWriteTextFormat* format = pdfFonts.GetTextFace(fonts.file.Font(number));
    EXPECT_NE(format, nullptr);
    EXPECT_EQ(pdfFonts.GetTextFace(fonts.file.Font(number)), format);
  }
}

}  // namespace
}  // namespace TQ::Graphics
