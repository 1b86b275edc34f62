/*
 * Rich text entries of an annotation or field dictionary are read and written here, with m_isField
 * choosing the keys and whether lookups climb the Parent chain. Nothing is cached, so each read
 * sees the dictionary as it is. To build a document, the default appearance is first turned into a
 * style, then the object passes itself to the document as the accessor to load from; saving passes
 * it the same way. Writes go to the dictionary itself, even where the value read came from a
 * parent.
 */
#include "engine/pdf/annotations/appearance/rich_text.h"

#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ {
namespace PDF {

namespace {

// Parent chains of damaged files are followed at most this far.
constexpr uint32_t kMaxParentDepth = 64;

// Decoded data goes here and no further than the limit: a compressed stream that expands past
// it stops being decoded there.
class CCappedStream final : public CRefCounter<IStream> {
 public:
  explicit CCappedStream(uint64_t limit) : m_data(CMemoryStream::Create()), m_limit(limit) {}

  uint64_t GetSize() override { return m_data->GetSize(); }
  void Rewind() override { m_data->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_data->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    // Checked before the bytes are stored, so the buffer does not outgrow the limit; the sum is
    // 64-bit and cannot wrap for sizes in this range. With a limit of 4194304 and the position at
    // 4194300, writing 4 bytes passes and 5 throws, which breaks off the decoding.
    if (m_data->GetPosition() + count > m_limit) ThrowEngineError(ErrorInvalidFormat);
    return m_data->Write(buffer, count);
  }
  uint64_t GetPosition() override { return m_data->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_data->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override {
    // The stream can also grow without a write, so the limit is held here too.
    if (size > m_limit) ThrowEngineError(ErrorInvalidFormat);
    m_data->SetSize(size);
  }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_data->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_data->GetBuffer(count, position);
  }

