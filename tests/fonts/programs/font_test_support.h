/*
 * Carries a font test from raw bytes to an opened reader and on to results it can compare.
 * OpenFont wraps bytes in a rewound memory stream and creates the reader, whose outline calls
 * CRecordingBuilder then stores. To alter a font, ReadSfnt splits the file into a map from tag to
 * bytes, the test edits or erases entries, and WriteSfnt lays the map out again. The big-endian
 * helpers do no bounds checks, so their callers must pass positions that exist.
 */
#pragma once
// Shared pieces of the font-program tests: files as streams, a builder that records outlines,
// and a small sfnt assembler for hand-made and patched fonts.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ::FontTests {

inline std::string FixturePath(const std::string& name) {
  return std::string(TQ_FONT_FIXTURE_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty vector, so the failure shows up later, when the font
// is opened or used.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline ISmartPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end; a reader has to start at byte 0.
  s->Rewind();
  return s;
}

inline ISmartPtr<IFontFile> OpenFont(const std::vector<uint8_t>& bytes) {
  ISmartPtr<IStream> holder = StreamOf(bytes);
  return CreateFontFile(holder, 0, nullptr, 1);
}

inline std::string Narrow(const WString& w) {
  std::string s;
  for (char16_t c : w) {
    if (c < 0x80) {
      s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The shift binds tighter than the or. For U+00E9 the lead byte is 0xC0 | 3 = 0xC3 and the
      // next is 0x80 | 0x29 = 0xA9.
      s.push_back(static_cast<char>(0xC0 | c >> 6));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      s.push_back(static_cast<char>(0xE0 | c >> 12));
      s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return s;
}

// One outline segment: 'L' line, 'Q' quadratic, 'C' cubic; the points after the control points
// end with the segment's end point.
struct Segment {
  char kind;
  std::vector<double> points;
};
using Contour = std::vector<Segment>;

// Records what a font sends, scaled by `scale` (the units per em, to get font units back).
class CRecordingBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  explicit CRecordingBuilder(double scale = 1) : m_scale(scale) {}

  void BeginGlyph(uint32_t glyph) override {
    ++begins;
    lastGlyph = glyph;
  }
  void MoveTo(double x, double y) override {
    // contours and starts grow together here, so equal indexes belong together as long as the
    // first segment follows a MoveTo.
    contours.emplace_back();
    starts.push_back({x * m_scale, y * m_scale});
  }
  void LineTo(double x, double y) override { Add('L', {x, y}); }
  void QuadTo(double cx, double cy, double x, double y) override { Add('Q', {cx, cy, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add('C', {x1, y1, x2, y2, x3, y3});
  }
  // Closing is counted and adds no segment, so a contour holds just what the font sent.
  void ClosePath() override { ++closes; }
  void EndGlyph() override { ++ends; }

  int begins = 0, ends = 0, closes = 0;
  uint32_t lastGlyph = 0;
  std::vector<Contour> contours;
  std::vector<std::vector<double>> starts;

 private:
  void Add(char kind, std::vector<double> p) {
    for (double& v : p) v *= m_scale;
    if (contours.empty()) contours.emplace_back();  // a segment before any MoveTo shows as its own contour
    contours.back().push_back({kind, std::move(p)});
  }
  double m_scale;
};

// The tables of an sfnt file by tag, and back.
using SfntTables = std::map<std::string, std::vector<uint8_t>>;

inline uint32_t BE32(const uint8_t* p) {
  // The upper two bytes are widened to unsigned first, because a byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
}
inline uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Overwrites two bytes that must already exist; AppendBE16 is the one that grows the vector.
inline void PutBE16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}
inline void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  PutBE16(v, at, static_cast<uint16_t>(x >> 16));
  PutBE16(v, at + 2, static_cast<uint16_t>(x));
}
inline void AppendBE16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
inline void AppendBE32(std::vector<uint8_t>& v, uint32_t x) {
  AppendBE16(v, static_cast<uint16_t>(x >> 16));
  AppendBE16(v, static_cast<uint16_t>(x));
}

inline SfntTables ReadSfnt(const std::vector<uint8_t>& file) {
  SfntTables tables;
  const uint16_t count = BE16(&file[4]);
  for (uint16_t i = 0; i < count; ++i) {
    // Table records start at byte 12 and take 16 bytes: tag, checksum, offset, length. The ranges
    // are used as found, so the input must be a well-formed file.
    const uint8_t* r = &file[12 + 16 * i];
    const std::string tag(reinterpret_cast<const char*>(r), 4);
    const uint32_t offset = BE32(r + 8), length = BE32(r + 12);
    tables[tag].assign(file.begin() + offset, file.begin() + offset + length);
  }
  return tables;
}

inline std::vector<uint8_t> WriteSfnt(const SfntTables& tables) {
  std::vector<uint8_t> out;
  AppendBE32(out, 0x00010000);
  AppendBE16(out, static_cast<uint16_t>(tables.size()));
  // The three search fields, and the checksums in the records below, are written as 0.
  AppendBE16(out, 0), AppendBE16(out, 0), AppendBE16(out, 0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    AppendBE32(out, 0);
    AppendBE32(out, offset);
    AppendBE32(out, static_cast<uint32_t>(data.size()));
    // Offsets advance by the padded size while the record keeps the true length: 5 bytes of data
    // move the next table by 8. The loop below pads the same way and walks the same map order, and
    // the offsets are right only while both agree.
    offset += (static_cast<uint32_t>(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

}  // namespace TQ::FontTests
