#pragma once
// The images of pages: those their resources reach (CImages, filled by a resource walk) and
// those their content places, each with the quadrilateral it covers (CContentPictures).

#include <cstdint>
#include <span>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/resources/resource_walker.h"

namespace TQ {
struct tq_point;
struct tq_rect;
namespace PDF {

class IResources;
namespace Content {
class IContentStream;
}

class IImages : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  // The document object of entry `index`, with a reference for the caller; ErrorOutOfRange
  // past the end.
  virtual IRefObject* GetAt(uint32_t index) = 0;

 protected:
  ~IImages() = default;
};

class IPictures : public IImages {
 public:
  virtual void GetPlacement(uint32_t index, tq_quad& quad) = 0;
  // The first entry from `start` on whose quadrilateral holds the point; -1 when none.
  virtual int32_t FindAtPoint(const tq_point& point, uint32_t start) = 0;
  // Mode bit 0: the first entry from `start` on that lies wholly in the rectangle; otherwise
  // the first that meets it. -1 when none.
  virtual int32_t FindInRect(const tq_rect& rect, uint32_t start, uint32_t mode) = 0;

 protected:
  ~IPictures() = default;
};

// The image XObjects (or every XObject) a resource walk reports, each once.
class CImages final : public CRefCounter<IImages>, public IResourceCallback {
 public:
  explicit CImages(bool allXObjects);

  uint32_t GetCount() override { return static_cast<uint32_t>(m_streams.size()); }
  IRefObject* GetAt(uint32_t index) override;
  // The stream of entry `index`; ErrorOutOfRange past the end.
  IStreamObject* GetStreamAt(uint32_t index);

  bool OnXObject(IStreamObject* xobject) override;

  // The images the page's resources (and with `withAnnotations` its annotations' appearances)
  // reach.
  static ISmartPtr<CImages> ForPage(IDictionary* page, bool withAnnotations, bool allXObjects = false);
  // The same over several pages: an image they share is listed once.
  static ISmartPtr<CImages> ForPages(std::span<IDictionary* const> pages, bool withAnnotations,
                                     bool allXObjects = false);

 private:
  ~CImages() override = default;
  tq_vector<IStreamObject*> m_streams;
  bool m_allXObjects;
};

class CContentPictures final : public CRefCounter<IPictures> {
 public:
  CContentPictures() = default;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_entries.size()); }
  IRefObject* GetAt(uint32_t index) override;
  void GetPlacement(uint32_t index, tq_quad& quad) override;
  int32_t FindAtPoint(const tq_point& point, uint32_t start) override;
  int32_t FindInRect(const tq_rect& rect, uint32_t start, uint32_t mode) override;

  // Appends an entry; the list keeps a reference to `object`.
  void Add(IRefObject* object, const tq_quad& quad);

 private:
  ~CContentPictures() override = default;
  struct Entry {
    ISmartPtr<IRefObject> object;
    tq_quad quad;
  };
  tq_vector<Entry> m_entries;
};

// The pictures `content` places, in the coordinates of the content: every Do of an image, and
// of a form with `includeForms` (by its BBox), forms entered with their own resources. A form
// that draws itself is entered once; nesting stops at the depth every content walk shares.
ISmartPtr<CContentPictures> CollectPictures(Content::IContentStream* content, IResources* resources,
                                            bool includeForms);

}  // namespace PDF
}  // namespace TQ
