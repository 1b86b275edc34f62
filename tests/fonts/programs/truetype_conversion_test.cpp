// CFF and Type 1 programs written as TrueType: FreeType's outline of each converted glyph lies
// within 1/1000 em and half a unit of FreeType's outline of the source glyph (both ways), the
// advances within half a unit; the metrics tables take the program's values; and the files pass
// fontTools, ttx, ftdump and ots-sanitize.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/programs/cff_builder.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

struct Pt {
  double x, y;
};
using Polyline = std::vector<Pt>;

// FreeType's unscaled outline of a glyph in em units: 32 samples per segment, and the outline as
// polylines (a line as it is, a curve through its samples).
struct Sampler {
  std::vector<Polyline> contours;
  std::vector<Pt> samples;
  Pt current{0, 0};
  double scale = 1;
  static constexpr int kSamples = 32;

  void Add(Pt p) {
    contours.back().push_back(p);
    samples.push_back(p);
  }
  static int Move(const FT_Vector* to, void* user) {
    auto* s = static_cast<Sampler*>(user);
    s->current = {to->x * s->scale, to->y * s->scale};
    s->contours.push_back({s->current});
    s->samples.push_back(s->current);
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* s = static_cast<Sampler*>(user);
    const Pt p0 = s->current, p1{to->x * s->scale, to->y * s->scale};
    for (int k = 1; k <= kSamples; ++k) {
      const double t = double(k) / kSamples;
      s->samples.push_back({p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t});
    }
    s->contours.back().push_back(p1);
    s->current = p1;
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<Sampler*>(user);
    const Pt p0 = s->current, p1{c->x * s->scale, c->y * s->scale}, p2{to->x * s->scale, to->y * s->scale};
    for (int k = 1; k <= kSamples; ++k) {
      const double t = double(k) / kSamples, u = 1 - t;
      s->Add(
          {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    s->current = p2;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<Sampler*>(user);
    const Pt p0 = s->current, p1{c1->x * s->scale, c1->y * s->scale}, p2{c2->x * s->scale, c2->y * s->scale},
             p3{to->x * s->scale, to->y * s->scale};
    for (int k = 1; k <= kSamples; ++k) {
      const double t = double(k) / kSamples, u = 1 - t;
      s->Add({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
              u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    s->current = p3;
    return 0;
  }
};

struct Glyph {
  bool loaded = false;
  std::vector<Polyline> contours;  // closed: each ends where it starts
  std::vector<Pt> samples;
  double advance = 0;  // em
};

Glyph LoadGlyph(FT_Face face, FT_UInt g) {
  Glyph glyph;
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return glyph;
  glyph.loaded = true;
  Sampler s;
  s.scale = 1.0 / face->units_per_EM;
  const FT_Outline_Funcs funcs = {Sampler::Move, Sampler::Line, Sampler::Conic, Sampler::Cubic, 0, 0};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &s);
  for (Polyline& c : s.contours) {
    if (c.size() > 1 && (c.back().x != c.front().x || c.back().y != c.front().y)) c.push_back(c.front());
  }
  glyph.contours = std::move(s.contours);
  glyph.samples = std::move(s.samples);
  glyph.advance = double(face->glyph->metrics.horiAdvance) / face->units_per_EM;
  return glyph;
}

// The largest distance from a sample of `from` to the polylines of `to`; segments are found
// through a grid of cells, each listing the segments that pass within `reach` of it.
double OneWayDistance(const Glyph& from, const Glyph& to, double reach) {
  std::vector<std::pair<Pt, Pt>> segments;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Polyline& c : to.contours) {
    for (size_t i = 1; i < c.size(); ++i) segments.push_back({c[i - 1], c[i]});
    for (const Pt& p : c)
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  if (segments.empty()) return from.samples.empty() ? 0 : 1e9;
  constexpr int kCells = 64;
  x0 -= reach, y0 -= reach, x1 += reach, y1 += reach;
  const double cw = std::max((x1 - x0) / kCells, 1e-6), ch = std::max((y1 - y0) / kCells, 1e-6);
  auto column = [&](double x) { return std::clamp(int((x - x0) / cw), 0, kCells - 1); };
  auto row = [&](double y) { return std::clamp(int((y - y0) / ch), 0, kCells - 1); };
  // Cells in compressed rows: counts, then starts, then the segment lists.
  std::vector<uint32_t> start(kCells * kCells + 1, 0), list;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < segments.size(); ++i) {
      const auto& [a, b] = segments[i];
      const int cx0 = column(std::min(a.x, b.x) - reach), cx1 = column(std::max(a.x, b.x) + reach);
      const int cy0 = row(std::min(a.y, b.y) - reach), cy1 = row(std::max(a.y, b.y) + reach);
      for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
          if (pass == 0)
            ++start[cy * kCells + cx + 1];
          else
            list[start[cy * kCells + cx]++] = i;
        }
    }
    if (pass == 0) {
      for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
      list.resize(start.back());
    } else {
      for (size_t k = start.size() - 1; k > 0; --k) start[k] = start[k - 1];
      start[0] = 0;
    }
  }
  double worst = 0;
  {
    for (const Pt& p : from.samples) {
      double best = 1e18;
      if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) {
        const int cell = row(p.y) * kCells + column(p.x);
        for (uint32_t k = start[cell]; k < start[cell + 1]; ++k) {
          const Pt a = segments[list[k]].first, b = segments[list[k]].second;
          const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
          double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
          t = t < 0 ? 0 : (t > 1 ? 1 : t);
          const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
          best = std::min(best, ex * ex + ey * ey);
          if (best <= worst) break;  // cannot raise the largest distance
        }
      }
      worst = std::max(worst, best);
    }
  }
  return std::sqrt(worst);
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::vector<uint8_t> Convert(IFontFile* font, const FontWidthMap* widths = nullptr,
                             const FontGlyphMap* map = nullptr) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  ISmartPtr<IStream> holder = stream;
  font->WriteTrueType(holder, widths, map);
  EXPECT_FALSE(holder);
  std::vector<uint8_t> out(stream->GetSize());
  stream->Rewind();
  if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

struct Source {
  std::string name;
  std::vector<uint8_t> file;        // the file the program comes from
  uint32_t offset = 0, length = 0;  // the bare CFF table inside it; length 0: the whole file is the program
  long freeTypeFace = 0;            // FreeType reads the sfnt face instead of the bare program (CID-keyed)
  bool viaSfnt = false;
  int stride = 1;
  bool unitsLowered = false;      // the conversion has fewer units per em than the source
  double wght = 0;                // FreeType draws the source at this weight (0: the default)
  double toleranceUnits = 0;      // 0: 1/1000 em and half a unit
  IFontFile* advances = nullptr;  // the converted advances are this font's, not FreeType's
};

ISmartPtr<IFontFile> OpenSource(const Source& s, ISmartPtr<IStream>& keep) {
  keep = StreamOf(s.file);
  if (s.length) return OpenCFFFont(keep.Get(), s.offset, s.length, nullptr);
  ISmartPtr<IStream> holder = keep;
  return CreateFontFile(holder, 0, nullptr, 1);
}

Source CffOf(const std::string& path, int stride = 1) {
  Source s;
  s.name = path;
  s.file = ReadFileBytes(path);
  if (s.file.size() < 16) return s;
  // Face 0 of a collection.
  const size_t base = std::memcmp(s.file.data(), "ttcf", 4) == 0 ? BE32(&s.file[12]) : 0;
  for (uint32_t i = 0; i < BE16(&s.file[base + 4]); ++i) {
    const uint8_t* r = &s.file[base + 12 + 16 * i];
    if (std::memcmp(r, "CFF ", 4) == 0) s.offset = BE32(r + 8), s.length = BE32(r + 12);
  }
  s.stride = stride;
  return s;
}

struct Result {
  int compared = 0;
  int failures = 0;
};

// Every `stride`-th glyph of the converted font against the source, both through FreeType.
Result CompareConversion(const Source& source, const std::vector<uint8_t>& converted) {
  Result result;
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face src = nullptr, out = nullptr;
  const std::string srcBytes = source.length && !source.viaSfnt
                                   ? Bytes(source.file).substr(source.offset, source.length)
                                   : Bytes(source.file);
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(srcBytes.data()), FT_Long(srcBytes.size()),
                         source.freeTypeFace, &src) != 0 ||
      FT_New_Memory_Face(library, converted.data(), FT_Long(converted.size()), 0, &out) != 0) {
    ADD_FAILURE() << "FreeType cannot open " << source.name;
    FT_Done_FreeType(library);
    result.failures = 1;
    return result;
  }
  if (source.wght != 0) {
    FT_MM_Var* axes = nullptr;
    if (FT_Get_MM_Var(src, &axes) == 0) {
      std::vector<FT_Fixed> coords(axes->num_axis);
      for (FT_UInt i = 0; i < axes->num_axis; ++i) {
        coords[i] = axes->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't') ? FT_Fixed(source.wght * 65536)
                                                                         : axes->axis[i].def;
      }
      EXPECT_EQ(FT_Set_Var_Design_Coordinates(src, axes->num_axis, coords.data()), 0);
      FT_Done_MM_Var(library, axes);
    }
  }
  EXPECT_EQ(out->num_glyphs, src->num_glyphs);
  if (!source.unitsLowered) EXPECT_EQ(out->units_per_EM, src->units_per_EM);
  const double unit = 1.0 / out->units_per_EM;
  const double tolerance = source.toleranceUnits ? source.toleranceUnits * unit : 0.001 + 0.5 * unit;
  for (long g = 0; g < std::min(src->num_glyphs, out->num_glyphs); g += source.stride) {
    const Glyph a = LoadGlyph(src, FT_UInt(g)), b = LoadGlyph(out, FT_UInt(g));
    if (!a.loaded) continue;
    ++result.compared;
    const double there = OneWayDistance(a, b, tolerance), back = OneWayDistance(b, a, tolerance);
    const double advance =
        std::fabs((source.advances ? source.advances->GetAdvanceWidth(uint32_t(g)) : a.advance) - b.advance);
    if (!b.loaded || there > tolerance || back > tolerance || advance > 0.5 * unit + 1e-9) {
      if (++result.failures <= 5)
        ADD_FAILURE() << source.name << " glyph " << g << ": " << there << " / " << back
                      << " em apart, advance off by " << advance << " em";
    }
  }
  FT_Done_Face(src);
  FT_Done_Face(out);
  FT_Done_FreeType(library);
  return result;
}

