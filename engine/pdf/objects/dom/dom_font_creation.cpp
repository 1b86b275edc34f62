// The fonts a document makes for new content and form fields: simple TrueType and Type 1 fonts
// with WinAnsiEncoding, the standard Type 1 fonts, and composite Identity-H fonts whose CIDs are
// Unicode code points or glyph ids; fonts from font packages delivered in pieces. Each is made
// once per document and found again through the font records.

#include <cstring>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_builders.h"
#include "engine/fonts/pdf/font_embedding.h"
#include "engine/fonts/pdf/glyph_lists.h"
#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/glyph_name_tables.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The returned stream holds the bytes itself and stands at its start, ready for reading. With size
// 0 nothing is written, so data may then be null; the size must fit in 32 bits.
ISmartPtr<CMemoryStream> MemoryOf(const void* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return stream;
}

// The PostScript name comes first and the family name stands in when it is empty. With both empty
// the result is empty too.
AString ProgramName(IFontFile* program) {
  WString name;
  program->GetPostScriptName(name);
  if (name.empty()) program->GetFamilyName(name);
  return WideToUtf8(name);
}

// Only a CTrueTypeFont can be an instance; for any other program, or null, the cast gives null and
// the answer is false.
bool HasVariationInstance(IFontFile* program) {
  auto* sfnt = dynamic_cast<CTrueTypeFont*>(program);
  return sfnt && sfnt->HasVariationInstance();
}

void LogLevel(int32_t level, const WString& text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level))
    LogLine(log) << "TQ: " << text << "\n";
}

// The standard Type 1 name of a family in a weight and slant; other families keep their name.
WString StandardFontName(const WString& family, int32_t weight, int32_t italic) {
  // Weight 400 is still plain and 500 is already bold, since there is no step between the two
  // faces. Any nonzero italic counts as slanted.
  const bool bold = weight > 400;
  const bool slanted = italic != 0;
  // The names are passed as plain, bold, bold slanted, slanted. Keep that order when adding a
  // family, or bold and slanted requests get each other's faces.
  auto pick = [&](const char16_t* plain, const char16_t* b, const char16_t* bi, const char16_t* i) {
    return WString(bold ? (slanted ? bi : b) : (slanted ? i : plain));
  };
  if (family == u"Helvetica")
    return pick(u"Helvetica", u"Helvetica-Bold", u"Helvetica-BoldOblique", u"Helvetica-Oblique");
  if (family == u"Courier")
    return pick(u"Courier", u"Courier-Bold", u"Courier-BoldOblique", u"Courier-Oblique");
  if (family == u"Times-Roman")
    return pick(u"Times-Roman", u"Times-Bold", u"Times-BoldItalic", u"Times-Italic");
  return family;
}

}  // namespace

