#include "engine/fonts/pdf/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font_program_cache.h"
#include "engine/fonts/pdf/font_subset_source.h"
#include "engine/fonts/pdf/glyph_metrics.h"
#include "engine/fonts/pdf/simple_encoding.h"
#include "engine/fonts/pdf/standard_font_cache.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/type1_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Whether the font service can open `family` here (itself or its fixed stand-in): the registry's
// tables name the families of another system, most of which are not installed.
bool CanOpenFamily(const WString& family) {
  try {
    OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
    return library && !library->ResolveFamily(family.c_str()).empty();
  } catch (const CException&) {
    return false;
  }
}

// Application lookups that are not available count as "cannot supply": a font object never
// fails because the application has no font service.
// A name counts as found only when the font it leads to can be opened: a known but absent
// family must leave the search to the alternatives and fallbacks.
bool AppFindFont(const WString& name, WString& family, uint32_t& style) {
  if (name.empty()) return false;
  try {
    bool custom = false;
    if (!CApp::Instance()->ResolvePostScriptName(name.c_str(), family, style, false, custom)) return false;
    return custom || CanOpenFamily(family);
  } catch (const CException&) {
    return false;
  }
}

bool AppFindFont(const WString& name) {
  WString family;
  uint32_t style = 0;
  return AppFindFont(name, family, style);
}

// 0 nothing, 2 a custom font, other values a system font.
int32_t AppResolveFont(WString& family, uint32_t& style) {
  try {
    return CApp::Instance()->RequestFont(family, style, 3);
  } catch (const CException&) {
    return 0;
  }
}

const char16_t* AppGetFaceKey(const WString& family, uint32_t style) {
  try {
    return CApp::Instance()->GetPostScriptName(family.c_str(), style);
  } catch (const CException&) {
    return nullptr;
  }
}

// The platform's default family for a CJK code page; empty when none is installed or the
// platform has no font service.
WString DefaultCJKFamily(int32_t codePage) {
  WString family;
  try {
    if (OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary()) {
      library->GetDefaultCjkFamily(family, static_cast<uint32_t>(codePage));
    }
  } catch (const CException&) {
    family.clear();
  }
  return family;
}

int32_t DefaultCJKCodePage(int32_t ordering) {
  switch (ordering) {
    case OrderingJapan1:
    case OrderingJapan2:
      return 932;
    case OrderingKorea1:
      return 949;
    case OrderingGB1:
    case OrderingCNS1:
      return 936;
    default:
      return 0;
  }
}

// The document's shared standard programs; null for a document that keeps none (stand-in
// documents of tests and scratch work), whose fonts read the package themselves.
CStandardFontCache* StandardFontCacheOf(IDictionary* dictionary) {
  auto* dom = dynamic_cast<CDom*>(dictionary->GetDOM());
  return dom ? dom->GetStandardFontCache() : nullptr;
}

// The document's programs that outlast its pages; null as above.
CFontProgramCache* ProgramCacheOf(IDictionary* dictionary) {
  auto* dom = dynamic_cast<CDom*>(dictionary->GetDOM());
  return dom ? dom->GetFontProgramCache() : nullptr;
}

bool IsSubsetTag(const uint8_t* p, size_t length) {
  if (length < 7 || p[6] != '+') return false;
  for (int i = 0; i < 6; ++i) {
    if (p[i] < 'A' || p[i] > 'Z') return false;
  }
  return true;
}

uint32_t CodePageOfOrdering(const AString& ordering, int32_t& code) {
  code = OrderingNone;
  if (ordering == "Adobe-GB1") {
    code = OrderingGB1;
    return 936;
  }
  if (ordering == "Adobe-CNS1") {
    code = OrderingCNS1;
    return 950;
  }
  if (ordering == "Adobe-Korea1") {
    code = OrderingKorea1;
    return 949;
  }
  if (ordering == "Adobe-Japan1") {
    code = OrderingJapan1;
    return 932;
  }
  if (ordering == "Adobe-Japan2") {
    code = OrderingJapan2;
    return 932;
  }
  if (ordering == "Adobe-WinCharSetFFFF") return 1201;
  return 65001;
}

// A memory stream that refuses to grow past its limit: the decoder writing into it stops there.
// It grows geometrically, so a program near the limit costs a few copies, not one per chunk.
class CBoundedStream final : public CRefCounter<IStream> {
 public:
  CBoundedStream(uint64_t limit, bool truncate) : m_limit(limit), m_truncate(truncate) {}

