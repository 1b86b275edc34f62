// The repairs one font needs for PDF/A: an embedded program whose advances agree with the PDF
// widths, Unicode maps where the level wants text, a complete and indirect font descriptor,
// CIDSet and CharSet as the level asks, a CMapName that matches its CMap, and the conversion of
// the font kinds a level cannot keep into CIDFontType2 fonts. Each repair and each problem left
// is reported to the conversion.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedding.h"
#include "engine/fonts/pdf/standard_font_metrics.h"
#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Report codes: a repair made; the same number with 0x4000 a problem left.
constexpr int32_t kWidthsCorrected = 0x2036;
constexpr int32_t kWidthsContradicted = 0x4036;
constexpr int32_t kEmbedded = 0x201D;
constexpr int32_t kNotEmbedded = 0x401D;
constexpr int32_t kToUnicodeAdded = 0x202B;
constexpr int32_t kNoToUnicode = 0x402B;
constexpr int32_t kDescriptorRepaired = 0x2035;
constexpr int32_t kMetadataRemoved = 0x203F;
constexpr int32_t kCIDSetChanged = 0x202A;
constexpr int32_t kCMapNameSet = 0x2044;
constexpr int32_t kConvertedToCIDType2 = 0x2042;
constexpr int32_t kCharSetChanged = 0x203B;
constexpr int32_t kWidthsAdded = 0x2029;
constexpr int32_t kGlyphMissing = 0x404D;

// A PDF width and a program advance that differ by no more than this (em units) agree.
constexpr double kWidthTolerance = 0.001;
// An embedded CMap is searched for its name within this many decoded bytes.
constexpr uint64_t kMaxCMapSearch = uint64_t{16} << 20;
// Longest name taken from a CMap's data.
constexpr size_t kMaxCMapName = 127;

bool IsPDFA1(int32_t level) { return level == 0x1A || level == 0x1B; }
bool IsPDFA2Or3(int32_t level) {
  return (level >= 0x2A && level <= 0x2C) || (level >= 0x3A && level <= 0x3C);
}
bool IsKnownLevel(int32_t level) { return IsPDFA1(level) || IsPDFA2Or3(level); }
bool NeedsUnicode(int32_t level) {
  return level == 0x1A || level == 0x2A || level == 0x2C || level == 0x3A || level == 0x3C;
}

AString NameValue(IName* name) { return name ? name->GetValue() : AString(); }

bool HasSubsetTag(std::string_view name) {
  if (name.size() < 7 || name[6] != '+') return false;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

std::string_view WithoutSubsetTag(std::string_view name) {
  while (HasSubsetTag(name)) name.remove_prefix(7);
  return name;
}

bool IsIdentityName(const AString& name) { return name == "Identity-H" || name == "Identity-V"; }

bool IsTextEncodingName(const AString& name) {
  return name == "MacRomanEncoding" || name == "MacExpertEncoding" || name == "WinAnsiEncoding";
}

// A code value (first byte lowest) of the two-byte code of a CID.
constexpr uint32_t CodeOfCID(uint32_t cid) { return ((cid & 0xFF) << 8) | ((cid >> 8) & 0xFF); }

ISmartPtr<CMemoryStream> MemoryOf(const void* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return stream;
}

// A new stream holding `size` bytes (compressed when that pays off), for a reference.
IStreamObject* NewStream(IDOMService* dom, const void* data, size_t size,
                         FlateEffort effort = FlateEffort::Default) {
  ISmartPtr<CMemoryStream> bytes = MemoryOf(data, size);
  return CreateFlateStream(dom, bytes.Get(), nullptr, effort);
}

void AppendLines(AString& out, std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    out += line;
    out += '\n';
  }
}

// The Unicode text of each code of a simple font, as its encoding reads it without clean-up.
void CollectRawTexts(IFontEncoding* encoding, WString (&texts)[256]) {
  for (uint32_t code = 0; code < 256; ++code) {
    texts[code].clear();
    if (encoding) encoding->GetUnicode(code, texts[code], true);
  }
}