std::vector<std::string> Files(const char* dir, const char* extension) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const char* const kTermesMath = "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf";
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Every third glyph of each: the 35 fonts take minutes whole under the sanitizers.
TEST(TrueTypeConversion, UrwType1ProgramsMatchFreeType) {
  const auto files = Files("/usr/share/fonts/type1/urw-base35", ".t1");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Source s;
    s.name = path;
    s.file = ReadFileBytes(path);
    s.stride = 3;
    ISmartPtr<IStream> keep;
    ISmartPtr<IFontFile> font = OpenSource(s, keep);
    ASSERT_TRUE(font && font->IsValid());
    ASSERT_EQ(font->GetFormat(), FontFormatType1);
    const Result r = CompareConversion(s, Convert(font.Get()));
    EXPECT_EQ(r.failures, 0);
    EXPECT_GE(r.compared, font->GetGlyphCount() / s.stride);
  }
}

TEST(TrueTypeConversion, BareCffProgramsMatchFreeType) {
  std::vector<Source> sources;
  // Every third glyph: the 35 fonts take minutes whole under the sanitizers.
  for (const std::string& path : Files("/usr/share/fonts/opentype/urw-base35", ".otf"))
    sources.push_back(CffOf(path, 3));
  ASSERT_EQ(sources.size(), 35u);
  // Glyphs wider than 2 em.
  sources.push_back(CffOf(kTermesMath));
  // CID-keyed, with many Font DICTs: every 13th glyph; FreeType numbers a bare CID-keyed
  // program's glyphs by CID, so it reads the sfnt face.
  Source cjk = CffOf(kNotoCjk, 13);
  cjk.viaSfnt = true;
  sources.push_back(cjk);
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    ASSERT_NE(s.length, 0u);
    ISmartPtr<IStream> keep;
    ISmartPtr<IFontFile> font = OpenSource(s, keep);
    ASSERT_TRUE(font && font->IsValid());
    const Result r = CompareConversion(s, Convert(font.Get()));
    EXPECT_EQ(r.failures, 0);
    EXPECT_GE(r.compared, font->GetGlyphCount() / s.stride);
  }
}

