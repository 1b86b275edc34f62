// The form's default resources (DR, its fonts, the default DA) and its XFA packets.

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The Helv here must be a key in the font dictionary of DR; EnsureDefaultResources adds that font
// together with this string. In a DA a font size of 0 asks the viewer to choose the size, and "0
// g" is black.
constexpr const char* kDefaultDA = "/Helv 0 Tf 0 g ";

// When no dictionary is found under the key, a new one is set there, so the result can be used at
// once and nested calls can build a path such as DR, then Font.
IDictionary* GetOrCreateDictionary(IDictionary* holder, const char* key) {
  IDictionary* dictionary = holder->GetDictionary(key);
  if (!dictionary) {
    dictionary = holder->GetObjectFactory()->CreateDictionary(nullptr, false);
    holder->Set(key, dictionary);
  }
  return dictionary;
}

// The glyphs PDFDocEncoding puts at codes where WinAnsiEncoding has others (or none). PDF has no
// PDFDocEncoding base encoding for fonts: readers take that name for the font's standard
// encoding and show every character outside ASCII wrongly. The form fonts keep PDFDocEncoding's
// codes through WinAnsiEncoding and these differences.
constexpr const char* kPdfDocLow[] = {"breve", "caron", "circumflex", "dotaccent",
                                      "hungarumlaut", "ogonek", "ring", "tilde"};  // 0x18
// The position in the table is the code: "bullet" is 0x80, "dagger" 0x81, and the last of the 31
// names, "zcaron", is 0x9E. Inserting or reordering a name shifts every glyph after it.
constexpr const char* kPdfDocHigh[] = {
    "bullet", "dagger", "daggerdbl", "ellipsis", "emdash", "endash", "florin", "fraction",
    "guilsinglleft", "guilsinglright", "minus", "perthousand", "quotedblbase", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "quotesinglbase", "trademark", "fi", "fl",
    "Lslash", "OE", "Scaron", "Ydieresis", "Zcaron", "dotlessi", "lslash", "oe", "scaron",
    "zcaron"};  // 0x80

// Writes one run of a Differences array: the first code as a number, then the names, which take
// consecutive codes. With first 0x18, "breve" gets 0x18 and "caron" 0x19. Several runs may follow
// one another in the same array.
void AppendDifferences(IObjectFactory* factory, IArray* differences, int32_t first,
                       const char* const* names, size_t count) {
  differences->Add(factory->CreateInteger(static_cast<uint32_t>(first)));
  for (size_t i = 0; i < count; ++i) differences->Add(factory->CreateName(names[i], true, false));
}

// A standard Type 1 font dictionary whose codes are those of PDFDocEncoding. ZapfDingbats keeps
// its own encoding.
IDictionary* StandardFont(IObjectFactory* factory, const char* baseFont) {
  IDictionary* font = factory->CreateDictionary(nullptr, false);
  font->Set("Type", factory->CreateName("Font", true, false));
  font->Set("Subtype", factory->CreateName("Type1", true, false));
  font->Set("BaseFont", factory->CreateName(baseFont, true, false));
  // The dingbats have glyph names of their own, so the Latin encoding built below would not fit
  // them; the font goes out without an Encoding entry.
  if (std::string_view(baseFont) == "ZapfDingbats") return font;
  IDictionary* encoding = factory->CreateDictionary(nullptr, false);
  encoding->Set("Type", factory->CreateName("Encoding", true, false));
  encoding->Set("BaseEncoding", factory->CreateName("WinAnsiEncoding", true, false));
  IArray* differences = factory->CreateArray(false);
  AppendDifferences(factory, differences, 0x18, kPdfDocLow, std::size(kPdfDocLow));
  AppendDifferences(factory, differences, 0x80, kPdfDocHigh, std::size(kPdfDocHigh));
  // PDFDocEncoding has the Euro sign at 0xA0, far from the run that ends at 0x9E, so it needs a
  // run of its own.
  static constexpr const char* kEuro[] = {"Euro"};
  AppendDifferences(factory, differences, 0xA0, kEuro, 1);
  encoding->Set("Differences", differences);
  font->Set("Encoding", encoding);
  return font;
}