AString ToUnicodeText(const WString (&texts)[256]) {
  tq_vector<std::pair<uint32_t, WString>> entries;
  for (uint32_t code = 0; code < 256; ++code) entries.emplace_back(code, texts[code]);
  return ToUnicodeCMapText(entries, 1);
}

AString IdentityCMapText() {
  AString out;
  AppendLines(out, {"%!PS-Adobe-3.0 Resource-CMap",
                    "%%DocumentNeededResources: ProcSet (CIDInit)",
                    "%%IncludeResource: ProcSet (CIDInit)",
                    "%%BeginResource: CMap (Identity)",
                    "%%Title: (Identity-H PDFOrvane Identity 0)",
                    "%%Version: 1.0",
                    "%%EndComments",
                    "/CIDInit /ProcSet findresource begin",
                    "12 dict begin",
                    "begincmap",
                    "/CIDSystemInfo 3 dict dup begin",
                    "/Registry (PDFOrvane) def",
                    "/Ordering (Identity) def",
                    "/Supplement 0 def",
                    "end def",
                    "/CMapName /Identity def",
                    "/CMapVersion 1.0 def",
                    "/CMapType 1 def",
                    "/XUID [1 10 25404 9999] def",
                    "/WMode 0 def",
                    "1 begincodespacerange",
                    "<00> <FF>",
                    "endcodespacerange",
                    "1 begincidrange",
                    "<00> <ff> 0",
                    "endcidrange",
                    "endcmap",
                    "CMapName currentdict /CMap defineresource pop",
                    "end",
                    "end",
                    "%%EndResource",
                    "%%EOF"});
  return out;
}

