#pragma once
// One parsed SVG document: the XML tree of a stream whose root is an svg element in the SVG
// namespace. The fragment owns the tree; its root is handed to the SVG importer.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace XML {
class Document;
class Node;
}  // namespace XML

namespace SVG {

// The namespace names of SVG and XLink.
inline constexpr char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";
inline constexpr char16_t kXLinkNamespace[] = u"http://www.w3.org/1999/xlink";

class IFragment : public IRefObject {
 public:
  virtual XML::Node* GetRoot() const = 0;
  virtual uint32_t GetFlags() const = 0;

 protected:
  ~IFragment() = default;
};

class CFragment final : public CRefCounter<IFragment> {
 public:
  explicit CFragment(XML::Node* root = nullptr);
  ~CFragment() override;

  // Raises ErrorInvalidParam without a stream, the reader's errors, and ErrorInvalidFormat when
  // the root is not svg in the SVG namespace. A failed load leaves the fragment as it was.
  void Load(IStream* stream);
  XML::Node* GetRoot() const override { return m_root; }
  uint32_t GetFlags() const override { return m_flags; }

 private:
  XML::Node* m_root;
  uint32_t m_flags = 1;
  std::unique_ptr<XML::Document> m_document;
};

}  // namespace SVG
}  // namespace TQ
