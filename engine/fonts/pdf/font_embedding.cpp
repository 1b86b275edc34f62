// Writing a font's program into its document: whole, as a subset of the glyphs in use, or as a
// TrueType conversion of a multiple-master substitute; the width entries and CIDToGIDMap that
// go with it; and the TrueType form of any font's program for consumers outside PDF.

#include "engine/fonts/pdf/font_embedding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_builders.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/fonts/pdf/simple_encoding.h"
#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/cff_subset.h"
#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/ttf_subset.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/glyph_name_tables.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

// ---------------------------------------------------------------------------------------------
// Shared pieces

CWidthRuns::CWidthRuns(IObjectFactory* factory) : m_factory(factory), m_array(factory->CreateArray(false)) {}

void CWidthRuns::Add(uint32_t cid, double width) {
  if (!m_run || int64_t{cid} != m_previous + 1 || m_runCount >= kMaxRun) {
    m_array->Insert(m_factory->CreateInteger(cid), 0xFFFFFFFF);
    m_run = m_factory->CreateArray(false);
    m_array->Insert(m_run, 0xFFFFFFFF);
    m_runCount = 0;
  }
  m_run->Insert(m_factory->CreateNumeric(width, true, false), 0xFFFFFFFF);
  ++m_runCount;
  m_previous = cid;
}

AString SubsetTagFrom(std::string_view seed) {
  // FNV-1a over the seed, then one letter from each step of a mixing generator.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : seed) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  // Readers take names starting "DF" or "DLC" for a family of East Asian fonts that only draw
  // right with their hinting turned on, so a tag of that shape would change how our subset draws:
  // such tags are drawn again.
  AString tag;
  do {
    tag.clear();
    for (int i = 0; i < 6; ++i) {
      hash ^= hash >> 29;
      hash *= 0xBF58476D1CE4E5B9ull;
      hash ^= hash >> 32;
      tag += static_cast<char>('A' + hash % 26);
    }
  } while (tag.compare(0, 2, "DF") == 0 || tag.compare(0, 3, "DLC") == 0);
  tag += '+';
  return tag;
}

namespace {

AString NameValue(IName* name) { return name ? name->GetValue() : AString(); }

bool HasSubsetTag(const AString& name) {
  if (name.size() < 7 || name[6] != '+') return false;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

bool IsIdentityEncoding(IDictionary* font) {
  const AString encoding = NameValue(font->GetName("Encoding"));
  return encoding == "Identity-H" || encoding == "Identity-V";
}

// The count of numbers inside the sub-arrays of a W array.
uint32_t CountRunWidths(IArray* widths) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < widths->GetCount(); ++i) {
    if (IArray* run = widths->GetArrayAt(i)) count += run->GetCount();
  }
  return count;
}

