#pragma once
// A document loader confined to one folder: relative references resolve under it, and nothing
// else loads (absolute paths, URLs of any scheme, and paths that climb out of the folder, also
// through a link, are null). The fragment of a reference is left off.

#include <string>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Sample {

class CFolderLoader final : public IDocLoader {
 public:
  // `folder` as a file-system path (UTF-8); it must exist.
  explicit CFolderLoader(std::string folder);

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return m_folderWide.c_str(); }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

  // The file a reference names under the folder, or empty when it may not be loaded.
  std::string Resolve(const char16_t* reference) const;

 private:
  std::string m_folder;
  std::u16string m_folderWide;
};

}  // namespace Sample
}  // namespace TQ
