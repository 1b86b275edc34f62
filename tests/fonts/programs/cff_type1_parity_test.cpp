// Every glyph of the 35 URW fonts, as Type 1 (.t1 and segmented .pfb) and as the CFF program of
// their .otf form, against FreeType's unhinted outline in font units: the same contours after
// dropping lines of zero length, every point within one unit, the same glyph count and the same
// advances.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/fonts/programs/font_factory_readers.h"
#include "tests/fonts/programs/freetype_compare.h"
#include "tests/fonts/programs/outline_recorder.h"

namespace TQ::OutlineTests {
namespace {

const char* const UrwType1Dir = "/usr/share/fonts/type1/urw-base35";
const char* const UrwPfbDir = "/usr/share/fonts/X11/Type1";
const char* const UrwOpenTypeDir = "/usr/share/fonts/opentype/urw-base35";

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

TEST(CffType1Parity, EveryUrwOpenTypeGlyphMatchesFreeTypeThroughTheSfntReader) {
  const auto files = FilesWithExtension(UrwOpenTypeDir, ".otf");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadFileBytes(path);
    ISmartPtr<IFontFile> font = OpenBytes(bytes);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(font->GetFormat(), FontFormatOpenTypeCFF);
    EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, path), 0);
  }
}

// Faces 0 and 1 of the Regular Noto CJK collections: CID-keyed CFF with many Font DICTs. Every
// 13th glyph (a prime stride meets every Font DICT's range): some 5,000 glyphs a face, where
// all 65,000 would take minutes under the sanitizers.
class NotoCjkParity : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(NotoCjkParity, SampledGlyphsMatchFreeType) {
  const std::string path = std::string("/usr/share/fonts/opentype/noto/") + GetParam().first;
  const int face = GetParam().second;
  const std::string bytes = ReadFileBytes(path);
  if (bytes.empty()) GTEST_SKIP() << "no " << path;
  ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
  ISmartPtr<IFontFile> font = CreateFontFile(stream, face, nullptr, 1);
  ASSERT_TRUE(font && font->IsValid());
  EXPECT_EQ(font->GetFormat(), FontFormatOpenTypeCFF);
  int compared = 0;
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, path, &compared, face, 13), 0);
  EXPECT_GT(compared, 4500);
}

INSTANTIATE_TEST_SUITE_P(Faces, NotoCjkParity,
                         ::testing::Values(std::make_pair("NotoSansCJK-Regular.ttc", 0),
                                           std::make_pair("NotoSansCJK-Regular.ttc", 1),
                                           std::make_pair("NotoSerifCJK-Regular.ttc", 0),
                                           std::make_pair("NotoSerifCJK-Regular.ttc", 1)));

}  // namespace
}  // namespace TQ::OutlineTests