// Builds simple fonts as well as composite ones. Null comes back for a missing program or a format
// other than the three accepted. The parameter baseFont counts only for Type 1 programs; TrueType
// and OpenType CFF programs are named from the program itself.
CFont* CDom::CreateCIDFont(IFontFile* program, bool composite, int32_t value, const char16_t* baseFont,
                           bool embed, bool glyphIndexed, bool useRecords) {
  if (!program) return nullptr;
  // Records are matched by the identity of the program object and by the two flags that decide
  // what a character code means. The same font file opened twice gives two programs and so two
  // fonts.
  if (useRecords) {
    for (const FontRecord& record : m_fontRecords) {
      if (record.program.Get() == program && record.composite == composite &&
          record.glyphIndexed == glyphIndexed)
        return CFont::FromDictionary(record.font);
    }
  }
  const int32_t format = program->GetFormat();
  if (format != FontFormatType1 && format != FontFormatTrueType && format != FontFormatOpenTypeCFF)
    return nullptr;
  IObjectFactory* factory = &m_storage;
  auto name = [factory](std::string_view text) { return factory->CreateName(text, true, false); };
  auto number = [factory](double v) { return factory->CreateNumeric(v, true, false); };

  IDictionary* font = factory->CreateDictionary(nullptr, false);
  factory->CreateReference(font);
  font->Set("Type", name("Font"));

  // A Type 1 program gets only its Subtype and BaseFont here: no descriptor, widths or encoding
  // entry.
  if (format == FontFormatType1) {
    const AString baseName = baseFont && *baseFont ? WideToUtf8(WString(baseFont)) : ProgramName(program);
    font->Set("Subtype", name("Type1"));
    font->Set("BaseFont", name(baseName));
  } else {
    const bool cff = format == FontFormatOpenTypeCFF;
    AString baseName = ProgramName(program);
    // A CFF program is embedded whole: only a glyf program becomes a subset and is tagged.
    if (composite && embed && value == 0 && !cff) {
      // Random per font, so that two subsets of one program never share a tag.
      baseName = SubsetTagFrom(baseName + OS::CSystemTools::Instance()->GetRandomBytes(8)) + baseName;
    }
    WString family;
    program->GetFamilyName(family);
    // The program's measures are scaled by 1000 to the units a PDF font dictionary uses, so an
    // ascent of 0.9 is written as 900.
    const tq_rect box = program->GetBBox();
    IDictionary* descriptor = factory->CreateDictionary(nullptr, false);
    factory->CreateReference(descriptor);
    descriptor->Set("Type", name("FontDescriptor"));
    descriptor->Set("FontName", name(baseName));
    descriptor->Set("Flags", factory->CreateInteger(32));
    descriptor->Set("Ascent", number(program->GetAscent() * 1000));
    descriptor->Set("Descent", number(program->GetDescent() * 1000));
    descriptor->Set("FontStretch", name(CFont::FontStretchName(program->GetWidthClass())));
    descriptor->Set("FontWeight", factory->CreateInteger(program->GetWeight()));
    descriptor->Set("ItalicAngle", number(program->GetItalicAngle()));
    descriptor->Set("FontFamily", factory->CreateTextString(family, false));
    IArray* bbox = factory->CreateArray(false);
    // The box is held as origin and size, but FontBBox wants two corners. With x = -0.1 and width
    // = 1.2 the horizontal limits become -100 and 1100.
    for (double v : {box.x, box.y, box.x + box.width, box.y + box.height})
      bbox->Insert(number(v * 1000), 0xFFFFFFFF);
    descriptor->Set("FontBBox", bbox);
    descriptor->Set("CapHeight", factory->CreateInteger(0));
    descriptor->Set("StemV", factory->CreateInteger(0));

    if (composite) {
      font->Set("Subtype", name("Type0"));
      font->Set("BaseFont", name(baseName));
      // Under Identity-H the two-byte code in the text is the CID itself. What that CID means, a
      // code point or a glyph id, is settled by glyphIndexed and must agree with the widths and
      // the glyph map written below.
      font->Set("Encoding", name("Identity-H"));
      // Codes that are Unicode values map to themselves, so one fixed map serves all such fonts.
      // Glyph ids say nothing about the text, so that map would be false for them.
      if (!glyphIndexed) {
        ISmartPtr<CMemoryStream> text =
            MemoryOf(kIdentityToUnicodeCMap.data(), kIdentityToUnicodeCMap.size());
        font->Set("ToUnicode", factory->CreateReference(CreateFlateStream(this, text.Get())));
      }
      IDictionary* descendant = factory->CreateDictionary(nullptr, false);
      descendant->Set("Type", name("Font"));
      descendant->Set("Subtype", name(cff ? "CIDFontType0" : "CIDFontType2"));
      descendant->Set("BaseFont", name(baseName));
      IDictionary* info = factory->CreateDictionary(nullptr, false);
      info->Set("Registry", factory->CreateString("Adobe", true, false));
      info->Set("Ordering", factory->CreateString("Identity", true, false));
      info->Set("Supplement", factory->CreateInteger(0));
      descendant->Set("CIDSystemInfo", info);
      // In a composite font the descriptor belongs to the descendant; the Type0 dictionary carries
      // none. A simple font holds it directly, as in the branch further down.
      descendant->Set("FontDescriptor", factory->CreateReference(descriptor));
      IArray* descendants = factory->CreateArray(false);
      descendants->Insert(factory->CreateReference(descendant), 0xFFFFFFFF);
      font->Set("DescendantFonts", descendants);

      // Any other value leaves the descendant without W, DW and CIDToGIDMap.
      if (value == 0) {
        const uint32_t glyphCount = program->GetGlyphCount();
        CWidthRuns runs(factory);
        // CIDs equal glyph ids here, so each glyph's width is listed and no CIDToGIDMap is needed:
        // its default is the identity.
        if (glyphIndexed) {
          for (uint32_t g = 0; g < glyphCount; ++g) runs.Add(g, program->GetAdvanceWidth(g) * 1000);
        } else {
          // The table gives the glyph for each CID and must cover all 65536 of them; 0 means the
          // program has no glyph for that code point.
          tq_vector<uint16_t> table;
          GetProgramCIDTable(program, table);
          for (uint32_t c = 0; c < 0x10000; ++c) {
            // CIDs without a glyph are left out of W and take the DW set below, the width of glyph
            // 0, which is also the glyph the map shows for them.
            if (table[c] != 0) runs.Add(c, program->GetAdvanceWidth(table[c]) * 1000);
          }
          tq_vector<uint8_t> bytes(kCIDToGIDMapBytes);
          for (uint32_t c = 0; c < 0x10000; ++c) {
            // The map holds two bytes per CID, high byte first. If CID 0x41 has glyph 0x0124, byte
            // 130 is 0x01 and byte 131 is 0x24.
            bytes[2 * c] = static_cast<uint8_t>(table[c] >> 8);
            bytes[2 * c + 1] = static_cast<uint8_t>(table[c]);
          }
          ISmartPtr<CMemoryStream> map = MemoryOf(bytes.data(), bytes.size());
          descendant->Set("DW", number(program->GetAdvanceWidth(0) * 1000));
          descendant->Set("CIDToGIDMap", factory->CreateReference(CreateFlateStream(this, map.Get())));
        }
        descendant->Set("W", runs.Finish());
      }

      if (embed) {
        ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
        ISmartPtr<IStream> holder(data.Get());
        program->WriteFontProgram(holder, nullptr, nullptr);
        // Writing leaves the position at the end; without the rewind the compression would have
        // nothing to read.
        data->Rewind();
        // Length1 states the size of the program before compression, so it is taken from the plain
        // data.
        const uint64_t length = data->GetSize();
        IStreamObject* stream = CreateFlateStream(this, data.Get());
        // The key and the extra entry go together: a CFF program sits under FontFile3 and needs
        // its Subtype, a glyf program sits under FontFile2 and needs Length1.
        if (cff) {
          stream->Set("Subtype", name("OpenType"));
        } else {
          stream->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(length)));
        }
        descriptor->Set(cff ? "FontFile3" : "FontFile2", factory->CreateReference(stream));
      }
    } else {
      font->Set("Subtype", name(cff ? "Type1" : "TrueType"));
      font->Set("BaseFont", name(baseName));
      font->Set("FirstChar", factory->CreateInteger(32));
      font->Set("LastChar", factory->CreateInteger(255));
      IArray* widths = factory->CreateArray(false);
      // Widths must have one entry for each code from FirstChar to LastChar, 224 in all, with code
      // 65 at index 33. A code without a glyph therefore gets 0 instead of being skipped, which
      // would shift every later width.
      for (uint32_t code = 32; code < 256; ++code) {
        const char* glyphName = GlyphNameEncodingTables::WinAnsiEncodingNames[code];
        const char16_t* text = WinAnsiEncodingUnicode[code];
        const uint16_t glyph = program->GlyphIdFromName(code, glyphName, text);
        widths->Insert(number(glyph ? program->GetAdvanceWidth(glyph) * 1000 : 0), 0xFFFFFFFF);
      }
      font->Set("Widths", widths);
      font->Set("Encoding", name("WinAnsiEncoding"));
      font->Set("FontDescriptor", factory->CreateReference(descriptor));
    }
  }

  CFont* object = CFont::FromDictionary(font);
  object->SetFontFile(program);
  // An instance of a variable font exists nowhere else: it is always embedded.
  if (HasVariationInstance(program)) object->ForceEmbedding();
  if (useRecords) {
    WString family;
    program->GetFamilyName(family);
    // The record holds a reference to the program, so its address cannot pass to another program
    // while the search above still compares it. The style key is 0 because no style was requested
    // here.
    m_fontRecords.push_back({ISmartPtr<IFontFile>(program), family, 0, composite, glyphIndexed, font});
  }
  return object;
}

