#pragma once
// The optimizer: tidies an open document in place before it is saved. Each operation takes a
// set of option bits and changes the document's objects directly; nothing is undone.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/optimize/image_optimizer.h"

namespace TQ {
namespace PDF {

class IDOMService;
class IDictionary;
class IArray;
class IObject;
class IStreamObject;

class IOptimizer {
 public:
  // 0x01 scripts, 0x02 document information and metadata, 0x04 print preferences, 0x08
  // private application data; 0x10, 0x20 and 0x40 rewrite page content (not built yet:
  // ErrorNotImplemented).
  virtual void CleanDocument(uint32_t flags) = 0;
  // 0x01 rebuilds the page tree balanced, 0x02 removes thumbnails.
  virtual void OptimizePageTree(uint32_t flags) = 0;
  // 0x01 removes named destinations that lead nowhere.
  virtual void CleanNamedDests(uint32_t flags) = 0;
  // 0x01 stale items, 0x02 GoTo actions to destinations, 0x04 named to explicit destinations.
  virtual void CleanOutlines(uint32_t flags) = 0;
  // 0x01 stale links, 0x02 GoTo actions to destinations, 0x04 named to explicit destinations.
  virtual void CleanLinks(uint32_t flags) = 0;
  // 0x01 repairs fields and widgets and drops stale ones, 0x02 merges single-widget fields;
  // 0x04 (flattening every field) is not built yet: ErrorNotImplemented.
  virtual void CleanFormFields(uint32_t flags) = 0;
  // 0x01 removes the logical structure, 0x02 prunes what points to removed pages.
  virtual void CleanStructure(uint32_t flags) = 0;
  // The images that pages and their annotations' appearances draw: 0x01 downsamples, 0x02
  // recompresses, 0x04 converts to the settings' colour class. Images whose colour space,
  // masks, decode ranges or depth a plain bitmap cannot carry are not resampled or converted.
  virtual void OptimizeImages(uint32_t flags) = 0;
  // Re-encodes with Flate every stream reached from the catalog whose filter kind k has bit
  // (1 << k) set in `mask` (0 unfiltered, 1 ASCIIHex, 2 ASCII85, 3 LZW, 4 Flate, 5 RunLength),
  // when the whole stream decodes cleanly and the result is shorter. Image codec data and
  // metadata streams stay as they are.
  virtual void RecompressStreams(uint32_t mask) = 0;
  // The settings of class 1 (colour), 2 (greyscale) or 4 (bitonal), owned by the optimizer;
  // another class raises ErrorInvalidParam.
  virtual IRefObject* GetImageOptimizer(int32_t imageClass) = 0;

 protected:
  ~IOptimizer() = default;
};

class COptimizer final : public IOptimizer {
 public:
  // `dom` is borrowed: the document's collections object owns the optimizer.
  explicit COptimizer(IDOMService* dom);
  ~COptimizer();
  COptimizer(const COptimizer&) = delete;
  COptimizer& operator=(const COptimizer&) = delete;

  void CleanDocument(uint32_t flags) override;
  void OptimizePageTree(uint32_t flags) override;
  void CleanNamedDests(uint32_t flags) override;
  void CleanOutlines(uint32_t flags) override;
  void CleanLinks(uint32_t flags) override;
  void CleanFormFields(uint32_t flags) override;
  void CleanStructure(uint32_t flags) override;
  void OptimizeImages(uint32_t flags) override;
  void RecompressStreams(uint32_t mask) override;
  IRefObject* GetImageOptimizer(int32_t imageClass) override;
  // The settings of a class as GetImageOptimizer gives them, but only once they were made: null
  // before the first request, and for any other class.
  IRefObject* FindImageOptimizer(int32_t imageClass) const;

  // Whether the destination array leads to something: false for an empty one and for a page
  // dictionary that is no longer one of the document's pages.
  bool IsDestValid(IArray* dest);

 private:
  IDictionary* Catalog();
  // Refuses documents whose signatures the changes would break.
  void CheckUnsigned();
  void RemoveScripts();
  // The explicit destination a link, item or action leads to through `value` (an array or a
  // name or string), with whether one was named.
  IArray* ResolveDest(IObject* value, bool& named);
  bool IsStale(IDictionary* owner);
  void MoveGoToDest(IDictionary* owner);
  void MakeDestExplicit(IDictionary* owner);
  CImageOptimizer* ImageSettings(int32_t imageClass);
  void OptimizeImage(IStreamObject* stream, uint32_t flags);
  void RecompressStream(IStreamObject* stream, uint32_t mask, bool metadata);

  IDOMService* m_dom;
  // Colour, greyscale and bitonal image settings.
  ISmartPtr<CImageOptimizer> m_imageSettings[3];
  // The page dictionaries of the document while one operation runs.
  tq_set<IDictionary*> m_pageSet;
};

// Removes "PieceInfo" from the XObjects and fonts a walk reaches.
class CPrivateDataCleaner final : public CResourceWalker, public IResourceCallback {
 public:
  CPrivateDataCleaner();
  bool OnXObject(IStreamObject* xobject) override;
  bool OnFont(IDictionary* font) override;
};

// Removes the links into the structure tree from the XObjects a walk reaches.
class CLogStructCleaner final : public CResourceWalker, public IResourceCallback {
 public:
  CLogStructCleaner();
  bool OnXObject(IStreamObject* xobject) override;
};

// Private application data of the catalog, the pages, the annotations and what they use.
void RemovePrivateData(IDOMService* dom);
// The structure tree and every link into it.
void RemoveStructure(IDOMService* dom);
// Structure entries that point to pages no longer in the document: elements go, parent-tree
// slots become null so that the remaining ones keep their marked-content identifiers.
void PruneStructure(IDOMService* dom);

}  // namespace PDF
}  // namespace TQ