// Encodes the whole of `data` from its start, wherever its position was, and returns the result
// rewound, so that the next reader begins at the first compressed byte.
ISmartPtr<IStream> Compress(IStream* data) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  // The filter is given back through its own Destroy, not by delete; the deleter does this also
  // when Encode throws.
  std::unique_ptr<Filters::IFilter, void (*)(Filters::IFilter*)> flate(
      Filters::CreateFilter("FlateDecode"), [](Filters::IFilter* filter) { filter->Destroy(); });
  flate->SetParams(nullptr);
  data->Seek(0, SeekFromStart);
  flate->Encode(data, out.Get());
  out->Rewind();
  return ISmartPtr<IStream>(out.Get());
}

// The stream object gets bytes that are already compressed, so the Filter entry has to be set here
// for readers to decode them.
IStreamObject* FlateStream(IObjectFactory* factory, IStream* data) {
  IDictEntries* entries = factory->CreateDictEntries();
  entries->Set("Filter", factory->CreateName("FlateDecode", true, false));
  return factory->CreateStream(entries, Compress(data), false);
}

AString BaseFontName(CFont* font) {
  ISmartPtr<IStr> name = font->GetName();
  return WideToUtf8(GetRefStringText(name.Get()));
}

}  // namespace

// DR and its Font dictionary are made even when the form has a DA, because AddResourceFont relies
// on finding them afterwards. The two standard fonts are added only along with a new DA; a form
// that brings its own DA keeps its fonts as they are.
void CFormFields::EnsureDefaultResources() {
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = form->GetObjectFactory();
  IDictionary* fonts = GetOrCreateDictionary(GetOrCreateDictionary(form, "DR"), "Font");
  if (form->Get("DA")) return;
  form->Set("DA", factory->CreateString(kDefaultDA, true, false));
  IDictionary* helv = StandardFont(factory, "Helvetica");
  IDictionary* zadb = StandardFont(factory, "ZapfDingbats");
  fonts->Set("Helv", factory->CreateReference(helv));
  fonts->Set("ZaDb", factory->CreateReference(zadb));
}

IDictionary* CFormFields::GetResourceFontDictionary() {
  IDictionary* dr = GetDictionary()->GetDictionary("DR");
  return dr ? dr->GetDictionary("Font") : nullptr;
}

// Without a DR the result is an empty collection, not null.
ISmartPtr<IFonts> CFormFields::GetResourceFonts() {
  ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
  if (IDictionary* dr = GetDictionary()->GetDictionary("DR")) {
    CResourceWalker walker(fonts.Get(), 63);
    walker.WalkResources(dr);
  }
  return ISmartPtr<IFonts>(fonts.Get());
}

// Returns true when at least one font was embedded by this call. Only fonts of kind Type 1 are
// considered, also with embedAll, and a font that cannot be read is passed over without ending the
// loop.
bool CFormFields::EmbedResourceFonts(bool embedAll, bool) {
  IDictionary* fonts = GetResourceFontDictionary();
  if (!fonts) return false;
  bool embedded = false;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    const DictEntry* entry = fonts->GetEntryAt(i);
    IDictionary* dictionary = entry ? fonts->GetDictionary(entry->first) : nullptr;
    if (!dictionary) continue;
    CFont* font = nullptr;
    try {
      font = CFont::FromDictionary(dictionary);
    } catch (const CException&) {
      continue;
    }
    if (!font || font->GetKind() != FontKindType1) continue;
    bool embed = embedAll;
    if (!embed) {
      const AString name = BaseFontName(font);
      auto starts = [&](const char* prefix) {
        return name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
      };
      if (name.empty()) continue;
      // Without embedAll the first letter selects the one standard family to leave out. "Calibri"
      // is embedded, "Courier-Bold" is not, and a name with another first letter, such as
      // "Georgia", is not embedded either.
      switch (name[0]) {
        case 'H':
          embed = !starts("Helvetica");
          break;
        case 'A':
          embed = !starts("Arial");
          break;
        case 'C':
          embed = !starts("Courier");
          break;
        case 'T':
          embed = !starts("Times");
          break;
        default:
          embed = false;
      }
    }
    if (embed && font->Embed(nullptr, nullptr, false)) embedded = true;
  }
  return embedded;
}

