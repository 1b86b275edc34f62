/*
 * Reads and writes one file specification: its names, description and relationship, and the
 * embedded stream with its size and dates. Values are fetched from the dictionary at each call;
 * the data lies in the "F" stream under "EF", with its details in that stream's "Params". Where a
 * document has only a string, ReadFileSpec makes a separate dictionary for it, and Adopt later
 * puts a reference to that dictionary in the string's place when a setter changes the file. The
 * DOM's table lets repeated reads of one string share an object.
 */
#include "engine/pdf/document/files/file_ref.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// A missing string gives null, so callers can tell an absent entry from an empty text.
ISmartPtr<IStr> TextOf(IString* string) {
  return string ? CRefString::CreateFromWide(PdfTextToWide(string->GetValue())) : nullptr;
}

}  // namespace

CFileRef::CFileRef(IDictionary* fileSpec) : CDocObjectT(fileSpec) {}

CFileRef::CFileRef(IDictionary* fileSpec, IDictionary* holder, std::string_view key, const AString& name)
    : CDocObjectT(fileSpec), m_holder(holder), m_key(key), m_name(name) {}

// After Adopt the holder is null and this is false for good. It is also false once the string's
// bytes differ, so ReadFileSpec does not return an object made for an older name.
bool CFileRef::StandsFor(IDictionary* holder, std::string_view key, const AString& name) const {
  return m_holder && m_holder == holder && m_key == key && m_name == name;
}

void CFileRef::Adopt() {
  if (!m_holder) return;
  IDictionary* holder = m_holder;
  // Cleared before the checks, so the replacement is tried at most once; objects made directly
  // from a dictionary have no holder and return above.
  m_holder = nullptr;
  IString* current = holder->GetString(m_key);
  // If the string was changed or removed since it was read, the holder's present value wins and no
  // reference is written.
  if (!current || current->GetValue() != m_name) return;
  holder->Set(m_key, holder->GetObjectFactory()->CreateReference(GetDictionary()));
}

ISmartPtr<IStr> CFileRef::GetDescription() { return TextOf(GetDictionary()->GetString("Desc")); }

void CFileRef::SetDescription(const char16_t* text) {
  IDictionary* spec = GetDictionary();
  if (!text || !*text) {
    if (spec->Get("Desc")) spec->Remove("Desc");
    return;
  }
  spec->Set("Desc", spec->GetObjectFactory()->CreateTextString(text, false));
  Adopt();
}

ISmartPtr<IStr> CFileRef::GetFileName() {
  IString* name = GetDictionary()->GetString("UF");
  return TextOf(name ? name : GetDictionary()->GetString("F"));
}

void CFileRef::SetFileName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  IDictionary* spec = GetDictionary();
  IObjectFactory* factory = spec->GetObjectFactory();
  // Both entries are written because GetFileName prefers "UF": changing "F" alone would leave the
  // old name showing.
  spec->Set("F", factory->CreateTextString(name, false));
  spec->Set("UF", factory->CreateTextString(name, true));
  Adopt();
}

ISmartPtr<IStr> CFileRef::GetRelationship() {
  IName* relationship = GetDictionary()->GetName("AFRelationship");
  if (!relationship) return CRefString::CreateFromWide(WString(u"Source"));
  // Relationship names are plain ASCII words; other bytes are taken as Latin-1.
  WString text;
  // The unsigned type matters: byte 0xE9 becomes U+00E9, while a signed char would be extended to
  // U+FFE9.
  for (unsigned char c : relationship->GetValue()) text += static_cast<char16_t>(c);
  return CRefString::CreateFromWide(text);
}

// A specification whose "FS" is not "URL" gives null even when it has a file name.
ISmartPtr<IStr> CFileRef::GetURL() { return HasName(GetDictionary(), "FS", "URL") ? GetFileName() : nullptr; }

void CFileRef::SetURL(const char16_t* url) {
  // This raises on a null or empty address before "FS" is touched, so a refused call leaves the
  // specification unchanged.
  SetFileName(url);
  GetDictionary()->Set("FS", GetDictionary()->GetObjectFactory()->CreateName("URL", false, false));
  Adopt();
}

