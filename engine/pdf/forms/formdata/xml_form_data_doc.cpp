/*
 * Writes form field values and page annotations as XFDF XML and brings such XML back into a form.
 * ExportForm builds the tree under one root and hands this document to the shared export walkers;
 * ExportField and ExportAnnotation then append below m_target, which ExportForm points at the
 * "fields" element first and at "annots" later. For the way back, LoadXfdf must fill the tree
 * before ImportForm reads it. Both directions find a field's element by walking nested elements
 * whose "name" attributes follow the field's Parent chain, so the two must build names alike.
 */
#include "engine/pdf/forms/formdata/xml_form_data_doc.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/xfdf_annot.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {
namespace XFDF {

namespace {

constexpr char16_t kXfdfNamespace[] = u"http://ns.adobe.com/xfdf/";

// The field and its ancestors, topmost first. The walk goes upwards through Parent and is reversed
// at the end, since the XML is searched from the top down. Empty for a null field, and for a chain
// that can't be named in full; callers treat empty as "no element".
tq_vector<IDictionary*> NameChain(IDictionary* field) {
  tq_vector<IDictionary*> chain;
  for (IDictionary* node = field; node; node = node->GetDictionary("Parent")) {
    // The size is tested before the node is added, so a chain may hold kMaxFieldDepth + 1 nodes
    // and the next one refuses it. One node without a "T" string refuses the whole chain, not just
    // that level.
    if (chain.size() > kMaxFieldDepth || !node->GetString("T")) return {};
    // A Parent that leads back to a node already collected would otherwise be followed until the
    // depth limit.
    for (IDictionary* seen : chain)
      if (seen == node) return {};
    chain.push_back(node);
  }
  return tq_vector<IDictionary*>(chain.rbegin(), chain.rend());
}

// The node must have a "T" string, as it is used unchecked here; NameChain guarantees that for
// every node it returns.
WString PartialName(IDictionary* node) {
  ISmartPtr<IStr> text = node->GetString("T")->GetText();
  return WString(text->GetText());
}

// The comparison is exact, case included, and looks at the "name" attribute only, not at the
// element's own name. With duplicates the first in document order wins.
XML::Node* FindFieldChild(XML::Node* parent, const WString& name) {
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* value = child->GetAttribute(u"name");
    if (value && std::u16string_view(value) == std::u16string_view(name)) return child;
  }
  return nullptr;
}

WString TextOf(IString* string) {
  ISmartPtr<IStr> text = string->GetText();
  return WString(text->GetText());
}

// Two uppercase digits for each byte, high half first: the byte 0xE9 gives "E9". The cast to
// uint8_t matters where char is signed, because 0xE9 would be negative there and index before the
// table.
AString HexText(const AString& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  AString out;
  for (char c : bytes) {
    out.push_back(kHex[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kHex[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// Widens char by char without decoding, so it fits only ASCII such as the output of HexText.
WString Ascii(const AString& text) { return WString(text.begin(), text.end()); }

// Null when the form's dictionary has no DOM or the DOM has no collections; ImportForm then counts
// zero pages.
IPagesEx* PagesOf(CFormFields* form) {
  IDOMService* dom = form->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetPages() : nullptr;
}

}  // namespace

// Whitespace is kept because spaces and line breaks inside a value belong to the field's text;
// this is the reading side of the xml:space attribute that ExportForm writes.
CXmlFormDataDoc::CXmlFormDataDoc() { SetOptions(XML::XmlKeepWhitespace); }
CXmlFormDataDoc::~CXmlFormDataDoc() = default;

XML::Node* CXmlFormDataDoc::ChildElement(XML::Node* parent, const char16_t* name, bool create) {
  if (XML::Node* child = XML::XmlFirstChildByName(parent, name)) return child;
  return create ? parent->AppendChild(name, XML::XmlElement) : nullptr;
}

void CXmlFormDataDoc::ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags,
                                 const char16_t* fileName, const char16_t* author,
                                 const char16_t* submitField) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  XML::Node* declaration = GetDeclaration()->AppendChild(u"xml", XML::XmlDeclaration);
  declaration->SetAttribute(u"version", u"1.0");
  declaration->SetAttribute(u"encoding", u"utf-8");
  XML::Node* root = CreateRoot(u"xfdf");
  root->SetAttribute(u"xmlns", kXfdfNamespace);
  root->SetAttribute(u"xml:space", u"preserve");
  // Without a trailer ID of two strings there is nothing to write as "ids".
  auto* dom = dynamic_cast<CDom*>(form->GetDictionary()->GetDOM());
  IDictionary* trailer = dom ? dom->GetTrailer() : nullptr;
  IArray* id = trailer ? trailer->GetArray("ID") : nullptr;
  // GetStringAt is tested for both entries because the array may hold something other than
  // strings.
  if (id && id->GetCount() >= 2 && id->GetStringAt(0) && id->GetStringAt(1)) {
    XML::Node* ids = root->AppendChild(u"ids", XML::XmlElement);
    ids->SetAttribute(u"original", Ascii(HexText(id->GetStringAt(0)->GetValue())).c_str());
    ids->SetAttribute(u"modified", Ascii(HexText(id->GetStringAt(1)->GetValue())).c_str());
  }
  if (fileName && !(flags & FormDataNoFileName))
    root->AppendChild(u"f", XML::XmlElement)->SetAttribute(u"href", fileName);
  // The target has to be set before ExportFields runs, since ExportField does nothing while it is
  // null.
  m_target = ChildElement(root, u"fields", true);
  ExportFields(*this, form->GetFieldDictionaries(), list, flags);
  // The submitting field gets its element even if the export above passed it by. An element
  // already there is reused, and one made here has a name but no value. A name the form doesn't
  // know gives a negative index and is ignored.
  if (submitField) {
    const int32_t index = form->FindFieldIndex(submitField);
    if (index >= 0)
      GetOrCreateFieldElement(m_target, form->GetFieldDictionaries()[static_cast<uint32_t>(index)]);
  }
  if (flags & FormDataAnnotations) {
    m_target = ChildElement(root, u"annots", true);
    ExportAnnotations(*this, PagesOf(form), flags, author, kXfdfAnnotMask);
  }
  // The pointer belongs to the tree just built; cleared, it makes a later ExportField or
  // ExportAnnotation call outside an export do nothing.
  m_target = nullptr;
}

void CXmlFormDataDoc::SaveXfdf(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  XML::Document::Save(stream, false, false);
}

void CXmlFormDataDoc::LoadXfdf(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The XML reader closes what a cut text leaves open; a text cut short must not be applied as
  // far as it goes, so the root has to end the text. The text may be UTF-8 or UTF-16 in either
  // byte order (told by its byte-order mark or its first "<").
  const uint64_t size = stream->GetSize();
  // Read may return fewer bytes than asked for, so it is repeated until the buffer is full or a
  // read gives nothing. The result is the count really read, which can be below the one requested.
  auto readAt = [&](uint64_t offset, uint8_t* buffer, uint32_t count) {
    stream->Seek(offset, SeekFromStart);
    uint32_t got = 0;
    while (got < count) {
      const uint32_t n = stream->Read(buffer + got, count - got);
      if (n == 0) break;
      got += n;
    }
    return got;
  };
  uint8_t head[2] = {0, 0};
  const uint32_t headCount = readAt(0, head, 2);
  int wide = 0;  // 0 bytes, 1 UTF-16LE, 2 UTF-16BE
  if (headCount == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == '<' && head[1] == 0)))
    wide = 1;
  else if (headCount == 2 && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0 && head[1] == '<')))
    wide = 2;
  uint8_t tail[128];
  // Only the last 128 bytes are looked at, so the closing tag has to lie within them together with
  // any whitespace after it. An empty stream gives a count of 0 and is refused below as having no
  // end tag.
  uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, sizeof(tail)));
  // An even count holds whole UTF-16 units: with 128 bytes, 64 units.
  if (wide) count &= ~1u;
  const uint32_t got = readAt(size - count, tail, count);
  std::string end;
  if (!wide) {
    end.assign(reinterpret_cast<const char*>(tail), got);
  } else {
    for (uint32_t i = 0; i + 1 < got; i += 2) {
      // The closing ">" is 3E 00 in little-endian order and 00 3E in big-endian order; both give
      // 0x003E here.
      const uint16_t unit = wide == 1 ? static_cast<uint16_t>(tail[i] | tail[i + 1] << 8)
                                      : static_cast<uint16_t>(tail[i] << 8 | tail[i + 1]);
      // Units outside ASCII become "?", which is in neither accepted ending, so they can't be
      // mistaken for part of a tag by losing their high byte.
      end.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
  }
  while (!end.empty() && (end.back() == ' ' || end.back() == '\t' || end.back() == '\r' ||
                          end.back() == '\n' || end.back() == '\0'))
    end.pop_back();
  const std::string_view text(end);
  if (!(text.size() >= 7 && text.substr(text.size() - 7) == "</xfdf>") &&
      !(text.size() >= 2 && text.substr(text.size() - 2) == "/>"))
    ThrowEngineError(ErrorInvalidFormat);
  // The probes above left the stream near its end, and the parser has to start at the first byte.
  stream->Rewind();
  XML::Document::Load(stream, false);
  XML::Node* root = GetRoot();
  if (!root || !root->GetName() || std::u16string_view(root->GetName()) != u"xfdf")
    ThrowEngineError(ErrorInvalidFormat);
}