// The match is by identity of the resolved dictionary, not by font name: an equal font in another
// dictionary is not found. When several keys lead to the same dictionary the first one is
// returned, and an empty string means that the font is not in DR.
AString CFormFields::GetResourceFontName(IDictionary* font) {
  IDictionary* fonts = GetResourceFontDictionary();
  if (!fonts || !font) return AString();
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    const DictEntry* entry = fonts->GetEntryAt(i);
    if (entry && fonts->GetDictionary(entry->first) == font) return entry->first;
  }
  return AString();
}

ISmartPtr<CFont> CFormFields::GetResourceFont(const char* name) {
  IDictionary* fonts = GetResourceFontDictionary();
  IDictionary* font = fonts && name ? fonts->GetDictionary(name) : nullptr;
  return font ? ISmartPtr<CFont>(CFont::FromDictionary(font)) : nullptr;
}

// Returns the key under which the font can be named in a DA. A font already listed keeps its key,
// and the form is then not marked as modified.
AString CFormFields::AddResourceFont(CFont* font) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  AString name = GetResourceFontName(font->GetDictionary());
  if (!name.empty()) return name;
  // This has to come before the font dictionary is fetched, which would be null in a form without
  // DR.
  EnsureDefaultResources();
  SetModified(true);
  IDictionary* fonts = GetResourceFontDictionary();
  IObjectFactory* factory = fonts->GetObjectFactory();
  name = BaseFontName(font);
  if (name.empty()) name = "F";
  if (!fonts->Get(name)) {
    fonts->Set(name, factory->CreateReference(font->GetDictionary()));
    return name;
  }
  // A key in use is never overwritten, since existing DA strings may name it. If "Arial" is taken,
  // "Arial1" is tried, then "Arial2", until a key has no entry.
  for (uint32_t n = 1;; ++n) {
    const AString candidate = name + std::to_string(n).c_str();
    if (fonts->Get(candidate)) continue;
    fonts->Set(candidate, factory->CreateReference(font->GetDictionary()));
    return candidate;
  }
}

// Works in two ways. With `font`, a CID font is made from the system font of the same name, added
// to DR and cached; `name` and `checkBox` play no part. Without it, `name` is looked up in DR, and
// one of three standard fonts stands in when it is missing. Null means that no font could be
// supplied.
ISmartPtr<CFont> CFormFields::GetOrCreateResourceFont(const char* name, CFont* font, bool checkBox,
                                                      bool fallback) {
  if (font) {
    const int32_t kind = font->GetKind();
    // A font that is already a CID font is not converted again; the caller gets null.
    if (kind == FontKindCIDType0 || kind == FontKindCIDType2) return nullptr;
    const WString key = GetRefStringText(font->GetName().Get());
    auto cached = m_fontCache.find(key);
    if (cached != m_fontCache.end()) return cached->second;
    ISmartPtr<IFontFile> program;
    try {
      CApp::Instance()->OpenSystemFontFile(program, key.c_str(), 0, fallback ? 1 : 0);
    } catch (const CException&) {
      program = nullptr;
    }
    // A failure is not put in the cache, so the next call for this name searches the system again.
    if (!program || !program->IsValid()) return nullptr;
    IDOMService* dom = GetDictionary()->GetDOM();
    CFont* made =
        dom ? dom->CreateCIDFont(program.Get(), true, 0, key.c_str(), false, false, false) : nullptr;
    if (!made) return nullptr;
    AddResourceFont(made);
    ISmartPtr<CFont> result(made);
    m_fontCache[key] = result;
    return result;
  }
  if (!name) return nullptr;
  if (ISmartPtr<CFont> found = GetResourceFont(name)) return found;
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = form->GetObjectFactory();
  IDictionary* fonts = GetOrCreateDictionary(GetOrCreateDictionary(form, "DR"), "Font");
  const AString requested(name);
  const char* resource = "Helv";
  const char* baseFont = "Helvetica";
  // "Cour" gives Courier also for a check box. Otherwise a check box gets ZapfDingbats unless
  // Helvetica was asked for by name, and any other unknown name ends at Helvetica. The resource
  // found may therefore have another key than `name`.
  if (requested == "Cour") {
    resource = "Cour";
    baseFont = "Courier";
  } else if (requested == "ZapfDingbats" || (requested != "Helvetica" && checkBox)) {
    resource = "ZaDb";
    baseFont = "ZapfDingbats";
  }
  if (!fonts->GetDictionary(resource)) fonts->Set(resource, StandardFont(factory, baseFont));
  return GetResourceFont(resource);
}

