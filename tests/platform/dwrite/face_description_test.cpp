// The installed faces' descriptions read straight from their tables against the same read
// through FreeType: names in every locale, weight, stretch, style, panose and the symbol flag.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/fonts/font_service.h"
#include "tests/common/temp_folder.h"

namespace TQ::Platform::DWrite {
namespace {

// Every code unit kept, the ones outside ASCII as \uXXXX, so that two names differing only in
// a non-Latin letter still differ and a failure prints readably.
std::string Flat(const LocalNames& names) {
  std::string out;
  auto put = [&out](char16_t c) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      return;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
    out += escaped;
  };
  for (const LocalName& name : names) {
    for (char16_t c : name.locale) put(c);
    out += '=';
    for (char16_t c : name.text) put(c);
    out += ';';
  }
  return out;
}

void ExpectSame(const FaceDescription& a, const FaceDescription& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(Flat(a.family), Flat(b.family));
  EXPECT_EQ(Flat(a.faceNames), Flat(b.faceNames));
  EXPECT_EQ(Flat(a.win32Family), Flat(b.win32Family));
  EXPECT_EQ(Flat(a.win32Subfamily), Flat(b.win32Subfamily));
  EXPECT_EQ(Flat(a.fullName), Flat(b.fullName));
  EXPECT_EQ(Flat(a.postScriptName), Flat(b.postScriptName));
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.stretch, b.stretch);
  EXPECT_EQ(a.style, b.style);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.panose.values[i], b.panose.values[i]);
  EXPECT_EQ(a.symbol, b.symbol);
}

TEST(FaceDescription, TablesReadAsFreeTypeReadsThemForEveryInstalledFace) {
  size_t direct = 0, faces = 0;
  for (const InstalledFace& installed : ListInstalledFaces()) {
    FaceDescription tables, freetype;
    const bool read = DescribeFaceTables(installed.file, installed.index, tables);
    const bool opened = DescribeFaceFile(installed.file, installed.index, freetype);
    if (!opened) continue;
    ++faces;
    if (!read) continue;
    ++direct;
    ExpectSame(tables, freetype, installed.file + ":" + std::to_string(installed.index));
  }
  // The machine has the project's fonts; most of them are read without FreeType (faces with
  // variations are left to it).
  ASSERT_GT(faces, 10u);
  EXPECT_GT(direct * 2, faces) << direct << " of " << faces;
}

TEST(FaceDescription, CutFilesAreLeftToTheFullReader) {
  std::string file;
  FaceDescription whole;
  for (const InstalledFace& face : ListInstalledFaces())
    if (face.index == 0 && DescribeFaceTables(face.file, 0, whole)) {
      file = face.file;
      break;
    }
  ASSERT_FALSE(file.empty());
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 64u);
  Testing::CTempFolder folder("face-tables");
  ASSERT_TRUE(folder.Ok());
  // Every cut leaves a table directory that points past the end of the file.
  for (size_t cut : {size_t{0}, size_t{12}, size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::string path = folder.Write("cut.ttf", bytes.substr(0, cut));
    FaceDescription d;
    EXPECT_FALSE(DescribeFaceTables(path, 0, d));
  }
  // A face index beyond a single-face file.
  FaceDescription d;
  EXPECT_FALSE(DescribeFaceTables(file, 1, d));
}

}  // namespace
}  // namespace TQ::Platform::DWrite
