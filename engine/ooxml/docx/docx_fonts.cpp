/*
 * Finds the font that text is measured with, trying fonts embedded in the document before those
 * CApp can supply. Load opens the font table part and LoadRoot turns its elements into
 * descriptions keyed by name; GetFont then looks up the description, picks the embedded face for
 * the weight and style, and otherwise searches by name. Load has to come before GetFont for
 * embedded fonts to be found, because relationship ids resolve against the part name it stores.
 * Fonts gather in m_fonts, so a repeated request gets the same CFont with the widths it has
 * already measured.
 */
#include "engine/ooxml/docx/docx_fonts.h"

#include "engine/documents/packages/opc_part.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/ooxml/ooxml_xml.h"
#include "engine/ooxml/package_entries.h"

namespace TQ::OOXML {

namespace {

// 67108864 bytes. The test against it is strictly greater, so a part of exactly this size is still
// loaded.
constexpr uint64_t kMaxFontSize = uint64_t{64} << 20;

constexpr char16_t kFontTableRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";

bool IsHexDigit(char16_t c) {
  const uint8_t low = static_cast<uint8_t>(c);
  return (low >= '0' && low <= '9') || (low >= 'A' && low <= 'F') || (low >= 'a' && low <= 'f');
}

const char16_t* ValueOf(const XML::Node* element) { return XmlGetAttributeText(element, u"val", nullptr); }

}  // namespace

// Weight 400, stretch 5, style 2 gives 400 / 50 = 8, plus 0x500, plus 0x2000, so 0x2508. The
// division drops the remainder: 430 also packs as 8 and reads back as 400. A negative weight
// becomes 0 first, as the cast would wrap it to a huge value.
uint32_t FontStyleKey(int32_t weight, int32_t stretch, int32_t style) {
  const uint32_t w = weight < 0 ? 0u : static_cast<uint32_t>(weight) / 50;
  return (w & 0xff) | ((static_cast<uint32_t>(stretch) & 0xf) << 8) | (style == 2 ? 0x2000u : 0u);
}

// --- CFont ---

CFont::CFont(ISmartPtr<IStream> file, const char16_t* name, uint32_t styleKey)
    : m_file(std::move(file)),
      m_name(name ? name : u""),
      m_weight(static_cast<int32_t>((styleKey & 0xff) * 50)),
      m_stretch(static_cast<int32_t>((styleKey >> 8) & 0xf)),
      m_italic((styleKey & 0x3000) != 0) {
  if (m_file) {
    // Metrics are read from the start of the stream. The second rewind leaves it at the start
    // again for whoever takes it through GetFontFile, which hands out this same stream.
    m_file->Rewind();
    m_metrics = Graphics::CreateFontMetricsByName(m_file.Get(), nullptr, styleKey);
    m_file->Rewind();
  }
}

// Opened by name alone, so m_file stays null and HasFontFile answers false.
CFont::CFont(const char16_t* name, int32_t weight, int32_t stretch, bool italic)
    : m_name(name ? name : u""), m_weight(weight), m_stretch(stretch), m_italic(italic) {
  m_metrics = Graphics::CreateFontMetrics(m_name.c_str(), FontStyleKey(weight, stretch, italic ? 2 : 0));
}

CFont::~CFont() = default;

// A missing metrics object and an invalid one count the same. EmbeddedFont turns such a font down;
// the getters below answer with fixed values instead.
bool CFont::HasValidMetrics() const { return m_metrics && m_metrics->IsValid(); }

// The fallbacks here and in GetDescent add up to 0.9 + 0.1 = 1 em, so a font without metrics still
// gives a line some height.
double CFont::GetAscent() { return HasValidMetrics() ? m_metrics->GetAscent() : 0.9; }

double CFont::GetDescent() { return HasValidMetrics() ? m_metrics->GetDescent() : 0.1; }

ISmartPtr<Graphics::IFontMetrics> CFont::GetMetrics() { return m_metrics; }

float CFont::GetCharWidth(char16_t code) {
  // m_metrics is set once, in the constructor, so kept widths need no refresh. The 0 of a font
  // without metrics is kept as well.
  if (auto kept = m_widths.find(code); kept != m_widths.end()) return kept->second;
  const float width = HasValidMetrics() ? static_cast<float>(m_metrics->GetAdvance(code, false)) : 0.0f;
  m_widths.emplace(code, width);
  return width;
}

namespace DOCX {

// The key is filled while the text is read, so after a false return it may be partly written and
// must not be used. Text that begins {1A2B-3C gives 0x1A, 0x2B, 0x3C, the hyphen being stepped
// over alone.
bool ReadFontKey(const char16_t* text, uint8_t key[16]) {
  uint32_t count = 0;
  if (!text || !*text) return false;
  // The opening brace is not looked at.
  for (const char16_t* at = text + 1; *at && count < 16;) {
    if (IsHexDigit(at[0]) && at[1] && IsHexDigit(at[1])) {
      key[count++] = static_cast<uint8_t>(HexDigitValue(at[0]) << 4 | HexDigitValue(at[1]));
      at += 2;
    } else if (IsHexDigit(at[0])) {
      // A lone digit at the very end moves on by one only; two would jump the terminator and the
      // loop would read past the text.
      at += at[1] ? 2 : 1;
    } else {
      ++at;
    }
  }
  return count == 16;
}

void DeobfuscateFontHead(uint8_t head[32], const uint8_t key[16]) {
  // The key runs backwards and repeats after 16 bytes: head[0] and head[16] take key[15], head[15]
  // and head[31] take key[0]. XOR is its own inverse, so a second call would scramble the bytes
  // again.
  for (int i = 0; i < 32; ++i) head[i] ^= key[15 - i % 16];
}

// Absent attributes leave the strings empty. LoadEmbeddedFont takes an empty fontKey to mean that
// the font data is plain.
CFontRel::CFontRel(const XML::Node* element) {
  if (const char16_t* id = XmlGetAttributeText(element, u"id", nullptr)) m_id = id;
  if (const char16_t* key = XmlGetAttributeText(element, u"fontKey", nullptr)) m_fontKey = key;
  m_subsetted = XmlOnOffText(XmlGetAttributeText(element, u"subsetted", nullptr));
}

CFontDescription::CFontDescription(const XML::Node* element) {
  if (const char16_t* name = XmlGetAttributeText(element, u"name", nullptr)) m_name = name;
  // Same order as m_embeds, whose slots 0 to 3 the GetEmbed getters read by number, so the two
  // must change together.
  static constexpr const char16_t* kEmbeds[4] = {u"embedRegular", u"embedItalic", u"embedBold",
                                                 u"embedBoldItalic"};
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* name = child->GetLocalName();
    const char16_t* value = ValueOf(child);
    if (XmlTextEquals(name, u"altName")) {
      if (value) m_altName = value;
    } else if (XmlTextEquals(name, u"charset")) {
      if (value) m_charset = value;
    } else if (XmlTextEquals(name, u"pitch")) {
      m_pitch = !value             ? PitchDefault
                : value[0] == u'f' ? PitchFixed
                : value[0] == u'v' ? PitchVariable
                                   : PitchDefault;
    } else if (XmlTextEquals(name, u"family")) {
      if (!value || !*value) {
        m_family = FamilyAuto;
      } else if (value[0] == u'd') {
        m_family = FamilyDecorative;
      } else if (value[0] == u'm') {
        m_family = FamilyModern;
      } else if (value[0] == u'r') {
        m_family = FamilyRoman;
      } else if (value[0] == u's') {
        // The words script and swiss share their first letter, so the length decides: six
        // characters against five.
        m_family = XmlTextLength(value) == 6 ? FamilyScript : FamilySwiss;
      } else {
        m_family = FamilyAuto;
      }
    } else if (XmlTextEquals(name, u"notTrueType")) {
      // The element states the negative, so switching it on clears m_trueType.
      m_trueType = !XmlOnOffElement(child);
    } else if (XmlTextEquals(name, u"panose1")) {
      // Unless all 10 bytes are read, m_hasPanose is false and GetPanose answers null, whatever
      // m_panose then holds.
      m_hasPanose = value && HexPairsToBytes(value, m_panose, 10) == 10;
    } else if (XmlTextEquals(name, u"sig")) {
      // GetSignature hands these out by index, so the usb values must stay at 0 to 3 and the csb
      // values at 4 and 5.
      static constexpr const char16_t* kSig[6] = {u"usb0", u"usb1", u"usb2", u"usb3", u"csb0", u"csb1"};
      for (int i = 0; i < 6; ++i)
        m_signature[i] = HexToUIntLowFirst(XmlGetAttributeText(child, kSig[i], nullptr));
    } else {
      for (int i = 0; i < 4; ++i)
        if (XmlTextEquals(name, kEmbeds[i])) m_embeds[i] = std::make_unique<CFontRel>(child);
    }
  }
}

void CFontDescription::GetSignature(uint32_t& usb0, uint32_t& usb1, uint32_t& usb2, uint32_t& usb3,
                                    uint32_t& csb0, uint32_t& csb1) {
  usb0 = m_signature[0];
  usb1 = m_signature[1];
  usb2 = m_signature[2];
  usb3 = m_signature[3];
  csb0 = m_signature[4];
  csb1 = m_signature[5];
}

// --- CFontTable ---

CFontTable::~CFontTable() = default;

bool CFontTable::Load() {
  if (!m_entry) return false;
  m_part = m_entry->OpenRelatedPart(kFontTableRelationship, m_entry->GetMainPartName().c_str());
  XML::Document* document = m_part ? m_part->GetDocument() : nullptr;
  if (!document || !document->GetRoot()) return false;
  // Relationship ids of embedded fonts are looked up from this part. While the name is empty,
  // LoadEmbeddedFont returns null for any relation.
  m_partName = m_part->GetName() ? m_part->GetName() : "";
  LoadRoot(document->GetRoot());
  return true;
}

void CFontTable::LoadRoot(const XML::Node* root) {
  for (const XML::Node* child = root ? root->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    auto description = MakeRef<CFontDescription>(child);
    // A later description with the same name replaces the earlier one.
    m_descriptions[WString(description->GetName())] = description;
  }
}

// The table keeps ownership. The pointer holds until LoadRoot replaces that name or the table is
// destroyed.
CFontDescription* CFontTable::FindDescription(const char16_t* name) const {
  auto found = m_descriptions.find(WString(name ? name : u""));
  return found == m_descriptions.end() ? nullptr : found->second.Get();
}

ISmartPtr<IStream> CFontTable::LoadEmbeddedFont(IFontRel* relation) {
  if (!relation) ThrowEngineError(ErrorInvalidParam);
  if (!m_entry || m_partName.empty()) return nullptr;
  ISmartPtr<OPC::Part> part = m_entry->OpenPartById(relation->GetId(), m_partName.c_str());
  if (!part) return nullptr;
  // Font programs are far smaller; a larger part is not copied into memory to find out.
  if (const ZIP::ArchiveEntry* entry = part->GetEntry(); entry && entry->Size > kMaxFontSize) return nullptr;
  uint8_t key[16];
  // No key means plain data, returned below as it is. A key that is present but unreadable is an
  // error and is not taken for plain data.
  const bool keyed = relation->GetFontKey() && *relation->GetFontKey();
  const bool keyRead = keyed && ReadFontKey(relation->GetFontKey(), key);
  ISmartPtr<IStream> data;
  part->GetStream(data, keyed);
  if (!data) return nullptr;
  if (!keyed) return data;
  // A key with fewer than 16 bytes cannot undo the obfuscation.
  if (!keyRead || data->GetSize() <= 32) ThrowEngineError(ErrorInvalidFormat);
  uint8_t head[32];
  data->Rewind();
  if (data->Read(head, 32) != 32) ThrowEngineError(ErrorInvalidFormat);
  DeobfuscateFontHead(head, key);
  // Reading moved the position on by 32, so the stream goes back for the write to cover the same
  // bytes, and once more afterwards for the caller.
  data->Rewind();
  data->Write(head, 32);
  data->Rewind();
  return data;
}

ISmartPtr<CFont> CFontTable::FindInstalledFont(const char16_t* name, uint32_t styleKey) {
  if (!name || !*name) return nullptr;
  CApp* app = CApp::Instance();
  // Local copies are handed to RequestFont and used again for the stream and the font, so whatever
  // it leaves in them is what gets opened.
  WString family(name);
  uint32_t style = styleKey;
  switch (app->RequestFont(family, style, 3)) {
    case 1: {
      ISmartPtr<IStream> file;
      app->GetSystemFontStream(file, family.c_str(), style);
      if (file) return MakeRef<CFont>(std::move(file), family.c_str(), style);
      // Without a stream the font is made by name from the unpacked key: 0x2508 gives 8 * 50 =
      // 400, then 0x508 >> 8 = 5, and italic.
      return MakeRef<CFont>(family.c_str(), static_cast<int32_t>((style & 0xff) * 50),
                            static_cast<int32_t>((style & 0xfff) >> 8), (style & 0x3000) != 0);
    }
    case 2: {
      ISmartPtr<IStream> file;
      app->GetCustomFontStream(file, family.c_str(), style);
      if (file) return MakeRef<CFont>(std::move(file), family.c_str(), style);
      // There is no attempt by name here as there is in case 1, so the caller's search goes on.
      return nullptr;
    }
    default:
      return nullptr;
  }
}

ISmartPtr<CFont> CFontTable::EmbeddedFont(CFontDescription* description, const char16_t* name, int32_t weight,
                                          int32_t style, uint32_t styleKey) {
  const bool italic = style == 2;
  // Exactly 400 selects the regular pair; 300 and 700 alike select the bold pair. One face does
  // not stand in for another: if the wanted one is not embedded, GetFont moves on to installed
  // fonts.
  IFontRel* relation = weight == 400
                           ? (italic ? description->GetEmbedItalic() : description->GetEmbedRegular())
                           : (italic ? description->GetEmbedBoldItalic() : description->GetEmbedBold());
  if (!relation) return nullptr;
  // LoadEmbeddedFont throws on damaged data, and the catch keeps that from ending the whole
  // request. Invalid metrics reach the same log line, while a missing part returns null without
  // one.
  try {
    ISmartPtr<IStream> data = LoadEmbeddedFont(relation);
    if (!data) return nullptr;
    auto font = MakeRef<CFont>(std::move(data), name, styleKey);
    if (font->HasValidMetrics()) return font;
  } catch (const IException&) {
  }
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log) << "TQ: DOCX fonts: embedded font " << WString(name) << " unusable\n";
  return nullptr;
}