IStreamObject* CFileRef::GetEmbeddedStream() {
  IDictionary* embedded = GetDictionary()->GetDictionary("EF");
  return embedded ? embedded->GetStream("F") : nullptr;
}

IDictionary* CFileRef::GetParams() {
  IStreamObject* stream = GetEmbeddedStream();
  return stream ? stream->GetDictionary("Params") : nullptr;
}

ISmartPtr<IStr> CFileRef::GetSubtype() {
  IStreamObject* stream = GetEmbeddedStream();
  IName* subtype = stream ? stream->GetName("Subtype") : nullptr;
  return subtype ? CRefString::CreateFromWide(Utf8ToWide(subtype->GetValue())) : nullptr;
}

// Needs data first: without an embedded stream it raises ErrorInvalidUse. SetData makes a new
// stream that does not take over "Subtype", so the kind has to be set after the data, not before.
void CFileRef::SetSubtype(const char16_t* type) {
  if (!type) ThrowEngineError(ErrorInvalidParam);
  IStreamObject* stream = GetEmbeddedStream();
  if (!stream) ThrowEngineError(ErrorInvalidUse);
  const AString name = WideToUtf8(WString(type));
  IName* current = stream->GetName("Subtype");
  // An equal name is not written again, which leaves the stream object untouched.
  if (current && current->GetValue() == name) return;
  stream->Set("Subtype", stream->GetObjectFactory()->CreateName(name, true, false));
}

// This is the size recorded in "Params", not a measurement of the data; a missing entry reads as
// 0.
uint64_t CFileRef::GetSize() {
  IDictionary* params = GetParams();
  INumeric* size = params ? params->GetNumeric("Size") : nullptr;
  if (!size) return 0;
  // Sizes are whole numbers of bytes that a double holds exactly; anything else is damage.
  const double value = size->GetReal();
  // The negated test also catches NaN, for which "value < 0" would be false. The upper bound is 2
  // to the 53rd power, and both checks must come before the cast to an integer.
  if (!(value >= 0) || value > 9007199254740992.0) return 0;
  return static_cast<uint64_t>(value);
}

DateRecord CFileRef::GetModDate() {
  IDictionary* params = GetParams();
  IString* date = params ? params->GetString("ModDate") : nullptr;
  return date ? ParseDateString(date->GetValue()) : DateRecord{};
}

DateRecord CFileRef::GetCreationDate() {
  IDictionary* params = GetParams();
  IString* date = params ? params->GetString("CreationDate") : nullptr;
  return date ? ParseDateString(date->GetValue()) : DateRecord{};
}

void CFileRef::GetData(IRefObject* target) {
  IStreamObject* stream = GetEmbeddedStream();
  // Without data the call returns before the target is looked at, so a target that is no stream
  // raises an error only when there is something to write.
  if (!stream) return;
  auto* out = dynamic_cast<IStream*>(target);
  if (!out) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> holder(out);
  stream->GetDOM()->DecodeStream(stream, holder, true);
}

void CFileRef::SetData(IRefObject* source, bool compress) {
  auto* in = dynamic_cast<IStream*>(source);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  IDictionary* spec = GetDictionary();
  IObjectFactory* factory = spec->GetObjectFactory();
  const AString now = FormatCurrentDate();
  // Fetched from the old stream before it is replaced below. Reusing the dictionary keeps the
  // first "CreationDate" when data is set again; only "ModDate" and "Size" are renewed.
  IDictionary* params = GetParams();
  if (!params) {
    params = factory->CreateDictionary(nullptr, false);
    params->Set("CreationDate", factory->CreateString(now, true, false));
  }
  params->Set("ModDate", factory->CreateString(now, true, false));
  // The whole 64-bit count: files of 2 GiB and more keep their true size.
  params->Set("Size", MakeNumber(factory, static_cast<double>(in->GetSize())));

  // The new stream starts with no content; the source is handed to EncodeStream once the entries
  // are in place.
  ISmartPtr<IStream> empty(CMemoryStream::Create().Get());
  IStreamObject* stream = factory->CreateStream(nullptr, empty, false);
  stream->Set("Params", factory->CreateReference(params));
  if (compress) stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  IDictionary* embedded = spec->GetDictionary("EF");
  if (!embedded) {
    embedded = factory->CreateDictionary(nullptr, false);
    spec->Set("EF", embedded);
  }
  // Both names refer to the same stream, so readers of either entry get the same data.
  embedded->Set("F", factory->CreateReference(stream));
  embedded->Set("UF", factory->CreateReference(stream));
  ISmartPtr<IStream> data = CSmartStream::CreateOver(in);
  spec->GetDOM()->EncodeStream(stream, data, nullptr);
  // The same mark that CEmbeddedFiles gives to streams found directly in its tree.
  stream->SetFlags(static_cast<uint8_t>(stream->GetFlags() | FlagEmbeddedFile));
  // Adopting comes last, so if encoding raises an error the holder still has its original string.
  Adopt();
}

