#pragma once
// What the font and image tests of the layout share: a page store owned as the rich-text
// document owns one, and a loader that serves files by the path it is asked for.

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ::XHTML::Testing {

class CStoreOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                          public Content::IRCDocExtension {
 public:
  CStoreOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  Viewer::IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

  Content::CRCDocProvider* Store() { return m_store.Get(); }

 private:
  ~CStoreOwner() override = default;

  ISmartPtr<Content::CRCDocProvider> m_store;
};

inline ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Serves `files` by path and counts every request, served or not.
class CFileLoader final : public ILoadProvider {
 public:
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, int> requests;
  std::u16string lastMediaType;

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override {
    ++requests[path];
    lastMediaType = mediaType ? mediaType : u"";
    const auto it = files.find(path);
    return it == files.end() ? nullptr : StreamOf(it->second);
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }

  int Requests(const std::u16string& path) const {
    const auto it = requests.find(path);
    return it == requests.end() ? 0 : it->second;
  }
};

}  // namespace TQ::XHTML::Testing
