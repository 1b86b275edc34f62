#pragma once
// A FictionBook 2 book: one XML file whose "description" names the title, the authors and the
// cover image, whose "body" elements hold the text in sections, and whose "binary" elements hold
// the images as Base64 text. The package reads the description, answers the cover and whether
// the text holds a phrase, and imports the book into a document through the FictionBook source
// kind of the importer. The book is parsed anew by every operation that needs its content.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class ISequentialStream;
class IStream;
namespace Content {
class CRCOutline;
}
namespace Graphics {
class IBitmapDataEx;
}
namespace XHTML {
class IRichTextDocumentEx;
}
namespace XML {
class Document;
class Node;
}  // namespace XML

namespace FB {

class IPackage : public IRefObject {
 public:
  // 0 new, 1 opened.
  virtual int32_t GetState() = 0;
  // Null when empty; valid while the package lives.
  virtual const char16_t* GetTitle() = 0;
  virtual const char16_t* GetAuthors() = 0;
  // ErrorInvalidParam without a random-access stream, ErrorInvalidFormat when the root is not
  // "FictionBook"; the XML reader's errors pass through. Another Open reads a further book: its
  // authors are added, and its title and cover replace the held ones when it has them.
  virtual void Open(ISequentialStream* stream) = 0;
  // With `render`, the first page of the book's text laid out, as a thumbnail of `size` pixels
  // (above 20); without, the cover image decoded. Null when there is none.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetCover(bool render, uint32_t size) = 0;
  // Whether the text of the book's bodies matches `text` (SearchMatchCase, SearchWholeWords,
  // SearchRegex).
  virtual bool FindText(const char16_t* text, uint32_t flags) = 0;
  // The pages added to the document.
  virtual uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) = 0;

 protected:
  ~IPackage() = default;
};

class CFBPackage final : public CRefCounter<IPackage> {
 public:
  CFBPackage() = default;

  int32_t GetState() override { return m_state; }
  const char16_t* GetTitle() override { return m_title.empty() ? nullptr : m_title.c_str(); }
  const char16_t* GetAuthors() override { return m_authors.empty() ? nullptr : m_authors.c_str(); }
  void Open(ISequentialStream* stream) override;
  ISmartPtr<Graphics::IBitmapDataEx> GetCover(bool render, uint32_t size) override;
  bool FindText(const char16_t* text, uint32_t flags) override;
  uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) override;

  // "#" and the binary id of the cover image; empty when the book names none.
  const WString& GetCoverReference() const { return m_coverReference; }

 private:
  ~CFBPackage() override;

  void RequireOpened() const;
  // The book parsed anew into `document`; its root, or null.
  XML::Node* ParseBook(XML::Document& document);

  WString m_coverReference;
  WString m_title;
  WString m_authors;
  ISmartPtr<IStream> m_source;
  int32_t m_state = 0;
};

// Appends an outline entry for every section below `element` (and, for a body, its title) under
// `item`, in document order, sections that follow a paragraph included; sections without an id
// get the element name and the next value of `counter`, written into the tree. A negative depth
// has no limit.
void BuildSectionOutline(XML::Node* element, Content::CRCOutline* item, uint32_t& counter, int32_t depth);

// The name under which the element carries its XLink "href": the declared prefix and ":href",
// or "href" without a prefix.
WString GetXLinkHref(const XML::Node* element);

// The decoded data of the first "binary" child of `root` whose "#" and id equal `href`, or null.
ISmartPtr<IStream> FindBinary(const WString& href, const XML::Node* root);

}  // namespace FB
}  // namespace TQ
