// Fonts made for typed text embed a subset of their program: the glyphs of every code shown with
// them so far. Text written later may show more, so each subset is written again from the program
// the font was made from, over the same streams, with the CIDToGIDMap and W (composite fonts) of
// the new glyph ids; the codes written never change.

#include "engine/fonts/pdf/font_subset_source.h"

#include <cstring>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_builders.h"
#include "engine/fonts/pdf/font_embedding.h"
#include "engine/fonts/pdf/glyph_lists.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/glyph_name_tables.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

bool HasSubsetTag(std::string_view name) {
  if (name.size() < 7 || name[6] != '+') return false;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

// Whether the subsetter can tell the ids it gives a program's glyphs: TrueType outlines held in
// memory.
bool CanSubset(IFontFile* program) {
  auto* sfnt = dynamic_cast<CTrueTypeFont*>(program);
  if (!sfnt || sfnt->GetCFFProgram() || program->GetFormat() != FontFormatTrueType || !program->IsValid())
    return false;
  FontGlyphMap probe{{0, 0xFFFF}};
  FillSubsetGlyphIds(program, probe);
  return probe.begin()->second == 0;
}

// Fills `stream` (a new indirect one when null) with the bytes, and returns it.
IStreamObject* WriteStream(IDOMService* dom, const void* data, size_t size, IStreamObject* stream) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  if (stream) return CreateFlateStream(dom, memory.Get(), stream);
  stream = CreateFlateStream(dom, memory.Get());
  dom->GetObjectStorage()->CreateReference(stream);
  return stream;
}

}  // namespace

bool CFont::KeepSubsetSource(IFontFile* program) {
  if (m_subsetSource) return true;
  if (!program || IsEmbedded() || !CanSubset(program)) return false;
  if (m_kind != FontKindTrueType && m_kind != FontKindCIDType2) return false;
  auto source = std::make_unique<FontSubsetSource>();
  source->program = ISmartPtr<IFontFile>(program);
  if (IsComposite()) {
    IDictionary* descendant = GetDescendant();
    if (!descendant) return false;
    // The map the font was made with: CIDs of characters to the program's glyphs.
    if (IStreamObject* map = descendant->GetStream("CIDToGIDMap")) {
      ISmartPtr<IStream> data = DecodeFontStream(map, kCIDToGIDMapBytes, true);
      if (!data) return false;
      const tq_vector<uint8_t> bytes = ReadAll(data.Get());
      source->glyphOfCID.assign(0x10000, 0);
      for (size_t cid = 0; cid < 0x10000 && 2 * cid + 1 < bytes.size(); ++cid)
        source->glyphOfCID[cid] = static_cast<uint16_t>(bytes[2 * cid] << 8 | bytes[2 * cid + 1]);
    }
  }
  m_subsetSource = std::move(source);
  return true;
}

bool CFont::ResumeSubsetSource(IFontFile* program, bool glyphIndexed) {
  if (m_subsetSource) return true;
  if (!program || !CanSubset(program)) return false;
  if (m_kind != FontKindTrueType && m_kind != FontKindCIDType2) return false;
  auto source = std::make_unique<FontSubsetSource>();
  source->program = ISmartPtr<IFontFile>(program);
  // The CIDToGIDMap stored leads to the glyphs of the last subset; the program's glyphs of the
  // CIDs come from the program again.
  if (IsComposite() && !glyphIndexed) GetProgramCIDTable(program, source->glyphOfCID);
  m_subsetSource = std::move(source);
  return true;
}

IFontFile* CFont::GetSubsetSource() const { return m_subsetSource ? m_subsetSource->program.Get() : nullptr; }

void CFont::AddSubsetCodes(std::string_view codes) {
  if (!m_subsetSource) return;
  FontSubsetSource& source = *m_subsetSource;
  const auto* bytes = reinterpret_cast<const uint8_t*>(codes.data());
  if (IsComposite()) {
    for (size_t i = 0; i + 1 < codes.size(); i += 2)
      source.changed |= source.codes.insert(static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1])).second;
  } else {
    for (size_t i = 0; i < codes.size(); ++i) source.changed |= source.codes.insert(bytes[i]).second;
  }
}