// The 65,536 entries of a CIDToGIDMap stream over `table` (entries the stream lacks are kept).
void ReadCIDToGIDMap(IStreamObject* map, tq_vector<uint16_t>& table) {
  ISmartPtr<IStream> data = CFont::DecodeFontStream(map, kCIDToGIDMapBytes, true);
  if (!data) return;
  tq_vector<uint8_t> bytes(kCIDToGIDMapBytes);
  data->Rewind();
  uint32_t size = 0;
  while (size < kCIDToGIDMapBytes) {
    const uint32_t read = data->Read(bytes.data() + size, kCIDToGIDMapBytes - size);
    if (read == 0) break;
    size += read;
  }
  for (uint32_t i = 0; i < size / 2; ++i)
    table[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

IIndirect* WriteCIDToGIDMap(IDOMService* dom, const tq_vector<uint16_t>& table) {
  tq_vector<uint8_t> bytes(kCIDToGIDMapBytes);
  for (uint32_t i = 0; i < 0x10000; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(table[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(table[i]);
  }
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  data->Write(bytes.data(), kCIDToGIDMapBytes);
  data->Rewind();
  return dom->GetObjectStorage()->CreateReference(CreateFlateStream(dom, data.Get()));
}

// A code value (first byte lowest) of the two-byte code of a CID.
constexpr uint32_t CodeOfCID(uint32_t cid) { return ((cid & 0xFF) << 8) | ((cid >> 8) & 0xFF); }

// numGlyphs of the maxp table of an sfnt file; 0 without one.
uint32_t SfntGlyphCount(const tq_vector<uint8_t>& bytes) {
  const FontBytes file{bytes.data(), static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX))};
  const uint32_t tables = file.U16(4);
  for (uint32_t i = 0; i < tables; ++i) {
    const uint64_t record = 12 + uint64_t{i} * 16;
    if (file.U32(record) == FontTag('m', 'a', 'x', 'p')) return file.U16(uint64_t{file.U32(record + 8)} + 4);
  }
  return 0;
}

// A .pfb program's segments joined into the plain form a FontFile holds.
void JoinPfbSegments(tq_vector<uint8_t>& data) {
  if (data.size() < 6 || data[0] != 0x80 || (data[1] != 1 && data[1] != 2)) return;
  tq_vector<uint8_t> joined;
  size_t pos = 0;
  while (pos + 6 <= data.size() && data[pos] == 0x80 && data[pos + 1] != 3) {
    uint64_t size =
        data[pos + 2] | (data[pos + 3] << 8) | (data[pos + 4] << 16) | (uint64_t{data[pos + 5]} << 24);
    pos += 6;
    if (size > data.size() - pos) size = data.size() - pos;
    joined.insert(joined.end(), data.begin() + pos, data.begin() + pos + size);
    pos += size;
  }
  data.swap(joined);
}

// The offset of `word` in `data` from `from` on, or the size when it is not there.
size_t FindBytes(std::string_view data, size_t from, std::string_view word) {
  const size_t at = data.find(word, from);
  return at == std::string_view::npos ? data.size() : at;
}

// Readers disagree on the codes of a TrueType font whose dictionary names no base encoding
// (standard or WinAnsi), and its program, once embedded, settles nothing: a font that was drawn
// by a stand-in gets the names it was drawn with, as WinAnsi and the differences from it.
void WriteUsedEncoding(IDictionary* dict, IObjectFactory* factory, CSimpleFontEncoding* encoding) {
  IObject* entry = dict->GetResolved("Encoding");
  if (entry && entry->GetType() != ObjectDictionary) return;
  if (entry && static_cast<IDictionary*>(entry)->GetName("BaseEncoding")) return;
  IArray* differences = factory->CreateArray(false);
  int64_t previous = -2;
  for (uint32_t code = 0; code < 256; ++code) {
    const char* winAnsi = GlyphNameEncodingTables::WinAnsiEncodingNames[code];
    if (winAnsi == GlyphNameEncodingTables::NotdefGlyphName) winAnsi = "";
    std::string_view name = encoding->GetGlyphName(code);
    if (name == winAnsi) continue;
    if (name.empty()) name = GlyphNameEncodingTables::NotdefGlyphName;
    if (previous + 1 != code) differences->Insert(factory->CreateInteger(code), 0xFFFFFFFF);
    differences->Insert(factory->CreateName(AString(name), true, false), 0xFFFFFFFF);
    previous = code;
  }
  IDictionary* written = factory->CreateDictionary(nullptr, false);
  written->Set("Type", factory->CreateName("Encoding", true, false));
  written->Set("BaseEncoding", factory->CreateName("WinAnsiEncoding", true, false));
  if (differences->GetCount() > 0) written->Set("Differences", differences);
  dict->Set("Encoding", written);
}

}  // namespace

// The program writer keeps the new ids to itself, so the same subsetting runs here over the
// tables that decide them.
void FillSubsetGlyphIds(IFontFile* program, FontGlyphMap& usedGlyphs) {
  auto* sfnt = dynamic_cast<CTrueTypeFont*>(program);
  IStream* stream = program->GetStream();
  if (!sfnt || sfnt->GetCFFProgram() || !stream) return;
  uint64_t length = 0;
  const uint8_t* data = stream->GetBuffer(length, 0);
  if (!data || length > UINT32_MAX) return;
  static const uint32_t kTables[] = {FontTag('h', 'e', 'a', 'd'), FontTag('h', 'h', 'e', 'a'),
                                     FontTag('l', 'o', 'c', 'a'), FontTag('m', 'a', 'x', 'p'),
                                     FontTag('g', 'l', 'y', 'f'), FontTag('h', 'm', 't', 'x')};
  const tq_set<uint32_t> wanted(std::begin(kTables), std::end(kTables));
  TTFTableSet set;
  uint32_t face = sfnt->GetFaceIndex();
  ReadFontTables(set, data, static_cast<uint32_t>(length), face, false, nullptr, &wanted, nullptr, 1);
  FontGlyphMap codes;
  FontGlyphMap kept;
  for (const auto& used : usedGlyphs) kept.emplace(used.first, used.first);
  SubsetTrueTypeTables(set, codes, kept);
  for (auto& [glyph, id] : usedGlyphs) {
    auto found = kept.find(glyph);
    id = found == kept.end() ? 0 : found->second;
  }
}

namespace {

// The entry text of one code: its whole text as UTF-16BE hex, FFFD when the text is empty or
// starts with 0; as long as a map reader keeps (CUMap::kMaxTextUnits units).
void AppendUnicodeHex(AString& out, const WString& text) {
  char buffer[8];
  if (text.empty() || text[0] == 0) {
    out += "FFFD";
    return;
  }
  const size_t units = std::min<size_t>(text.size(), CUMap::kMaxTextUnits);
  for (size_t i = 0; i < units; ++i) {
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(text[i]));
    out += buffer;
  }
}

void AppendLines(AString& out, std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    out += line;
    out += '\n';
  }
}

}  // namespace