// Runs check_written_font.py (fontTools with checksums, ttx, ftdump, the file sum, and
// ots-sanitize); its one line goes into `output`.
int RunChecker(const std::string& path, uint32_t glyphs, std::string& output, const std::string& options = "") {
  const std::string log = path + ".log";
  const std::string command = std::string("/usr/bin/python3 ") + TQ_SOURCE_DIR +
                              "/tests/fonts/programs/check_written_font.py sfnt " + path + " " +
                              std::to_string(glyphs) + " ots " + options + " >" + log + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

// A CFF program at 16,384 units per em whose glyph 1 reaches 1.95 em (32,000 units): the
// conversion lowers the units per em until the glyph fits instead of wrapping its coordinates.
std::string LargeGlyphCff() {
  OutlineTests::CffLayout layout;
  layout.charstrings = {OutlineTests::Op(14), OutlineTests::Square(20000, -20000, 12000, 9000)};
  layout.font.privateExtra = OutlineTests::Int5(400) + OutlineTests::Op(21);  // nominalWidthX
  const std::string m = OutlineTests::Real("0.00006103515625");
  layout.topExtra = m + OutlineTests::Int5(0) + OutlineTests::Int5(0) + m + OutlineTests::Int5(0) +
                    OutlineTests::Int5(0) + OutlineTests::Op2(7);
  return OutlineTests::BuildCff(layout);
}

TEST(TrueTypeConversion, MetricsNamesAndPeers) {
  struct Case {
    const char* name;
    Source source;
    uint32_t unitsPerEm;
    bool ascentFromProgram;  // Type 1: the FontBBox; CFF: none, so the glyph box
  };
  Source large;
  large.name = "16384 units per em";
  const std::string largeBytes = LargeGlyphCff();
  large.file.assign(largeBytes.begin(), largeBytes.end());
  large.length = static_cast<uint32_t>(large.file.size());
  large.unitsLowered = true;
  Source nimbus;
  nimbus.name = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  nimbus.file = ReadFileBytes(nimbus.name);
  const Case cases[] = {
      {"Type 1", nimbus, 1000, true},
      {"CFF", CffOf("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf"), 1000, false},
      {"CFF math", CffOf(kTermesMath), 1000, false},
      // 16384 × 16383 / 32000 units: the glyph's right edge at 32,000 old units lands on 16,383.
      {"16384 units per em, glyph past 16,383 units", large, 8388, false},
  };
  Testing::CTempFolder folder("tq-ttconv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStream> keep;
    ISmartPtr<IFontFile> font = OpenSource(c.source, keep);
    ASSERT_TRUE(font && font->IsValid());
    // A map of a few codes: each to glyph 1, 2 and 3.
    FontGlyphMap map = {{0x41, 1}, {0x42, 2}, {0x43, 3}};
    const std::vector<uint8_t> file = Convert(font.Get(), nullptr, &map);
    const SfntTables tables = ReadSfnt(file);
    ASSERT_TRUE(tables.count("head") && tables.count("hhea") && tables.count("post") && tables.count("name"));
    EXPECT_EQ(BE16(&tables.at("head")[18]), c.unitsPerEm);
    EXPECT_EQ(BE32(&tables.at("post")[0]), 0x00030000u);
    const int16_t ascender = static_cast<int16_t>(BE16(&tables.at("hhea")[4]));
    const int16_t descender = static_cast<int16_t>(BE16(&tables.at("hhea")[6]));
    if (c.ascentFromProgram) {
      EXPECT_EQ(ascender, std::lround(font->GetAscent() * c.unitsPerEm));
      EXPECT_EQ(descender, std::lround(font->GetDescent() * c.unitsPerEm));
    } else {
      EXPECT_EQ(ascender, static_cast<int16_t>(BE16(&tables.at("head")[42])));
      EXPECT_EQ(descender, static_cast<int16_t>(BE16(&tables.at("head")[38])));
    }
    if (c.source.file.size() == large.file.size()) {
      EXPECT_EQ(BE16(&tables.at("head")[40]), 16383);                         // xMax
      EXPECT_EQ(static_cast<int16_t>(BE16(&tables.at("head")[38])), -10239);  // yMin: −20,000 old units
    }
    const std::string path = folder.Write("converted.ttf", Bytes(file));
    std::string output;
    EXPECT_EQ(RunChecker(path, font->GetGlyphCount(), output), 0) << output;
    EXPECT_EQ(CompareConversion(c.source, file).failures, 0);
  }
}

// Glyphs a hostile program can make: 100,000 points in one glyph (written empty), coordinates
// far outside the em (held at the limit) and a family name of 100,000 characters (cut).
TEST(TrueTypeConversion, HostileProgramsEndQuicklyWithValidOutput) {
  using OutlineTests::BuildCff, OutlineTests::CffLayout, OutlineTests::N, OutlineTests::Op, OutlineTests::Op2,
      OutlineTests::Square;
  std::string many = N(0) + N(0) + Op(21);
  for (int i = 0; i < 50000; ++i) many += N(10) + N(10) + Op(5) + N(-10) + N(10) + Op(5);
  many += Op(14);
  // 30000 · 30000 through mul: 9e8 units.
  const std::string far =
      N(0) + N(0) + Op(21) + N(30000) + N(30000) + Op2(24) + N(0) + Op(5) + N(0) + N(100) + Op(5) + Op(14);
  CffLayout layout;
  layout.name = std::string(100000, 'F');
  layout.charstrings = {Op(14), many, far, Square(100, 100, 200)};
  const std::string bytes = BuildCff(layout);
  ISmartPtr<IStream> stream = StreamOf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ISmartPtr<IFontFile> font = OpenCFFFont(stream.Get(), 0, 0, nullptr);
  ASSERT_TRUE(font && font->IsValid());
  ASSERT_EQ(font->GetGlyphCount(), 4);

  std::vector<uint8_t> file;
  const std::clock_t start = std::clock();
  const int64_t peak = Testing::HeapPeak::Of([&] { file = Convert(font.Get()); });
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 5.0);
  EXPECT_LT(peak, int64_t{200} << 20);

  const SfntTables tables = ReadSfnt(file);
  const std::vector<uint8_t>& loca = tables.at("loca");
  EXPECT_EQ(BE32(&loca[4]), BE32(&loca[8]));    // glyph 1 is empty
  EXPECT_NE(BE32(&loca[12]), BE32(&loca[16]));  // glyph 3 is drawn
  Testing::CTempFolder folder("tq-tthostile");
  std::string output;
  EXPECT_EQ(RunChecker(folder.Write("hostile.ttf", Bytes(file)), 4, output), 0) << output;
}