bool IsPdfWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsPdfDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != 0; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name after the first "/CMapName" of the data that white space and a "/" follow, with its
// #-escapes decoded; false when there is none.
bool FindCMapName(std::string_view data, AString& name) {
  static constexpr std::string_view kKey = "/CMapName";
  for (size_t at = data.find(kKey); at != std::string_view::npos; at = data.find(kKey, at + 1)) {
    size_t pos = at + kKey.size();
    const size_t spaceStart = pos;
    while (pos < data.size() && IsPdfWhiteSpace(data[pos])) ++pos;
    if (pos == spaceStart || pos >= data.size() || data[pos] != '/') continue;
    ++pos;
    AString value;
    while (pos < data.size() && !IsPdfWhiteSpace(data[pos]) && !IsPdfDelimiter(data[pos])) {
      char c = data[pos++];
      if (c == '#' && pos + 1 < data.size() && HexValue(data[pos]) >= 0 && HexValue(data[pos + 1]) >= 0) {
        c = static_cast<char>(HexValue(data[pos]) << 4 | HexValue(data[pos + 1]));
        pos += 2;
      }
      if (value.size() >= kMaxCMapName) return false;
      value += c;
    }
    if (value.empty()) continue;
    name = std::move(value);
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CIDSet

tq_vector<uint8_t> CFont::FindPresentCIDs() {
  tq_vector<uint8_t> present;
  IDictionary* descendant = GetDescendant();
  if (!descendant) return present;
  ISmartPtr<IFontFile> program;
  GetFontFile(program, false, true);
  if (!program || !program->IsValid()) return present;
  const AString subtype = NameValue(descendant->GetName("Subtype"));
  if (subtype == "CIDFontType2") {
    const uint32_t glyphCount = program->GetGlyphCount();
    present.assign(0x10000, 0);
    if (IStreamObject* map = descendant->GetStream("CIDToGIDMap")) {
      // CIDs beyond the map's data have no glyph.
      ISmartPtr<IStream> data = DecodeFontStream(map, kCIDToGIDMapBytes, true);
      const tq_vector<uint8_t> bytes = ReadAll(data.Get());
      for (size_t cid = 0; cid < bytes.size() / 2; ++cid) {
        const uint32_t glyph = uint32_t{bytes[2 * cid]} << 8 | bytes[2 * cid + 1];
        if (glyph != 0 && glyph < glyphCount) present[cid] = 1;
      }
    } else {
      for (uint32_t cid = 1; cid < glyphCount && cid < 0x10000; ++cid) present[cid] = 1;
    }
  } else {
    IFontFile* outlines = program.Get();
    if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(outlines); sfnt && sfnt->GetCFFProgram())
      outlines = sfnt->GetCFFProgram();
    auto* cff = dynamic_cast<CCFFFont*>(outlines);
    present.assign(0x10000, 0);
    if (cff && cff->IsCIDKeyed()) {
      for (uint32_t cid = 1; cid < 0x10000; ++cid) present[cid] = cff->GetCIDGlyph(cid) != 0;
    } else {
      // Glyph ids stand for CIDs in a program that is not CID-keyed.
      for (uint32_t cid = 1; cid < outlines->GetGlyphCount() && cid < 0x10000; ++cid) present[cid] = 1;
    }
  }
  present[0] = 1;
  return present;
}

bool CFont::WriteCIDSet(CConvert2PDFAContext* context, IName* baseFont, IDictionary* descriptor) {
  return WriteCIDSet(context, baseFont, descriptor, nullptr);
}

bool CFont::WriteCIDSet(CConvert2PDFAContext* context, IName* baseFont, IDictionary* descriptor,
                        const tq_vector<uint8_t>* present) {
  if (!context || !baseFont || !descriptor || !HasSubsetTag(baseFont->GetValue())) return false;
  const int32_t level = context->GetLevel();
  if (IsPDFA2Or3(level)) {
    // PDF/A-2 and -3 need none, and one that does not match the program would be a fault.
    if (!descriptor->Get("CIDSet")) return false;
    descriptor->Remove("CIDSet");
    return true;
  }
  if (!IsPDFA1(level)) return false;
  tq_vector<uint8_t> found;
  if (!present) {
    found = FindPresentCIDs();
    present = &found;
  }
  if (present->empty()) return false;
  // One bit per CID, the highest bit of byte 0 for CID 0; the data ends with the byte of the
  // highest CID present.
  tq_vector<uint8_t> bits(0x2000, 0);
  uint32_t highest = 0;
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(present->size(), 0x10000));
  for (uint32_t cid = 0; cid < count; ++cid) {
    if (!(*present)[cid]) continue;
    bits[cid / 8] |= static_cast<uint8_t>(0x80 >> (cid % 8));
    highest = cid;
  }
  bits.resize(highest / 8 + 1);
  IDOMService* dom = GetDictionary()->GetDOM();
  if (!dom) return false;
  IStreamObject* stream = NewStream(dom, bits.data(), bits.size());
  descriptor->Set("CIDSet", dom->GetObjectStorage()->CreateReference(stream));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Composite fonts

void CFont::RepairCMapName(CConvert2PDFAContext* context) {
  IStreamObject* cmap = GetDictionary()->GetStream("Encoding");
  if (!cmap) return;
  ISmartPtr<IStream> data = DecodeFontStream(cmap, kMaxCMapSearch, true);
  if (!data) return;
  const tq_vector<uint8_t> bytes = ReadAll(data.Get());
  AString name;
  if (!FindCMapName(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name))
    return;
  if (NameValue(cmap->GetName("CMapName")) == name && cmap->GetName("CMapName")) return;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  if (!factory) return;
  cmap->Set("CMapName", factory->CreateName(name, true, false));
  context->Report(kCMapNameSet);
}

bool CFont::ConvertToCIDFontType2(CConvert2PDFAContext* context, const FontGlyphMap* remap) {
  IDictionary* dict = GetDictionary();
  IDictionary* descendant = GetDescendant();
  IDOMService* dom = dict->GetDOM();
  if (m_kind != FontKindCIDType0 || !descendant || !dom ||
      !IsIdentityName(NameValue(dict->GetName("Encoding"))))
    return false;
  IDictionary* descriptor = descendant->GetDictionary("FontDescriptor");
  if (!descriptor) return false;
  ISmartPtr<IFontFile> program;
  GetFontFile(program, false, true);
  if (!program || !program->IsValid()) return false;
  // The outlines of an OpenType program are its CFF program's, in the same glyph order: a
  // FontFile2 holds glyf outlines, never a 'CFF ' table.
  IFontFile* outlines = program.Get();
  if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(outlines); sfnt && sfnt->GetCFFProgram())
    outlines = sfnt->GetCFFProgram();
  ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
  ISmartPtr<IStream> holder(written.Get());
  outlines->WriteTrueType(holder, nullptr, nullptr);
  const tq_vector<uint8_t> bytes = ReadAll(written.Get());
  if (bytes.empty()) return false;

  IFontEncoding* encoding = GetEncoding();
  if (!encoding) return false;
  const uint32_t glyphCount = outlines->GetGlyphCount();
  tq_vector<uint8_t> table(kCIDToGIDMapBytes, 0);
  tq_vector<uint8_t> present(0x10000, 0);
  for (uint32_t cid = 0; cid < 0x10000; ++cid) {
    uint16_t glyph = encoding->GetGlyph(CodeOfCID(cid));
    if (remap) {
      auto found = remap->find(glyph);
      glyph = found == remap->end() ? 0 : found->second;
    }
    table[2 * cid] = static_cast<uint8_t>(glyph >> 8);
    table[2 * cid + 1] = static_cast<uint8_t>(glyph);
    present[cid] = glyph != 0 && glyph < glyphCount;
  }
  present[0] = 1;

  IObjectFactory* factory = dom->GetObjectStorage();
  // The descriptor becomes this font's own: another font that shares it keeps its program.
  auto* own = static_cast<IDictionary*>(descriptor->Clone(factory, nullptr));
  descendant->Set("FontDescriptor", factory->CreateReference(own));
  descriptor = own;
  descendant->Set("Subtype", factory->CreateName("CIDFontType2", true, false));
  descriptor->Remove("FontFile");
  descriptor->Remove("FontFile3");
  IStreamObject* file = NewStream(dom, bytes.data(), bytes.size());
  file->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(bytes.size())));
  descriptor->Set("FontFile2", factory->CreateReference(file));
  // 128 KB of mostly runs: the fastest level compresses them nearly as well.
  descendant->Set("CIDToGIDMap",
                  factory->CreateReference(NewStream(dom, table.data(), table.size(), FlateEffort::Fast)));

  // The CIDSet describes the program now embedded.
  if (WriteCIDSet(context, dict->GetName("BaseFont"), descriptor, &present)) context->Report(kCIDSetChanged);
  dict->SetDocObject(nullptr);
  context->Report(kConvertedToCIDType2);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Simple TrueType fonts into Type 0 fonts