AString ToUnicodeCMapText(const tq_vector<std::pair<uint32_t, WString>>& entries, uint32_t codeBytes) {
  AString out;
  AppendLines(out, {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
                    "/CIDSystemInfo 3 dict dup begin", "/Registry (PDFOrvane) def",
                    "/Ordering (Identity) def", "/Supplement 0 def", "end def", "/CMapName /Generic def",
                    "/CMapType 2 def", "1 begincodespacerange"});
  out += codeBytes == 1 ? "<00> <FF>\n" : "<0000> <FFFF>\n";
  out += "endcodespacerange\n";
  char buffer[32];
  for (size_t i = 0; i < entries.size();) {
    const size_t count = std::min<size_t>(100, entries.size() - i);
    std::snprintf(buffer, sizeof buffer, "%zu beginbfchar\n", count);
    out += buffer;
    for (const size_t end = i + count; i < end; ++i) {
      std::snprintf(buffer, sizeof buffer, codeBytes == 1 ? "<%02X> <" : "<%04X> <", entries[i].first);
      out += buffer;
      AppendUnicodeHex(out, entries[i].second);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  AppendLines(out, {"endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end", "%%EndResource",
                    "%%EOF"});
  return out;
}

namespace {

void LogEmbedFailure(const WString& name, const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: Font not embedded: " << name << ", " << what << "\n";
}

}  // namespace

tq_vector<uint8_t> ReadAll(IStream* stream) {
  tq_vector<uint8_t> data;
  if (!stream) return data;
  stream->Rewind();
  data.resize(static_cast<size_t>(stream->GetSize()));
  size_t size = 0;
  while (size < data.size()) {
    const uint32_t read = stream->Read(data.data() + size,
                                       static_cast<uint32_t>(std::min<size_t>(data.size() - size, 1u << 30)));
    if (read == 0) break;
    size += read;
  }
  data.resize(size);
  return data;
}

void Type1Lengths(const uint8_t* data, size_t size, size_t& clear, size_t& binary, size_t& trailer) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t eexec = FindBytes(bytes, 0, "eexec");
  clear = eexec < size ? std::min(size, eexec + 6) : size;
  const size_t mark = FindBytes(bytes, clear, "cleartomark");
  binary = mark - clear;
  if (binary > 511) binary -= 512;
  trailer = size - clear - binary;
}

// ---------------------------------------------------------------------------------------------
// CFont

void CFont::ReloadDictionary(bool dropProgram) {
  if (m_encoding) m_encoding->Destroy();
  m_encoding = nullptr;
  if (m_metrics) m_metrics->Destroy();
  m_metrics = nullptr;
  if (dropProgram) {
    SetFontFile(nullptr);
    m_writtenStream = nullptr;
    m_writtenData = nullptr;
  }
}

bool CFont::EmbedProgram() {
  if (IsEmbedded()) return false;
  return Embed(nullptr, nullptr, false);
}

bool CFont::EmbedUsedGlyphs() {
  IDOMService* dom = GetDictionary()->GetDOM();
  if (!dom) return false;
  CFontEmbedder embedder(dom);
  return embedder.Embed(GetDictionary());
}

ISmartPtr<IFontBuilder> CFont::CreateFontBuilder() {
  if (IsComposite()) return ISmartPtr<IFontBuilder>::Adopt(new CCompositeFontBuilder(GetDictionary()));
  return ISmartPtr<IFontBuilder>::Adopt(new CSimpleFontBuilder(GetDictionary()));
}

ISmartPtr<IStream> CFont::WriteAsTrueType() {
  ISmartPtr<IFontFile> program;
  GetFontFile(program, true, false);
  if (!program) return nullptr;
  FontGlyphMap unicodeMap;
  FontWidthMap widths;
  IFontEncoding* encoding = GetEncoding();
  if (program->IsEmbedded() && encoding) encoding->BuildUnicodeGlyphMap(unicodeMap);
  if (program->GetFormat() != FontFormatTrueType && encoding)
    encoding->CollectGlyphWidths(widths, GetGlyphMetrics());
  ISmartPtr<IStream> result = CMemoryStream::Create();
  ISmartPtr<IStream> holder = result;
  program->WriteTrueType(holder, widths.empty() ? nullptr : &widths,
                         unicodeMap.empty() ? nullptr : &unicodeMap);
  result->Rewind();
  return result;
}

bool CFont::Embed(FontGlyphMap* usedGlyphs, const FontWidthMap* widths, bool subset) {
  if (!widths && IsEmbedded()) return true;
  // A program the document holds already, written again for its advances: mostly the whole
  // program, whose outlines compress barely better at the default level than at the fastest.
  const bool rewrite = IsEmbedded();
  ISmartPtr<IFontFile> program;
  GetFontFile(program, true, false);
  if (!program) return false;
  const bool multipleMaster = program->IsMultipleMaster();
  const int32_t format = multipleMaster ? FontFormatTrueType : program->GetFormat();
  switch (m_kind) {
    case FontKindType1:
      break;
    case FontKindTrueType:
    case FontKindCIDType2:
      if (format != FontFormatTrueType) return false;
      break;
    case FontKindCIDType0:
      if (format != FontFormatCFF && format != FontFormatOpenTypeCFF) return false;
      break;
    default:
      return false;
  }
  IDictionary* dict = GetDictionary();
  IDictionary* target = IsComposite() ? GetDescendant() : dict;
  IDOMService* dom = dict->GetDOM();
  if (!target || !dom) return false;
  // A stand-in program knows characters, not the font's CIDs: only a CIDToGIDMap over an
  // Identity encoding can lead the CIDs to its glyphs. A CFF program maps CIDs by its own
  // character set, so it cannot stand in for another's.
  if (IsComposite() && m_substituted && (m_kind == FontKindCIDType0 || !IsIdentityEncoding(dict))) {
    LogEmbedFailure(m_name, "its stand-in has other CIDs");
    return false;
  }
  IObjectFactory* factory = dom->GetObjectStorage();
  IStreamObject* written = nullptr;
  ISmartPtr<IStream> writtenData;
  // A stand-in drew the CIDs of the identity collection as characters; once its glyphs are the
  // document's own, only a ToUnicode map still says which.
  tq_vector<std::pair<uint32_t, WString>> standInTexts;
  if (m_kind == FontKindCIDType2 && m_substituted && !dict->Get("ToUnicode") &&
      GetOrderingName(false) == "Adobe-Identity") {
    if (IFontEncoding* encoding = GetEncoding()) {
      for (uint32_t cid = 1; cid < 0x10000; ++cid) {
        const uint16_t glyph = encoding->GetGlyph(CodeOfCID(cid));
        if (glyph == 0 || (usedGlyphs && usedGlyphs->count(glyph) == 0)) continue;
        WString text;
        if (encoding->GetUnicode(CodeOfCID(cid), text, true) && !text.empty())
          standInTexts.emplace_back(cid, std::move(text));
      }
    }
  }

  try {
    // The descriptor becomes an object of this font's own: others that shared it keep theirs.
    IDictionary* descriptor = target->GetDictionary("FontDescriptor");
    IObject* entry = target->Get("FontDescriptor");
    if (descriptor && entry && entry->GetType() == ObjectIndirect) {
      auto* copy = static_cast<IDictionary*>(descriptor->Clone(factory, nullptr));
      target->Set("FontDescriptor", factory->CreateReference(copy));
      descriptor = copy;
    } else if (!descriptor) {
      const AString baseFont = NameValue(target->GetName("BaseFont"));
      descriptor = factory->CreateDictionary(nullptr, false);
      descriptor->Set("Type", factory->CreateName("FontDescriptor", true, false));
      descriptor->Set("FontName", factory->CreateName(baseFont, true, false));
      descriptor->Set("Flags",
                      factory->CreateInteger(baseFont == "Symbol" || baseFont == "ZapfDingbats" ? 4 : 32));
      IArray* box = factory->CreateArray(false);
      for (int i = 0; i < 4; ++i) box->Insert(factory->CreateInteger(0), 0xFFFFFFFF);
      descriptor->Set("FontBBox", box);
      target->Set("FontDescriptor", factory->CreateReference(descriptor));
    }

    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    ISmartPtr<IStream> holder(data.Get());
    if (multipleMaster) {
      const AString name = "mm" + WideToUtf8(m_name);
      dict->Set("BaseFont", factory->CreateName(name, true, false));
      if (target != dict) target->Set("BaseFont", factory->CreateName(name, true, false));
      descriptor->Set("FontName", factory->CreateName(name, true, false));
      FontGlyphMap unicodeMap;
      FontWidthMap collected;
      IFontEncoding* encoding = GetEncoding();
      if (encoding) encoding->BuildUnicodeGlyphMap(unicodeMap);
      if (!widths && encoding) encoding->CollectGlyphWidths(collected, GetGlyphMetrics());
      program->WriteTrueType(holder, widths ? widths : &collected, &unicodeMap);
    } else if (subset) {
      program->WriteFontProgram(holder, usedGlyphs, widths);
      if (usedGlyphs) {
        // A program written whole (Type 1, bare CFF, an OpenType font whose CFF could not be
        // subset) keeps its ids and claims no subset.
        const bool cffSubset = format == FontFormatOpenTypeCFF &&
                               SfntGlyphCount(ReadAll(data.Get())) < program->GetGlyphCount();
        if (format == FontFormatTrueType) FillSubsetGlyphIds(program.Get(), *usedGlyphs);
        if (cffSubset) {
          // Glyph 0, the used glyphs and the glyphs their accented characters are made of, in the
          // order of their old ids, as the subset numbers them.
          tq_vector<uint16_t> kept = {0};
          for (const auto& used : *usedGlyphs) {
            if (used.first != 0 && used.first < program->GetGlyphCount()) kept.push_back(used.first);
          }
          auto* sfnt = dynamic_cast<CTrueTypeFont*>(program.Get());
          IStream* cff = sfnt && sfnt->GetCFFProgram() ? sfnt->GetCFFProgram()->GetStream() : nullptr;
          uint64_t cffLength = 0;
          const uint8_t* cffData = cff ? cff->GetBuffer(cffLength, 0) : nullptr;
          if (cffData && cffLength <= UINT32_MAX) SubsetCFF(cffData, static_cast<uint32_t>(cffLength), kept);
          for (auto& [glyph, id] : *usedGlyphs) {
            const auto found = std::lower_bound(kept.begin(), kept.end(), glyph);
            id = found != kept.end() && *found == glyph ? static_cast<uint16_t>(found - kept.begin()) : 0;
          }
        }
        // The CIDs of a CID-keyed subset are its new glyph ids: the document's CIDs reach them
        // through a CIDToGIDMap.
        if (m_kind == FontKindCIDType2 || (cffSubset && m_kind == FontKindCIDType0))
          RebuildCIDToGIDMap(usedGlyphs, program.Get());
        const AString baseFont = NameValue(dict->GetName("BaseFont"));
        if ((format == FontFormatTrueType || cffSubset) && !HasSubsetTag(baseFont)) {
          AString seed = baseFont;
          for (const auto& used : *usedGlyphs) {
            seed += static_cast<char>(used.first >> 8);
            seed += static_cast<char>(used.first & 0xFF);
          }
          const AString name = SubsetTagFrom(seed) + baseFont;
          dict->Set("BaseFont", factory->CreateName(name, true, false));
          if (target != dict) target->Set("BaseFont", factory->CreateName(name, true, false));
          descriptor->Set("FontName", factory->CreateName(name, true, false));
        }
      }
    } else if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(program.Get()); sfnt && sfnt->GetFaceCount() > 1) {
      // A face of a collection is written as a font of its own: FontFile2 and FontFile3 hold one.
      program->WriteFontProgram(holder, nullptr, nullptr);
    } else {
      program->CopyFontProgram(holder);
    }

    // A whole stand-in still needs its glyphs named for the font's CIDs.
    if (m_kind == FontKindCIDType2 && m_substituted && !(subset && usedGlyphs))
      RebuildCIDToGIDMap(nullptr, program.Get());

    tq_vector<uint8_t> bytes = ReadAll(data.Get());
    const char* key = nullptr;
    const char* subtype = nullptr;
    size_t lengths[3] = {bytes.size(), 0, 0};
    switch (format) {
      case FontFormatType1:
        JoinPfbSegments(bytes);
        Type1Lengths(bytes.data(), bytes.size(), lengths[0], lengths[1], lengths[2]);
        key = "FontFile";
        break;
      case FontFormatCFF:
        key = "FontFile3";
        subtype = IsComposite() ? "CIDFontType0C" : "Type1C";
        break;
      case FontFormatTrueType:
        key = "FontFile2";
        break;
      case FontFormatOpenTypeCFF:
        key = "FontFile3";
        subtype = "OpenType";
        break;
      default:
        return false;
    }
    ISmartPtr<CMemoryStream> stored = CMemoryStream::Create();
    if (!bytes.empty()) stored->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stored->Rewind();
    IStreamObject* stream =
        CreateFlateStream(dom, stored.Get(), nullptr, rewrite ? FlateEffort::Fast : FlateEffort::Default);
    if (format == FontFormatType1) {
      stream->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(lengths[0])));
      stream->Set("Length2", factory->CreateInteger(static_cast<uint32_t>(lengths[1])));
      stream->Set("Length3", factory->CreateInteger(static_cast<uint32_t>(lengths[2])));
    } else if (format == FontFormatTrueType) {
      stream->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(bytes.size())));
    }
    if (subtype) stream->Set("Subtype", factory->CreateName(subtype, true, false));
    // A program under another key would be read before this one.
    for (const char* other : {"FontFile", "FontFile2", "FontFile3"}) {
      if (std::strcmp(other, key) != 0) descriptor->Remove(other);
    }
    descriptor->Set(key, factory->CreateReference(stream));
    if (rewrite) {
      written = stream;
      writtenData = ISmartPtr<IStream>(stored.Get());
    }

    // A font measured by the standard metrics keeps them as Widths: once embedded (and tagged)
    // nothing else tells a reader its advances.
    if (!IsComposite() && !dict->Get("FirstChar")) {
      IGlyphMetrics* metrics = GetGlyphMetrics();
      IArray* array = factory->CreateArray(false);
      for (uint32_t code = 0; code < 256; ++code)
        array->Insert(factory->CreateNumeric(metrics ? metrics->GetWidth(code) * 1000 : 0, true, false),
                      0xFFFFFFFF);
      dict->Set("FirstChar", factory->CreateInteger(0));
      dict->Set("LastChar", factory->CreateInteger(255));
      dict->Set("Widths", array);
    }
    if (!standInTexts.empty()) {
      const AString text = ToUnicodeCMapText(standInTexts, 2);
      ISmartPtr<CMemoryStream> cmap = CMemoryStream::Create();
      cmap->Write(text.data(), static_cast<uint32_t>(text.size()));
      cmap->Rewind();
      dict->Set("ToUnicode", factory->CreateReference(CreateFlateStream(dom, cmap.Get())));
    }
    if (format == FontFormatTrueType && !IsComposite() && !rewrite) {
      if (auto* simple = dynamic_cast<CSimpleFontEncoding*>(GetEncoding()))
        WriteUsedEncoding(dict, factory, simple);
    }
    if (format == FontFormatTrueType && m_kind == FontKindType1) {
      dict->Set("Subtype", factory->CreateName("TrueType", true, false));
      m_kind = FontKindTrueType;
    }
  } catch (const CException& e) {
    LogEmbedFailure(m_name, EngineErrorText(e.GetCode()));
    return false;
  }
  // What the font reads from its dictionary and program is read again from what was written.
  ReloadDictionary(true);
  m_writtenStream = written;
  m_writtenData = std::move(writtenData);
  return true;
}