ISmartPtr<IRefObject> CFileRef::GetFileFields() {
  ISmartPtr<CFileFields> fields = GetFileFieldsOf(GetDictionary());
  return fields ? ISmartPtr<IRefObject>(static_cast<IFileFields*>(fields.Get())) : nullptr;
}

ISmartPtr<CFileRef> GetOrCreateFileRef(IDictionary* fileSpec) {
  return GetOrCreateDocObject<CFileRef>(fileSpec);
}

// A dictionary under the key is wrapped directly, a string gets a dictionary of its own, and
// anything else gives null.
ISmartPtr<CFileRef> ReadFileSpec(IDictionary* holder, std::string_view key) {
  if (!holder) return nullptr;
  if (IDictionary* spec = holder->GetDictionary(key)) return GetOrCreateFileRef(spec);
  IString* string = holder->GetString(key);
  if (!string) return nullptr;
  const AString& name = string->GetValue();
  IDOMService* dom = holder->GetDOM();
  auto* known = dom ? dom->GetStringFileSpecs() : nullptr;
  // The holder is part of the slot, so equal names in two dictionaries, or under two keys of one,
  // stay separate files.
  const std::pair<IDictionary*, AString> slot(holder, AString(key));
  if (known) {
    auto found = known->find(slot);
    if (found != known->end()) {
      CFileRef* file = GetAttachedObject<CFileRef>(found->second);
      // The table stores dictionaries, not file objects, so an entry may have no object attached
      // any more or one made for another name. Either way a new object is made below and takes
      // over the slot.
      if (file && file->StandsFor(holder, key, name)) return ISmartPtr<CFileRef>(file);
    }
  }
  // The dictionary is the object's own until a change puts it in the file: a plain open and save
  // writes the string back as it was read.
  IObjectFactory* factory = holder->GetObjectFactory();
  IDictionary* spec = factory->CreateDictionary(nullptr, false);
  // The stored bytes are passed on as they are, without a trip through text that might change
  // their encoding.
  spec->Set("F", factory->CreateString(std::string_view(name.data(), name.size()), true, false));
  ISmartPtr<CFileRef> file(new CFileRef(spec, holder, key, name));
  if (known) (*known)[slot] = spec;
  return file;
}

// Gets the name without creating a file object, from a string, a dictionary, a stream or a
// reference to one of them. An absent name and an empty one both come back as empty text.
WString FileSpecName(IObject* fileSpec) {
  if (!fileSpec) return WString();
  if (fileSpec->GetType() == ObjectIndirect) fileSpec = static_cast<IIndirect*>(fileSpec)->Resolve();
  // Tested a second time because a reference may resolve to nothing.
  if (!fileSpec) return WString();
  if (fileSpec->GetType() == ObjectString) return PdfTextToWide(static_cast<IString*>(fileSpec)->GetValue());
  if (fileSpec->GetType() != ObjectDictionary && fileSpec->GetType() != ObjectStream) return WString();
  auto* spec = static_cast<IDictionary*>(fileSpec);
  IString* name = spec->GetString("UF");
  if (!name) name = spec->GetString("F");
  return name ? PdfTextToWide(name->GetValue()) : WString();
}

}  // namespace PDF
}  // namespace TQ