// --- XFA packets

bool CFormFields::GetXFAPacket(uint32_t index, IStream* stream) {
  // Copies the decoded packet into `stream` and returns whether another one follows, so a caller
  // can count `index` up from 0 until the result is false. A missing XFA entry or an index past
  // the end raises an error.
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  IObject* xfa = form->GetResolved("XFA");
  if (!xfa) ThrowEngineError(ErrorInvalidUse);
  IStreamObject* packet = nullptr;
  bool more = false;
  if (xfa->GetType() == ObjectStream) {
    if (index != 0) ThrowEngineError(ErrorOutOfRange);
    packet = static_cast<IStreamObject*>(xfa);
  } else if (xfa->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(xfa);
    const uint64_t count = array->GetCount();
    // An array with a single entry has no name before the packet, so the stream is taken from
    // position 0.
    if (count == 1 && index == 0) {
      packet = array->GetStreamAt(0);
    } else {
      // Names and streams alternate, so packet 1 is at position 3. In an array of 6 entries
      // another follows, as 5 < 6; packet 2 at position 5 is the last. The 64-bit arithmetic keeps
      // a huge index from wrapping round to a valid position.
      const uint64_t at = uint64_t{index} * 2 + 1;
      if (at >= count) ThrowEngineError(ErrorOutOfRange);
      packet = array->GetStreamAt(static_cast<uint32_t>(at));
      more = at + 2 < count;
    }
  } else {
    return false;
  }
  if (packet) {
    ISmartPtr<IStream> data;
    packet->GetDecodedData(data, false);
    if (data) {
      data->Seek(0, SeekFromStart);
      data->CopyTo(stream, data->GetSize());
    }
  }
  return more;
}

// Index 0 starts a new XFA array and discards all earlier packets, so a full set has to be written
// in the order 0, 1, 2. A null stream is accepted only with index 0 and removes XFA altogether.
void CFormFields::SetXFAPacket(uint32_t index, IStream* stream) {
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = form->GetObjectFactory();
  if (!stream) {
    if (index != 0) ThrowEngineError(ErrorOutOfRange);
    DropXFADocument();
    form->Remove("XFA");
    return;
  }
  IArray* array = nullptr;
  if (index == 0) {
    DropXFADocument();
    form->Remove("XFA");
    array = factory->CreateArray(false);
    form->Set("XFA", array);
  } else {
    array = form->GetArray("XFA");
    if (!array) ThrowEngineError(ErrorInvalidUse);
    // The document read from the old packets would write them back over the new one.
    DropXFADocument();
  }
  stream->Rewind();
  const uint64_t at = uint64_t{index} * 2;
  // A packet is appended only directly behind the last pair. With two pairs the count is 4: index
  // 2 appends, index 1 replaces the stream at position 3, and index 3 finds nothing at position 7
  // and raises ErrorInvalidUse.
  if (array->GetCount() == at) {
    const std::string number = std::to_string(uint64_t{index} + 1);
    array->Insert(factory->CreateTextString(Utf8ToWide(AString(number.c_str())), false), 0xFFFFFFFFu);
    array->Insert(factory->CreateReference(FlateStream(factory, stream)), 0xFFFFFFFFu);
    return;
  }
  IStreamObject* packet =
      at + 1 < array->GetCount() ? array->GetStreamAt(static_cast<uint32_t>(at + 1)) : nullptr;
  if (!packet) ThrowEngineError(ErrorInvalidUse);
  packet->SetData(Compress(stream));
  packet->Set("Filter", factory->CreateName("FlateDecode", true, false));
  // The old parameters belonged to the replaced data; Compress encodes without any, and leaving
  // them would make readers decode the new bytes wrongly.
  packet->Remove("DecodeParms");
}

