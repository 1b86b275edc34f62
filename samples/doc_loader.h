#pragma once
// The host's document loader: the importer's requests become the host's events. A resource
// request goes to the resource handlers with its path and media type, and the stream of the
// object the last of them returns is the answer; links and pages go to their handlers, and the
// answer is the last handler's, true when none is attached. The host keeps no stylesheet cache
// and no document path or name of its own.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Sample {

class CDocLoader final : public IDocLoader {
 public:
  // The object a resource handler answers with: a stream, or null when it has no such resource.
  using ResourceHandler =
      std::function<ISmartPtr<IRefObject>(const char16_t* path, const char16_t* mediaType)>;
  using LinkHandler = std::function<bool(const char16_t* target)>;
  using PageHandler = std::function<bool(uint32_t pageCount)>;

  void AddResourceHandler(ResourceHandler handler) { m_resources.push_back(std::move(handler)); }
  void AddLinkHandler(LinkHandler handler) { m_links.push_back(std::move(handler)); }
  void AddPageHandler(PageHandler handler) { m_pages.push_back(std::move(handler)); }

  // Null without a handler, and when the last handler's object is no stream.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return nullptr; }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t* target) override;
  bool OnPage(uint32_t pageCount) override;

 private:
  std::vector<ResourceHandler> m_resources;
  std::vector<LinkHandler> m_links;
  std::vector<PageHandler> m_pages;
};

}  // namespace Sample
}  // namespace TQ
