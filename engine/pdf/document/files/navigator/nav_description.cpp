/*
 * Presents the nodes of a navigator's XML description as objects that read and write attributes,
 * texts, fields and locales in place. A localised element either holds its own text or carries an
 * "sID" key, which is looked up in the string file of the default locale. Locales are listed in
 * the "locales" element or in a separate file that its "src" names, and each points to a string
 * file in the package. The field objects and the locale list keep plain pointers to nodes and to
 * the navigator, so they are usable only while that navigator lives.
 */
#include "engine/pdf/document/files/navigator/nav_description.h"

#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ {
namespace NAV {

using XML::Node;

namespace {

constexpr uint32_t kAll = UINT32_MAX;

// Null equals nothing, not even another null. The comparison takes in the terminator of `a`, so a
// prefix does not match: "date" and "dates" differ at the fifth character, terminator against "s".
bool Same(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  return std::char_traits<char16_t>::compare(a, b, std::char_traits<char16_t>::length(a) + 1) == 0;
}

size_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

ISmartPtr<IStr> Text(const char16_t* text) { return text ? CRefString::Create(text) : nullptr; }

// The element children of a node, in order.
tq_vector<Node*> Elements(Node* parent) {
  tq_vector<Node*> elements;
  if (!parent) return elements;
  for (Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) elements.push_back(child);
  return elements;
}

uint32_t NodeIndex(Node* parent, Node* node) {
  uint32_t index = 0;
  for (Node* child = parent->GetFirstChild(); child && child != node; child = child->GetNextSibling())
    ++index;
  return index;
}

// Looks at the first child only: an element that starts with another kind of node counts as having
// no text, even if text follows.
Node* FirstText(Node* element) {
  Node* child = element ? element->GetFirstChild() : nullptr;
  if (child && (child->GetType() == XML::XmlText || child->GetType() == XML::XmlCData)) return child;
  return nullptr;
}

const char16_t* RequireText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  return text;
}

// An id becomes part of an entry name: it names one folder level inside the package and no more.
void RequireLocaleId(const char16_t* id) {
  if (!id || !*id) ThrowEngineError(ErrorInvalidParam);
  const std::u16string_view text(id);
  if (text.find(u'/') != text.npos || text.find(u'\\') != text.npos || text.find(u"..") != text.npos)
    ThrowEngineError(ErrorInvalidParam);
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) ThrowEngineError(ErrorInvalidParam);
}

// The index is the field type number, so type 3 is "number" and 9 is "CompressedSize". Slot 0 is
// null because type 0 has no spelling.
constexpr const char16_t* kFieldTypes[] = {nullptr,     u"text",          u"date",         u"number",
                                           u"filename", u"desc",          u"creationDate", u"modDate",
                                           u"size",     u"CompressedSize"};

}  // namespace

// --- CNavigatorImpl ---

CNavigatorImpl::CNavigatorImpl(CPackageImpl* package, IXmlFile* file) : m_package(package), m_file(file) {
  if (!package || !file) ThrowEngineError(ErrorInvalidParam);
}

CNavigatorImpl::~CNavigatorImpl() = default;

Node* CNavigatorImpl::Root() {
  Node* root = m_file->GetDocument()->GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  return root;
}

// The key wins over any text in the element. A key that the default locale does not know gives
// null, not the element's own text.
ISmartPtr<IStr> CNavigatorImpl::ReadLocalized(Node* element) {
  if (!element) return nullptr;
  if (const char16_t* key = element->GetAttribute(u"sID")) return GetLocalizedString(key);
  Node* text = FirstText(element);
  return text ? Text(text->GetText()) : nullptr;
}