// Adds only the levels that are missing: after "address.city" has been written, "address.zip"
// finds the "address" element and adds just "zip" inside it. Null when the field has no usable
// name chain.
XML::Node* CXmlFormDataDoc::GetOrCreateFieldElement(XML::Node* element, IDictionary* field) {
  const tq_vector<IDictionary*> chain = NameChain(field);
  if (chain.empty()) return nullptr;
  XML::Node* node = element;
  for (IDictionary* link : chain) {
    const WString name = PartialName(link);
    XML::Node* child = FindFieldChild(node, name);
    if (!child) {
      child = node->AppendChild(u"field", XML::XmlElement);
      child->SetAttribute(u"name", name.c_str());
    }
    node = child;
  }
  return node;
}

// The lookup twin of GetOrCreateFieldElement: it never adds elements, and the first missing level
// ends the search with null.
XML::Node* CXmlFormDataDoc::FindFieldElement(XML::Node* element, IDictionary* field) {
  const tq_vector<IDictionary*> chain = NameChain(field);
  if (chain.empty()) return nullptr;
  XML::Node* node = element;
  for (IDictionary* link : chain) {
    node = FindFieldChild(node, PartialName(link));
    if (!node) return nullptr;
  }
  return node;
}

void CXmlFormDataDoc::ExportField(IFormField* field) {
  auto* own = dynamic_cast<IFormFieldEx*>(field);
  if (!own || !m_target) return;
  IDictionary* dictionary = own->GetFieldDictionary();
  // The element is made before the value is looked at, so a field without "V" still appears by
  // name, with no value child.
  XML::Node* element = GetOrCreateFieldElement(m_target, dictionary);
  if (!element) return;
  IObject* value = dictionary->GetResolved("V");
  if (!value) return;
  auto addValue = [&](const WString& text) {
    XML::Node* child = element->AppendChild(u"value", XML::XmlElement);
    // An empty string leaves an empty value element, which keeps it apart from a field that has no
    // value.
    if (!text.empty()) child->AppendText(text.c_str());
  };
  switch (value->GetType()) {
    case ObjectName:
      addValue(PdfTextToWide(static_cast<IName*>(value)->GetValue()));
      break;
    case ObjectString:
      addValue(TextOf(static_cast<IString*>(value)));
      break;
    case ObjectArray: {
      auto* array = static_cast<IArray*>(value);
      // Entries that are not strings are skipped. The inner "element" hides the outer one only
      // inside the loop; addValue still appends to the field's XML element.
      for (uint32_t i = 0; i < array->GetCount(); ++i)
        if (IString* element = array->GetStringAt(i)) addValue(TextOf(element));
      break;
    }
    default:
      break;
  }
}

