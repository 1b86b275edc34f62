#pragma once
// A one-page document with the fonts the drawing and text tests use: Helvetica (6), an embedded
// TrueType DejaVu Sans (7), the same program as an Identity-H font with a ToUnicode map (10) and
// as an Identity-V font (18), a form (14), a 2 x 2 grey image (15), a property list (16) and a
// graphics-state dictionary (17). The page's Resources are object 4.

#include <fstream>
#include <iterator>
#include <string>

#include "tests/pdf/content/content_support.h"

namespace TQ::PDF::Content::Test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// CIDs are the ASCII codes; the map sends each to its glyph in DejaVu Sans, whose printable
// ASCII glyphs follow the code order from the space (glyph 3) on.
inline std::string CidToGidMap() {
  std::string map;
  for (uint32_t cid = 0; cid < 127; ++cid) {
    const uint32_t gid = cid >= 32 ? cid - 29 : 0;
    map.push_back(static_cast<char>(gid >> 8));
    map.push_back(static_cast<char>(gid & 0xFF));
  }
  return map;
}

inline const char kToUnicode[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "1 beginbfrange <0020> <007E> <0020> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// The document; by default the page's Resources are empty, so that every name in them was
// registered by the drawing object.
inline std::string DrawingPdf(const std::string& content = "", const std::string& resources = "<<>>") {
  const std::string program = ReadFile(kDejaVu);
  std::string widths = "[";
  for (int i = 32; i <= 126; ++i) widths += " " + std::to_string(300 + 7 * (i % 50));
  widths += "]";
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Resources 4 0 R/Contents 5 0 R>>",
      resources,
      StreamObject(content),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths " + widths +
          "/Encoding/WinAnsiEncoding/FontDescriptor 8 0 R>>",
      "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0"
      "/Ascent 928/Descent -236/CapHeight 729/StemV 80/FontFile2 9 0 R>>",
      StreamObject(program, "/Length1 " + std::to_string(program.size())),
      "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-H/DescendantFonts[11 0 R]"
      "/ToUnicode 12 0 R>>",
      "<</Type/Font/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDSystemInfo<</Registry(Adobe)"
      "/Ordering(Identity)/Supplement 0>>/FontDescriptor 8 0 R/DW 600/W[32[318]65[684 686 698]]/CIDToGIDMap "
      "13 0 R>>",
      StreamObject(kToUnicode),
      StreamObject(CidToGidMap()),
      StreamObject("0 0 1 rg 0 0 10 10 re f", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]"),
      StreamObject(std::string("\x00\xff\xff\x00", 4),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"),
      "<</MCID 0>>",
      "<</Type/ExtGState/LW 3>>",
      "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-V/DescendantFonts[11 0 R]"
      "/ToUnicode 12 0 R>>",
  });
}

}  // namespace TQ::PDF::Content::Test