void CFont::RebuildCIDToGIDMap(const FontGlyphMap* usedGlyphs, IFontFile* program) {
  IDictionary* dict = GetDictionary();
  IDictionary* descendant = GetDescendant();
  IDOMService* dom = dict->GetDOM();
  if (!descendant || !dom) return;
  IObjectFactory* factory = dom->GetObjectStorage();
  tq_vector<uint16_t> table(0x10000);
  if (m_substituted) {
    // A stand-in's glyphs are found through the characters, CID by CID (Identity encodings).
    IFontEncoding* encoding = GetEncoding();
    for (uint32_t cid = 0; cid < 0x10000; ++cid)
      table[cid] = encoding ? encoding->GetGlyph(CodeOfCID(cid)) : 0;
  } else {
    for (uint32_t i = 0; i < 0x10000; ++i) table[i] = static_cast<uint16_t>(i);
    // A CID-keyed CFF program finds the glyph of a CID through its charset.
    auto* sfnt = dynamic_cast<CTrueTypeFont*>(program);
    if (auto* cff = sfnt ? dynamic_cast<CCFFFont*>(sfnt->GetCFFProgram()) : nullptr; cff && cff->IsCIDKeyed()) {
      for (uint32_t cid = 0; cid < 0x10000; ++cid) table[cid] = cff->GetCIDGlyph(cid);
    }
    if (IStreamObject* map = descendant->GetStream("CIDToGIDMap")) ReadCIDToGIDMap(map, table);
  }
  IGlyphMetrics* metrics = GetGlyphMetrics();
  IArray* oldWidths = descendant->GetArray("W");
  const bool rebuild =
      usedGlyphs && IsIdentityEncoding(dict) && metrics && oldWidths && CountRunWidths(oldWidths) > 256;
  CWidthRuns runs(factory);
  for (uint32_t cid = 0; cid < 0x10000 && usedGlyphs; ++cid) {
    auto found = usedGlyphs->find(table[cid]);
    table[cid] = found == usedGlyphs->end() ? 0 : found->second;
    if (rebuild && table[cid] != 0) runs.Add(cid, metrics->GetWidth(CodeOfCID(cid)) * 1000);
  }
  if (rebuild) {
    descendant->Set("W", runs.Finish());
    // The default width is the one of glyph 0 only where every other width is in W.
    descendant->Set("DW", factory->CreateNumeric(program->GetAdvanceWidth(0) * 1000, true, false));
  }
  descendant->Set("CIDToGIDMap", WriteCIDToGIDMap(dom, table));
}