// Offers the fonts of the form's default resources to CreateStandardFont, so that a matching
// request reuses the form's own dictionary. It is called only while no record exists, and a
// missing level on the way down to the Font dictionary ends it quietly.
void CDom::FillFontRecordsFromForm() {
  IDictionary* catalog = GetDocProps()->GetCatalog();
  IDictionary* form = catalog ? catalog->GetDictionary("AcroForm") : nullptr;
  IDictionary* resources = form ? form->GetDictionary("DR") : nullptr;
  IDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
  if (!fonts) return;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    const DictEntry* entry = fonts->GetEntryAt(i);
    if (!entry) continue;
    IDictionary* dictionary = fonts->GetDictionary(entry->first);
    if (!dictionary) continue;
    // The guard is inside the loop, so one unreadable font does not hide those after it.
    try {
      CFont* font = CFont::FromDictionary(dictionary);
      // An embedded font may hold just the glyphs already in use, and the codes of a symbolic font
      // need not follow the encodings checked next.
      if (!font || font->IsEmbedded() || font->IsSymbolic()) continue;
      IName* encoding = dictionary->GetName("Encoding");
      // A missing Encoding compares as an empty string and so rules the font out.
      const AString encodingName = encoding ? encoding->GetValue() : AString();
      if (encodingName != (font->IsComposite() ? "Identity-H" : "WinAnsiEncoding")) continue;
      WString family;
      uint32_t key = 0;
      bool custom = false;
      // This key is later compared with the one CreateStandardFont packs, so both must use the
      // same bit layout.
      if (!CApp::Instance()->ResolvePostScriptName(font->GetNameText().c_str(), family, key, false, custom))
        continue;
      ISmartPtr<IFontFile> program;
      font->GetFontFile(program, true, false);
      if (!program) continue;
      m_fontRecords.push_back({program, family, key, font->IsComposite(), false, dictionary});
    } catch (const CException&) {
      // A form font that cannot be read is simply not offered.
    }
  }
}