ISmartPtr<CFont> CFontTable::GetFont(const char16_t* name, int32_t weight, int32_t style, int32_t stretch) {
  const WString asked(name ? name : u"");
  const uint32_t styleKey = FontStyleKey(weight, stretch, style);
  const auto key = std::make_pair(asked, styleKey);
  if (auto cached = m_fonts.find(key); cached != m_fonts.end()) return cached->second;
  const auto keep = [&](ISmartPtr<CFont> font) {
    m_fonts[key] = font;
    return font;
  };
  CFontDescription* description = FindDescription(asked.c_str());
  if (description)
    if (ISmartPtr<CFont> font = EmbeddedFont(description, asked.c_str(), weight, style, styleKey))
      return keep(font);
  if (ISmartPtr<CFont> font = FindInstalledFont(asked.c_str(), styleKey)) return keep(font);
  // Alternative names are searched among installed fonts only, not among the other descriptions.
  if (description && *description->GetAltName()) {
    const WString alternatives(description->GetAltName());
    size_t from = 0;
    // For "A,B" the first pass tries A and sets from to 2; the second finds no comma, tries B and
    // ends. An empty piece gets null from FindInstalledFont and the loop moves on.
    for (;;) {
      const size_t comma = alternatives.find(u',', from);
      const WString alternative =
          alternatives.substr(from, comma == WString::npos ? WString::npos : comma - from);
      if (ISmartPtr<CFont> font = FindInstalledFont(alternative.c_str(), styleKey)) return keep(font);
      if (comma == WString::npos) break;
      from = comma + 1;
    }
  }
  if (ISmartPtr<CFont> font = FindInstalledFont(u"Arial", styleKey)) return keep(font);
  // A failed search is not stored, so the next request for this name and style runs through all
  // the steps again.
  return nullptr;
}

}  // namespace DOCX
}  // namespace TQ::OOXML
