/*
 * Turns an input, textarea, select or button element into a control type, a caption and, on
 * request, a place context. The constructor does all the reading: it copies the entity into a
 * private XML document, finds the element in that copy and settles m_type and m_caption from its
 * attributes. GetControlContext depends on that m_type.
 */
#include "engine/xhtml/layout/form_control.h"

#include <string>
#include <string_view>

#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {
namespace {

// Steps through the text up to the index, so a string shorter than that gives 0 and nothing past
// its terminator is read.
char16_t FirstLower(const char16_t* text, size_t at) {
  if (!text) return 0;
  for (size_t i = 0; i < at; ++i) {
    if (!text[i]) return 0;
  }
  const char16_t c = text[at];
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The text must not be null, since a string view cannot be built from a null pointer; callers test
// the attribute first.
std::string Trimmed(const char16_t* text) {
  std::string narrow = Utf16ToUtf8<std::string>(std::u16string_view(text));
  const size_t first = narrow.find_first_not_of(" \t\r\n\f");
  if (first == std::string::npos) return std::string();
  const size_t last = narrow.find_last_not_of(" \t\r\n\f");
  return narrow.substr(first, last - first + 1);
}

// The attribute's value, "" for one given empty, null when it is absent.
const char16_t* AttributeOf(const XML::Node* element, const char16_t* name) {
  const XML::Attribute* attribute = element->FindAttribute(name);
  if (!attribute) return nullptr;
  return attribute->GetValue() ? attribute->GetValue() : u"";
}

// The range test relies on ControlButton to ControlFile being consecutive in the enum; a type
// inserted between them would get a context too.
bool HasContext(int32_t type) {
  return type == ControlText || type == ControlPassword || (type >= ControlButton && type <= ControlFile);
}

}  // namespace

CHTMLFormCtrl::CHTMLFormCtrl(CEntity* entity, double width) : m_entity(entity), m_width(width) {
  if (!entity) return;
  m_style = ISmartPtr<IStyle>(entity->GetStyle());
  WString tag = WStringToLower(StringToWString(entity->GetTagName()));
  m_markup = std::make_unique<XML::Document>();
  XML::Node* root = m_markup->CreateRoot(tag.c_str());
  entity->CopyToXml(root);
  // An element read from XML arrives as a copy below the root, one read from HTML as the root.
  XML::Node* element = root;
  if (entity->GetSourceXmlNode()) {
    for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetType() == XML::XmlElement) {
        element = child;
        break;
      }
    }
  }
  const char16_t* type = AttributeOf(element, u"type");
  const char16_t* value = AttributeOf(element, u"value");
  if (tag == u"input") {
    switch (FirstLower(type, 0)) {
      case u'b':
        m_type = ControlButton;
        break;
      case u'c':
        m_type = ControlCheckBox;
        break;
      case u'f':
      case u'h':
      case u'i':
        m_type = ControlFile;
        break;
      case u'p':
        m_type = ControlPassword;
        break;
      case u'r':
        // Radio and reset share a first letter, so the second decides.
        m_type = FirstLower(type, 1) == u'a' ? ControlRadio : ControlReset;
        break;
      case u's':
        m_type = ControlSubmit;
        break;
      case u't':
        m_type = ControlText;
        break;
      default:
        break;
    }
    // A password's value is left out, so its caption stays empty.
    if (m_type == ControlText && value) m_caption = value;
    if (m_type == ControlText || m_type == ControlPassword) {
      // The size attribute counts characters: the field is that many em wide.
      if (const char16_t* size = AttributeOf(element, u"size"); size && m_style)
        m_style->SetProperty("width", Trimmed(size) + "em");
    } else if (m_type >= ControlButton && m_type <= ControlFile) {
      // AttributeOf keeps an empty value apart from a missing one: the first gives an empty
      // caption, only the second a default label.
      if (value)
        m_caption = value;
      else if (m_type == ControlReset)
        m_caption = u"Reset";
      else if (m_type == ControlSubmit)
        m_caption = u"Submit";
      else if (m_type == ControlFile)
        m_caption = u"Select file";
    }
  } else if (tag == u"textarea") {
    m_type = ControlTextArea;
  } else if (tag == u"select") {
    const char16_t* size = AttributeOf(element, u"size");
    const std::string digits = size ? Trimmed(size) : std::string();
    // Reading stops at the first non-digit or once the number reaches 2, so a long digit string
    // cannot overflow. "10" gives 1, then 10, a list box; "1" or no size gives a drop-down.
    int64_t rows = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') break;
      rows = rows * 10 + (c - '0');
      if (rows >= 2) break;
    }
    m_type = rows >= 2 ? ControlListBox : ControlDropDown;
  } else if (tag == u"button") {
    const char16_t first = FirstLower(type, 0);
    m_type = first == u'r' ? ControlReset : first == u's' ? ControlSubmit : ControlButton;
  }
}

// Defined here because the header only declares XML::Document, and destroying the unique_ptr needs
// the full type.
CHTMLFormCtrl::~CHTMLFormCtrl() = default;

// Later calls return the same context, which m_context keeps alive. With a null entity the type
// stays ControlUnknown, so the result is null.
CXHTMLPlaceContext* CHTMLFormCtrl::GetControlContext() {
  if (!HasContext(m_type)) return nullptr;
  if (!m_context) m_context = MakeRef<CXHTMLPlaceContext>(m_width, m_style.Get(), m_entity.Get());
  return m_context.Get();
}

}  // namespace TQ::XHTML