// ---- TrueType fonts written whole ----

ISmartPtr<CTrueTypeFont> OpenTrueTypeFont(const std::vector<uint8_t>& bytes, bool embedded,
                                          uint32_t face = 0) {
  ISmartPtr<IStream> stream = StreamOf(bytes);
  return MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, face, nullptr, 1, embedded);
}

std::string NameOf(const SfntTables& tables, uint16_t id) {
  const std::vector<uint8_t>& name = tables.at("name");
  const uint16_t count = BE16(&name[2]), storage = BE16(&name[4]);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* r = &name[6 + 12 * i];
    if (BE16(r) == 3 && BE16(r + 6) == id) {
      std::string text;
      for (uint16_t k = 0; k < BE16(r + 8); k += 2)
        text.push_back(char(BE16(&name[storage + BE16(r + 10) + k])));
      return text;
    }
  }
  return "";
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(TrueTypeWrite, AFontWithNothingToChangeIsWrittenAsItIs) {
  const std::vector<uint8_t> bytes = ReadFileBytes(kDejaVu);
  EXPECT_EQ(Convert(OpenTrueTypeFont(bytes, false).Get()), bytes);

  // Without a post table it gains one and keeps every other table as it was.
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  tables.erase("post");
  const SfntTables written = ReadSfnt(Convert(OpenTrueTypeFont(WriteSfnt(tables), false).Get()));
  ASSERT_TRUE(written.count("post"));
  EXPECT_EQ(BE32(&written.at("post")[0]), 0x00030000u);
  for (const auto& [tag, data] : tables) {
    if (tag != "head") EXPECT_EQ(written.at(tag), data) << tag;
  }
}