  int32_t GetType() const override { return 3; }
  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    const uint64_t available = m_position < m_size ? m_size - m_position : 0;
    if (count > available) count = static_cast<uint32_t>(available);
    if (count) std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
  }
  uint32_t Write(const void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    uint32_t accepted = count;
    if (m_position + count > m_limit) {
      m_overflow = true;
      if (!m_truncate) ThrowEngineError(ErrorOutOfMemory);
      accepted = m_position < m_limit ? static_cast<uint32_t>(m_limit - m_position) : 0;
    }
    if (accepted) {
      Grow(m_position + accepted);
      std::memcpy(m_data + m_position, buffer, accepted);
      m_position += accepted;
      if (m_position > m_size) m_size = m_position;
    }
    // Past the limit the decoder is stopped: the caller keeps what was written.
    if (accepted != count) ThrowEngineError(ErrorOutOfMemory);
    return count;
  }
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override {
    m_position = SeekTargetPosition(m_position, m_size, offset, mode);
  }
  void SetSize(const uint64_t& size) override {
    if (size > m_limit) {
      m_overflow = true;
      ThrowEngineError(ErrorOutOfMemory);
    }
    Grow(size);
    if (size > m_size) std::memset(m_data + m_size, 0, static_cast<size_t>(size - m_size));
    m_size = size;
  }
  uint64_t CopyTo(IStream* target, uint64_t count) override {
    if (!target) ThrowEngineError(ErrorInvalidParam);
    const uint64_t available = m_position < m_size ? m_size - m_position : 0;
    if (count > available) count = available;
    uint64_t copied = 0;
    while (copied < count) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - copied, 1u << 30));
      target->Write(m_data + m_position, n);
      m_position += n;
      copied += n;
    }
    return copied;
  }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    if (position >= m_size) {
      count = 0;
      return nullptr;
    }
    count = m_size - position;
    return m_data + position;
  }

  bool Overflowed() const { return m_overflow; }
  // Gives back the room the doubling left beyond the data: a decoded program is kept as long as
  // its font, and a document may hold dozens of them.
  void Trim() {
    if (!m_data || m_capacity - m_size < 1024) return;
    try {
      m_data = static_cast<uint8_t*>(OS::CMemory::Instance().Realloc(m_data, static_cast<size_t>(m_size)));
      m_capacity = m_size;
    } catch (const CException&) {
      // The block stays as it was: only the spare room is kept.
    }
  }

 private:
  ~CBoundedStream() override { MemFree(m_data); }

  // Room for `size` bytes, doubling up to the limit.
  void Grow(uint64_t size) {
    if (size <= m_capacity) return;
    const uint64_t capacity = std::min<uint64_t>(std::max<uint64_t>({size, 2 * m_capacity, 4096}), m_limit);
    // Large blocks are moved by remapping their pages, not by copying them.
    auto* data = static_cast<uint8_t*>(m_data ? OS::CMemory::Instance().Realloc(m_data, static_cast<size_t>(capacity))
                                              : MemAlloc(static_cast<size_t>(capacity)));
    if (!data) ThrowEngineError(ErrorOutOfMemory);
    m_data = data;
    m_capacity = capacity;
  }

  uint8_t* m_data = nullptr;
  uint64_t m_size = 0;
  uint64_t m_capacity = 0;
  uint64_t m_position = 0;
  uint64_t m_limit;
  bool m_truncate;
  bool m_overflow = false;
};

IDictionary* StageParams(IObject* decodeParms, uint32_t index, uint32_t count) {
  if (!decodeParms) return nullptr;
  if (decodeParms->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(decodeParms);
    return index < array->GetCount() ? array->GetDictionaryAt(index) : nullptr;
  }
  if (count == 1 && (decodeParms->GetType() == ObjectDictionary || decodeParms->GetType() == ObjectStream)) {
    return static_cast<IDictionary*>(decodeParms);
  }
  return nullptr;
}

