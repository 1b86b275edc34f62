#pragma once
// The loader through which the importer that lays sources out into rich-content pages reads
// everything beyond its main stream (stylesheets, images, font files), learns the path its
// relative references resolve against and the name its anchors are registered under, reports the
// links it lays out and asks, before each further page, whether to go on.
//
// Paths cross as the document wrote them or already resolved; each loader resolves them against
// its own base and leaves the fragment off. Media types the importer asks for: "text/css",
// "image/*", and "*/*" for font files. A resource that cannot be found, read or matched is null,
// never an error. Loaders belong to whoever implements them; users keep plain pointers.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace CSS {
class CStylesheet;
}

class ILoadProvider {
 public:
  // The resource with a reference for the caller, or null.
  virtual ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) = 0;
  // The provider the loader already made for the resolved path (a parsed stylesheet), still
  // owned by the loader's cache; null when there is none.
  virtual ILoadProvider* FindLoaded(const char16_t* path) = 0;

 protected:
  ~ILoadProvider() = default;
};

// A stylesheet parsed once and found again through its loader.
class ILoadProviderCss : public ILoadProvider {
 public:
  // With a reference for the caller, or null.
  virtual CSS::CStylesheet* GetStylesheet() = 0;

 protected:
  ~ILoadProviderCss() = default;
};

// The loader of a whole document; users reach it from an ILoadProvider by a checked cast, and a
// failed cast only means that the capability is absent.
class IDocLoader : public ILoadProvider {
 public:
  // Valid while the loader lives; null or empty when there is none.
  virtual const char16_t* GetDocumentPath() = 0;
  virtual const char16_t* GetDocumentName() = 0;
  // A link laid out, resolved and without its fragment; the answer is not used.
  virtual bool OnLink(const char16_t* target) = 0;
  // Before a further page, with the pages the target document has so far: false stops the load.
  virtual bool OnPage(uint32_t pageCount) = 0;

 protected:
  ~IDocLoader() = default;
};

namespace XHTML {

// Lets exactly one page be laid out: the first OnPage answers true, every later one false, and
// neither pages nor links reach the inner loader. Resources come from the inner loader (null,
// and empty texts, without one).
class CSinglePageLoader final : public IDocLoader {
 public:
  explicit CSinglePageLoader(IDocLoader* inner) : m_inner(inner) {}

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override {
    return m_inner ? m_inner->Load(path, mediaType) : nullptr;
  }
  ILoadProvider* FindLoaded(const char16_t* path) override {
    return m_inner ? m_inner->FindLoaded(path) : nullptr;
  }
  const char16_t* GetDocumentPath() override { return m_inner ? m_inner->GetDocumentPath() : u""; }
  const char16_t* GetDocumentName() override { return m_inner ? m_inner->GetDocumentName() : u""; }
  bool OnLink(const char16_t*) override { return false; }
  bool OnPage(uint32_t) override {
    if (m_granted) return false;
    m_granted = 1;
    return true;
  }

 private:
  IDocLoader* m_inner;
  uint32_t m_granted = 0;
};

}  // namespace XHTML
}  // namespace TQ