void CXmlFormDataDoc::ExportAnnotation(IDictionary* annotation, uint32_t page, uint32_t flags) {
  if (!m_target) return;
  const uint32_t kind = AnnotSubtypeCode(annotation);
  const char16_t* name = XfdfElementName(kind);
  // Kinds without an element (redactions, projections) are left out.
  if (!name) return;
  XML::Node* element = m_target->AppendChild(name, XML::XmlElement);
  element->SetAttributeInt(u"page", static_cast<int32_t>(page));
  // A damaged annotation is left out; the others are written.
  try {
    ExportXfdfAnnot(element, kind, annotation, flags);
  } catch (const IException&) {
    // The export may throw after it has written some attributes or children, so the whole element
    // is taken out again rather than left half filled.
    m_target->RemoveChild(element);
  }
}

namespace {

// False when the field takes no value from an element (a push button, a signature).
bool WriteImportedValue(IFormField* field, XML::Node* element) {
  XML::Node* firstValue = XML::XmlFirstChildByName(element, u"value");
  // Null when the value's first child is not text, as with an empty value element; a text field is
  // then set to the empty string.
  const char16_t* text = ElementText(firstValue);
  switch (field->GetFieldType()) {
    case FieldKindButton:
      if (auto* button = dynamic_cast<IFieldButtonEx*>(field)) {
        if (button->GetButtonKind() == ButtonPush) return false;
        button->SetValue(text);
      }
      return true;
    case FieldKindText:
      if (auto* textField = dynamic_cast<IFieldText*>(field)) textField->SetValue(text ? text : u"");
      return true;
    case FieldKindChoice: {
      auto* choice = dynamic_cast<IFieldChoiceEx*>(field);
      if (!choice) return false;
      const uint32_t count = choice->GetOptionCount();
      // One choice at most: only the first value element counts here, while a multi-select list
      // below reads them all.
      if (choice->IsCombo() || !choice->IsMultiSelect()) {
        // An editable combo may hold text that is not among its options, so the text is passed on
        // without a search.
        if (choice->IsCombo() && choice->IsEditable()) {
          choice->SelectByText(text ? text : u"");
          return true;
        }
        int32_t match = -1;
        for (uint32_t i = 0; i < count && text; ++i) {
          ISmartPtr<IStr> option = choice->GetOptionText(i, true);
          if (option && std::u16string_view(option->GetText()) == std::u16string_view(text)) {
            match = static_cast<int32_t>(i);
            break;
          }
        }
        // Other options are cleared before the match is set. With options A, B, C, B selected and
        // the text "C", match is 2: B is cleared, then C is selected. Without a match it stays -1,
        // so every selected option is cleared and none is set.
        for (uint32_t i = 0; i < count; ++i)
          if (static_cast<int32_t>(i) != match && choice->IsOptionSelected(i))
            choice->SetOptionSelected(i, false);
        if (match >= 0) choice->SetOptionSelected(static_cast<uint32_t>(match), true);
        return true;
      }
      // Each option is compared with the text of every child element and is wanted if one is
      // equal, so options that share a text are selected together. Only options whose state
      // differs are touched.
      for (uint32_t i = 0; i < count; ++i) {
        ISmartPtr<IStr> option = choice->GetOptionText(i, true);
        bool wanted = false;
        for (XML::Node* child = element->GetFirstChild(); child && option && !wanted;
             child = child->GetNextSibling()) {
          const char16_t* value = child->GetType() == XML::XmlElement ? ElementText(child) : nullptr;
          wanted = value && std::u16string_view(value) == std::u16string_view(option->GetText());
        }
        if (choice->IsOptionSelected(i) != wanted) choice->SetOptionSelected(i, wanted);
      }
      return true;
    }
    default:
      return false;
  }
}

// The value of a field element, as one change of the field: a list's selection is drawn once,
// not option by option.
void ImportFieldValue(IFormField* field, XML::Node* element) {
  CFieldBase::CValueChange change(dynamic_cast<CFieldBase*>(field));
  // Done is reached only when a value was taken; a push button, a signature or an exception leaves
  // the change without it.
  if (WriteImportedValue(field, element)) change.Done();
}

}  // namespace

