#pragma once
// The resource set of one content stream (page, form XObject, pattern, appearance): named
// fonts, images, colour spaces, patterns, graphics states and property lists, looked up by
// content readers and registered by content writers.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;
class IStreamObject;
class IObjectFactory;
class IDOMService;
class ICSTransformer;
class CFont;
struct InlineImageInfo;

// Resource kinds, as stored and passed. 7 is not a kind.
enum Resource : int32_t {
  ResourceExtGState = 1,
  ResourceColorSpace = 2,
  ResourcePattern = 3,
  ResourceShading = 4,
  ResourceXObject = 5,
  ResourceFont = 6,
  ResourceProperties = 8,
};

// Every operation that takes a kind raises ErrorInvalidParam for a value that is not one.
class IResources {
 public:
  // The named resource, resolved; looked for in the page tree's Resources when the set has an
  // owner and lacks it. Null when missing.
  virtual IObject* GetResource(int32_t kind, std::string_view name) = 0;
  // The document object of the named XObject stream (image or form), or null.
  virtual IRefObject* FindXObject(std::string_view name) = 0;
  // Colour-space transformers of the document's cache; null for values that name no colour
  // space.
  virtual ISmartPtr<ICSTransformer> GetColorSpace(IObject* colorSpace) = 0;
  // The family's Default colour space of these resources, else the plain one of the family.
  virtual ISmartPtr<ICSTransformer> GetDefaultColorSpace(int32_t family) = 0;
  virtual ISmartPtr<ICSTransformer> GetColorSpaceByName(std::string_view name) = 0;
  // Decodes an inline image whose colour space these resources name into `buffer`.
  virtual void DecodeInlineImage(const InlineImageInfo& image, uint8_t* buffer, uint32_t size, int32_t format,
                                 uint32_t maskColor) = 0;
  // The font object of the named font dictionary (no reference added), or null.
  virtual CFont* GetFont(std::string_view name) = 0;
  // Registers `object` under a new name: the kind's prefix and the next free value of
  // `counter`, which is the caller's and advances past every value tried.
  virtual AString AddResource(int32_t kind, IObject* object, int32_t& counter) = 0;
  virtual IObjectFactory* GetObjectFactory() = 0;
  virtual IDOMService* GetDOM() = 0;
  // Whether an ExtGState reachable from `resources` (from these resources when null) sets a
  // blend mode other than Normal.
  virtual bool UsesBlendModes(IDictionary* resources) = 0;
  // The Resources dictionary.
  virtual IDictionary* GetDictionary() const = 0;
  virtual void Compact(uint32_t flags) = 0;
  virtual void RemoveResource(int32_t kind, std::string_view name) = 0;
  // The name under which `object` itself is registered (first in key order), else empty.
  virtual AString GetResourceName(int32_t kind, IObject* object) = 0;
  // The kind's category dictionary, created empty when missing.
  virtual IDictionary* GetCategory(int32_t kind) = 0;
  // Gives these resources a dictionary of their own before they are written into: returns the
  // new dictionary, which the caller stores where the old one was referenced, or null when
  // the resources are private already.
  virtual IDictionary* MakePrivate() = 0;
  // Declares the resources private without copying (a fresh copy made elsewhere).
  virtual void MarkPrivate() = 0;

 protected:
  ~IResources() = default;
};

// The resource set attached to a Resources dictionary, created on first request; `owner` is
// the page or form whose Resources these are (for the page tree's inherited resources), or
// null. Null for a null dictionary. No reference is added: the dictionary keeps the set.
IResources* GetContentResources(IDictionary* resources, IDictionary* owner);

// The document object of an XObject stream: the one attached, else a new image object (for a
// stream with Subtype Image, Width or Height) or form XObject. Null for a null stream.
IRefObject* GetXObject(IStreamObject* stream);

}  // namespace PDF
}  // namespace TQ
