// Every glyph of the 35 URW fonts, as Type 1 (.t1 and segmented .pfb) and as the CFF program of
// their .otf form, against FreeType's unhinted outline in font units: the same contours after
// dropping lines of zero length, every point within one unit, the same glyph count and the same
// advances.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/fonts/programs/font_factory_readers.h"
#include "tests/fonts/programs/outline_recorder.h"

namespace TQ::OutlineTests {
namespace {

const char* const UrwType1Dir = "/usr/share/fonts/type1/urw-base35";
const char* const UrwPfbDir = "/usr/share/fonts/X11/Type1";
const char* const UrwOpenTypeDir = "/usr/share/fonts/opentype/urw-base35";

struct FreeTypeGlyph {
  Outline outline;
};

int FtMove(const FT_Vector* to, void* user) {
  Contour c;
  c.startX = double(to->x), c.startY = double(to->y);
  static_cast<Outline*>(user)->push_back(c);
  return 0;
}
int FtLine(const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back({'L', {double(to->x), double(to->y)}});
  return 0;
}
int FtConic(const FT_Vector*, const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back({'Q', {double(to->x), double(to->y)}});
  return 0;
}
int FtCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back(
      {'C', {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)}});
  return 0;
}

class FreeTypeLibrary {
 public:
  FreeTypeLibrary() { FT_Init_FreeType(&library); }
  ~FreeTypeLibrary() { FT_Done_FreeType(library); }
  FT_Library library = nullptr;
};

std::vector<std::string> FilesWithExtension(const char* dir, const char* extension) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The offset and length of an sfnt table, or false.
bool FindTable(const std::string& file, const char* tag, uint32_t& offset, uint32_t& length) {
  auto u16 = [&](size_t p) { return (uint32_t(uint8_t(file[p])) << 8) | uint8_t(file[p + 1]); };
  auto u32 = [&](size_t p) { return (u16(p) << 16) | u16(p + 2); };
  if (file.size() < 12) return false;
  const uint32_t tables = u16(4);
  for (uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= file.size(); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(file.data() + record, tag, 4) == 0) {
      offset = u32(record + 8);
      length = u32(record + 12);
      return true;
    }
  }
  return false;
}

// Compares every glyph of `font` with FreeType's reading of `bytes` (from `path`); returns the
// failures.
int CompareWithFreeType(IFontFile* font, const std::string& bytes, const std::string& path) {
  FreeTypeLibrary ft;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                         &face) != 0) {
    ADD_FAILURE() << "FreeType cannot open " << path;
    return 1;
  }
  const double unitsPerEm = face->units_per_EM;
  int failures = 0;
  EXPECT_EQ(font->GetGlyphCount(), face->num_glyphs) << path;
  const FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
  const long glyphs = std::min<long>(face->num_glyphs, font->GetGlyphCount());
  for (long g = 0; g < glyphs; ++g) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    Outline theirs;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs);
    COutlineRecorder ours(unitsPerEm);
    EXPECT_TRUE(font->BuildGlyph(static_cast<uint32_t>(g), &ours, 0));
    const double distance = OutlineDistance(Normalised(ours.outline), Normalised(theirs));
    const double advance = font->GetAdvanceWidth(static_cast<uint32_t>(g)) * unitsPerEm;
    const double theirAdvance = face->glyph->metrics.horiAdvance;
    if (distance < 0 || distance > 1 || std::fabs(advance - theirAdvance) > 0.5 || ours.begins != 1 ||
        ours.ends != 1) {
      if (++failures <= 5)
        ADD_FAILURE() << path << " glyph " << g << ": distance " << distance << ", advance " << advance
                      << " against " << theirAdvance << ", contours " << ours.outline.size() << " against "
                      << theirs.size();
    }
  }
  FT_Done_Face(face);
  return failures;
}

ISmartPtr<IFontFile> OpenBytes(const std::string& bytes) {
  ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
  return CreateFontFile(stream, 0, nullptr, 1);
}

TEST(CffType1Parity, EveryUrwType1GlyphMatchesFreeType) {
  const auto files = FilesWithExtension(UrwType1Dir, ".t1");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadFileBytes(path);
    ISmartPtr<IFontFile> font = OpenBytes(bytes);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(font->GetFormat(), FontFormatType1);
    EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, path), 0);
  }
}

TEST(CffType1Parity, EverySegmentedPfbGlyphMatchesFreeType) {
  const auto files = FilesWithExtension(UrwPfbDir, ".pfb");
  if (files.empty()) GTEST_SKIP() << "no .pfb fonts in " << UrwPfbDir;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadFileBytes(path);
    ISmartPtr<IFontFile> font = OpenBytes(bytes);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, path), 0);
  }
}

TEST(CffType1Parity, EveryUrwOpenTypeCffGlyphMatchesFreeType) {
  const auto files = FilesWithExtension(UrwOpenTypeDir, ".otf");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadFileBytes(path);
    uint32_t offset = 0, length = 0;
    ASSERT_TRUE(FindTable(bytes, "CFF ", offset, length));
    ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
    ISmartPtr<IFontFile> font = OpenCFFFont(stream.Get(), offset, length, nullptr);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(font->GetFormat(), FontFormatCFF);
    // FreeType reads the bare program too, so advances come from the charstrings on both sides
    // (the sfnt's hmtx may differ from them).
    ASSERT_LE(uint64_t(offset) + length, bytes.size());
    EXPECT_EQ(CompareWithFreeType(font.Get(), bytes.substr(offset, length), path), 0);
  }
}

}  // namespace
}  // namespace TQ::OutlineTests