// Writes to the place ReadLocalized reads from. An element with "sID" stays as it is and the
// string of the default locale changes, so other elements with the same key show the new text too.
void CNavigatorImpl::WriteLocalized(Node* parent, const char16_t* name, const char16_t* text) {
  RequireText(text);
  Node* element = parent->FindChild(name, kAll);
  if (!element) {
    parent->AppendChild(name, XML::XmlElement)->AppendText(text);
    return;
  }
  if (const char16_t* key = element->GetAttribute(u"sID")) {
    SetLocalizedString(key, text);
    return;
  }
  if (Node* first = FirstText(element)) {
    first->SetText(text);
  } else {
    element->AppendText(text);
  }
}

ISmartPtr<IStr> CNavigatorImpl::GetLocalized(const char16_t* element) {
  return ReadLocalized(Root()->FindChild(element, kAll));
}

void CNavigatorImpl::SetLocalized(const char16_t* element, const char16_t* text) {
  WriteLocalized(Root(), element, text);
}

ISmartPtr<IStr> CNavigatorImpl::GetRootText(const char16_t* attribute) {
  return Text(Root()->GetAttribute(attribute));
}

void CNavigatorImpl::SetRootText(const char16_t* attribute, const char16_t* text) {
  Root()->SetAttribute(attribute, RequireText(text));
}

// No attribute means the default type. A value that is neither "default" nor "module" gives 0,
// which SetLoadType refuses to write.
int32_t CNavigatorImpl::GetLoadType() {
  const char16_t* load = Root()->GetAttribute(u"loadAs");
  if (!load || Same(load, u"default")) return NavLoadDefault;
  return Same(load, u"module") ? NavLoadModule : 0;
}

void CNavigatorImpl::SetLoadType(int32_t type) {
  if (type == 0) ThrowEngineError(ErrorInvalidParam);
  if (type == NavLoadDefault) Root()->SetAttribute(u"loadAs", u"default");
  if (type == NavLoadModule) Root()->SetAttribute(u"loadAs", u"module");
}

void CNavigatorImpl::SetSource(const char16_t* text) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  Root()->SetAttribute(u"src", text);
}

ISmartPtr<IStr> CNavigatorImpl::GetIcon() {
  Node* icon = Root()->FindChild(u"icon", kAll);
  return icon ? Text(icon->GetAttribute(u"src")) : nullptr;
}

void CNavigatorImpl::SetIcon(const char16_t* text) {
  RequireText(text);
  Node* icon = Root()->FindChild(u"icon", kAll);
  if (!icon) icon = Root()->AppendChild(u"icon", XML::XmlElement);
  icon->SetAttribute(u"src", text);
}

// The element is created even for a read, because CFieldsImpl works on an existing node. The
// navigator owns the returned object and adds no reference, so callers must not release it.
IFields* CNavigatorImpl::GetFields() {
  if (!m_fields) {
    Node* fields = Root()->FindChild(u"initialFields", kAll);
    if (!fields) fields = Root()->AppendChild(u"initialFields", XML::XmlElement);
    m_fields = std::make_unique<CFieldsImpl>(fields, this);
  }
  return m_fields.get();
}

ILocales* CNavigatorImpl::GetLocales() {
  if (!m_locales) m_locales = std::make_unique<CLocalesImpl>(this);
  return m_locales.get();
}

ISmartPtr<IStr> CNavigatorImpl::GetLocalizedString(const char16_t* key) {
  ISmartPtr<ILocale> locale = GetLocales()->GetDefault();
  return locale ? locale->GetString(key) : nullptr;
}

void CNavigatorImpl::SetLocalizedString(const char16_t* key, const char16_t* text) {
  if (ISmartPtr<ILocale> locale = GetLocales()->GetDefault()) locale->SetString(key, text);
}