// The bytes of a name entry; empty when there is none.
AString NameValue(IName* name) { return name ? name->GetValue() : AString(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CFont* CFont::FromDictionary(IDictionary* dictionary) {
  if (!dictionary) return nullptr;
  if (CFont* font = GetAttachedObject<CFont>(dictionary)) return font;
  CFont* font = new CFont(dictionary);
  font->ReportCJK();
  return font;
}

CFont::CFont(IDictionary* dictionary) : CDocObjectT<IFontEx>(dictionary) {
  ReadKind();
  ReadName();
}

CFont::~CFont() {
  if (m_encoding) m_encoding->Destroy();
  if (m_metrics) m_metrics->Destroy();
}

void CFont::ReadKind() {
  IDictionary* dict = GetDictionary();
  const AString subtype = NameValue(dict->GetName("Subtype"));
  if (subtype == "Type1" || subtype == "MMType1") {
    m_kind = FontKindType1;
    m_format = FontFormatType1;
  } else if (subtype == "TrueType") {
    m_kind = FontKindTrueType;
    m_format = FontFormatTrueType;
  } else if (subtype == "Type3") {
    m_kind = FontKindType3;
    m_format = FontFormatType3;
  } else if (subtype == "Type0") {
    // The descendant is read before the kind is known: GetDescendant needs a composite kind.
    m_kind = FontKindCIDType0;
    IDictionary* descendant = GetDescendant();
    const AString sub = descendant ? NameValue(descendant->GetName("Subtype")) : AString();
    if (sub == "CIDFontType0" || !descendant) {
      // Without a descendant the font still reads two-byte codes through its encoding and
      // its ToUnicode map: only the glyph program and widths are missing.
      m_format = FontFormatCFF;
    } else if (sub == "CIDFontType2") {
      m_kind = FontKindCIDType2;
      m_format = FontFormatTrueType;
    } else {
      m_kind = FontKindUnknown;
    }
  }
  if (IDictionary* descriptor = GetDescriptor()) {
    if (IStreamObject* file3 = descriptor->GetStream("FontFile3")) {
      if (NameValue(file3->GetName("Subtype")) == "OpenType") m_format = FontFormatOpenTypeCFF;
    }
  }
}

void CFont::ReadName() {
  IDictionary* dict = GetDictionary();
  IName* entry = dict->GetName(m_kind == FontKindType3 ? "Name" : "BaseFont");
  AString bytes = NameValue(entry);
  if (bytes.empty()) {
    if (m_kind == FontKindType3) {
      m_name = u"PDF";
    } else {
      m_name = u"NonameFont";
      // The dictionary is named for everything that reads it later (writers, text extraction).
      if (IObjectFactory* factory = dict->GetObjectFactory()) {
        dict->Set("BaseFont", factory->CreateName("NonameFont", true, false));
      }
    }
    return;
  }

  bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
  const size_t comma = bytes.rfind(',');
  if (comma != AString::npos) {
    const std::string_view suffix(bytes.data() + comma + 1, bytes.size() - comma - 1);
    if (suffix == "Bold") {
      m_style = FontStyleBold;
    } else if (suffix == "Italic") {
      m_style = FontStyleItalic;
    } else if (suffix == "BoldItalic") {
      m_style = FontStyleBoldItalic;
    }
    bytes.resize(comma);
  }

  uint32_t codePage = 65001;
  if (IsComposite()) codePage = CodePageOfOrdering(GetOrderingName(false), m_ordering);

  size_t start = 0;
  while (IsSubsetTag(reinterpret_cast<const uint8_t*>(bytes.data()) + start, bytes.size() - start)) {
    start += 7;
  }
  m_name = OS::CSystemTools::Instance()->MultiByteToWide(bytes.data() + start,
                                                         static_cast<int32_t>(bytes.size() - start), codePage);

  if (m_style != FontStyleNone) {
    WString family;
    uint32_t found = 0;
    if (AppFindFont(m_name, family, found)) {
      uint32_t style = m_style == FontStyleBold ? 0x50E : m_style == FontStyleItalic ? 0x2508 : 0x250E;
      if (AppResolveFont(family, style) != 0) {
        if (const char16_t* face = AppGetFaceKey(family, style); face && *face) {
          m_name = face;
          m_style = FontStyleNone;
        }
      }
    }
  }

  if (m_kind == FontKindType3 || GetProgramStream()) return;
  // A name is only tried against the installed fonts when there is another spelling to fall
  // back to: listing them is the costliest step of reading a font, and most names (the
  // standard ones among them) have none.
  static const char16_t* const kCJKNames[] = {u"MS-Mincho", u"MS-Gothic", u"Gulim", u"SimSun", u"MingLiU"};
  tq_vector<WString> alternatives;
  if (m_ordering >= OrderingJapan1 && m_ordering <= OrderingCNS1) {
    alternatives.emplace_back(kCJKNames[m_ordering - 1]);
  } else {
    for (const char16_t* word : {u"Bold", u"Italic"}) {
      const size_t at = m_name.rfind(word);
      if (at == WString::npos || at == 0 || m_name[at - 1] == u'-') continue;
      WString alternative = m_name;
      alternative.insert(at, u"-");
      alternatives.push_back(std::move(alternative));
    }
  }
  if (alternatives.empty() || AppFindFont(m_name)) return;
  for (WString& alternative : alternatives) {
    if (AppFindFont(alternative)) {
      m_name = std::move(alternative);
      return;
    }
  }
}

void CFont::ReportCJK() {
  if (m_ordering == OrderingNone) return;
  IDOMService* dom = GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  if (!sink) return;
  const bool embedded = IsEmbedded();
  const bool available = embedded || AppFindFont(m_name);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    LogLine(log) << "TQ: " << "CJK Font " << m_name << (embedded ? ", emb, " : ", nonemb, ")
                 << (available ? "true" : "false");
  }
  bool hasPackage = false;
  try {
    hasPackage = CApp::Instance()->HasCJKResources();
  } catch (const CException&) {
    hasPackage = false;
  }
  const WString ordering = Utf8ToWide(GetOrderingName(false));
  sink->OnCJKFont(hasPackage, available, ordering.c_str(), AsRefObject());
}

// ---------------------------------------------------------------------------------------------
// Dictionary queries

IDictionary* CFont::GetDescendant() {
  if (!IsComposite()) return nullptr;
  IDictionary* dict = GetDictionary();
  IArray* descendants = dict->GetArray("DescendantFonts");
  IDictionary* descendant =
      descendants && descendants->GetCount() > 0 ? descendants->GetDictionaryAt(0) : nullptr;
  // A damaged file may name the Type 0 font as its own descendant: it then has none.
  return descendant == dict ? nullptr : descendant;
}

IDictionary* CFont::GetDescriptor() {
  if (IsComposite()) {
    IDictionary* descendant = GetDescendant();
    return descendant ? descendant->GetDictionary("FontDescriptor") : nullptr;
  }
  return GetDictionary()->GetDictionary("FontDescriptor");
}

IStreamObject* CFont::GetProgramStream() {
  IDictionary* descriptor = GetDescriptor();
  if (!descriptor) return nullptr;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    if (IStreamObject* stream = descriptor->GetStream(key)) return stream;
  }
  return nullptr;
}

bool CFont::IsEmbedded() { return m_kind == FontKindType3 || GetProgramStream() != nullptr; }

