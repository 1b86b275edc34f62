#pragma once
// A stylesheet parsed once and kept in a loader's cache under its resolved path: a later Load
// of the same path hands out the stream it was read from, and the importer takes the parsed
// sheet from GetStylesheet instead of parsing the stream again.

#include "engine/documents/doc_loader.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/css/stylesheet.h"

namespace TQ::XHTML {

class CLoadProviderCss final : public CRefCounter<IRefObject>, public ILoadProviderCss {
 public:
  // The provider of the stylesheet read from `stream`, with one reference; null when the stream
  // is null or holds no stylesheet (the caller then skips it).
  static CLoadProviderCss* Parse(IStream* stream);

  // The stream the sheet was read from, rewound, whatever the path and media type.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  // The provider keeps no cache of its own.
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  CSS::CStylesheet* GetStylesheet() override;

 private:
  CLoadProviderCss(IStream* stream, CSS::CStylesheet* sheet);
  // The sheet goes before the stream it was read from.
  ~CLoadProviderCss() override;

  ISmartPtr<IStream> m_stream;
  ISmartPtr<CSS::CStylesheet> m_sheet;
};

}  // namespace TQ::XHTML
