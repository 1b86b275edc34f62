#include "engine/fonts/pdf/composite_encoding.h"

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF {

namespace {

// A 16-bit value written as a two-byte code, high byte first, in the code form (first byte
// lowest) and back: the same exchange of the two bytes.
inline uint32_t SwapTwoBytes(uint32_t value) { return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF); }

// Collects, per UTF-16 unit, the lowest two-byte value whose text is exactly that unit.
class CReverseCollector final : public IUMapVisitor {
 public:
  explicit CReverseCollector(tq_map<char16_t, uint16_t>& target) : m_target(target) {}
  void Visit(uint32_t code, const char16_t* text, uint32_t length) override {
    if (length != 1 || code > 0xFFFF) return;
    const uint16_t value = static_cast<uint16_t>(SwapTwoBytes(code));
    const auto inserted = m_target.emplace(text[0], value);
    if (!inserted.second && value < inserted.first->second) inserted.first->second = value;
  }

 private:
  tq_map<char16_t, uint16_t>& m_target;
};

// Marks (with 2) the two-byte codes of a Unicode map that are not marked yet.
class CCodeCollector final : public IUMapVisitor {
 public:
  explicit CCodeCollector(tq_vector<uint8_t>& marks) : m_marks(marks) {}
  void Visit(uint32_t code, const char16_t*, uint32_t) override {
    if (code <= 0xFFFF && m_marks[code] == 0) m_marks[code] = 2;
  }

 private:
  tq_vector<uint8_t>& m_marks;
};

}  // namespace

