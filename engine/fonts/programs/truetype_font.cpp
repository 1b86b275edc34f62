#include "engine/fonts/programs/truetype_font.h"

#include <cstring>
#include <string>

#include "engine/fonts/programs/cff_subset.h"
#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {

namespace {

// The file's bytes as the table directory sees them: with a key, each of the first 32 bytes is
// XORed with key byte 31 − offset.
struct DirectoryBytes {
  FontBytes bytes;
  const uint8_t* key;

  uint8_t U8(uint64_t o) const {
    uint8_t b = bytes.U8(o);
    if (key && o < 32) b ^= key[31 - o];
    return b;
  }
  uint16_t U16(uint64_t o) const { return static_cast<uint16_t>(U8(o) << 8 | U8(o + 1)); }
  uint32_t U32(uint64_t o) const {
    return uint32_t{U8(o)} << 24 | uint32_t{U8(o + 1)} << 16 | uint32_t{U8(o + 2)} << 8 | U8(o + 3);
  }
  bool Has(uint64_t o, uint64_t n) const { return bytes.Has(o, n); }
};

// The records of the offset table at `offset`: numTables cut to what the data can hold.
uint32_t DirectoryCount(const DirectoryBytes& file, uint32_t offset) {
  if (!file.Has(offset, 12)) return 0;
  const uint32_t count = file.U16(offset + 4);
  const uint32_t limit = (file.bytes.length - 12) / 16;
  return count < limit ? count : limit;
}

// A table of the face at `offset`, cut to the data.
FontBytes FindDirectoryTable(const DirectoryBytes& file, uint32_t offset, uint32_t tag) {
  const uint32_t count = DirectoryCount(file, offset);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = uint64_t{offset} + 12 + uint64_t{i} * 16;
    if (!file.Has(record, 16)) break;
    if (file.U32(record) != tag) continue;
    return file.bytes.Sub(file.U32(record + 8), file.U32(record + 12));
  }
  return {};
}

// The first platform-3 English (0x0409) record of nameId, decoded from UTF-16BE.
WString NameFromTable(FontBytes name, uint16_t nameId) {
  WString text;
  if (!name.Has(0, 6)) return text;
  uint32_t count = name.U16(2);
  const uint32_t limit = (name.length - 6) / 12;
  if (count > limit) count = limit;
  const uint32_t storage = name.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = 6 + i * 12;
    if (name.U16(record) != 3 || name.U16(record + 4) != 0x0409 || name.U16(record + 6) != nameId) continue;
    const uint32_t length = name.U16(record + 8);
    const uint64_t start = uint64_t{storage} + name.U16(record + 10);
    if (!name.Has(start, length)) continue;
    text.reserve(length / 2);
    for (uint32_t k = 0; k + 1 < length; k += 2) text.push_back(static_cast<char16_t>(name.U16(start + k)));
    return text;
  }
  return text;
}

