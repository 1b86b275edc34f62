#include "engine/ooxml/docx/docx_drawings.h"

#include <algorithm>

#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {

namespace {

constexpr char16_t kPictureNamespace[] = u"http://schemas.openxmlformats.org/drawingml/2006/picture";

const char16_t* LocalName(const XML::Node* node) {
  const char16_t* name = node && node->GetType() == XML::XmlElement ? node->GetLocalName() : nullptr;
  return name ? name : u"";
}

const XML::Node* FirstElement(const XML::Node* node) {
  const XML::Node* child = node ? node->GetFirstChild() : nullptr;
  while (child && child->GetType() != XML::XmlElement) child = child->GetNextSibling();
  return child;
}

// An EMU length in points; negative lengths read as none.
double EmuLength(const char16_t* text) { return std::max(0, XmlTextToInt(text)) / kEmuPerPoint; }

int32_t FromTable(const char16_t* word, const char16_t* const* words, int32_t count, int32_t first,
                  int32_t fallback) {
  for (int32_t i = 0; i < count; ++i)
    if (XmlTextEquals(word, words[i])) return first + i;
  return fallback;
}

}  // namespace

int32_t HorizontalAlignFromWord(const char16_t* word) {
  static constexpr const char16_t* kWords[] = {u"left", u"center", u"right", u"inside", u"outside"};
  return FromTable(word, kWords, 5, 1, 1);
}

int32_t VerticalAlignFromWord(const char16_t* word) {
  static constexpr const char16_t* kWords[] = {u"top", u"center", u"bottom", u"inside", u"outside"};
  return FromTable(word, kWords, 5, 1, 1);
}

int32_t HorizontalRelativeFromWord(const char16_t* word) {
  static constexpr const char16_t* kWords[] = {u"character",    u"column",       u"page",
                                               u"margin",       u"leftMargin",   u"rightMargin",
                                               u"insideMargin", u"outsideMargin"};
  return FromTable(word, kWords, 8, 0, 0);
}

int32_t VerticalRelativeFromWord(const char16_t* word) {
  static constexpr const char16_t* kWords[] = {u"line",         u"paragraph",    u"page",
                                               u"margin",       u"topMargin",    u"bottomMargin",
                                               u"insideMargin", u"outsideMargin"};
  return FromTable(word, kWords, 8, 0, 0);
}

CPicture::CPicture(const XML::Node* element) {
  const XML::Node* blip = XmlFindChildByName(XmlFindChildByName(element, u"blipFill"), u"blip");
  // Only an embedded image part: a "link" names a file or address outside the package.
  if (const char16_t* embed = blip ? XmlGetAttributeText(blip, u"embed", nullptr) : nullptr)
    m_embedId = embed;
}

template <class I>
void CDrawingProperties<I>::ReadDrawingExtent(const XML::Node* element) {
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetLocalName();
    if (!name || XmlTextLength(name) != 5 || name[0] != u'd') continue;
    const double length = EmuLength(a->GetValue());
    switch (name[4]) {
      case u'L':
        m_distances.left = length;
        break;
      case u'T':
        m_distances.top = length;
        break;
      case u'R':
        m_distances.right = length;
        break;
      case u'B':
        m_distances.bottom = length;
        break;
      default:
        break;
    }
  }
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    const char16_t* name = LocalName(child);
    if (XmlTextEquals(name, u"extent")) {
      for (const XML::Attribute* a = child->GetFirstAttribute(); a; a = a->GetNext()) {
        const char16_t* attribute = a->GetLocalName();
        if (XmlTextStarts(attribute, u"cx")) m_extent.width = EmuLength(a->GetValue());
        if (XmlTextStarts(attribute, u"cy")) m_extent.height = EmuLength(a->GetValue());
      }
    } else if (XmlTextEquals(name, u"effectExtent")) {
      for (const XML::Attribute* a = child->GetFirstAttribute(); a; a = a->GetNext()) {
        const char16_t* attribute = a->GetLocalName();
        const double length = EmuLength(a->GetValue());
        switch (attribute ? attribute[0] : u'\0') {
          case u'l':
            m_effect.left = length;
            break;
          case u't':
            m_effect.top = length;
            break;
          case u'r':
            m_effect.right = length;
            break;
          case u'b':
            m_effect.bottom = length;
            break;
          default:
            break;
        }
      }
    } else if (XmlTextEquals(name, u"graphic")) {
      const XML::Node* data = FirstElement(child);
      if (!XmlTextEquals(LocalName(data), u"graphicData") ||
          !XmlTextEquals(XmlGetAttributeText(data, u"uri", nullptr), kPictureNamespace))
        continue;
      const XML::Node* pic = FirstElement(data);
      if (XmlTextEquals(LocalName(pic), u"pic")) m_image = MakeRef<CPicture>(pic);
    }
  }
}

void CFloatingDrawing::ReadAnchor(const XML::Node* anchor) {
  ReadDrawingExtent(anchor);
  m_wrap =
      XmlOnOffText(XmlGetAttributeText(anchor, u"behindDoc", nullptr)) ? WrapBehindText : WrapInFrontOfText;
  for (const XML::Node* child = anchor->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) ReadAnchorChild(child);
}

void CFloatingDrawing::ReadAnchorChild(const XML::Node* child) {
  const char16_t* name = LocalName(child);
  if (XmlTextEquals(name, u"AlternateContent")) {
    if (const XML::Node* fallback = XmlAlternateContentPick(child, false)) ReadAnchorChild(fallback);
    return;
  }
  const uint32_t length = XmlTextLength(name);
  if (length == 9 && name[0] == u'p' && (name[8] == u'H' || name[8] == u'V')) {
    const bool horizontal = name[8] == u'H';
    const char16_t* from = XmlGetAttributeText(child, u"relativeFrom", nullptr);
    (horizontal ? m_relativeH : m_relativeV) =
        horizontal ? HorizontalRelativeFromWord(from) : VerticalRelativeFromWord(from);
    for (const XML::Node* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
      const char16_t* itemName = LocalName(item);
      const char16_t* text = XmlGetFirstChildText(item);
      if (itemName[0] == u'a') {
        (horizontal ? m_alignH : m_alignV) =
            horizontal ? HorizontalAlignFromWord(text) : VerticalAlignFromWord(text);
      } else if (itemName[0] == u'p') {
        (horizontal ? m_offsetH : m_offsetV) = text ? XmlTextToInt(text) : 0;
      }
    }
    return;
  }
  if (!XmlTextStarts(name, u"wrap") || length < 5) return;
  switch (name[4]) {
    case u'S':
      m_wrap = WrapSquare;
      break;
    case u'T':
      m_wrap = length > 5 && name[5] == u'i'   ? WrapTight
               : length > 5 && name[5] == u'h' ? WrapThrough
                                               : WrapTopAndBottom;
      break;
    case u'P':
      m_wrap = WrapPolygon;
      break;
    default:
      break;
  }
}

CDrawing::CDrawing(const XML::Node* element) {
  const XML::Node* first = FirstElement(element);
  const char16_t* name = LocalName(first);
  if (XmlTextEquals(name, u"anchor")) {
    m_floating = std::make_unique<CFloatingDrawing>();
    m_floating->ReadAnchor(first);
  } else if (XmlTextEquals(name, u"inline")) {
    m_inline = std::make_unique<CInlineDrawing>();
    m_inline->ReadDrawingExtent(first);
  }
}

CDrawing::~CDrawing() = default;

template class CDrawingProperties<IInlineDrawing>;
template class CDrawingProperties<IFloatingDrawing>;

}  // namespace TQ::OOXML::DOCX