CCompositeFontEncoding::CCompositeFontEncoding(IDictionary* fontDictionary) : CFontEncoding(fontDictionary) {
  IDOMService* dom = fontDictionary ? fontDictionary->GetDOM() : nullptr;
  IObject* encoding = fontDictionary ? fontDictionary->GetResolved("Encoding") : nullptr;
  if (encoding && dom) IgnoreFontDataErrors([&] { dom->LoadCMap(encoding, m_cmap); });

  IDictionary* descendant = GetFont()->GetDescendant();
  if (!descendant) return;
  if (IDictionary* info = descendant->GetDictionary("CIDSystemInfo")) {
    IString* registry = info->GetString("Registry");
    IString* ordering = info->GetString("Ordering");
    if (registry && ordering) {
      const AString name = registry->GetValue() + "-" + ordering->GetValue() + "-UCS2";
      ISmartPtr<CUMap> map;
      IgnoreFontDataErrors([&] { CApp::Instance()->GetUMap(map, name.c_str()); });
      m_ucs2 = map;
    }
  }
  if (IDictionary* info = descendant->GetDictionary("CIDSystemInfo")) {
    IString* registry = info->GetString("Registry");
    IString* ordering = info->GetString("Ordering");
    m_identityCollection =
        registry && ordering && registry->GetValue() == "Adobe" && ordering->GetValue() == "Identity";
  }
  if (IStreamObject* map = descendant->GetStream("CIDToGIDMap")) {
    // Only the first 65,536 CIDs have entries; a longer (or endless) stream is cut there.
    ISmartPtr<IStream> data;
    IgnoreFontDataErrors([&] { data = CFont::DecodeFontStream(map, kMaxCIDToGIDMapBytes, true); });
    if (data) {
      tq_vector<uint8_t> bytes(kMaxCIDToGIDMapBytes);
      data->Rewind();
      uint32_t size = 0;
      while (size < kMaxCIDToGIDMapBytes) {
        const uint32_t read = data->Read(bytes.data() + size, kMaxCIDToGIDMapBytes - size);
        if (read == 0) break;
        size += read;
      }
      m_cidToGlyph.resize(size / 2);
      for (uint32_t i = 0; i < size / 2; ++i)
        m_cidToGlyph[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
  }
}

CCompositeFontEncoding::~CCompositeFontEncoding() = default;

const uint8_t* CCompositeFontEncoding::NextCode(const uint8_t* cursor, const uint8_t* end, uint32_t& code) {
  return m_cmap ? m_cmap->NextCode(cursor, end, code) : nullptr;
}

uint32_t CCompositeFontEncoding::GetCID(uint32_t code) { return m_cmap ? m_cmap->CodeToCID(code, 0) : 0; }

bool CCompositeFontEncoding::AppendCIDText(uint32_t cid, WString& text, bool raw) const {
  if (!m_ucs2) return false;
  WString found;
  if (!m_ucs2->CodeToUnicode(SwapTwoBytes(cid & 0xFFFF), found)) return false;
  AppendMappedText(found, text, raw);
  return true;
}

bool CCompositeFontEncoding::GetUnicode(uint32_t code, WString& text, bool raw) {
  if (AppendToUnicode(code, text, raw)) return true;
  const uint32_t cid = GetCID(code);
  if (AppendCIDText(cid, text, raw)) return true;
  // The identity collection gives CIDs no characters of its own; a font without a program or a
  // ToUnicode map of its own is drawn by a stand-in that knows only characters, so its CIDs are
  // read as them.
  if (!m_identityCollection || m_toUnicode || cid == 0 || cid > 0xFFFF || (cid >= 0xD800 && cid < 0xE000))
    return false;
  if (GetFont()->IsEmbedded()) return false;
  text.push_back(static_cast<char16_t>(cid));
  return true;
}

uint16_t CCompositeFontEncoding::GetGlyph(uint32_t code) {
  const uint32_t cid = GetCID(code);
  if (!m_lookupProgram && m_lookupPending) {
    ISmartPtr<IFontFile> program;
    CFont* font = GetFont();
    IgnoreFontDataErrors([&] { font->GetFontFile(program, true, false); });
    m_lookupProgram = program;
    m_lookupPending = false;
    // What the lookups below ask of the program is fixed with it (a new program resets the
    // cache): found once here, not for each of the many codes a caller may walk.
    m_lookupEmbedded = program && font->GetProgramSource() == CFont::SourceEmbedded;
    CTrueTypeFont* sfnt = dynamic_cast<CTrueTypeFont*>(program.Get());
    m_lookupCFF = sfnt ? sfnt->GetCFFProgram() : nullptr;
  }
  // A CIDToGIDMap names glyphs of the document's own program, never of a stand-in's.
  if (cid < m_cidToGlyph.size() && (m_lookupEmbedded || !m_lookupProgram)) return m_cidToGlyph[cid];
  const uint16_t asGlyph = static_cast<uint16_t>(cid);
  if (!m_lookupProgram) return asGlyph;
  const int32_t format = m_lookupProgram->GetFormat();
  if (format == FontFormatCFF) return m_lookupProgram->GlyphIdFromCode(cid, false);
  if (format != FontFormatTrueType && format != FontFormatOpenTypeCFF) return asGlyph;
  if (m_lookupEmbedded) {
    if (format == FontFormatTrueType) return asGlyph;
    // The CID-keyed CFF program inside the OpenType font maps CIDs by its own charset.
    return m_lookupCFF ? m_lookupCFF->GlyphIdFromCode(cid, false) : asGlyph;
  }
  // A system substitute knows characters, not CIDs: it draws the code's text, the same that
  // text extraction reads.
  WString text;
  if (!GetUnicode(code, text, true) || text.empty()) {
    text.clear();
    if (!AppendCIDText(cid, text, true) || text.empty()) return asGlyph;
  }
  uint32_t unicode = text[0];
  if (unicode >= 0xD800 && unicode < 0xDC00 && text.size() > 1 && text[1] >= 0xDC00 && text[1] < 0xE000)
    unicode = 0x10000 + ((unicode - 0xD800) << 10) + (text[1] - 0xDC00);
  return m_lookupProgram->GlyphIdFromCode(unicode, unicode > 0xFFFF);
}

void CCompositeFontEncoding::BuildReverseMap() {
  m_reverseBuilt = true;
  CReverseCollector collector(m_unitToCID);
  if (m_toUnicode) {
    m_toUnicode->ForEachEntry(collector);
  } else if (m_ucs2) {
    m_ucs2->ForEachEntry(collector);
  }
}

int32_t CCompositeFontEncoding::FindCIDOfUnit(char16_t unit) {
  if (!m_toUnicode && !m_ucs2) return unit;
  if (!m_reverseBuilt) BuildReverseMap();
  const auto found = m_unitToCID.find(unit);
  return found == m_unitToCID.end() ? -1 : found->second;
}

uint32_t CCompositeFontEncoding::FindCode(uint32_t value, int32_t& byteCount, bool byGlyph) {
  byteCount = 0;
  if (!m_cmap || !m_cmap->IsIdentity()) return 0;
  if (byGlyph) {
    if (!m_glyphToCIDBuilt) {
      m_glyphToCIDBuilt = true;
      for (uint32_t cid = 0; cid < m_cidToGlyph.size(); ++cid) {
        m_glyphToCID.emplace(m_cidToGlyph[cid], static_cast<uint16_t>(cid));
      }
    }
    byteCount = 2;
    const auto found = value <= 0xFFFF ? m_glyphToCID.find(static_cast<uint16_t>(value)) : m_glyphToCID.end();
    return found == m_glyphToCID.end() ? 0 : SwapTwoBytes(found->second);
  }
  if (value > 0xFFFF) return 0;
  const int32_t cid = FindCIDOfUnit(static_cast<char16_t>(value));
  if (cid < 0) return 0;
  byteCount = 2;
  return SwapTwoBytes(static_cast<uint32_t>(cid));
}

bool CCompositeFontEncoding::EncodeText(std::u16string_view text, AString& bytes, bool byGlyph) {
  for (char16_t unit : text) {
    int32_t byteCount = 0;
    uint32_t code = FindCode(unit, byteCount, byGlyph);
    if (byteCount == 0) return false;
    for (int32_t i = 0; i < byteCount; ++i, code >>= 8) bytes.push_back(static_cast<char>(code & 0xFF));
  }
  return true;
}

void CCompositeFontEncoding::BuildUnicodeGlyphMap(FontGlyphMap& map) {
  uint32_t privateUse = 0xE000;
  if (m_cmap && !m_cmap->IsIdentity()) {
    tq_set<uint32_t> codes;
    for (ICMap* cmap = m_cmap.Get(); cmap;) {
      for (const auto& entry : cmap->GetCodeMap()) codes.insert(entry.first);
      CCMap* own = dynamic_cast<CCMap*>(cmap);
      cmap = own ? own->GetParent() : nullptr;
    }
    for (uint32_t code : codes) AddToUnicodeGlyphMap(code, map, privateUse);
    return;
  }
  static const uint32_t kRanges[][2] = {
      {0x0000, 0x06FF}, {0x10A0, 0x10FF}, {0x1D00, 0x20FF}, {0xFB00, 0xFDFF}, {0xFE70, 0xFEFF}};
  tq_vector<uint8_t> done(0x10000, 0);
  for (const auto& range : kRanges) {
    for (uint32_t code = range[0]; code <= range[1]; ++code) {
      AddToUnicodeGlyphMap(code, map, privateUse);
      done[code] = 1;
    }
  }
  // The ranges reach few of the codes of a large font (CJK ideographs above all): every other
  // two-byte code the ToUnicode map gives text follows, in ascending order, once each.
  if (!m_toUnicode) return;
  CCodeCollector collector(done);
  m_toUnicode->ForEachEntry(collector);
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (done[code] == 2) AddToUnicodeGlyphMap(code, map, privateUse);
  }
}

void CCompositeFontEncoding::ResetGlyphCache() {
  // The font's program was replaced: ids come from the new one.
  m_lookupProgram = nullptr;
  m_lookupPending = true;
  m_lookupEmbedded = false;
  m_lookupCFF = nullptr;
}

}  // namespace TQ::PDF