void CFont::ConvertToType0(CConvert2PDFAContext* context, const uint16_t (&glyphs)[256],
                           const FontGlyphMap* remap, const FontGlyphMap* shown) {
  IDictionary* dict = GetDictionary();
  IDOMService* dom = dict->GetDOM();
  if (!dom) return;
  IObjectFactory* factory = dom->GetObjectStorage();
  IObject* baseFont = dict->Get("BaseFont");
  IObject* descriptorEntry = dict->Get("FontDescriptor");
  IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
  IGlyphMetrics* metrics = GetGlyphMetrics();
  WString texts[256];
  CollectRawTexts(GetEncoding(), texts);

  uint8_t table[512];
  double widths[256];
  tq_vector<uint8_t> present(256, 0);
  for (uint32_t code = 0; code < 256; ++code) {
    uint16_t glyph = glyphs[code];
    const double width = metrics ? metrics->GetWidth(code) * 1000 : 0;
    // A code without a width of its own that the document does not show keeps no glyph: as a
    // CID its width 0 would contradict the glyph's advance.
    if (width == 0 && shown && !shown->count(glyph)) glyph = 0;
    if (remap) {
      // A glyph the subset does not hold has no id in it.
      auto found = remap->find(glyph);
      glyph = found == remap->end() ? 0 : found->second;
    }
    table[2 * code] = static_cast<uint8_t>(glyph >> 8);
    table[2 * code + 1] = static_cast<uint8_t>(glyph);
    widths[code] = glyph != 0 ? width : 0;
    present[code] = glyph != 0;
  }
  present[0] = 1;

  IDictionary* systemInfo = factory->CreateDictionary(nullptr, false);
  systemInfo->Set("Registry", factory->CreateString("PDFOrvane", true, false));
  systemInfo->Set("Ordering", factory->CreateString("Identity", true, false));
  systemInfo->Set("Supplement", factory->CreateInteger(0));
  // One dictionary for the CMap and the descendant.
  IIndirect* systemInfoRef = factory->CreateReference(systemInfo);

  const AString cmapText = IdentityCMapText();
  IStreamObject* cmap = NewStream(dom, cmapText.data(), cmapText.size());
  cmap->Set("Type", factory->CreateName("CMap", true, false));
  cmap->Set("CMapName", factory->CreateName("Identity", true, false));
  cmap->Set("CIDSystemInfo", systemInfoRef);
  const AString toUnicodeText = ToUnicodeText(texts);
  IStreamObject* toUnicode = NewStream(dom, toUnicodeText.data(), toUnicodeText.size());

  IDictionary* descendant = factory->CreateDictionary(nullptr, false);
  descendant->Set("Type", factory->CreateName("Font", true, false));
  descendant->Set("Subtype", factory->CreateName("CIDFontType2", true, false));
  if (baseFont) descendant->Set("BaseFont", baseFont);
  descendant->Set("CIDSystemInfo", factory->CreateReference(systemInfo));
  if (descriptor) {
    if (WriteCIDSet(context, dict->GetName("BaseFont"), descriptor, &present))
      context->Report(kCIDSetChanged);
    descendant->Set("FontDescriptor", descriptorEntry);
  }
  IArray* w = factory->CreateArray(false);
  IArray* run = factory->CreateArray(false);
  for (double width : widths) run->Insert(factory->CreateNumeric(width, true, false), 0xFFFFFFFF);
  w->Insert(factory->CreateInteger(0), 0xFFFFFFFF);
  w->Insert(run, 0xFFFFFFFF);
  descendant->Set("W", w);
  descendant->Set("CIDToGIDMap", factory->CreateReference(NewStream(dom, table, sizeof table)));
  IArray* descendants = factory->CreateArray(false);
  descendants->Insert(factory->CreateReference(descendant), 0xFFFFFFFF);

  dict->Clear();
  dict->Set("Type", factory->CreateName("Font", true, false));
  dict->Set("Subtype", factory->CreateName("Type0", true, false));
  if (baseFont) dict->Set("BaseFont", baseFont);
  dict->Set("Encoding", factory->CreateReference(cmap));
  dict->Set("DescendantFonts", descendants);
  dict->Set("ToUnicode", factory->CreateReference(toUnicode));
  dict->SetDocObject(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The repair

bool CFont::StandInContradictsWidths(IFontFile* standIn) {
  IFontEncoding* encoding = GetEncoding();
  IGlyphMetrics* metrics = GetGlyphMetrics();
  if (!encoding || !metrics || !standIn->IsValid()) return false;
  for (uint32_t code = 0; code < 256; ++code) {
    const double width = metrics->GetWidth(code);
    if (width == 0 || !std::isfinite(width)) continue;
    const uint16_t glyph = encoding->GetGlyph(code);
    if (glyph != 0 && std::fabs(width - standIn->GetAdvanceWidth(glyph)) > kWidthTolerance + 1e-9) return true;
  }
  return false;
}

void CFont::RepairForPDFA(CConvert2PDFAContext* context, const FontGlyphMap* usedGlyphs) {
  if (!context) return;
  // A conversion detaches this object from its dictionary, which then drops its reference.
  ISmartPtr<IFontEx> self(this);
  IDictionary* dict = GetDictionary();
  IDOMService* dom = dict->GetDOM();
  if (!dom) return;
  IObjectFactory* factory = dom->GetObjectStorage();
  const int32_t level = context->GetLevel();

  // A TrueType font flagged symbolic but given a text encoding, over a program with a Unicode
  // cmap, is a text font: symbolic fonts take no encoding, so the flags say what it is.
  if (m_kind == FontKindTrueType && IsEmbedded() && IsTextEncodingName(NameValue(dict->GetName("Encoding")))) {
    IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
    INumeric* flags = descriptor ? descriptor->GetNumeric("Flags") : nullptr;
    ISmartPtr<IFontFile> program;
    GetFontFile(program, false, true);
    if (flags && (flags->GetInt() & 4) && program && program->IsValid() && program->HasUnicodeCmap()) {
      const int64_t value = (flags->GetInt() & ~int64_t{4}) | 32;
      descriptor->Set("Flags", factory->CreateInteger(static_cast<uint32_t>(value & 0xFFFFFFFF)));
      ReloadDictionary(false);
      context->Report(kDescriptorRepaired);
    }
  }

  // 0. A system stand-in whose advances are not the font's widths (a regular face standing in
  // for a narrow one) would be embedded under widths that contradict it: the multiple-master
  // substitute, whose glyphs are drawn to the widths, is embedded instead.
  if (!IsEmbedded() && (m_kind == FontKindTrueType || m_kind == FontKindType1) && dict->GetArray("Widths")) {
    ISmartPtr<IFontFile> standIn;
    GetFontFile(standIn, true, false);
    if (standIn && m_source == SourceSystem && StandInContradictsWidths(standIn.Get())) {
      SetFontFile(nullptr);
      m_documentTried = true;
      m_fallbackTried = true;
      LoadMultipleMasterFont();
      m_substituted = static_cast<bool>(m_program);
      if (m_encoding) m_encoding->ResetGlyphCache();
      if (!m_program) {
        context->Report(kWidthsContradicted);
        ThrowEngineError(ErrorNonConform);
      }
    }
  }

  // 1. The advances of an embedded TrueType program against the PDF widths: a width that
  // differs by more than the tolerance goes into the map the program is rewritten with.
  FontWidthMap widths;
  if (m_kind == FontKindTrueType) {
    ISmartPtr<IFontFile> program;
    GetFontFile(program, false, true);
    IFontEncoding* encoding = GetEncoding();
    IGlyphMetrics* metrics = GetGlyphMetrics();
    if (program && program->IsValid() && encoding && metrics) {
      tq_set<uint16_t> seen;
      for (uint32_t code = 0; code < 256; ++code) {
        const uint16_t glyph = encoding->GetGlyph(code);
        if (glyph == 0 || seen.count(glyph)) continue;
        const double width = metrics->GetWidth(code);
        if (width == 0 || !std::isfinite(width)) continue;
        seen.insert(glyph);
        if (std::fabs(width - program->GetAdvanceWidth(glyph)) > kWidthTolerance + 1e-9)
          widths[glyph] = width;
      }
    }
    if (!widths.empty()) context->Report(kWidthsCorrected);
  }
  // An embedded Type 1 program is not rewritten: where it has no glyph for a code the content
  // shows, or its advance for a shown glyph is not the PDF width, the font cannot be made to
  // agree, and the file is no PDF/A.
  if (m_kind == FontKindType1 && IsEmbedded() && usedGlyphs && usedGlyphs->count(0)) {
    context->Report(kGlyphMissing);
    ThrowEngineError(ErrorNonConform);
  }
  if (m_kind == FontKindType1 && IsEmbedded()) {
    ISmartPtr<IFontFile> program;
    GetFontFile(program, false, true);
    IFontEncoding* encoding = GetEncoding();
    IGlyphMetrics* metrics = GetGlyphMetrics();
    if (program && program->IsValid() && !program->IsMultipleMaster() && encoding && metrics &&
        program->GetFormat() == FontFormatType1) {
      for (uint32_t code = 0; code < 256; ++code) {
        const uint16_t glyph = encoding->GetGlyph(code);
        if (glyph == 0 || (usedGlyphs && !usedGlyphs->count(glyph))) continue;
        const double width = metrics->GetWidth(code);
        if (!std::isfinite(width) || std::fabs(width - program->GetAdvanceWidth(glyph)) <= kWidthTolerance + 1e-9)
          continue;
        context->Report(kWidthsContradicted);
        ThrowEngineError(ErrorNonConform);
      }
    }
  }

  // The codes' glyphs in the program the font has now: a subset written below renumbers them.
  // A Type 1 font embedded from a TrueType stand-in becomes a TrueType font on the way.
  uint16_t glyphsBefore[256] = {};
  if (m_kind == FontKindTrueType || m_kind == FontKindType1) {
    if (IFontEncoding* encoding = GetEncoding()) {
      for (uint32_t code = 0; code < 256; ++code) glyphsBefore[code] = encoding->GetGlyph(code);
    }
  }

  // 2. Embedding.
  const bool wasEmbedded = IsEmbedded();
  FontGlyphMap used;
  if (usedGlyphs) used = *usedGlyphs;
  bool wroteSubset = false;
  if (!widths.empty() || !wasEmbedded) {
    bool subsetProgram = false;
    if (!wasEmbedded && usedGlyphs) {
      ISmartPtr<IFontFile> program;
      GetFontFile(program, true, false);
      // Only glyf programs are written as subsets, and with them the ids change.
      subsetProgram = program && !program->IsMultipleMaster() && program->GetFormat() == FontFormatTrueType;
    }
    const bool embedded =
        Embed(!wasEmbedded && usedGlyphs ? &used : nullptr, widths.empty() ? nullptr : &widths, true);
    wroteSubset = embedded && subsetProgram;
    if (!wasEmbedded) context->Report(embedded ? kEmbedded : kNotEmbedded);
    if (embedded && !widths.empty()) {
      // Where the program's units per em hold no advance within the tolerance of the PDF width,
      // the PDF width becomes the advance written, so that both agree.
      ISmartPtr<IFontFile> program;
      GetFontFile(program, false, true);
      IArray* array = dict->GetArray("Widths");
      INumeric* first = dict->GetNumeric("FirstChar");
      IFontEncoding* encoding = GetEncoding();
      if (program && array && first && encoding) {
        bool changed = false;
        const int64_t firstCode = first->GetInt();
        for (uint32_t code = 0; code < 256; ++code) {
          const int64_t index = int64_t{code} - firstCode;
          if (index < 0 || index >= array->GetCount()) continue;
          const uint16_t glyph = encoding->GetGlyph(code);
          auto width = widths.find(glyph);
          if (width == widths.end()) continue;
          const double advance = program->GetAdvanceWidth(glyph);
          if (std::fabs(advance - width->second) <= kWidthTolerance + 1e-9) continue;
          array->SetAt(static_cast<uint32_t>(index), factory->CreateNumeric(advance * 1000, true, false));
          changed = true;
        }
        if (changed) ReloadDictionary(false);
      }
    }
  }
  const FontGlyphMap* remap = wroteSubset ? &used : nullptr;

  // 3. Unicode text where the level asks for it.
  if (NeedsUnicode(level) && !dict->GetStream("ToUnicode")) {
    const AString encodingName = NameValue(dict->GetName("Encoding"));
    if (IsComposite()) {
      if (!(level == 0x1A && IsIdentityName(encodingName))) context->Report(kNoToUnicode);
    } else {
      bool needed = true;
      if (level != 0x1A && m_kind == FontKindTrueType && !IsSymbolic()) needed = false;
      if (IsTextEncodingName(encodingName)) needed = false;
      IObject* encoding = dict->GetResolved("Encoding");
      if ((!encoding || encoding->GetType() != ObjectName) &&
          FindStandardFontMetrics(WithoutSubsetTag(NameValue(dict->GetName("BaseFont")))))
        needed = false;
      if (needed) {
        WString texts[256];
        CollectRawTexts(GetEncoding(), texts);
        const AString text = ToUnicodeText(texts);
        dict->Set("ToUnicode", factory->CreateReference(NewStream(dom, text.data(), text.size())));
        context->Report(kToUnicodeAdded);
      }
    }
  }

  // 4. and 5. The font descriptor: indirect, without Metadata on its program, and complete.
  IDictionary* target = IsComposite() ? GetDescendant() : dict;
  if (target) {
    if (IObject* entry = target->Get("FontDescriptor"); entry && entry->GetType() == ObjectDictionary) {
      target->Set("FontDescriptor", factory->CreateReference(entry));
      context->Report(kDescriptorRepaired);
    }
  }
  if (IDictionary* descriptor = target ? target->GetDictionary("FontDescriptor") : nullptr) {
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
      IStreamObject* file = descriptor->GetStream(key);
      if (file && file->Get("Metadata")) {
        file->Remove("Metadata");
        context->Report(kMetadataRemoved);
      }
    }
    ISmartPtr<IFontFile> program;
    GetFontFile(program, false, true);
    if (program && !program->IsValid()) program = nullptr;
    const std::pair<const char*, double> entries[] = {{"Ascent", program ? program->GetAscent() * 1000 : 0},
                                                      {"Descent", program ? program->GetDescent() * 1000 : 0},
                                                      {"ItalicAngle", 0},
                                                      {"CapHeight", 0},
                                                      {"StemV", 0}};
    bool added = false;
    for (const auto& [key, value] : entries) {
      if (descriptor->Get(key)) continue;
      descriptor->Set(key, factory->CreateNumeric(std::isfinite(value) ? value : 0, true, false));
      added = true;
    }
    if (added) context->Report(kDescriptorRepaired);
  }

  // 6. Composite fonts. The CIDSet comes last, so that it describes the program that stays.
  if (IsComposite()) {
    RepairCMapName(context);
    if (ConvertToCIDFontType2(context, remap)) return;
    IDictionary* descendant = GetDescendant();
    IDictionary* descriptor = descendant ? descendant->GetDictionary("FontDescriptor") : nullptr;
    if (WriteCIDSet(context, dict->GetName("BaseFont"), descriptor)) context->Report(kCIDSetChanged);
    return;
  }

  // 7. Simple fonts.
  IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
  if (m_kind == FontKindType1 && descriptor && HasSubsetTag(NameValue(dict->GetName("BaseFont")))) {
    if (IsPDFA1(level)) {
      ISmartPtr<IFontFile> program;
      GetFontFile(program, false, true);
      tq_set<AString> names;
      if (program && program->IsValid()) program->GetGlyphNames(names);
      AString charSet;
      for (const AString& name : names) {
        if (name == ".notdef") continue;
        charSet += '/';
        charSet += name;
      }
      descriptor->Set("CharSet", factory->CreateString(charSet, true, false));
      context->Report(kCharSetChanged);
    } else if (IsPDFA2Or3(level) && descriptor->Get("CharSet")) {
      descriptor->Remove("CharSet");
      context->Report(kCharSetChanged);
    }
  }
  if (m_kind == FontKindType1 && !dict->Get("Widths")) {
    IGlyphMetrics* metrics = GetGlyphMetrics();
    IArray* array = factory->CreateArray(false);
    for (uint32_t code = 0; code < 256; ++code)
      array->Insert(factory->CreateNumeric(metrics ? metrics->GetWidth(code) * 1000 : 0, true, false),
                    0xFFFFFFFF);
    dict->Set("FirstChar", factory->CreateInteger(0));
    dict->Set("LastChar", factory->CreateInteger(255));
    dict->Set("Widths", array);
    ReloadDictionary(false);
    context->Report(kWidthsAdded);
  }
  // A level this repair does not know gets no new Unicode map from a conversion either.
  if (m_kind == FontKindTrueType && IsKnownLevel(level)) {
    IObject* encoding = dict->GetResolved("Encoding");
    const bool textEncoding = encoding && encoding->GetType() == ObjectName &&
                              IsTextEncodingName(static_cast<IName*>(encoding)->GetValue());
    const bool showsNoGlyph = usedGlyphs && usedGlyphs->count(0) != 0;
    if (!textEncoding || showsNoGlyph) {
      if (!wroteSubset) {
        // Ids of the program now embedded (the one step 2 left when it wrote no subset).
        if (IFontEncoding* current = GetEncoding()) {
          for (uint32_t code = 0; code < 256; ++code) glyphsBefore[code] = current->GetGlyph(code);
        }
      }
      ConvertToType0(context, glyphsBefore, remap, usedGlyphs);
    }
  }
}

}  // namespace PDF
}  // namespace TQ
