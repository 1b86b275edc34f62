#pragma once
// The walk of a FictionBook book, which is also the loader of the images stored inside it as
// Base64 text in "binary" elements.

#include <cstdint>
#include <unordered_map>

#include "engine/documents/doc_loader.h"
#include "engine/xhtml/html_provider.h"

namespace TQ {
namespace Content {
class CRCOutline;
}
namespace XML {
class Node;
}
namespace XHTML {

class CFB2Provider final : public CBaseHTMLProvider, public IDocLoader {
 public:
  // Images larger than this once decoded are not served.
  static constexpr size_t kImageByteBudget = size_t{64} << 20;

  CFB2Provider(XML::Node* bookRoot, IStyle* rootStyle, CSS::CManager* defaultManager = nullptr);

  // Reads the book's top-level elements: the first body is the main text (and the walk's start),
  // later ones are renamed "bodyex", binaries with an id are indexed. `body` stays null without
  // a body. The sections of the main text go into `outline` as entries that lead to their ids
  // (sections without one get one in the tree, so that the layout marks where they land).
  void LoadBook(ISmartPtr<CEntity>& body, Content::CRCOutline* outline = nullptr);

  int32_t LookupElementKind(const WString& tag, bool& authorStyles) override;
  void NextNode(ISmartPtr<CEntity>& out) override;

  // "#" and a binary's id; null when there is no such binary, its content type does not match or
  // it is past the budget.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u"\\\\ebooks\\fb2\\book.fb2"; }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

 private:
  XML::Node* m_book;
  std::unordered_map<std::u16string, XML::Node*> m_binaries;
  tq_vector<XML::Node*> m_flattened;
  bool m_descend = false;
};

}  // namespace XHTML
}  // namespace TQ
