/*
 * Checks that a document's cache of parsed font programs hands one program to several fonts,
 * rereads it after its stream is edited, and drops the least recently used ones to stay under a
 * byte cap. The tests build small PDFs in memory, load programs through CFont::GetFontFile, then
 * make the font let go, by compacting the page or by SetFontFile(nullptr), so that a later load
 * has to go through the cache. Pointer identity and the cache's hit, miss and eviction counts tell
 * a reused program from a freshly read one.
 */
#include "engine/fonts/pdf/font_program_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf";

// A null program gives an empty name, so a failed load shows up as a mismatch in the comparison
// instead of a crash.
WString PostScriptName(IFontFile* program) {
  WString name;
  if (program) program->GetPostScriptName(name);
  return name;
}

// Two pages whose fonts (two dictionaries) embed one TrueType program stream (object 20), as
// the pages of a real document do.
void WriteTwoPages(CFontFile& file, const std::string& program) {
  // Page objects must stay numbered 3 and 4, because PageFont finds a page's dictionary as 3 +
  // index. Fonts 10 and 11 differ but share descriptor 12, and through it stream 20.
  file.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
      .Object(
          3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 10 0 R >> >> >>")
      .Object(
          4,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 11 0 R >> >> >>")
      .Object(10,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sans /FirstChar 32 /LastChar 126 "
              "/FontDescriptor 12 0 R >>")
      .Object(11,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sans /Encoding /WinAnsiEncoding "
              "/FontDescriptor 12 0 R >>")
      .Object(12, "<< /Type /FontDescriptor /FontName /ABCDEF+Sans /Flags 32 /FontFile2 20 0 R >>")
      .FlateStream(20, "", program);
}

// The font of page `index`, as the page's drawing finds it through its resources.
CFont* PageFont(CFontFile& file, uint32_t index, ISmartPtr<IPageEx>& page) {
  // The page goes back to the caller through the reference, so a test can hold it and compact it
  // later.
  page = file.Open().GetDocProps()->GetPageTree()->GetPage(index);
  page->GetResources(false, false);
  IDictionary* fonts = file.Dictionary(3 + index)->GetDictionary("Resources")->GetDictionary("Font");
  return CFont::FromDictionary(fonts->GetDictionary("F1"));
}

TEST(FontProgramCache, APageDrawnAfterAnEarlierPageWasCompactedReusesTheParsedProgram) {
  CFontFile file;
  WriteTwoPages(file, CFontFile::ReadFile(kSans));
  CDom& dom = file.Open();
  CFontProgramCache* cache = dom.GetFontProgramCache();
  ASSERT_TRUE(cache);

  ISmartPtr<IPageEx> first;
  CFont* font = PageFont(file, 0, first);
  ISmartPtr<IFontFile> drawn;
  font->GetFontFile(drawn, true, false);
  ASSERT_TRUE(drawn && drawn->IsValid());
  EXPECT_EQ(PostScriptName(drawn.Get()), u"DejaVuSans");
  IFontFile* address = drawn.Get();
  // Drops the test's own reference, so it isn't what keeps the program alive through the
  // compaction. The raw address is only compared from here on.
  drawn = nullptr;

  // The compaction takes the program from the font; the document keeps it.
  first->Compact(CPages::kDefaultCompactFlags);
  EXPECT_EQ(font->GetProgramSource(), CFont::SourceNone);
  EXPECT_EQ(cache->GetStatistics().entries, 1u);

  // The second page's own dictionary names the same program stream.
  ISmartPtr<IPageEx> second;
  CFont* other = PageFont(file, 1, second);
  // Two separate CFont objects are needed here: with a single one, the same address could come
  // from the font itself and prove nothing about the cache.
  ASSERT_NE(other, font);
  ISmartPtr<IFontFile> again;
  other->GetFontFile(again, true, false);
  EXPECT_EQ(again.Get(), address) << "the program is not parsed again";
  EXPECT_EQ(other->GetProgramSource(), CFont::SourceEmbedded);
  EXPECT_EQ(cache->GetStatistics().hits, 1u);
  // It draws as the program read afresh does.
  const uint16_t glyph = other->GetEncoding()->GetGlyph('g');
  // Glyph 0 is the missing-glyph entry in TrueType, so a nonzero index shows that 'g' was really
  // mapped.
  EXPECT_NE(glyph, 0);

  // Another document with the same bytes reads a program of its own.
  CFontFile elsewhere;
  WriteTwoPages(elsewhere, CFontFile::ReadFile(kSans));
  ISmartPtr<IPageEx> page;
  ISmartPtr<IFontFile> foreign;
  PageFont(elsewhere, 0, page)->GetFontFile(foreign, true, false);
  ASSERT_TRUE(foreign);
  // The first program is still held by `again`, so its address can't have been recycled for this
  // one.
  EXPECT_NE(foreign.Get(), address);
  EXPECT_EQ(elsewhere.Open().GetFontProgramCache()->GetStatistics().hits, 0u);
}

TEST(FontProgramCache, AProgramStreamEditedBetweenPagesIsReadAgain) {
  CFontFile file;
  WriteTwoPages(file, CFontFile::ReadFile(kSans));
  CDom& dom = file.Open();
  ISmartPtr<IPageEx> first;
  CFont* font = PageFont(file, 0, first);
  ISmartPtr<IFontFile> before;
  // `before` stays held to the end of the test, which keeps the later inequality of addresses
  // meaningful.
  font->GetFontFile(before, true, false);
  ASSERT_TRUE(before);
  first->Compact(CPages::kDefaultCompactFlags);

  // Edited through the engine: new data without a filter.
  IStreamObject* stream = font->GetProgramStream();
  ASSERT_TRUE(stream);
  const std::string serif = CFontFile::ReadFile(kSerif);
  ASSERT_FALSE(serif.empty());
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  data->Write(serif.data(), static_cast<uint32_t>(serif.size()));
  data->Rewind();
  // The new bytes are plain TrueType data; with the Flate entry left in place they would be taken
  // for compressed data.
  stream->Remove("Filter");
  stream->SetData(ISmartPtr<IStream>(data.Get()));

  ISmartPtr<IPageEx> second;
  ISmartPtr<IFontFile> after;
  PageFont(file, 1, second)->GetFontFile(after, true, false);
  ASSERT_TRUE(after && after->IsValid());
  EXPECT_NE(after.Get(), before.Get());
  EXPECT_EQ(PostScriptName(after.Get()), u"Caladea-Regular");
  EXPECT_EQ(dom.GetFontProgramCache()->GetStatistics().hits, 0u);
}

TEST(FontProgramCache, ManyDistinctProgramsStayWithinTheCapAndTheLeastRecentlyUsedGo) {
  // Forty fonts, each with a program stream of its own.
  constexpr uint32_t kFonts = 40;
  const std::string program = CFontFile::ReadFile(kSerif);
  ASSERT_FALSE(program.empty());
  CFontFile file;
  for (uint32_t i = 0; i < kFonts; ++i) {
    // Fonts take objects 100 to 139 and their streams 1000 to 1039. The bytes are identical in all
    // of them, so the eviction count below also shows that programs are told apart by stream, not
    // by content.
    const std::string stream = std::to_string(1000 + i);
    file.Object(100 + i, "<< /Type /Font /Subtype /TrueType /BaseFont /Serif" + std::to_string(i) +
                             " /FontDescriptor << /Flags 32 /FontFile2 " + stream + " 0 R >> >>")
        .FlateStream(1000 + i, "", program);
  }
  CDom& dom = file.Open();
  CFontProgramCache* cache = dom.GetFontProgramCache();
  ISmartPtr<IFontFile> last;
  size_t cap = 0;
  for (uint32_t i = 0; i < kFonts; ++i) {
    CFont* font = file.Font(100 + i);
    ISmartPtr<IFontFile> drawn;
    font->GetFontFile(drawn, true, false);
    ASSERT_TRUE(drawn && drawn->IsValid()) << i;
    // Without this the font could answer the later request from its own reference, and the cache
    // would not be asked.
    font->SetFontFile(nullptr);
    if (i == 0) {
      // Room for three of them.
      cap = 3 * cache->GetStatistics().bytes + 100;
      cache->SetMaxBytes(cap);
    }
    const CFontProgramCache::Statistics statistics = cache->GetStatistics();
    EXPECT_LE(statistics.bytes, cap);
    EXPECT_LE(statistics.entries, 3u);
    // Holding the final program keeps its address valid for the comparison after the loop.
    if (i + 1 == kFonts) last = drawn;
  }
  // Forty programs went in and three fit, so 37 were evicted.
  EXPECT_EQ(cache->GetStatistics().evictions, kFonts - 3);

  // The most recent is found again; the first was dropped and is read anew.
  ISmartPtr<IFontFile> recent, first;
  file.Font(100 + kFonts - 1)->GetFontFile(recent, true, false);
  EXPECT_EQ(recent.Get(), last.Get());
  file.Font(100)->GetFontFile(first, true, false);
  ASSERT_TRUE(first && first->IsValid());
  const CFontProgramCache::Statistics statistics = cache->GetStatistics();
  // The one hit is the request for font 139. The misses are the 40 first loads plus the reread of
  // font 100, 41 in all.
  EXPECT_EQ(statistics.hits, 1u);
  EXPECT_EQ(statistics.misses, kFonts + 1);
  EXPECT_LE(statistics.bytes, cap);

  // The document's end empties it.
  cache->Clear();
  // The test still holds `last`, `recent` and `first` here, so these figures count what the cache
  // keeps, not which programs are alive.
  EXPECT_EQ(cache->GetStatistics().entries, 0u);
  EXPECT_EQ(cache->GetStatistics().bytes, 0u);
}

}  // namespace
}  // namespace TQ::PDF