// Walks the nodes itself instead of going through GetLocales, because the CLocalesImpl constructor
// would add a missing "locales" element.
void CNavigatorImpl::GetLocaleFiles(tq_vector<AString>& names) {
  Node* locales = Root()->FindChild(u"locales", kAll);
  if (!locales) return;
  Node* list = locales;
  // The separate list is read through a file held here while its nodes are used.
  ISmartPtr<IXmlFile> listFile;
  if (const char16_t* src = locales->GetAttribute(u"src")) {
    const AString name = EntryName(src);
    // Added before the file is opened: if reading it then throws, the caller still has the list's
    // own name, and BuildResourceList keeps that entry out of the resources.
    names.push_back(name);
    listFile = m_package->GetXmlFile(name.c_str(), false);
    list = listFile->GetDocument()->GetRoot();
  }
  for (Node* child : Elements(list))
    if (const char16_t* strings = child->GetAttribute(u"strings"); strings && *strings)
      names.push_back(EntryName(strings));
}

// --- CLocalesImpl ---

CLocalesImpl::CLocalesImpl(CNavigatorImpl* navigator) : m_navigator(navigator) {
  Node* root = navigator->Root();
  Node* locales = root->FindChild(u"locales", kAll);
  if (!locales) locales = root->AppendChild(u"locales", XML::XmlElement);
  const char16_t* src = locales->GetAttribute(u"src");
  if (!src) {
    m_list = locales;
    return;
  }
  // m_listFile has to be held for as long as m_list is used, since the node belongs to that file's
  // document. Failures other than running out of memory are reported as a format error.
  try {
    m_listFile = navigator->GetPackage()->GetXmlFile(EntryName(src).c_str(), false);
    m_list = m_listFile->GetDocument()->GetRoot();
  } catch (const IException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    ThrowEngineError(ErrorInvalidFormat);
  }
  if (!m_list) ThrowEngineError(ErrorInvalidFormat);
}

uint32_t CLocalesImpl::GetCount() { return static_cast<uint32_t>(Elements(m_list).size()); }

Node* CLocalesImpl::FindChild(const char16_t* id) {
  if (!id) ThrowEngineError(ErrorInvalidParam);
  for (Node* child : Elements(m_list))
    if (Same(child->GetAttribute(u"id"), id)) return child;
  return nullptr;
}

// Makes a new locale object on each call. Objects for a string file registered as modified share
// its document, since GetXmlFile returns the registered file.
ISmartPtr<ILocale> CLocalesImpl::LocaleOf(Node* child) {
  const char16_t* strings = child->GetAttribute(u"strings");
  if (!strings || !*strings) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IXmlFile> file = m_navigator->GetPackage()->GetXmlFile(EntryName(strings).c_str(), false);
  return MakeRef<CLocaleImpl>(file.Get());
}

ISmartPtr<ILocale> CLocalesImpl::GetAt(uint32_t index) {
  tq_vector<Node*> children = Elements(m_list);
  if (index >= children.size()) ThrowEngineError(ErrorInvalidParam);
  return LocaleOf(children[index]);
}

ISmartPtr<ILocale> CLocalesImpl::Find(const char16_t* id) {
  Node* child = FindChild(id);
  return child ? LocaleOf(child) : nullptr;
}

// For "de" the entry is "strings/de/strings.asfx", and the list element names it in "strings". The
// id is checked before anything is created, and an id already in the list is refused.
ISmartPtr<ILocale> CLocalesImpl::Add(const char16_t* id) {
  RequireLocaleId(id);
  if (FindChild(id)) ThrowEngineError(ErrorInvalidParam);
  const WString entry = WString(u"strings/") + id + u"/strings.asfx";
  ISmartPtr<IXmlFile> file = m_navigator->GetPackage()->GetXmlFile(EntryName(entry.c_str()).c_str(), true);
  XML::Document* document = file->GetDocument();
  // The string file may already have a root, for example when the locale was removed and is added
  // again; its strings are then kept.
  if (!document->GetRoot()) {
    Node* root = document->CreateRoot(u"asf");
    root->SetAttribute(u"version", u"1.0");
    root->SetAttribute(u"locale", id);
    root->SetAttribute(u"xmlns", kStringsNamespace);
    m_navigator->GetPackage()->OnFileModified(file.Get());
  }
  Node* child = m_list->AppendChild(u"locale", XML::XmlElement);
  child->SetAttribute(u"id", id);
  child->SetAttribute(u"strings", entry.c_str());
  if (m_listFile) m_navigator->GetPackage()->OnFileModified(m_listFile.Get());
  return MakeRef<CLocaleImpl>(file.Get());
}