// Sources are tried in turn: fonts registered by family name, the records, the standard Type 1
// programs, a system or custom font file, and last Arial if fallback is set. The result is null
// when none of them yields a font.
CFont* CDom::CreateStandardFont(const char16_t* familyName, int32_t charset, int32_t weight, int32_t italic,
                                bool composite, bool fallback, bool useFontsByName, bool allowStandard14) {
  const WString family(familyName ? familyName : u"");
  if (useFontsByName) {
    // Only the family counts here: weight, slant, charset and the composite flag are not compared.
    if (auto found = m_fontsByName.find(family); found != m_fontsByName.end())
      return CFont::FromDictionary(found->second);
  }
  if (m_fontRecords.empty()) FillFontRecordsFromForm();
  // Bits 0 to 7 hold the weight in steps of 50, bits 8 to 11 the charset, bits 12 and 13 the
  // slant. Weight 700, charset 5 and italic 1 give 0x150E; weights 700 and 749 share a key.
  const uint32_t key = (static_cast<uint32_t>(weight / 50) & 0xFF) |
                       ((static_cast<uint32_t>(charset) & 0xF) << 8) |
                       ((static_cast<uint32_t>(italic) & 3) << 12);
  // RequestFont and the opening calls work on these copies. The records keep the family and key as
  // requested, so that the same request finds its font again.
  WString resolved = family;
  uint32_t style = key;
  int32_t systemKind = 0;
  if (!family.empty()) {
    try {
      systemKind = CApp::Instance()->RequestFont(resolved, style, 3);
    } catch (const CException&) {
      // A failed request counts as no installed font; a standard program or the fallback may still
      // serve.
      systemKind = 0;
    }
  }
  for (const FontRecord& record : m_fontRecords) {
    if (record.key == key && record.composite == composite && !record.glyphIndexed && record.family == family)
      return CFont::FromDictionary(record.font);
  }

  ISmartPtr<IFontFile> program;
  WString standardName;
  if (!composite && allowStandard14 && charset == 5) {
    standardName = StandardFontName(family, weight, italic);
    ISmartPtr<IStream> stream;
    try {
      CApp::Instance()->GetStdFontStream(stream, standardName.c_str());
    } catch (const CException&) {
      stream = nullptr;
    }
    if (stream) {
      stream->Rewind();
      program = OpenType1Font(stream.Get());
      if (program && !program->IsValid()) program = nullptr;
      // Once the standard program is dropped its name must go as well, or a font opened below
      // would be given a BaseFont that is not its own.
      if (!program) standardName.clear();
    } else {
      standardName.clear();
    }
  }
  if (!program && systemKind != 0) {
    try {
      if (systemKind == 2) {
        CApp::Instance()->OpenCustomFontFile(program, resolved.c_str(), style, 0);
      } else {
        CApp::Instance()->OpenSystemFontFile(program, resolved.c_str(), style, 0);
      }
    } catch (const CException&) {
      program = nullptr;
    }
    if (program && !program->IsValid()) program = nullptr;
  }
  CFont* font = nullptr;
  if (program) {
    // The standard fonts go by their standard names; other programs by their own.
    const WString baseName = !standardName.empty() ? standardName : Utf8ToWide(ProgramName(program.Get()));
    // Records are switched off for this call because CreateCIDFont would store key 0; the next
    // line stores the requested family and key instead.
    font = CreateCIDFont(program.Get(), composite, 0, baseName.c_str(), false, false, false);
    if (font) m_fontRecords.push_back({program, family, key, composite, false, font->GetDictionary()});
  }
  // The inner call has fallback off, so a missing Arial ends in null and not in endless recursion.
  // Its record is filed under Arial, not under the family first asked for.
  if (!font && fallback)
    font = CreateStandardFont(u"Arial", charset, weight, italic, composite, false, false, true);
  return font;
}

