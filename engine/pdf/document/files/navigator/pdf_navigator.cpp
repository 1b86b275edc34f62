/*
 * Reads and writes the navigator dictionary of a portfolio directly: getters look entries up on
 * the spot, and setters build new PDF objects with the dictionary's own factory. CNavigator hands
 * out CFields, CLocales and CResources, which work on that same dictionary and create or drop its
 * sub-dictionaries as items come and go. Strings and resources go through a NameTree attached for
 * the length of one call, so no tree state is kept between calls. The setters of CNavigator and
 * CField compare first and call SetModified only when they write.
 */
#include "engine/pdf/document/files/navigator/pdf_navigator.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/trees/name_tree.h"

namespace TQ {
namespace NAV {

using PDF::IArray;
using PDF::IDictionary;
using PDF::IName;
using PDF::IObjectFactory;
using PDF::IString;
using PDF::NameTree;

namespace {

// Null in gives null out, which lets callers such as CopyNavigator tell a missing entry from a
// present one.
ISmartPtr<IStr> TextOf(IString* string) {
  return string ? CRefString::CreateFromWide(PDF::PdfTextToWide(string->GetValue())) : nullptr;
}

// Field names are keys of "InitialFields"; "Type" is that dictionary's own entry.
AString FieldKey(const char16_t* name) {
  // Since the three by-name methods of CFields come through here, a null or empty name, or "Type",
  // throws even for a plain lookup instead of counting as not found.
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  AString key = PDF::WideToUtf8(WString(name));
  if (key == "Type") ThrowEngineError(ErrorInvalidParam);
  return key;
}

// Rejects null only. An empty key may be looked up or removed, so CLocale::SetString and
// CResources::Add test for it themselves before storing.
WString KeyText(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  return WString(key);
}

}  // namespace

// --- CNavigator ---

CNavigator::CNavigator(IDictionary* navigator) : CDocObjectT(navigator) {}

// Defined here, where CFields, CLocales and CResources are complete types, as the unique_ptr
// members need in order to delete them.
CNavigator::~CNavigator() = default;

ISmartPtr<IStr> CNavigator::GetText(const char* key) { return TextOf(GetDictionary()->GetString(key)); }

// Empty text is stored as an empty string and does not remove the entry; null throws. Setting the
// text already there returns before SetModified, so the navigator is not marked as changed.
void CNavigator::SetText(const char* key, const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString(key);
  if (current && current->EqualsText(text)) return;
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
  SetModified(true);
}

// A missing "LoadType" and any name other than "Module" both read as NavLoadDefault.
int32_t CNavigator::GetLoadType() {
  IName* type = GetDictionary()->GetName("LoadType");
  return type && type->GetValue() == "Module" ? NavLoadModule : NavLoadDefault;
}

// Zero throws; a nonzero value other than NavLoadModule is stored as "Default".
void CNavigator::SetLoadType(int32_t type) {
  if (type == 0) ThrowEngineError(ErrorInvalidParam);
  const bool module = type == NavLoadModule;
  if (GetDictionary()->GetName("LoadType") && GetLoadType() == (module ? NavLoadModule : NavLoadDefault))
    return;
  // A missing entry already reads as the default, so asking for NavLoadDefault adds nothing to the
  // dictionary.
  if (!GetDictionary()->GetName("LoadType") && type == NavLoadDefault) return;
  GetDictionary()->Set("LoadType", GetDictionary()->GetObjectFactory()->CreateName(
                                       module ? "Module" : "Default", true, false));
  SetModified(true);
}

// Created on first use and kept by the navigator, so the returned pointer is valid only as long as
// the navigator lives. GetLocales and GetResources work the same way.
IFields* CNavigator::GetFields() {
  if (!m_fields) m_fields = std::make_unique<CFields>(GetDictionary());
  return m_fields.get();
}

ILocales* CNavigator::GetLocales() {
  if (!m_locales) m_locales = std::make_unique<CLocales>(GetDictionary());
  return m_locales.get();
}

IResources* CNavigator::GetResources() {
  if (!m_resources) m_resources = std::make_unique<CResources>(GetDictionary());
  return m_resources.get();
}

// --- CField ---

CField::CField(IDictionary* field) : CDocObjectT(field) {}

// Inverse of the kSubtypes table in CFields::AddField; a subtype added there needs a case here.
// The length is tested first because first letters repeat: "S" is text but "Size" is the size
// field, "D" is a date but "Desc" the description.
int32_t CField::GetFieldType() {
  IName* subtype = GetDictionary()->GetName("Subtype");
  if (!subtype || subtype->GetValue().empty()) return NavFieldNone;
  const AString& name = subtype->GetValue();
  if (name.size() == 1) {
    switch (name[0]) {
      case 'S':
        return NavFieldText;
      case 'D':
        return NavFieldDate;
      case 'N':
        return NavFieldNumber;
      case 'F':
        return NavFieldFileName;
      default:
        return NavFieldNone;
    }
  }
  switch (name[0]) {
    case 'D':
      return NavFieldDescription;
    case 'M':
      return NavFieldModDate;
    case 'S':
      return NavFieldSize;
    case 'C':
      // Two long names begin with C, so the second letter decides: "CreationDate" has r,
      // "CompressedSize" has o. The name has at least two characters here, as shorter ones have
      // returned above.
      return name[1] == 'r' ? NavFieldCreationDate : name[1] == 'o' ? NavFieldCompressedSize : NavFieldNone;
    default:
      return NavFieldNone;
  }
}

ISmartPtr<IStr> CField::GetDisplayName() { return TextOf(GetDictionary()->GetString("N")); }

void CField::SetDisplayName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString("N");
  if (current && current->EqualsText(name)) return;
  GetDictionary()->Set("N", GetDictionary()->GetObjectFactory()->CreateTextString(name, false));
  SetModified(true);
}

// Without a boolean "V" the field counts as visible, whereas IsEditable takes a missing "E" as
// false.
bool CField::IsVisible() {
  PDF::IBoolean* visible = GetDictionary()->GetBoolean("V");
  return !visible || visible->GetValue();
}

void CField::SetVisible(bool visible) {
  // The second test makes an unset flag explicit: with no "V", SetVisible(true) still writes true
  // although IsVisible() already returned it. SetEditable and SetOrder follow the same pattern.
  if (IsVisible() == visible && GetDictionary()->Get("V")) return;
  GetDictionary()->Set("V", GetDictionary()->GetObjectFactory()->CreateBoolean(visible, true, false));
  SetModified(true);
}

bool CField::IsEditable() {
  PDF::IBoolean* editable = GetDictionary()->GetBoolean("E");
  return editable && editable->GetValue();
}

void CField::SetEditable(bool editable) {
  if (IsEditable() == editable && GetDictionary()->Get("E")) return;
  GetDictionary()->Set("E", GetDictionary()->GetObjectFactory()->CreateBoolean(editable, true, false));
  SetModified(true);
}

// A missing "O" reads as 0, the same as a stored 0.
uint32_t CField::GetOrder() {
  PDF::INumeric* order = GetDictionary()->GetNumeric("O");
  return order ? order->GetUInt() : 0;
}

void CField::SetOrder(uint32_t order) {
  if (GetOrder() == order && GetDictionary()->Get("O")) return;
  GetDictionary()->Set("O", GetDictionary()->GetObjectFactory()->CreateInteger(order));
  SetModified(true);
}

// --- CFields ---

uint32_t CFields::GetCount() {
  IDictionary* fields = m_navigator->GetDictionary("InitialFields");
  if (!fields) return 0;
  const uint32_t count = fields->GetEntries()->GetCount();
  // The dictionary's own "Type" entry is not a field: with entries Type, a and b the count is 2.
  return fields->Get("Type") ? count - 1 : count;
}

// The index runs over the entries with "Type" left out. For entries a, Type, b, index 1 gives b,
// because `seen` does not advance on "Type".
ISmartPtr<IStr> CFields::GetName(uint32_t index) {
  IDictionary* fields = m_navigator->GetDictionary("InitialFields");
  if (!fields || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  PDF::IDictEntries* entries = fields->GetEntries();
  for (uint32_t i = 0, seen = 0; i < entries->GetCount(); ++i) {
    const PDF::DictEntry* entry = entries->GetEntryAt(i);
    if (entry->first == "Type") continue;
    if (seen++ == index) return CRefString::CreateFromWide(PDF::Utf8ToWide(entry->first));
  }
  ThrowEngineError(ErrorOutOfRange);
}

// Returns null when there is no "InitialFields" or the name has no dictionary in it.
ISmartPtr<IField> CFields::GetField(const char16_t* name) {
  const AString key = FieldKey(name);
  IDictionary* fields = m_navigator->GetDictionary("InitialFields");
  IDictionary* field = fields ? fields->GetDictionary(key) : nullptr;
  if (!field) return nullptr;
  return ISmartPtr<IField>(PDF::DocObjectFromDictionary<CField>(field));
}

// Throws on type 0 and on a name already in use. "InitialFields" is created with the first field
// and holds a reference to the field's dictionary. The new field starts with its own name as
// display name.
ISmartPtr<IField> CFields::AddField(const char16_t* name, int32_t type) {
  // Indexed by NavFieldType, so the sequence must match the enum: type 6 writes "CreationDate",
  // which GetFieldType reads back as 6.
  static constexpr const char* kSubtypes[] = {
      "", "S", "D", "N", "F", "Desc", "CreationDate", "ModDate", "Size", "CompressedSize"};
  const AString key = FieldKey(name);
  if (type == 0) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_navigator->GetObjectFactory();
  IDictionary* fields = m_navigator->GetDictionary("InitialFields");
  if (fields && fields->Get(key)) ThrowEngineError(ErrorInvalidParam);
  if (!fields) {
    fields = factory->CreateDictionary(nullptr, false);
    m_navigator->Set("InitialFields", fields);
  }
  IDictionary* field = factory->CreateDictionary(nullptr, false);
  // A type outside 1 to 9 gets an empty subtype, which GetFieldType reports as NavFieldNone.
  field->Set("Subtype", factory->CreateName(type >= 1 && type <= 9 ? kSubtypes[type] : "", true, false));
  fields->Set(key, factory->CreateReference(field));
  CField* object = PDF::DocObjectFromDictionary<CField>(field);
  object->SetDisplayName(name);
  return ISmartPtr<IField>(object);
}

void CFields::RemoveField(const char16_t* name) {
  const AString key = FieldKey(name);
  IDictionary* fields = m_navigator->GetDictionary("InitialFields");
  if (!fields || !fields->Get(key)) return;
  // Removing the last field drops the whole dictionary, so no "InitialFields" without fields stays
  // behind. An unknown name has already returned above, so it cannot trigger this.
  if (GetCount() <= 1) {
    m_navigator->Remove("InitialFields");
  } else {
    fields->Remove(key);
  }
}

// --- CLocale ---

CLocale::CLocale(IDictionary* strings, IDictionary* navigator)
    : CDocObjectT(strings), m_navigator(navigator) {}

// The locale's name lives in the navigator dictionary, not in the string tree, which is why
// CLocale holds both.
ISmartPtr<IStr> CLocale::GetName() { return TextOf(m_navigator->GetString("Locale")); }

uint32_t CLocale::GetCount() {
  NameTree tree;
  tree.Attach(GetDictionary());
  return tree.count;
}

ISmartPtr<IStr> CLocale::GetKey(uint32_t index) {
  NameTree tree;
  tree.Attach(GetDictionary());
  if (index >= tree.count) ThrowEngineError(ErrorOutOfRange);
  return TextOf(tree.GetKeyAt(index));
}

// Null when the key is missing or its value is not a string.
ISmartPtr<IStr> CLocale::GetString(const char16_t* key) {
  const WString text = KeyText(key);
  NameTree tree;
  tree.Attach(GetDictionary());
  PDF::IObject* value = tree.Lookup(text);
  return value && value->GetType() == PDF::ObjectString ? TextOf(static_cast<IString*>(value)) : nullptr;
}

void CLocale::SetString(const char16_t* key, const char16_t* text) {
  const WString name = KeyText(key);
  if (name.empty() || !text) ThrowEngineError(ErrorInvalidParam);
  NameTree tree;
  tree.Attach(GetDictionary());
  // Removing first makes this a replace: an existing key does not end up in the tree twice. The
  // result is ignored because the key may be new.
  tree.Remove(name);
  tree.Insert(name, GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
  SetModified(true);
}

// An unknown key throws here, while CFields::RemoveField and CResources::Remove let an unknown
// name pass silently.
void CLocale::RemoveString(const char16_t* key) {
  const WString name = KeyText(key);
  NameTree tree;
  tree.Attach(GetDictionary());
  if (!tree.Remove(name)) ThrowEngineError(ErrorInvalidParam);
  SetModified(true);
}

// --- CLocales ---

ISmartPtr<CLocale> CLocales::Current() {
  IDictionary* strings = m_navigator->GetDictionary("Strings");
  if (!m_navigator->GetString("Locale") || !strings) {
    m_locale = nullptr;
    return nullptr;
  }
  if (!m_locale || m_locale->GetDictionary() != strings) {
    CLocale* attached = PDF::GetAttachedObject<CLocale>(strings);
    m_locale = ISmartPtr<CLocale>(attached ? attached : new CLocale(strings, m_navigator));
  }
  return m_locale;
}

uint32_t CLocales::GetCount() { return Current() ? 1 : 0; }

ISmartPtr<ILocale> CLocales::GetAt(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  return ISmartPtr<ILocale>(Current().Get());
}

ISmartPtr<ILocale> CLocales::Find(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IString* locale = m_navigator->GetString("Locale");
  // A non-null Current() implies that "Locale" exists, so the test must come before `locale` is
  // used.
  if (!Current() || !locale->EqualsText(name)) return nullptr;
  return ISmartPtr<ILocale>(Current().Get());
}

// Returns null if a locale exists, whatever its name, as the dictionary has room for one. Both
// entries must be set before Current() is called, since it needs the pair.
ISmartPtr<ILocale> CLocales::Add(const char16_t* name) {
  if (Current()) return nullptr;
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_navigator->GetObjectFactory();
  m_navigator->Set("Locale", factory->CreateTextString(name, false));
  IDictionary* strings = factory->CreateDictionary(nullptr, false);
  m_navigator->Set("Strings", factory->CreateReference(strings));
  return ISmartPtr<ILocale>(Current().Get());
}

void CLocales::Remove(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  // Matches on "Locale" alone, so a name left without its "Strings" can be removed as well.
  // Another name changes nothing.
  IString* locale = m_navigator->GetString("Locale");
  if (!locale || !locale->EqualsText(name)) return;
  m_navigator->Remove("Locale");
  m_navigator->Remove("Strings");
  m_locale = nullptr;
}

ISmartPtr<ILocale> CLocales::GetDefault() { return ISmartPtr<ILocale>(Current().Get()); }

// --- CResources ---

uint32_t CResources::GetCount() {
  NameTree tree;
  tree.Attach(m_navigator->GetDictionary("Resources"));
  return tree.count;
}

ISmartPtr<IStr> CResources::GetName(uint32_t index) {
  NameTree tree;
  tree.Attach(m_navigator->GetDictionary("Resources"));
  if (index >= tree.count) ThrowEngineError(ErrorOutOfRange);
  return TextOf(tree.GetKeyAt(index));
}

// Null means that there is no stream under this name. A stream that decodes to nothing yields a
// new empty stream instead, so CopyNavigator carries empty resources over but skips absent ones.
ISmartPtr<IStream> CResources::Get(const char16_t* name) {
  const WString key = KeyText(name);
  NameTree tree;
  tree.Attach(m_navigator->GetDictionary("Resources"));
  PDF::IObject* value = tree.root ? tree.Lookup(key) : nullptr;
  if (!value || value->GetType() != PDF::ObjectStream) return nullptr;
  ISmartPtr<IStream> decoded;
  static_cast<PDF::IStreamObject*>(value)->GetDecodedData(decoded, true);
  if (!decoded) return ISmartPtr<IStream>(CMemoryStream::Create().Get());
  decoded->Rewind();
  return decoded;
}

void CResources::Add(const char16_t* name, IStream* data) {
  const WString key = KeyText(name);
  if (key.empty() || !data) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_navigator->GetObjectFactory();
  // The data is copied from its start into a private buffer, so the caller's read position does
  // not matter and the size is known before the storage form is chosen.
  ISmartPtr<IStream> bytes(CMemoryStream::Create().Get());
  data->Rewind();
  CopyStreamContent(data, bytes.Get());
  bytes->Rewind();
  PDF::IStreamObject* stream;
  // The zlib wrapping of Flate data alone takes 6 bytes, 2 of header and 4 of checksum, so data
  // this short gains next to nothing from compression. Ten bytes are stored raw with "Length" 10;
  // eleven go through EncodeStream.
  if (bytes->GetSize() <= 10) {
    stream = factory->CreateStream(nullptr, bytes, false);
    stream->Set("Length", factory->CreateInteger(static_cast<uint32_t>(bytes->GetSize())));
  } else {
    ISmartPtr<IStream> empty(CMemoryStream::Create().Get());
    stream = factory->CreateStream(nullptr, empty, false);
    stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
    ISmartPtr<IStream> source(CSmartStream::CreateOver(bytes.Get()).Get());
    m_navigator->GetDOM()->EncodeStream(stream, source, nullptr);
  }
  IDictionary* resources = m_navigator->GetDictionary("Resources");
  // Reached only once the stream is built, so an encoding that throws leaves no empty "Resources"
  // behind.
  if (!resources) {
    resources = factory->CreateDictionary(nullptr, false);
    m_navigator->Set("Resources", resources);
  }
  NameTree tree;
  tree.Attach(resources);
  // Replaces a resource of the same name.
  tree.Remove(key);
  tree.Insert(key, factory->CreateReference(stream));
}

void CResources::Remove(const char16_t* name) {
  const WString key = KeyText(name);
  IDictionary* resources = m_navigator->GetDictionary("Resources");
  if (!resources) return;
  NameTree tree;
  tree.Attach(resources);
  // Removing the only resource drops the whole "Resources" entry. The lookup guards that: with
  // just "a.swf" stored, removing "b.swf" leaves everything in place.
  if (tree.count <= 1) {
    if (tree.Lookup(key)) m_navigator->Remove("Resources");
    return;
  }
  tree.Remove(key);
}

}  // namespace NAV
}  // namespace TQ
