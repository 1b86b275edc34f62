#pragma once
// The layout package: a ZIP archive with the index "package.xml", the pages "layout.xml", the
// provider settings "provider.xml", the source "source.pdf", the decorations "deco.pdf" and one
// PDF entry per referenced document. The caller chooses which parts to save and load.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class IBaseDocument;
class IStream;
namespace Layout {

class IDecoElement;
class IProvider;

class IPackage : public IRefObject {
 public:
  // properties/title as a new counted string, or null.
  virtual ISmartPtr<IStr> GetTitle() = 0;
  // ErrorInvalidParam for null.
  virtual void SetTitle(const char16_t* title) = 0;
  // Reads the archive and its index; ErrorInvalidFormat (the package unchanged) for anything
  // that is not a layout package.
  virtual void Open(IStream* stream) = 0;
  // Writes the index and the whole archive.
  virtual void Save(IStream* stream) = 0;
  // The "type" of files/provider, 0 when absent.
  virtual int32_t GetProviderType() = 0;
  // The provider of "provider.xml" with one reference, or null when the package has none.
  virtual IProvider* LoadProvider() = 0;
  virtual void SaveProvider(IProvider* provider) = 0;
  virtual bool HasLayout() = 0;
  virtual void LoadLayout() = 0;
  virtual void SaveLayout() = 0;
  virtual bool HasSource() = 0;
  // The document of "source.pdf" with a reference, or null.
  virtual ISmartPtr<IBaseDocument> LoadSource() = 0;
  virtual void SaveSource() = 0;
  // Queues the element for the next write of "deco.pdf"; returns it.
  virtual IDecoElement* RegisterDecoElement(IDecoElement* element) = 0;
  // The stored element of that name (counted), or null.
  virtual ISmartPtr<IDecoElement> GetDecoElement(const char16_t* name) = 0;
  // The data of the named entry, or null.
  virtual ISmartPtr<IStream> OpenEntry(const char16_t* name) = 0;
  virtual void WriteEntry(IStream* stream, const char16_t* name) = 0;

 protected:
  ~IPackage() = default;
};

}  // namespace Layout
}  // namespace TQ