bool CFont::IsSubset() {
  const AString name = NameValue(GetDictionary()->GetName(m_kind == FontKindType3 ? "Name" : "BaseFont"));
  return IsSubsetTag(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

bool CFont::IsSymbolic() {
  if (IDictionary* descriptor = GetDescriptor()) {
    INumeric* flags = descriptor->GetNumeric("Flags");
    if (!flags) return false;
    const uint32_t value = flags->GetUInt();
    return (value & 4) != 0 && (value & 32) == 0;
  }
  return NameValue(GetDictionary()->GetName("BaseFont")) == "ZapfDingbats";
}

ISmartPtr<IStr> CFont::GetName() { return CRefString::CreateFromWide(m_name); }

bool CFont::HasBaseEncodingOrDifferences(bool& hasBase, bool& hasDifferences, AString* baseName) {
  hasBase = false;
  hasDifferences = false;
  IObject* encoding = GetDictionary()->GetResolved("Encoding");
  if (!encoding) return false;
  if (encoding->GetType() == ObjectName) {
    hasBase = true;
    if (baseName) *baseName = static_cast<IName*>(encoding)->GetValue();
    return true;
  }
  if (encoding->GetType() == ObjectDictionary || encoding->GetType() == ObjectStream) {
    auto* dict = static_cast<IDictionary*>(encoding);
    if (IName* base = dict->GetName("BaseEncoding")) {
      hasBase = true;
      if (baseName) *baseName = base->GetValue();
    }
    IArray* differences = dict->GetArray("Differences");
    hasDifferences = differences && differences->GetCount() > 0;
    return true;
  }
  return false;
}

ISmartPtr<IStr> CFont::GetBaseEncodingName() {
  bool hasBase = false;
  bool hasDifferences = false;
  AString name;
  HasBaseEncodingOrDifferences(hasBase, hasDifferences, &name);
  if (!hasBase) return nullptr;
  return CRefString::CreateFromWide(Utf8ToWide(name));
}

bool CFont::HasDifferences() {
  IDictionary* encoding = GetDictionary()->GetDictionary("Encoding");
  return encoding && encoding->Get("Differences") != nullptr;
}

bool CFont::HasStandardTextEncoding() {
  if (IsComposite()) return false;
  bool hasBase = false;
  bool hasDifferences = false;
  AString name;
  HasBaseEncodingOrDifferences(hasBase, hasDifferences, &name);
  return hasBase && !hasDifferences &&
         (name == "MacRomanEncoding" || name == "WinAnsiEncoding" || name == "PDFDocEncoding");
}

AString CFont::GetOrderingName(bool supplement) {
  IDictionary* descendant = GetDescendant();
  IDictionary* info = descendant ? descendant->GetDictionary("CIDSystemInfo") : nullptr;
  if (!info) return AString();
  IString* registry = info->GetString("Registry");
  IString* ordering = info->GetString("Ordering");
  if (!registry || !ordering) return AString();
  AString result = registry->GetValue();
  result += '-';
  result += ordering->GetValue();
  if (supplement) {
    INumeric* number = info->GetNumeric("Supplement");
    char text[16];
    std::snprintf(text, sizeof text, "-%u", number ? number->GetUInt() : 0u);
    result += text;
  }
  return result;
}

bool CFont::GetAscentDescent(double& ascent, double& descent) {
  IDictionary* descriptor = GetDescriptor();
  if (!descriptor) return false;
  INumeric* a = descriptor->GetNumeric("Ascent");
  INumeric* d = descriptor->GetNumeric("Descent");
  if (!a || !d) return false;
  ascent = a->GetReal() / 1000;
  descent = d->GetReal() / 1000;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Program loading

bool CFont::IsSymbolicForProgram() { return HasStandardTextEncoding() ? false : IsSymbolic(); }

ISmartPtr<IStream> CFont::DecodeFontStream(IStreamObject* stream, uint64_t limit, bool truncate) {
  if (!stream) return nullptr;
  IDOMService* dom = stream->GetDOM();
  ISmartPtr<CBoundedStream> bounded = MakeRef<CBoundedStream>(limit, truncate);
  try {
    ISmartPtr<IStream> raw;
    if (dom) {
      dom->GetRawStreamData(stream, raw);
    } else {
      raw = stream->GetData();
    }
    if (!raw) return nullptr;
    raw->Rewind();

    IObject* filter = stream->GetResolved("Filter");
    tq_vector<IName*> names;
    if (filter && filter->GetType() == ObjectName) {
      names.push_back(static_cast<IName*>(filter));
    } else if (filter && filter->GetType() == ObjectArray) {
      auto* chain = static_cast<IArray*>(filter);
      for (uint32_t i = 0; i < chain->GetCount(); ++i) {
        IName* name = chain->GetNameAt(i);
        if (!name) return nullptr;
        names.push_back(name);
      }
    } else if (filter) {
      return nullptr;
    }
    if (!names.empty() && !dom) return nullptr;

    IObject* decodeParms = stream->GetResolved("DecodeParms");
    const uint32_t count = static_cast<uint32_t>(names.size());
    ISmartPtr<IStream> input = raw;
    for (uint32_t i = 0; i < count; ++i) {
      // Every stage is bounded: an intermediate stage may expand as much as the last.
      ISmartPtr<IStream> output =
          i + 1 == count ? ISmartPtr<IStream>(bounded.Get()) : ISmartPtr<IStream>(MakeRef<CBoundedStream>(limit, false));
      dom->ApplyFilter(names[i], StageParams(decodeParms, i, count), input, output, false, stream, nullptr);
      output->Rewind();
      input = output;
    }
    if (count == 0) {
      uint8_t buffer[65536];
      for (;;) {
        const uint32_t n = raw->Read(buffer, sizeof buffer);
        if (n == 0) break;
        bounded->Write(buffer, n);
      }
    }
  } catch (const CException&) {
    if (!(truncate && bounded->Overflowed())) return nullptr;
  }
  bounded->Trim();
  bounded->Rewind();
  return ISmartPtr<IStream>(bounded.Get());
}

CFontProgramCache* CFont::GetProgramCache() { return ProgramCacheOf(GetDictionary()); }

void CFont::KeepIfValid(ISmartPtr<IFontFile> program, ProgramSource source) {
  if (program && program->IsValid()) {
    m_program = std::move(program);
    m_source = source;
  }
}

namespace {

// The first four bytes of the data (zeros where it is shorter).
uint32_t LeadingBytes(IStream* data) {
  uint8_t head[4] = {};
  data->Rewind();
  data->Read(head, 4);
  data->Rewind();
  return uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
}

constexpr uint32_t Tag(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | static_cast<uint8_t>(text[3]);
}

bool StartsWithOTTO(IStream* data) { return LeadingBytes(data) == Tag("OTTO"); }

ISmartPtr<IFontFile> OpenTrueType(IStream* data, bool symbolic, const char16_t* name) {
  return ISmartPtr<IFontFile>::Adopt(new CTrueTypeFont(data, symbolic, nullptr, name, 0, nullptr, 1, true));
}

// The first reader's program, or the second's when the first reports itself invalid.
ISmartPtr<IFontFile> CFFOrType1(IStream* data, bool type1First) {
  ISmartPtr<IFontFile> program = type1First ? OpenType1Font(data) : OpenCFFFont(data, 0, 0, nullptr);
  if (program && program->IsValid()) return program;
  data->Rewind();
  ISmartPtr<IFontFile> second = type1First ? OpenCFFFont(data, 0, 0, nullptr) : OpenType1Font(data);
  return second ? second : program;
}

// The program of data whose first bytes say what it is, whatever key or subtype held it: an sfnt
// (TrueType, OpenType, Apple "true"), a Type 1 program (text or segmented) or a bare CFF font.
// Null for data none of them starts like.
ISmartPtr<IFontFile> OpenByContent(IStream* data, bool symbolic, const char16_t* name) {
  const uint32_t head = LeadingBytes(data);
  if (head == 0x00010000u || head == Tag("true")) return OpenTrueType(data, symbolic, nullptr);
  if (head == Tag("OTTO")) return OpenTrueType(data, symbolic, name);
  if ((head >> 16) == 0x2521u || (head >> 16) == 0x8001u) return OpenType1Font(data);  // "%!", segment 1
  // A CFF header: major version 1, a header size of at least 4, offsets of 1 to 4 bytes.
  const uint32_t major = head >> 24, headerSize = (head >> 8) & 0xFF, offSize = head & 0xFF;
  if (major == 1 && headerSize >= 4 && offSize >= 1 && offSize <= 4) return OpenCFFFont(data, 0, 0, nullptr);
  return nullptr;
}

bool IsValidProgram(const ISmartPtr<IFontFile>& program) { return program && program->IsValid(); }

}  // namespace

void CFont::LoadEmbeddedProgram(bool symbolic) {
  IDictionary* descriptor = GetDescriptor();
  if (!descriptor) return;
  IStreamObject* file = descriptor->GetStream("FontFile");
  IStreamObject* file2 = descriptor->GetStream("FontFile2");
  IStreamObject* file3 = descriptor->GetStream("FontFile3");
  const AString subtype3 = file3 ? NameValue(file3->GetName("Subtype")) : AString();
  // A page drawn earlier may have read this very program: its font gave it up when the page was
  // compacted, the document kept it.
  CFontProgramCache* cache = ProgramCacheOf(GetDictionary());
  CFontProgramCache::Key key;
  if (cache) {
    key.streams[0] = file;
    key.streams[1] = file2;
    key.streams[2] = file3;
    key.kind = m_kind;
    key.symbolic = symbolic;
    key.name = m_name;
    if (ISmartPtr<IFontFile> kept = cache->Find(key)) {
      m_writtenData = nullptr;
      m_writtenStream = nullptr;
      KeepIfValid(std::move(kept), SourceEmbedded);
      if (m_program) return;
    }
  }
  // A stream that cannot be decoded (a bomb past the limit) is not decoded a second time.
  IStreamObject* undecodable = nullptr;
  ISmartPtr<IStream> written = std::move(m_writtenData);
  IStreamObject* writtenStream = std::exchange(m_writtenStream, nullptr);
  auto decode = [&undecodable, &written, writtenStream](IStreamObject* stream) {
    ISmartPtr<IStream> data;
    if (stream && stream == writtenStream && written && written->GetSize() <= kMaxProgramSize) {
      data = written;
      data->Rewind();
    } else if (stream != undecodable) {
      data = DecodeFontStream(stream, kMaxProgramSize, false);
    }
    if (!data) undecodable = stream;
    return data;
  };

  ISmartPtr<IFontFile> program;
  switch (m_kind) {
    case FontKindType1:
      if (file) {
        if (ISmartPtr<IStream> data = decode(file)) program = CFFOrType1(data.Get(), true);
      } else if (file3 && subtype3 == "Type1C") {
        if (ISmartPtr<IStream> data = decode(file3)) {
          program = StartsWithOTTO(data.Get()) ? OpenTrueType(data.Get(), symbolic, m_name.c_str())
                                               : CFFOrType1(data.Get(), false);
        }
      } else if (file3 && subtype3 == "OpenType") {
        if (ISmartPtr<IStream> data = decode(file3))
          program = OpenTrueType(data.Get(), symbolic, m_name.c_str());
      }
      break;
    case FontKindTrueType:
    case FontKindCIDType2: {
      IStreamObject* source = file2 ? file2 : (file3 && subtype3 == "OpenType" ? file3 : nullptr);
      if (ISmartPtr<IStream> data = decode(source)) program = OpenTrueType(data.Get(), symbolic, nullptr);
      break;
    }
    case FontKindCIDType0:
      if (file3 && subtype3 == "CIDFontType0C") {
        if (ISmartPtr<IStream> data = decode(file3)) {
          program = StartsWithOTTO(data.Get()) ? OpenTrueType(data.Get(), symbolic, m_name.c_str())
                                               : CFFOrType1(data.Get(), false);
        }
      } else if (file3 && subtype3 == "OpenType") {
        if (ISmartPtr<IStream> data = decode(file3))
          program = OpenTrueType(data.Get(), symbolic, m_name.c_str());
      }
      break;
    default:
      break;
  }
  // Writers put programs under another key or subtype than the font's own: every stream present
  // is then read by what its bytes are.
  for (IStreamObject* stream : {file, file2, file3}) {
    if (IsValidProgram(program) || !stream) continue;
    if (ISmartPtr<IStream> data = decode(stream)) {
      ISmartPtr<IFontFile> other = OpenByContent(data.Get(), symbolic, m_name.c_str());
      if (IsValidProgram(other)) program = std::move(other);
    }
  }
  KeepIfValid(std::move(program), SourceEmbedded);
  if (cache && m_program && m_source == SourceEmbedded) cache->Keep(key, m_program.Get());
  if (!m_program) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
      LogLine(log) << "TQ: Embedded font program unreadable: " << m_name << "\n";
  }
}

void CFont::LoadStandardFont() {
  // The document's fonts share one program per standard name.
  ISmartPtr<IFontFile> program;
  CStandardFontCache* cache = StandardFontCacheOf(GetDictionary());
  if (!cache || !cache->GetProgram(m_name, program)) {
    ISmartPtr<IStream> stream = CStandardFontCache::OpenPackageFont(m_name);
    if (!stream) return;
    stream->Rewind();
    program = OpenType1Font(stream.Get());
  } else if (program && program->IsValid()) {
    // Entered with the kept programs, so that renderers leave their outlines of it there too.
    if (CFontProgramCache* programs = ProgramCacheOf(GetDictionary())) {
      CFontProgramCache::Key key;
      key.byName = true;
      key.kind = -20;
      key.name = m_name;
      programs->Keep(key, program.Get(), true);
    }
  }
  KeepIfValid(std::move(program), SourceStandard);
}

void CFont::LoadSystemFont(bool symbolic) {
  WString family;
  uint32_t style = 0;
  int32_t found = AppFindFont(m_name, family, style) ? AppResolveFont(family, style) : 0;
  // An installed font opened for an earlier page is found again: fonts whose pages were compacted
  // ask for it anew.
  CFontProgramCache* cache = ProgramCacheOf(GetDictionary());
  auto open = [&](int32_t source) {
    CFontProgramCache::Key key;
    key.byName = true;
    key.kind = -source;
    key.symbolic = symbolic;
    key.name = family;
    key.variant[0] = style;
    if (cache) {
      if (ISmartPtr<IFontFile> kept = cache->Find(key)) {
        KeepIfValid(std::move(kept), SourceSystem);
        return;
      }
    }
    ISmartPtr<IFontFile> program;
    try {
      if (source == 2) {
        CApp::Instance()->OpenCustomFontFile(program, family.c_str(), style, symbolic ? 1 : 0);
      } else {
        CApp::Instance()->OpenSystemFontFile(program, family.c_str(), style, symbolic ? 1 : 0);
      }
    } catch (const CException&) {
      program = nullptr;
    }
    if (cache && program && program->IsValid()) cache->Keep(key, program.Get());
    KeepIfValid(std::move(program), SourceSystem);
  };
  if (found != 0) open(found);
  // CJK text under a name no installed font has: the platform's family for the character collection.
  if (!m_program) {
    if (const int32_t codePage = DefaultCJKCodePage(m_ordering)) {
      family = DefaultCJKFamily(codePage);
      style = FontStyleDefault;
      if (!family.empty()) open(1);
    }
  }
  // Composite fonts reach any font through their text: the Sans or Serif family comes last.
  if (!m_program && IsComposite()) {
    IDictionary* descriptor = GetDescriptor();
    INumeric* flags = descriptor ? descriptor->GetNumeric("Flags") : nullptr;
    family = flags && (flags->GetUInt() & 2) != 0 ? u"Times New Roman" : u"Arial";
    style = FontStyleDefault;
    found = AppResolveFont(family, style);
    if (found != 0) open(found);
  }
  if (m_program && m_encoding) m_encoding->ResetGlyphCache();
}

void CFont::LoadMultipleMasterFont() {
  double italicAngle = 0;
  double stemV = 72;
  if (IDictionary* descriptor = GetDescriptor()) {
    if (INumeric* angle = descriptor->GetNumeric("ItalicAngle")) italicAngle = angle->GetReal();
    if (INumeric* stem = descriptor->GetNumeric("StemV")) stemV = stem->GetReal();
  }
  LoadMultipleMasterFont(stemV, italicAngle);
}

void CFont::LoadMultipleMasterFont(double stemV, double italicAngle) {
  IDictionary* descriptor = GetDescriptor();
  INumeric* flags = descriptor ? descriptor->GetNumeric("Flags") : nullptr;
  const bool serif = flags && (flags->GetUInt() & 2) != 0;
  const WString standIn = serif ? u"Serif" : u"Sans";
  const double weight = (stemV > 0 ? stemV : 94) * (serif ? 2 : 5);
  const WString name = u"mm" + m_name;
  // Made for an earlier page with this weight and angle: found again. The program stays this
  // font's own: a renderer keeps one set of outlines per program, and these follow the widths of
  // the font drawing them.
  CFontProgramCache::Key key;
  key.byName = true;
  key.kind = serif ? -10 : -11;
  key.name = name;
  key.owner = GetDictionary();
  std::memcpy(&key.variant[0], &weight, sizeof weight);
  std::memcpy(&key.variant[1], &italicAngle, sizeof italicAngle);
  CFontProgramCache* programs = ProgramCacheOf(GetDictionary());
  if (programs) {
    if (ISmartPtr<IFontFile> kept = programs->Find(key)) {
      KeepIfValid(std::move(kept), SourceMultipleMaster);
      return;
    }
  }
  // Each weight and angle is a program of its own: only the package bytes are shared.
  ISmartPtr<IStream> stream;
  CStandardFontCache* cache = StandardFontCacheOf(GetDictionary());
  if (!cache || !cache->GetStream(standIn, stream)) stream = CStandardFontCache::OpenPackageFont(standIn);
  if (!stream) return;
  stream->Rewind();
  ISmartPtr<IFontFile> program =
      ISmartPtr<IFontFile>::Adopt(new CType1Font(stream.Get(), name.c_str(), weight, italicAngle));
  if (programs && program->IsValid()) programs->Keep(key, program.Get());
  KeepIfValid(std::move(program), SourceMultipleMaster);
}

void CFont::GetFontFile(ISmartPtr<IFontFile>& result, bool allowFallback, bool strict) {
  if (!m_program && !m_documentTried) {
    m_documentTried = true;
    if (m_kind == FontKindType3) {
      m_program = ISmartPtr<IFontFile>::Adopt(new CType3Glyphs(GetDictionary(), &CFont::GlyphNameOf, GetDictionary(), m_name));
      m_source = SourceEmbedded;
    } else {
      LoadEmbeddedProgram(IsSymbolicForProgram());
      if (m_kind == FontKindType1 && !m_program) {
        bool hasBase = false;
        bool hasDifferences = false;
        AString baseName;
        HasBaseEncodingOrDifferences(hasBase, hasDifferences, &baseName);
        bool standard = false;
        if (m_name == u"Symbol" || m_name == u"ZapfDingbats") {
          // Their package programs carry their own glyph names: Differences name those glyphs too.
          standard = !hasBase || baseName == "PDFDocEncoding";
        } else {
          standard = HasStandardTextEncoding() || (!hasBase && !hasDifferences);
        }
        if (standard) LoadStandardFont();
      }
    }
  }
  if (allowFallback && !m_program && !m_fallbackTried && m_kind != FontKindType3) {
    m_fallbackTried = true;
    const bool symbolic = IsSymbolicForProgram();
    LoadSystemFont(symbolic);
    // Symbolic fonts too: their codes drawn in Sans beat codes drawn as nothing.
    if (!m_program && (m_kind == FontKindType1 || m_kind == FontKindTrueType)) LoadMultipleMasterFont();
    m_substituted = static_cast<bool>(m_program);
  }
  if (m_program) m_format = m_program->GetFormat();
  if (!allowFallback && strict && m_substituted) {
    result = nullptr;
    return;
  }
  result = m_program;
}

void CFont::SetFontFile(IFontFile* program) {
  // A program given from outside is held as it is: callers that hand over an invalid one check
  // it themselves.
  m_program.Assign(program);
  if (!program) {
    m_documentTried = false;
    m_fallbackTried = false;
    m_substituted = false;
  }
  // Glyph ids belong to the program they were looked up in.
  if (m_encoding) m_encoding->ResetGlyphCache();
}

ISmartPtr<IStr> CFont::GetProgramName() {
  // The face that draws the font, whatever family was asked for.
  ISmartPtr<IFontFile> program;
  GetFontFile(program, false, false);
  if (!program) GetFontFile(program, true, false);
  if (!program || !program->IsValid()) {
    WString family;
    uint32_t style = 0;
    if (AppFindFont(m_name, family, style)) return CRefString::CreateFromWide(family + u", " + m_name);
    return nullptr;
  }
  WString programFamily;
  WString postScript;
  program->GetFamilyName(programFamily);
  program->GetPostScriptName(postScript);
  if (programFamily.empty()) return CRefString::CreateFromWide(postScript);
  if (postScript.empty() || postScript == programFamily) return CRefString::CreateFromWide(programFamily);
  return CRefString::CreateFromWide(programFamily + u", " + postScript);
}

// ---------------------------------------------------------------------------------------------
// Encoding, metrics and what later parts build

IFontEncoding* CFont::GetEncoding() {
  if (!m_encoding) {
    if (IsComposite()) {
      m_encoding = new CCompositeFontEncoding(GetDictionary());
    } else {
      m_encoding = new CSimpleFontEncoding(GetDictionary());
    }
  }
  return m_encoding;
}

IGlyphMetrics* CFont::GetGlyphMetrics() {
  if (!m_metrics) {
    if (IsComposite()) {
      m_metrics = new CCompositeGlyphMetrics(GetDictionary());
    } else {
      m_metrics = new CSimpleGlyphMetrics(GetDictionary());
    }
  }
  return m_metrics;
}

AString CFont::GlyphNameOf(void* dictionary, uint32_t code) {
  // Found through the dictionary, not held: the glyphs may outlive this font object when the
  // dictionary drops it, never the document.
  CFont* font = FromDictionary(static_cast<IDictionary*>(dictionary));
  if (!font || font->IsComposite()) return AString();
  const std::string_view name = static_cast<CSimpleFontEncoding*>(font->GetEncoding())->GetGlyphName(code);
  return AString(name);
}

// Embedding, width updates and the font builders: font_embedding.cpp.

// ---------------------------------------------------------------------------------------------
// System font match

namespace {

const char* const kStretchNames[] = {"UltraCondensed", "ExtraCondensed", "Condensed",    "SemiCondensed", "Normal",
                                     "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded"};

}  // namespace

const char* CFont::FontStretchName(uint32_t widthClass) {
  if (widthClass >= 1 && widthClass <= 9) return kStretchNames[widthClass - 1];
  return "Normal";
}

uint32_t CFont::FontStretchClass(std::string_view name) {
  for (uint32_t i = 0; i < 9; ++i) {
    if (name == kStretchNames[i]) return i + 1;
  }
  return 5;
}

int32_t CFont::MatchSystemFont(WString& name) {
  if (const int32_t codePage = DefaultCJKCodePage(m_ordering)) {
    WString family = DefaultCJKFamily(codePage);
    if (!family.empty()) {
      name = family;
      return 70;
    }
  }
  IDictionary* descriptor = GetDescriptor();
  if (!descriptor) return 0;
  INumeric* flagsEntry = descriptor->GetNumeric("Flags");
  const uint32_t flags = flagsEntry ? flagsEntry->GetUInt() : 0;
  if (flags & 4) return 0;

  uint32_t weight = 400;
  if (INumeric* fontWeight = descriptor->GetNumeric("FontWeight")) {
    weight = fontWeight->GetUInt();
  } else if (flags & 0x40000) {
    weight = 700;
  }
  bool italic = false;
  if (INumeric* angle = descriptor->GetNumeric("ItalicAngle")) {
    italic = angle->GetInt() != 0;
  } else {
    italic = (flags & 0x40) != 0;
  }
  const uint32_t widthClass = FontStretchClass(NameValue(descriptor->GetName("FontStretch")));
  const uint32_t requested = ((weight / 50) & 0xFF) | (widthClass << 8) | (italic ? 0x2000u : 0u);

  if (IString* familyEntry = descriptor->GetString("FontFamily")) {
    WString family = GetRefStringText(familyEntry->GetText().Get());
    if (!family.empty()) {
      uint32_t style = requested;
      if (AppResolveFont(family, style) == 0) return 0;
      name = family;
      return style == requested ? 100 : 80;
    }
  }
  WString family = (flags & 8) ? u"Segoe Script" : (flags & 2) ? u"Times New Roman" : u"Arial";
  uint32_t style = requested;
  if (AppResolveFont(family, style) == 0) return 0;
  name = family;
  return style == requested ? 50 : 30;
}

// ---------------------------------------------------------------------------------------------
// CFonts

ISmartPtr<IFontEx> CFonts::GetFont(uint32_t index) {
  if (index >= m_fonts.size()) ThrowEngineError(ErrorInvalidParam);
  return ISmartPtr<IFontEx>(CFont::FromDictionary(m_fonts[index]));
}

IDictionary* CFonts::GetDictionary(uint32_t index) const {
  return index < m_fonts.size() ? m_fonts[index] : nullptr;
}

bool CFonts::OnFont(IDictionary* font) {
  if (font) m_fonts.push_back(font);
  return true;
}

}  // namespace PDF
}  // namespace TQ