// Takes out the list element only. The string file stays in the package, and a later Add with the
// same id finds it.
void CLocalesImpl::Remove(const char16_t* id) {
  Node* child = FindChild(id);
  if (!child) ThrowEngineError(ErrorInvalidParam);
  m_list->RemoveChild(child);
}

// Falls back to the first locale when none was chosen or the chosen one has gone: with "en" and
// "fr" listed, SetDefault("fr") followed by Remove("fr") gives "en". Null when the list is empty.
ISmartPtr<ILocale> CLocalesImpl::GetDefault() {
  if (!m_default.empty()) {
    if (Node* chosen = FindChild(m_default.c_str())) return LocaleOf(chosen);
  }
  tq_vector<Node*> children = Elements(m_list);
  return children.empty() ? nullptr : LocaleOf(children.front());
}

// The choice lives in this object only and is not written to the XML.
void CLocalesImpl::SetDefault(const char16_t* id) {
  if (!FindChild(id)) ThrowEngineError(ErrorInvalidParam);
  m_default = id;
}

// --- CLocaleImpl ---

CLocaleImpl::CLocaleImpl(IXmlFile* file) : m_file(file) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
}

Node* CLocaleImpl::Root() {
  Node* root = m_file->GetDocument()->GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  return root;
}

ISmartPtr<IStr> CLocaleImpl::GetName() { return Text(Root()->GetAttribute(u"locale")); }

uint32_t CLocaleImpl::GetCount() { return static_cast<uint32_t>(Elements(Root()).size()); }

ISmartPtr<IStr> CLocaleImpl::GetKey(uint32_t index) {
  tq_vector<Node*> strings = Elements(Root());
  if (index >= strings.size()) ThrowEngineError(ErrorInvalidParam);
  return Text(strings[index]->GetAttribute(u"name"));
}

Node* CLocaleImpl::FindString(const char16_t* key) {
  if (!key || !*key) ThrowEngineError(ErrorInvalidParam);
  for (Node* child : Elements(Root()))
    if (Same(child->GetAttribute(u"name"), key)) return child;
  return nullptr;
}

// Tells a missing string from an empty one: an unknown key or a string without "val" gives null, a
// "val" without text gives an empty string.
ISmartPtr<IStr> CLocaleImpl::GetString(const char16_t* key) {
  Node* string = FindString(key);
  Node* value = string ? string->FindChild(u"val", kAll) : nullptr;
  if (!value) return nullptr;
  Node* text = FirstText(value);
  return CRefString::Create(text ? text->GetText() : u"");
}

// The stored form is a "str" element with the key in "name" and the text in a "val" child; missing
// levels are added. FindString refuses an empty key before anything is changed.
void CLocaleImpl::SetString(const char16_t* key, const char16_t* text) {
  RequireText(text);
  Node* string = FindString(key);
  if (!string) {
    string = Root()->AppendChild(u"str", XML::XmlElement);
    string->SetAttribute(u"name", key);
  }
  Node* value = string->FindChild(u"val", kAll);
  if (!value) value = string->AppendChild(u"val", XML::XmlElement);
  if (Node* first = FirstText(value)) {
    first->SetText(text);
  } else {
    value->AppendText(text);
  }
}

void CLocaleImpl::RemoveString(const char16_t* key) {
  Node* string = FindString(key);
  if (!string) ThrowEngineError(ErrorInvalidParam);
  Root()->RemoveChild(string);
}

// --- CFieldsImpl and CFieldImpl ---

Node* CFieldsImpl::Find(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  for (Node* child : Elements(m_fields))
    if (Same(child->GetAttribute(u"name"), name)) return child;
  return nullptr;
}

uint32_t CFieldsImpl::GetCount() { return static_cast<uint32_t>(Elements(m_fields).size()); }