void CDom::MergeDeltaFont(const uint8_t* data, uint32_t size, int32_t programKind, DeltaFontMerge& merge) {
  // A first piece whose key is already held is ignored. Deltas and pieces without a key go on.
  if (!merge.fontKey.empty() && !merge.delta && m_mergedFonts.count(merge.fontKey)) return;
  // Null data is treated as an empty piece, whatever size says.
  ISmartPtr<IStream> stream = MemoryOf(data, data ? size : 0);
  if (!merge.fontKey.empty()) {
    if (OS::CSystemTools::Instance()->GetFontMerger() == nullptr) {
      LogLevel(2, u"Can't load FontSub library");
      // Without the merge service a first piece stands for the package as it is.
      if (!merge.delta) m_mergedFonts[merge.fontKey] = stream;
    }
  }
  ISmartPtr<IFontFile> program;
  if (programKind != 0) {
    program = OpenType1Font(stream.Get());
  } else {
    ISmartPtr<IStream> holder = stream;
    program = CreateFontFile(holder, 0, nullptr, 1);
  }
  if (!program || !program->IsValid()) return;
  // The family name is handed back through merge even when the family is already registered; the
  // font registered first then stays.
  program->GetFamilyName(merge.familyName);
  if (m_fontsByName.count(merge.familyName)) return;
  // The font is composite with Unicode CIDs and its program embedded. It gets no record, so
  // CreateStandardFont finds it only through m_fontsByName, when useFontsByName is set.
  CFont* font = CreateCIDFont(program.Get(), true, 0, nullptr, true, false, false);
  if (!font) return;
  m_fontsByName[merge.familyName] = font->GetDictionary();
  font->ForceEmbedding();
  LogLevel(4, u"Load font from stream: " + merge.familyName);
}

}  // namespace PDF
}  // namespace TQ