bool IsWeightSuffix(const char16_t* rest, size_t length) {
  static const char* const kSuffixes[] = {" Extralight", " Light",    " Semilight", " Medium",
                                          " Semibold",   " Demibold", " Extrabold", " Black"};
  for (const char* suffix : kSuffixes) {
    const size_t n = std::strlen(suffix);
    if (n != length) continue;
    size_t k = 0;
    while (k < n && rest[k] == static_cast<char16_t>(suffix[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

size_t WideLength(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

uint32_t ReadFontTables(TTFTableSet& set, const uint8_t* data, uint32_t length, uint32_t& faceIndex,
                        bool copy, const uint8_t* key, const tq_set<uint32_t>* wanted,
                        const char16_t* faceName, uint16_t nameId) {
  if (!data || length < 4) return 0;
  const DirectoryBytes file{{data, length}, key};
  uint32_t faceCount = 1;
  uint32_t offset = 0;
  if (file.U32(0) == FontTag('t', 't', 'c', 'f')) {
    if (length < 16) return 0;
    faceCount = file.U32(8);
    if (faceName && *faceName) {
      const size_t wantedLength = WideLength(faceName);
      bool exact = false;
      uint32_t fallback = UINT32_MAX;
      // Faces that share a directory share its name, which is read once. Directories that
      // differ but overlap could still make the search read the same records again and again:
      // it reads at most as many directory and name records as the file could hold four times
      // over, and keeps what it found by then.
      tq_map<uint32_t, WString> names;
      const uint64_t budget = 4 * (uint64_t{length} / 12 + 1);
      uint64_t work = 0;
      for (uint32_t i = faceIndex; i < faceCount; ++i) {
        const uint64_t entry = 12 + uint64_t{i} * 4;
        if (!file.Has(entry, 4)) break;
        const uint32_t directory = file.U32(entry);
        auto known = names.find(directory);
        if (known == names.end()) {
          if (work > budget) break;
          const FontBytes table = FindDirectoryTable(file, directory, FontTag('n', 'a', 'm', 'e'));
          work += 1 + DirectoryCount(file, directory) + (table.length / 12);
          known = names.emplace(directory, NameFromTable(table, nameId)).first;
        }
        const WString& name = known->second;
        if (name.size() == wantedLength && name.compare(0, wantedLength, faceName, wantedLength) == 0) {
          faceIndex = i;
          exact = true;
          break;
        }
        if (fallback == UINT32_MAX && name.size() > wantedLength &&
            name.compare(0, wantedLength, faceName, wantedLength) == 0 &&
            IsWeightSuffix(name.data() + wantedLength, name.size() - wantedLength)) {
          fallback = i;
        }
      }
      if (!exact && fallback != UINT32_MAX) faceIndex = fallback;
    }
    const uint64_t entry = 12 + uint64_t{faceIndex} * 4;
    if (faceIndex >= faceCount || !file.Has(entry, 4)) return faceCount;
    offset = file.U32(entry);
  } else {
    faceIndex = 0;
  }

  if (offset > length || length - offset < 12) return faceCount;
  const uint32_t count = DirectoryCount(file, offset);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = uint64_t{offset} + 12 + uint64_t{i} * 16;
    if (!file.Has(record, 16)) break;
    const uint32_t tag = file.U32(record);
    if (wanted && wanted->count(tag) == 0) continue;
    const FontBytes table = file.bytes.Sub(file.U32(record + 8), file.U32(record + 12));
    set.AddTable(tag, table.length, table.data ? table.data : data + length, copy);
  }
  return faceCount;
}

CTrueTypeFont::CTrueTypeFont(IStream* stream, bool symbolic, const uint8_t* key, const char16_t* nameOverride,
                             uint32_t faceIndex, const char16_t* faceName, uint16_t nameId, bool embedded)
    : CFontFile(stream, false, 0, 0), m_symbolic(symbolic), m_embedded(embedded), m_faceIndex(faceIndex) {
  if (key) {
    std::memcpy(m_key, key, sizeof(m_key));
    m_hasKey = true;
  }
  if (nameOverride) m_nameOverride.assign(nameOverride);
  m_faceCount = ReadFontTables(m_tables, m_data, m_length, m_faceIndex, false, m_hasKey ? m_key : nullptr,
                               nullptr, faceName, nameId);
  ReadTables();
}

CTrueTypeFont::~CTrueTypeFont() = default;

FontBytes CTrueTypeFont::Table(uint32_t tag) {
  const TTFTable* table = m_tables.FindTable(tag);
  if (!table) return {};
  return {table->GetData(), table->GetLength()};
}

void CTrueTypeFont::ReadTables() {
  if (FontBytes maxp = Table(FontTag('m', 'a', 'x', 'p')); maxp.length > 5) m_numGlyphs = maxp.U16(4);

  if (FontBytes head = Table(FontTag('h', 'e', 'a', 'd')); head.length > 53) {
    m_indexToLocFormat = head.U16(50);
    m_unitsPerEm = head.U16(18);
    if (m_unitsPerEm != 0) {
      const double upem = m_unitsPerEm;
      const int32_t xMin = head.S16(36), yMin = head.S16(38), xMax = head.S16(40), yMax = head.S16(42);
      m_bbox = tq_rect(xMin / upem, yMin / upem, (xMax - xMin) / upem, (yMax - yMin) / upem);
    }
  }
  // A font without an em cannot scale anything: it stays invalid and answers no metric.
  const double upem = m_unitsPerEm != 0 ? m_unitsPerEm : 1;

  if (FontBytes hhea = Table(FontTag('h', 'h', 'e', 'a')); hhea.length > 35) {
    m_numberOfHMetrics = hhea.U16(34);
    m_ascent = hhea.S16(4) / upem;
    m_descent = hhea.S16(6) / upem;
    m_lineGap = hhea.S16(8) / upem;
  }
  m_loca = Table(FontTag('l', 'o', 'c', 'a'));
  m_glyf = Table(FontTag('g', 'l', 'y', 'f'));

  if (const TTFTable* cff = m_tables.FindTable(FontTag('C', 'F', 'F', ' '))) {
    const char16_t* name = m_nameOverride.empty() ? nullptr : m_nameOverride.c_str();
    const uint8_t* at = cff->GetData();
    ISmartPtr<IFontFile> program;
    if (cff->GetLength() != 0 && GetStream() && m_data && at >= m_data && at - m_data <= m_length &&
        m_length - (at - m_data) >= cff->GetLength()) {
      // The table lies in the program's own bytes: the CFF reader works on them in place. A CJK
      // face's table runs to tens of megabytes, of which a page reads a few glyphs.
      program = OpenCFFFont(GetStream(), static_cast<uint64_t>(at - m_data), cff->GetLength(), name);
    } else {
      ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
      if (cff->GetLength() != 0) copy->Write(at, cff->GetLength());
      program = OpenCFFFont(copy.Get(), 0, 0, name);
    }
    if (program && program->IsValid()) {
      m_cff = std::move(program);
    } else if (m_glyf.Empty()) {
      // Outlines the CFF reader refuses draw nothing: the font is as unreadable as CFF2 here.
      m_outlinesUnreadable = true;
    }
  } else if (m_glyf.Empty() && m_tables.FindTable(FontTag('C', 'F', 'F', '2'))) {
    m_cff2 = true;
    InstanceCFF2Outlines();
    // Outlines that cannot be read draw nothing; callers fall back to another font.
    if (!m_cff) m_outlinesUnreadable = true;
  }

  m_gsub = Table(FontTag('G', 'S', 'U', 'B'));
  m_math = Table(FontTag('M', 'A', 'T', 'H'));
  ReadMathTables();
  m_hmtx = Table(FontTag('h', 'm', 't', 'x'));

  m_cmap = Table(FontTag('c', 'm', 'a', 'p'));
  if (m_cmap.length >= 4) {
    uint32_t count = m_cmap.U16(2);
    const uint32_t limit = (m_cmap.length - 4) / 8;
    if (count > limit) count = limit;
    FontBytes* const slots[] = {&m_cmap31, &m_cmap310, &m_cmap30, &m_cmap10};
    const uint16_t ids[][2] = {{3, 1}, {3, 10}, {3, 0}, {1, 0}};
    for (int s = 0; s < 4; ++s) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = 4 + i * 8;
        if (m_cmap.U16(record) != ids[s][0] || m_cmap.U16(record + 2) != ids[s][1]) continue;
        const uint32_t offset = m_cmap.U32(record + 4);
        if (!m_cmap.Has(offset, 2)) continue;
        // The subtable runs to the end of the cmap table: every read stays inside the table.
        *slots[s] = m_cmap.Sub(offset);
        break;
      }
    }
    // Unicode subtables of platform 0 stand in for the Windows ones when those are absent: the
    // best BMP one for (3,1), a format 12 one for (3,10).
    if (m_cmap31.Empty() && m_cmap310.Empty()) {
      int bestBmp = -1, bestFull = -1;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = 4 + i * 8;
        const uint16_t encoding = m_cmap.U16(record + 2);
        const uint32_t offset = m_cmap.U32(record + 4);
        // Encoding 5 holds variation sequences, 14 its format: no characters of their own.
        if (m_cmap.U16(record) != 0 || encoding == 5 || encoding > 6 || !m_cmap.Has(offset, 2)) continue;
        const uint16_t format = m_cmap.U16(offset);
        if (format == 12 && encoding > bestFull) {
          bestFull = encoding;
          m_cmap310 = m_cmap.Sub(offset);
        } else if ((format == 4 || format == 6 || format == 0) && encoding > bestBmp) {
          bestBmp = encoding;
          m_cmap31 = m_cmap.Sub(offset);
        }
      }
      if (m_cmap31.Empty()) m_cmap31 = m_cmap310;
    }
  }

  m_post = Table(FontTag('p', 'o', 's', 't'));
  if (m_post.length >= 32) {
    m_italicAngle = m_post.S32(4) / 65536.0;
    m_italic = m_italicAngle > 5 || m_italicAngle < -5;
  }
  m_name = Table(FontTag('n', 'a', 'm', 'e'));
  m_fvar = Table(FontTag('f', 'v', 'a', 'r'));
  m_avar = Table(FontTag('a', 'v', 'a', 'r'));
  m_gvar = Table(FontTag('g', 'v', 'a', 'r'));
  m_hvar = Table(FontTag('H', 'V', 'A', 'R'));

  m_os2 = Table(FontTag('O', 'S', '/', '2'));
  if (m_os2.length >= 78 && m_os2.U16(74) != 0 && m_os2.U16(76) != 0) {
    m_ascent = m_os2.U16(74) / upem;
    // usWinDescent counts down from the baseline; the descent is below it, as every program gives it.
    m_descent = -m_os2.U16(76) / upem;
    m_lineGap = m_os2.S16(72) / upem;
    m_avgCharWidth = m_os2.S16(2) / upem;
    m_strikeoutPosition = m_os2.S16(28) / upem;
    m_strikeoutSize = m_os2.S16(26) / upem;
    m_weight = m_os2.U16(4);
    m_widthClass = m_os2.U16(6);
    if (m_os2.U16(62) & 1) m_italic = true;
  }

  if (FontBytes dttf = Table(FontTag('d', 't', 't', 'f')); dttf.length >= 18 && dttf.U16(12) == 1) {
    const uint32_t count = dttf.U16(16);
    if (dttf.length >= (count + 9) * 2) {
      for (uint32_t i = 0; i < count; ++i) m_dttf[dttf.U16(18 + 2 * i)] = static_cast<uint16_t>(i);
    }
  }
}

bool CTrueTypeFont::IsValid() { return m_numGlyphs != 0 && m_unitsPerEm != 0 && !m_outlinesUnreadable; }

WString CTrueTypeFont::ReadName(uint16_t nameId) const { return NameFromTable(m_name, nameId); }

void CTrueTypeFont::GetFamilyName(WString& name) {
  name = m_nameOverride.empty() ? ReadName(1) : m_nameOverride;
}

void CTrueTypeFont::GetPostScriptName(WString& name) {
  if (!m_nameOverride.empty()) {
    name = m_nameOverride;
    return;
  }
  name = ReadName(6);
  if (!name.empty()) return;
  name = ReadName(4);
  std::erase(name, u' ');
}

void CTrueTypeFont::GetFullName(WString& name) {
  if (m_nameOverride.empty()) name = ReadName(4);
  if (name.empty() || !m_nameOverride.empty()) GetPostScriptName(name);
}

void CTrueTypeFont::InstanceCFF2Outlines() {
  const TTFTable* table = m_tables.FindTable(FontTag('C', 'F', 'F', '2'));
  if (!table) return;
  // The name table is read after the outlines.
  const WString name = NameFromTable(Table(FontTag('n', 'a', 'm', 'e')), 6);
  AString ascii;
  for (char16_t c : name) {
    if (c > 32 && c < 127) ascii.push_back(static_cast<char>(c));
  }
  // The post names name the glyphs of the CFF program, uniquely, as simple fonts reach them by
  // name; a glyph without one gets a name of its number.
  if (m_post.Empty()) m_post = Table(FontTag('p', 'o', 's', 't'));
  std::call_once(m_postNamesOnce, [this] { BuildPostNames(); });
  tq_vector<AString> names(m_numGlyphs);
  tq_set<AString> taken;
  for (const PostName& entry : m_postNames) {
    AString text(entry.text, entry.length);
    if (entry.glyph < names.size() && names[entry.glyph].empty() && !taken.count(text)) {
      taken.insert(text);
      names[entry.glyph] = std::move(text);
    }
  }
  for (uint32_t glyph = 0; glyph < names.size(); ++glyph) {
    if (!names[glyph].empty()) continue;
    AString text = glyph == 0 ? AString(".notdef") : "glyph" + AString(std::to_string(glyph).c_str());
    while (taken.count(text)) text += "_";
    taken.insert(text);
    names[glyph] = std::move(text);
  }
  tq_vector<uint8_t> instance = InstanceCFF2(table->GetData(), table->GetLength(), m_coords, ascii, &names);
  if (instance.empty()) return;
  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  copy->Write(instance.data(), static_cast<uint32_t>(instance.size()));
  ISmartPtr<IFontFile> program =
      OpenCFFFont(copy.Get(), 0, 0, m_nameOverride.empty() ? nullptr : m_nameOverride.c_str());
  if (!program || !program->IsValid()) return;
  m_cff = std::move(program);
  m_cff2Instance = std::move(instance);
}

double CTrueTypeFont::GetAdvanceWidth(uint32_t glyph) {
  if (m_numberOfHMetrics == 0 || m_hmtx.Empty() || m_unitsPerEm == 0) return 0;
  const uint32_t index = glyph < m_numberOfHMetrics ? glyph : m_numberOfHMetrics - 1u;
  if (!m_hmtx.Has(uint64_t{index} * 4, 4)) return 0;
  double advance = m_hmtx.U16(uint64_t{index} * 4);
  if (!m_coords.empty()) advance += m_hvar.Empty() ? PhantomAdvanceDelta(glyph) : AdvanceDelta(glyph);
  return advance / m_unitsPerEm;
}

void CTrueTypeFont::GlyphsToCodes(const uint16_t* glyphs, uint16_t* codes, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) codes[i] = Remap(glyphs[i]);
}

}  // namespace TQ