ISmartPtr<IStr> CFieldsImpl::GetName(uint32_t index) {
  tq_vector<Node*> fields = Elements(m_fields);
  if (index >= fields.size()) ThrowEngineError(ErrorInvalidParam);
  return Text(fields[index]->GetAttribute(u"name"));
}

// The field object holds the bare node and keeps neither it nor the navigator alive; it must not
// be used after the field is removed.
ISmartPtr<IField> CFieldsImpl::GetField(const char16_t* name) {
  Node* field = Find(name);
  return field ? MakeRef<CFieldImpl>(field, m_fields, m_navigator) : nullptr;
}

ISmartPtr<IField> CFieldsImpl::AddField(const char16_t* name, int32_t type) {
  if (Find(name) || type == 0) ThrowEngineError(ErrorInvalidParam);
  Node* field = m_fields->AppendChild(u"field", XML::XmlElement);
  field->SetAttribute(u"name", name);
  if (type >= 1 && type <= 9) field->SetAttribute(u"type", kFieldTypes[type]);
  return MakeRef<CFieldImpl>(field, m_fields, m_navigator);
}

void CFieldsImpl::RemoveField(const char16_t* name) {
  Node* field = Find(name);
  if (!field) ThrowEngineError(ErrorInvalidParam);
  m_fields->RemoveChild(field);
}

CFieldImpl::CFieldImpl(Node* field, Node* fields, CNavigatorImpl* navigator)
    : m_field(field), m_fields(fields), m_navigator(navigator) {}

// No attribute reads as a text field, an unknown spelling as NavFieldNone. The search starts at 1
// because slot 0 is null.
int32_t CFieldImpl::GetFieldType() {
  const char16_t* type = m_field->GetAttribute(u"type");
  if (!type) return NavFieldText;
  for (int32_t i = 1; i <= 9; ++i)
    if (Same(type, kFieldTypes[i])) return i;
  return NavFieldNone;
}

ISmartPtr<IStr> CFieldImpl::GetDisplayName() {
  return m_navigator->ReadLocalized(m_field->FindChild(u"displayName", kAll));
}

void CFieldImpl::SetDisplayName(const char16_t* name) {
  m_navigator->WriteLocalized(m_field, u"displayName", name);
}

// Decided by length alone: "false" has five characters and hides the field, "true" or no attribute
// leaves it visible.
bool CFieldImpl::IsVisible() {
  const char16_t* visible = m_field->GetAttribute(u"visible");
  return !(visible && Length(visible) == 5);
}

void CFieldImpl::SetVisible(bool visible) { m_field->SetAttribute(u"visible", visible ? u"true" : u"false"); }

// The default is the reverse of IsVisible: without the attribute the field is not editable.
bool CFieldImpl::IsEditable() {
  const char16_t* editable = m_field->GetAttribute(u"editable");
  return editable && Length(editable) == 4;
}

void CFieldImpl::SetEditable(bool editable) {
  m_field->SetAttribute(u"editable", editable ? u"true" : u"false");
}

// A field no longer in the list gives 0, the same as the first one.
uint32_t CFieldImpl::GetOrder() {
  tq_vector<Node*> fields = Elements(m_fields);
  for (uint32_t i = 0; i < fields.size(); ++i)
    if (fields[i] == m_field) return i;
  return 0;
}

void CFieldImpl::SetOrder(uint32_t order) {
  tq_vector<Node*> fields = Elements(m_fields);
  if (order >= fields.size()) ThrowEngineError(ErrorInvalidParam);
  if (fields[order] == m_field) return;
  // `order` counts elements, while MoveChild is given positions among all children. With text, A,
  // text, B, text, C, moving A to order 2 finds C and calls MoveChild(1, 5).
  m_fields->MoveChild(NodeIndex(m_fields, m_field), NodeIndex(m_fields, fields[order]));
}

}  // namespace NAV
}  // namespace TQ