TEST(TrueTypeWrite, EmbeddedFontsAndMapsGetFreshNamesAndACmap) {
  Testing::CTempFolder folder("tq-ttwrite");
  const std::vector<uint8_t> bytes = ReadFileBytes(kDejaVu);
  ISmartPtr<CTrueTypeFont> font = OpenTrueTypeFont(bytes, true);
  const SfntTables first = ReadSfnt(Convert(font.Get()));
  const std::string family = NameOf(first, 1);
  ASSERT_EQ(family.size(), std::string("DejaVu Sans ").size() + 6);
  EXPECT_EQ(family.substr(0, 12), "DejaVu Sans ");
  for (char c : family.substr(12)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << family;
  EXPECT_EQ(NameOf(first, 4), "DejaVuSans-" + family.substr(12));
  EXPECT_EQ(BE16(&first.at("OS/2")[8]), 0x000C);
  // Only the closing segment.
  EXPECT_EQ(BE16(&first.at("cmap")[12 + 6]), 2);
  // The same font and map give the same tag; another map another.
  EXPECT_EQ(NameOf(ReadSfnt(Convert(font.Get())), 1), family);
  FontGlyphMap map;
  for (uint16_t code = 0x20; code < 0x7F; ++code) map[code] = font->GlyphIdFromCode(code, false);
  map[0xE000] = 5;
  const std::vector<uint8_t> mapped = Convert(font.Get(), nullptr, &map);
  EXPECT_NE(NameOf(ReadSfnt(mapped), 1), family);

  std::string output;
  EXPECT_EQ(
      RunChecker(folder.Write("embedded.ttf", Bytes(Convert(font.Get()))), font->GetGlyphCount(), output), 0)
      << output;
  std::string lines;
  for (const auto& [code, glyph] : map) {
    if (glyph) lines += std::to_string(code) + " " + std::to_string(glyph) + "\n";
  }
  const std::string command = std::string("/usr/bin/python3 ") + TQ_SOURCE_DIR +
                              "/tests/fonts/programs/check_written_font.py cmap " +
                              folder.Write("mapped.ttf", Bytes(mapped)) + " " +
                              std::to_string(font->GetGlyphCount()) + " " + folder.Write("map.txt", lines);
  EXPECT_EQ(std::system(command.c_str()), 0);

  // An OpenType font with CFF outlines keeps them.
  ISmartPtr<CTrueTypeFont> otf =
      OpenTrueTypeFont(ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), true);
  const std::vector<uint8_t> cff = Convert(otf.Get());
  EXPECT_EQ(BE32(&cff[0]), FontTag('O', 'T', 'T', 'O'));
  EXPECT_EQ(RunChecker(folder.Write("embedded.otf", Bytes(cff)), otf->GetGlyphCount(), output), 0) << output;

  // A font without names gets the fallback names.
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  tables.erase("name");
  const SfntTables unnamed = ReadSfnt(Convert(OpenTrueTypeFont(WriteSfnt(tables), true).Get()));
  EXPECT_EQ(NameOf(unnamed, 1).substr(0, 7), "TQ TTF ");
  EXPECT_EQ(NameOf(unnamed, 4).substr(0, 7), "TQ-TTF-");
}