// Covers the field dictionaries and their direct kids, since a widget can have an object of its
// own that holds a binding.
void CFormFields::ReleaseXFABindings() {
  for (size_t i = m_fields.size(); i-- > 0;) {
    IDictionary* field = m_fields[i];
    if (CFieldBase* object = FieldBaseOf(field->GetDocObject())) object->ReleaseXFAField();
    IArray* kids = field->GetArray("Kids");
    for (uint32_t k = kids ? kids->GetCount() : 0; k-- > 0;) {
      IDictionary* kid = kids->GetDictionaryAt(k);
      if (CFieldBase* object = kid ? FieldBaseOf(kid->GetDocObject()) : nullptr) object->ReleaseXFAField();
    }
  }
}

void CFormFields::DropXFADocument() {
  // Cleared even when there is no document, so that packets set after a failed load get a new
  // attempt in GetXFADocument.
  m_xfaFailed = false;
  if (!m_xfaDocument) return;
  // The bindings are released while the document still exists; the form's reference goes last,
  // with the member already null.
  ReleaseXFABindings();
  std::exchange(m_xfaDocument, nullptr)->Release();
}

void CFormFields::SetXFAMode(uint32_t flags) {
  const bool bound = (m_xfaMode & 1) != 0;
  m_xfaMode = flags;
  // Only bit 0 switches the binding on or off. A change from 1 to 3 just stores the new flags,
  // without loading or dropping anything.
  if (((flags & 1) != 0) == bound) return;
  if (!(flags & 1)) {
    DropXFADocument();
    return;
  }
  Load(false);
  for (size_t i = m_fields.size(); i-- > 0;) {
    IDictionary* field = m_fields[i];
    if (FormTree::InheritedFieldType(field) == FieldKindSignature) continue;
    ISmartPtr<IFormField> object = FieldObject(field);
    CFieldBase* base = FieldBaseOf(object.Get());
    if (!base || !base->GetXFAField()) continue;
    // Only widgets without an appearance get one drawn: binding changes nothing in the file. A
    // widget that cannot be drawn stays as it is; the other fields still bind.
    for (ISmartPtr<IWidget> widget(object->GetFirstWidget()); widget;
         widget = ISmartPtr<IWidget>(object->GetNextWidget(widget.Get()))) {
      try {
        if (auto* annot = dynamic_cast<IAnnotEx*>(widget.Get())) annot->GetAppearanceDict(true);
      } catch (const CException& e) {
        // Running out of memory is no fault of the one widget, so it ends the whole call.
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
}

// Builds the document on first use and keeps it. The form holds the reference and the caller gets
// a plain pointer, which must not be used after DropXFADocument.
PDFXFA::CDocument* CFormFields::GetXFADocument() {
  if (m_xfaDocument) return m_xfaDocument;
  // A failed load is remembered, so that broken packets are not decoded and parsed again at each
  // call.
  if (m_xfaMode == 0 || m_xfaFailed) return nullptr;
  IObject* xfa = GetDictionary()->GetResolved("XFA");
  if (!xfa) return nullptr;
  tq_vector<IStreamObject*> packets;
  if (xfa->GetType() == ObjectStream) {
    packets.push_back(static_cast<IStreamObject*>(xfa));
  } else if (xfa->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(xfa);
    // The streams are at the odd positions, each behind its name.
    for (uint32_t i = 1; i < array->GetCount(); i += 2)
      if (IStreamObject* packet = array->GetStreamAt(i)) packets.push_back(packet);
  }
  if (packets.empty()) return nullptr;
  // The packets, one after another, are the text of one XML document: read in one pass, a
  // packet that breaks off spoils the whole and is never written back in part.
  ISmartPtr<CMemoryStream> whole = CMemoryStream::Create();
  ISmartPtr<PDFXFA::CDocument> document = PDFXFA::CDocument::Create();
  bool loaded = false;
  try {
    for (IStreamObject* packet : packets) {
      ISmartPtr<IStream> data;
      packet->GetDecodedData(data, false);
      if (!data) continue;
      data->Seek(0, SeekFromStart);
      data->CopyTo(whole.Get(), data->GetSize());
    }
    loaded = document->LoadWhole(whole.Get());
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
  }
  if (!loaded) {
    // Packets that do not make an XML tree give no XFA: the fields work from their dictionaries.
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
      log->StartLine();
      log->WriteNarrow("TQ: the form's XFA packets make no XML tree; XFA left unused\n");
      log->EndLine();
    }
    m_xfaFailed = true;
    return nullptr;
  }
  if (!document->GetRoot()) {
    m_xfaFailed = true;
    return nullptr;
  }
  m_xfaDocument = document.Detach();
  return m_xfaDocument;
}

void CFormFields::WriteBackXFA() {
  // Packets are rewritten only after something was written into the tree, so that a save of an
  // unchanged form (a signed one above all) leaves its XFA objects as they were.
  PDFXFA::CDocument* document = m_xfaDocument;
  if (!document || !document->GetRoot() || !document->HasChanges()) return;
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = form->GetObjectFactory();
  // Every packet is written before the old ones go, so that a failure leaves the file alone.
  tq_vector<std::pair<WString, ISmartPtr<CMemoryStream>>> packets;
  // The returned stream stays valid while the vector grows, because only the smart pointers move,
  // not the streams they hold.
  auto add = [&packets](const char16_t* name) {
    packets.emplace_back(WString(name), CMemoryStream::Create());
    return packets.back().second.Get();
  };
  document->SaveFragment(add(u"preamble"), true);
  // Each element directly below the root becomes a packet named after it, between preamble and
  // postamble. The order matters, because GetXFADocument joins the packets again in array order;
  // other child nodes of the root get no packet.
  for (XML::Node* c = document->GetRoot()->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement) document->SaveNode(add(c->GetName()), c, false);
  document->SaveFragment(add(u"postamble"), false);

  // The document is held aside while XFA is replaced, so that the fields keep their bindings.
  m_xfaDocument = nullptr;
  try {
    // SetXFAPacket calls DropXFADocument, which finds no document here and so neither unbinds the
    // fields nor releases the tree. Both ways out of this step put the pointer back.
    SetXFAPacket(0, nullptr);
  } catch (...) {
    m_xfaDocument = document;
    throw;
  }
  m_xfaDocument = document;
  IArray* array = factory->CreateArray(false);
  form->Set("XFA", array);
  array = form->GetArray("XFA");
  for (auto& [name, data] : packets) {
    array->Insert(factory->CreateTextString(name, false), 0xFFFFFFFFu);
    array->Insert(factory->CreateReference(FlateStream(factory, data.Get())), 0xFFFFFFFFu);
  }
  // The changes count as saved only once all packets are in the array. An exception before this
  // point leaves them marked, and a later call writes them again.
  document->ClearChanges();
}

}  // namespace PDF
}  // namespace TQ