bool CFont::WriteSubset() {
  if (!m_subsetSource || !m_subsetSource->changed) return true;
  FontSubsetSource& source = *m_subsetSource;
  IFontFile* program = source.program.Get();
  IDictionary* dict = GetDictionary();
  IDOMService* dom = dict->GetDOM();
  IDictionary* descendant = IsComposite() ? GetDescendant() : nullptr;
  IDictionary* descriptor = GetDescriptor();
  if (!dom || !descriptor || (IsComposite() && !descendant)) ThrowEngineError(ErrorInvalidFormat);
  IObjectFactory* factory = dom->GetObjectStorage();
  const uint32_t glyphCount = program->GetGlyphCount();

  // The program's glyph shown by each code.
  auto glyphOf = [&](uint32_t code) -> uint16_t {
    if (IsComposite()) {
      if (!source.glyphOfCID.empty()) return source.glyphOfCID[code & 0xFFFF];
      return code < glyphCount ? static_cast<uint16_t>(code) : 0;
    }
    if (code > 255) return 0;
    return program->GlyphIdFromName(code, GlyphNameEncodingTables::WinAnsiEncodingNames[code],
                                    WinAnsiEncodingUnicode[code]);
  };
  FontGlyphMap used{{0, 0}};
  for (uint16_t code : source.codes) {
    const uint16_t glyph = glyphOf(code);
    if (glyph < glyphCount) used.emplace(glyph, glyph);
  }

  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  ISmartPtr<IStream> holder(data.Get());
  program->WriteFontProgram(holder, &used, nullptr);
  const tq_vector<uint8_t> bytes = ReadAll(data.Get());
  if (bytes.empty()) ThrowEngineError(ErrorInvalidFormat);
  FillSubsetGlyphIds(program, used);

  if (descendant) {
    // Every CID whose glyph the subset holds leads to that glyph's new id, with its advance in W.
    tq_vector<uint16_t> table(0x10000, 0);
    CWidthRuns runs(factory);
    for (uint32_t cid = 1; cid < 0x10000; ++cid) {
      const uint16_t glyph = glyphOf(cid);
      if (glyph == 0) continue;
      auto found = used.find(glyph);
      if (found == used.end() || found->second == 0) continue;
      table[cid] = found->second;
      runs.Add(cid, program->GetAdvanceWidth(glyph) * 1000);
    }
    tq_vector<uint8_t> map(kCIDToGIDMapBytes);
    for (uint32_t cid = 0; cid < 0x10000; ++cid) {
      map[2 * cid] = static_cast<uint8_t>(table[cid] >> 8);
      map[2 * cid + 1] = static_cast<uint8_t>(table[cid]);
    }
    IStreamObject* mapStream = descendant->GetStream("CIDToGIDMap");
    IStreamObject* written = WriteStream(dom, map.data(), map.size(), mapStream);
    if (!mapStream) descendant->Set("CIDToGIDMap", factory->CreateReference(written));
    descendant->Set("W", runs.Finish());
    descendant->Set("DW", factory->CreateNumeric(program->GetAdvanceWidth(0) * 1000, true, false));
  }

  IStreamObject* programStream = descriptor->GetStream("FontFile2");
  IStreamObject* written = WriteStream(dom, bytes.data(), bytes.size(), programStream);
  written->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(bytes.size())));
  if (!programStream) descriptor->Set("FontFile2", factory->CreateReference(written));
  descriptor->Remove("FontFile");
  descriptor->Remove("FontFile3");

  // The tag goes on once: later subsets of the same font keep its name.
  IName* base = dict->GetName("BaseFont");
  const AString baseFont = base ? AString(base->GetValue()) : AString();
  if (!HasSubsetTag(baseFont)) {
    // Random per font, so that two subsets of one program never share a tag.
    const AString name = SubsetTagFrom(baseFont + OS::CSystemTools::Instance()->GetRandomBytes(8)) + baseFont;
    dict->Set("BaseFont", factory->CreateName(name, true, false));
    if (descendant) descendant->Set("BaseFont", factory->CreateName(name, true, false));
    descriptor->Set("FontName", factory->CreateName(name, true, false));
  }
  source.changed = false;
  // The font reads what was written: the subset, with its own glyph ids.
  ReloadDictionary(true);
  return true;
}

}  // namespace PDF
}  // namespace TQ