TEST(TrueTypeWrite, CollectionFacesAndInstancesPassThePeers) {
  Testing::CTempFolder folder("tq-ttwrite");
  // Face 1 of a collection, written as a font of its own.
  ISmartPtr<CTrueTypeFont> cjk = OpenTrueTypeFont(ReadFileBytes(kNotoCjk), false, 1);
  ASSERT_TRUE(cjk->IsValid());
  const std::vector<uint8_t> face = Convert(cjk.Get());
  EXPECT_EQ(BE32(&face[0]), FontTag('O', 'T', 'T', 'O'));
  std::string output;
  // ttx leaves out the 16 MB CFF table, copied unchanged, whose dump alone takes minutes.
  EXPECT_EQ(RunChecker(folder.Write("face1.otf", Bytes(face)), cjk->GetGlyphCount(), output, "'skip:CFF '"), 0)
      << output;

  // The instance at weight 700: its outlines within a unit of FreeType's, no variation data.
  Source inter;
  inter.name = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
  inter.file = ReadFileBytes(inter.name);
  inter.wght = 700;
  // Both sides round each coordinate to a unit: within a unit each way, √2 apart at most.
  inter.toleranceUnits = 1.42;
  ISmartPtr<CTrueTypeFont> font = OpenTrueTypeFont(inter.file, false);
  font->SelectVariation(0x050E);
  // Advances are the reader's: for composites whose component gives the metrics FreeType takes
  // the component's advance where the reader (like fontTools' instancer) takes HVAR's.
  inter.advances = font.Get();
  ASSERT_TRUE(font->HasVariationInstance());
  const std::vector<uint8_t> instance = Convert(font.Get());
  const SfntTables tables = ReadSfnt(instance);
  for (const char* tag : {"fvar", "gvar", "avar", "HVAR", "MVAR", "STAT"})
    EXPECT_EQ(tables.count(tag), 0u) << tag;
  EXPECT_EQ(CompareConversion(inter, instance).failures, 0);
  EXPECT_EQ(RunChecker(folder.Write("instance.ttf", Bytes(instance)), font->GetGlyphCount(), output), 0)
      << output;
}

}  // namespace
}  // namespace TQ::FontTests