void CXmlFormDataDoc::ImportForm(CFormFields* form, uint32_t flags) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  // Annotation elements are read whole before anything changes; fields are matched first.
  tq_vector<std::pair<IFormField*, XML::Node*>> matches;
  if (XML::Node* fields = ChildElement(root, u"fields", false)) {
    // The loop goes over the form's fields, not over the elements, so an element that names no
    // field of this form is ignored and no field is created for it.
    for (IDictionary* dictionary : form->GetFieldDictionaries()) {
      XML::Node* element = FindFieldElement(fields, dictionary);
      if (!element) continue;
      if (IFormField* field = CreateFieldObject(dictionary)) matches.emplace_back(field, element);
    }
  }
  IPagesEx* pages = PagesOf(form);
  IObjectFactory* factory = form->GetDictionary()->GetObjectFactory();
  tq_vector<ParsedXfdfAnnot> annots;
  if (XML::Node* list = ChildElement(root, u"annots", false)) {
    // Without pages the count is 0, so every annotation element fails the range test and annots
    // stays empty; the unchecked use of pages further down relies on this.
    const uint32_t count = pages ? pages->GetCount() : 0;
    for (XML::Node* child = list->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetType() != XML::XmlElement) continue;
      const uint32_t kind = XfdfAnnotKind(child->GetName());
      if (!kind) continue;
      // The page is a decimal integer with 0 <= page < count.
      const int64_t page = ParseXfdfPage(child->GetAttribute(u"page"));
      // With 3 pages, "0" to "2" pass, "3" is skipped, and text that is no page index arrives as
      // -1 and is skipped too. The negative test comes first, so the comparison with the unsigned
      // count sees no negative number.
      if (page < 0 || page >= count) continue;
      ParsedXfdfAnnot parsed;
      // An element is read as far as its values can be set; the others go on.
      try {
        if (ParseXfdfAnnot(child, kind, factory, parsed)) {
          parsed.page = static_cast<uint32_t>(page);
          annots.push_back(std::move(parsed));
        }
      } catch (const IException&) {
      }
    }
  }
  // From here on the form changes; the elements were matched and parsed above, and both lists
  // point into the loaded tree or hold objects built from it.
  for (auto& [field, element] : matches) ImportFieldValue(field, element);
  if (annots.empty()) return;
  const tq_vector<IDictionary*>& pageDictionaries = pages->GetPageDictionaries();
  for (ParsedXfdfAnnot& parsed : annots) {
    // Each annotation gets a fresh GUID, which takes the place of its NM, so importing the same
    // data twice doesn't give two annotations one name. Without the flag the name stays as parsing
    // left it.
    if (flags & kImportNewNames) {
      const AString guid = OS::CSystemTools::Instance()->CreateGuidText();
      parsed.name = WString(guid.begin(), guid.end());
    }
    ApplyXfdfAnnot(parsed, factory, pageDictionaries[parsed.page]);
  }
  if (IDOMService* dom = form->GetDictionary()->GetDOM()) dom->SetModified(ModifyReasonEdit);
}

}  // namespace XFDF
}  // namespace PDF
}  // namespace TQ