 private:
  ISmartPtr<CMemoryStream> m_data;
  uint64_t m_limit;
};

ISmartPtr<IStr> Decoded(IString* value) {
  return CRefString::CreateFromWide(PdfTextToWide(value->GetValue()));
}

}  // namespace

IObject* FindInheritedValue(IDictionary* dictionary, std::string_view key) {
  tq_set<IDictionary*> visited;
  // At most 64 dictionaries are examined, the starting one included. The visited set ends a loop
  // at the first repeat, and the depth bounds long chains that do not repeat.
  for (uint32_t depth = 0; dictionary && depth < kMaxParentDepth; ++depth) {
    if (!visited.insert(dictionary).second) return nullptr;
    if (IObject* value = dictionary->GetResolved(key)) return value;
    dictionary = dictionary->GetDictionary("Parent");
  }
  return nullptr;
}

ISmartPtr<IStr> CRichText::GetText(const char* key) {
  IString* value = m_dictionary->GetString(key);
  return value ? Decoded(value) : nullptr;
}

void CRichText::SetText(const char* key, const char16_t* text) {
  if (!text || !*text) {
    m_dictionary->Remove(key);
    return;
  }
  const AString bytes = WideToPdfText(WString(text), false);
  // The length is passed explicitly because a PDF text string may be UTF-16, which contains zero
  // bytes.
  m_dictionary->Set(key, m_dictionary->GetObjectFactory()->CreateString(
                             std::string_view(bytes.data(), bytes.size()), true, false));
}

ISmartPtr<IStr> CRichText::GetRichContents() {
  IObject* value =
      m_isField ? FindInheritedValue(m_dictionary, "RV") : m_dictionary->GetResolved(std::string_view("RC"));
  if (!value) return nullptr;
  if (value->GetType() == ObjectString) return Decoded(static_cast<IString*>(value));
  if (value->GetType() != ObjectStream) return nullptr;
  ISmartPtr<IStream> data = MakeRef<CCappedStream>(kMaxRichContents);
  static_cast<IStreamObject*>(value)->GetDecodedData(data, false);
  if (!data) return nullptr;
  const uint64_t size = data->GetSize();
  // This bound also keeps the casts of the size to 32 bits below from losing anything.
  if (size > kMaxRichContents) ThrowEngineError(ErrorInvalidFormat);
  std::string bytes(static_cast<size_t>(size), '\0');
  // Decoding left the position at the end of the data, so reading without this would return
  // nothing.
  data->Rewind();
  if (size) data->Read(bytes.data(), static_cast<uint32_t>(size));
  // An empty stream gives an empty string rather than null, so callers can tell it from a missing
  // entry.
  if (bytes.empty()) return CRefString::Create(u"");
  return CRefString::CreateFromWide(OS::CSystemTools::Instance()->MultiByteToWide(
      bytes.data(), static_cast<int32_t>(bytes.size()), OS::CodePageUtf8));
}

// For a field, removing its own RV can bring an inherited one back into view, since
// GetRichContents searches the parents.
void CRichText::SetRichContents(const char16_t* text) { SetText(m_isField ? "RV" : "RC", text); }
ISmartPtr<IStr> CRichText::GetDefaultStyle() { return GetText("DS"); }
void CRichText::SetDefaultStyle(const char16_t* text) { SetText("DS", text); }

uint32_t CRichText::GetQuadding() {
  if (!m_isField) {
    INumeric* q = m_dictionary->GetNumeric("Q");
    return q ? q->GetUInt() : 0;
  }
  // FindInheritedValue would stop at the first Q of any type, so the walk is repeated here to pass
  // over values that are not numbers.
  tq_set<IDictionary*> visited;
  IDictionary* dictionary = m_dictionary;
  for (uint32_t depth = 0; dictionary && depth < kMaxParentDepth; ++depth) {
    if (!visited.insert(dictionary).second) break;
    if (INumeric* q = dictionary->GetNumeric("Q")) return q->GetUInt();
    dictionary = dictionary->GetDictionary("Parent");
  }
  return 0;
}

void CRichText::SetQuadding(uint32_t quadding) {
  INumeric* q = m_dictionary->GetNumeric("Q");
  // Compared as a real, so a stored 1.0 equals 1 and is left alone, while 1.5 is replaced.
  if (q && q->GetReal() == quadding) return;
  m_dictionary->Set("Q", m_dictionary->GetObjectFactory()->CreateInteger(quadding));
}

namespace {

// The default appearance's size (above 5 points), colour, font and alignment into `style`.
void ApplyDefaultAppearanceToStyle(IDictionary* dictionary, XHTML::IRichTextStyleEx* style) {
  CAnnotDesign design(dictionary);
  // A size of 5 or less leaves the size the new document's style already has.
  if (const uint32_t size = design.GetFontSize(); size > 5) style->SetFontSize(size);
  if (const ColorRecord* colour = design.GetTextColor()) style->SetColor(*colour);
  if (ISmartPtr<CFont> font = design.GetFont()) {
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, false, false);
    // The font program describes itself best; without one, the attributes are derived from the
    // font's name, and a name that does not resolve leaves the style's font as it was.
    if (program) {
      WString family;
      program->GetFamilyName(family);
      style->SetFontName(family.c_str());
      style->SetItalic(program->IsItalic());
      style->SetWeight(program->GetWeight());
      style->SetStretch(program->GetWidthClass());
    } else {
      const WString name = GetRefStringText(font->GetName().Get());
      WString family;
      uint32_t flags = 0;
      bool custom = false;
      if (CApp::Instance()->ResolvePostScriptName(name.c_str(), family, flags, true, custom)) {
        style->SetFontName(family.c_str());
        style->SetItalic((flags & 0x3000) != 0);
        // The flags pack weight in steps of 50 in the low byte, stretch in the next four bits and
        // italic in the two bits above. For example, 0x150E means weight 14 * 50 = 700, stretch 5
        // and italic.
        style->SetWeight(static_cast<int32_t>(flags & 0xFF) * 50);
        style->SetStretch(static_cast<int32_t>((flags >> 8) & 0xF));
      }
    }
  }
  const int32_t quadding = design.GetQuadding();
  // Quadding 0, 1 and 2 become alignments 1, 2 and 3; other values fall back to 1.
  style->SetTextAlign(quadding == 1 ? 2 : quadding == 2 ? 3 : 1);
}

}  // namespace

ISmartPtr<XHTML::CXHTMLText> CRichText::CreateRichTextDocument() {
  ISmartPtr<XHTML::CXHTMLText> document = XHTML::CXHTMLText::Create();
  ISmartPtr<XHTML::IRichTextStyleEx> style = document->GetCurrentStyle();
  style->SetLineHeight(1.0);
  // Must come before the contents are put in, as this style is what plain text is inserted with.
  ApplyDefaultAppearanceToStyle(m_dictionary, style.Get());
  // A value of any type counts as rich contents here, and the plain text is then not used.
  IObject* contents = m_isField ? FindInheritedValue(m_dictionary, "RV") : m_dictionary->Get("RC");
  if (contents) {
    document->LoadRichText(this);
  } else if (ISmartPtr<IStr> plain = GetPlainText(); plain && !plain->GetView().empty()) {
    document->InsertText(0, plain->GetView(), style.Get());
  }
  return document;
}

void CRichText::StoreRichTextDocument(XHTML::CXHTMLText* document) {
  if (document) {
    document->SaveRichText(this);
    return;
  }
  // DA and the plain text stay, so the text can still be shown from them.
  m_dictionary->Remove(m_isField ? "RV" : "RC");
  m_dictionary->Remove("DS");
  m_dictionary->Remove("Q");
}

ISmartPtr<IStr> CRichText::GetDefaultAppearanceText() { return GetText("DA"); }
void CRichText::SetDefaultAppearanceText(const char16_t* text) { SetText("DA", text); }
ISmartPtr<IStr> CRichText::GetPlainText() { return GetText(m_isField ? "V" : "Contents"); }

}  // namespace PDF
}  // namespace TQ
