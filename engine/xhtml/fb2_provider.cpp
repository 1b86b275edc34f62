/*
 * Walks a FictionBook tree as a document and serves the images embedded in the same tree. LoadBook
 * has to run first: it puts the walk's start at the first body and fills the index of binaries
 * that Load searches. NextNode then steps on with the walk template, which keeps its position in
 * the provider's members. The source tree is only borrowed, so it has to outlive the provider.
 */
#include "engine/xhtml/fb2_provider.h"

#include <cstring>

#include "engine/documents/ebooks/fb2_package.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/xhtml/provider_walk.h"

namespace TQ::XHTML {

namespace {

struct XmlNodes {
  static XML::Node* FirstChild(XML::Node* node) { return node->GetFirstChild(); }
  static XML::Node* NextSibling(XML::Node* node) { return node->GetNextSibling(); }
  static XML::Node* Parent(XML::Node* node) { return node->GetParent(); }
  static XML::Node* Of(CEntity* entity) { return entity->GetSourceXmlNode(); }
};

// Compares the local name, so a namespace prefix makes no difference; a node without a local name
// matches nothing.
bool IsNamed(const XML::Node* node, const char16_t* name) {
  const char16_t* local = node->GetLocalName();
  return local && std::u16string_view(local) == name;
}

// Base64 text yields at most three bytes for every four characters.
size_t DecodedSizeBound(const XML::Node* node) {
  // Blanks and line breaks count too, so the result can only be too high. Ten characters give 10 /
  // 4 * 3 + 3 = 9 bytes, the last 3 covering the incomplete group.
  size_t characters = 0;
  for (const XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (const char16_t* text = child->GetType() == XML::XmlText || child->GetType() == XML::XmlCData
                                   ? child->GetText()
                                   : nullptr)
      characters += std::char_traits<char16_t>::length(text);
  return characters / 4 * 3 + 3;
}

}  // namespace

CFB2Provider::CFB2Provider(XML::Node* bookRoot, IStyle* rootStyle, CSS::CManager* defaultManager)
    : CBaseHTMLProvider(rootStyle, defaultManager, nullptr), m_book(bookRoot) {}

int32_t CFB2Provider::LookupElementKind(const WString& tag, bool& authorStyles) {
  return LookupFictionBookElementKind(tag, authorStyles);
}

void CFB2Provider::LoadBook(ISmartPtr<CEntity>& body, Content::CRCOutline* outline) {
  body = nullptr;
  if (!m_book) return;
  uint32_t sectionCounter = 0;
  for (XML::Node* child = m_book->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    if (IsNamed(child, u"body")) {
      if (!body) {
        body = CEntity::Create(child, this, m_rootStyle.Get());
        m_current = body;
        if (outline) FB::BuildSectionOutline(child, outline, sectionCounter, -1);
      } else {
        // Notes and comments: laid out as a secondary body.
        child->SetName(u"bodyex");
      }
    } else if (IsNamed(child, u"binary")) {
      // The key carries the "#" so that a reference such as "#cover" is found as written. When two
      // binaries share an id, the later one replaces the earlier.
      if (const char16_t* id = child->GetAttribute(u"id")) m_binaries[u"#" + std::u16string(id)] = child;
    }
  }
}

void CFB2Provider::NextNode(ISmartPtr<CEntity>& out) {
  WalkNextNode<XML::Node, XmlNodes>(*this, m_current, m_stack, m_flattened, m_descend, out);
}

ISmartPtr<IStream> CFB2Provider::Load(const char16_t* path, const char16_t* mediaType) {
  if (!path) return nullptr;
  const auto it = m_binaries.find(path);
  if (it == m_binaries.end()) return nullptr;
  const XML::Node* binary = it->second;
  if (const char16_t* type = binary->GetAttribute(u"content-type"); type && mediaType) {
    if (!MediaTypeInList(WString(mediaType), WString(type))) return nullptr;
  }
  // Judged by the text length before decoding, so an oversized image never takes its memory.
  if (DecodedSizeBound(binary) > kImageByteBudget) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
      LogLine(log) << "TQ: book image " << path << " is beyond the image budget; skipped\n";
    return nullptr;
  }
  ISmartPtr<IStream> stream;
  XML::XmlDecodeBase64Text(stream, binary);
  return stream;
}

}  // namespace TQ::XHTML