bool CFont::UpdateWidths(const FontGlyphMap* usedGlyphs) {
  IDictionary* dict = GetDictionary();
  if (!usedGlyphs) {
    IDOMService* dom = dict->GetDOM();
    if (!dom) return false;
    CFontEmbedder embedder(dom);
    return embedder.Run(dict);
  }
  IFontEncoding* encoding = GetEncoding();
  IGlyphMetrics* metrics = GetGlyphMetrics();
  IDOMService* dom = dict->GetDOM();
  if (!encoding || !metrics || !dom) return false;
  IObjectFactory* factory = dom->GetObjectStorage();

  if (IsComposite()) {
    IDictionary* descendant = GetDescendant();
    if (!descendant || !IsIdentityEncoding(dict)) return false;
    IArray* oldWidths = descendant->GetArray("W");
    bool rebuild = false;
    if (oldWidths) {
      if (oldWidths->GetCount() == 0 || CountRunWidths(oldWidths) <= 256) return true;
      rebuild = true;
    }
    const bool withMap = m_kind == FontKindCIDType2;
    if (!rebuild && !withMap) return true;
    tq_vector<uint16_t> table(0x10000);
    if (withMap) {
      for (uint32_t cid = 0; cid < 0x10000; ++cid) table[cid] = encoding->GetGlyph(CodeOfCID(cid));
      if (IStreamObject* map = descendant->GetStream("CIDToGIDMap")) ReadCIDToGIDMap(map, table);
    }
    CWidthRuns runs(factory);
    for (uint32_t cid = 0; cid < 0x10000; ++cid) {
      const uint16_t glyph = encoding->GetGlyph(CodeOfCID(cid));
      if (usedGlyphs->find(glyph) == usedGlyphs->end()) {
        table[cid] = 0;
      } else if (rebuild) {
        runs.Add(cid, metrics->GetWidth(CodeOfCID(cid)) * 1000);
      }
    }
    if (rebuild) descendant->Set("W", runs.Finish());
    if (withMap) descendant->Set("CIDToGIDMap", WriteCIDToGIDMap(dom, table));
    ReloadDictionary(false);
    return true;
  }

  IArray* oldWidths = dict->GetArray("Widths");
  if (!oldWidths || oldWidths->GetCount() <= 256) return true;
  INumeric* first = dict->GetNumeric("FirstChar");
  INumeric* last = dict->GetNumeric("LastChar");
  // Codes of a simple font are single bytes: anything outside 0 to 255 is no range to walk.
  const double firstValue = first ? first->GetReal() : -1;
  const double lastValue = last ? last->GetReal() : -1;
  if (!(firstValue >= 0 && lastValue <= 255 && lastValue >= firstValue)) return false;
  IArray* array = factory->CreateArray(false);
  for (uint32_t code = static_cast<uint32_t>(firstValue); code <= static_cast<uint32_t>(lastValue); ++code) {
    const bool used = usedGlyphs->find(encoding->GetGlyph(code)) != usedGlyphs->end();
    array->Insert(factory->CreateNumeric(used ? metrics->GetWidth(code) * 1000 : 0, true, false), 0xFFFFFFFF);
  }
  dict->Set("Widths", array);
  ReloadDictionary(false);
  return true;
}

}  // namespace PDF
}  // namespace TQ
