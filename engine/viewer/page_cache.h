#pragma once
// The viewer's page cache: rendered page bitmaps of one zoom and one view rotation, bounded in
// bytes, least recently used first out, with the previous zoom's cache kept behind it for a
// while so that its bitmaps can stand in, scaled, until the new ones are rendered.

#include <cstdint>
#include <list>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Graphics {
class IDrawingContext;
}
namespace Viewer {

// The largest side of a page bitmap the cache keeps; larger pages are drawn straight into the
// view.
constexpr uint32_t kMaxCachedPageSide = 16384;

// Told by a cache when a page was found only in its secondary cache.
class IPageCacheOwner {
 public:
  virtual void OnSecondaryCacheHit() = 0;

 protected:
  ~IPageCacheOwner() = default;
};

class IPageCache : public IRefObject {
 public:
  // In bytes.
  virtual uint64_t GetLimit() = 0;
  virtual double GetZoom() = 0;
  virtual int32_t GetRotation() = 0;
  // The page's bitmap, borrowed (it stays the cache's), with the zoom and rotation it was drawn
  // at; a hit here makes the page the newest. On a miss the secondary cache is asked, and its
  // zoom and rotation are written. Null when neither holds the page.
  virtual Graphics::IDrawingContext* Find(int32_t key, double& zoom, int32_t& rotation) = 0;
  // Whether a page bitmap of this pixel size may be kept: no side above kMaxCachedPageSide
  // and no more bytes than the limit. The page pass draws other pages straight into the view.
  virtual bool CanHold(uint32_t width, uint32_t height) = 0;
  // Keeps the finished bitmap of a page as the newest entry, replacing one of the same key and
  // evicting the oldest pages until it fits. A size above the limit is refused: false, nothing
  // kept and nothing evicted.
  virtual bool Add(int32_t key, Graphics::IDrawingContext* bitmap, uint64_t size) = 0;
  virtual void DropSecondary() = 0;
  // Takes the page out of this cache and out of its secondary; true when either held it.
  virtual bool Remove(int32_t key) = 0;
  // Releases the secondary cache and every entry.
  virtual void Clear() = 0;

 protected:
  ~IPageCache() = default;
};

class CPageCache final : public CRefCounter<IPageCache> {
 public:
  // A cache of `sizeMiB` mebibytes for pages drawn at this zoom and rotation. The secondary's own
  // owner is cleared, so that only the newest cache reports secondary hits; `owner` may be null.
  CPageCache(uint32_t sizeMiB, double zoom, int32_t rotation, CPageCache* secondary, IPageCacheOwner* owner);

  uint64_t GetLimit() override { return m_limit; }
  double GetZoom() override { return m_zoom; }
  int32_t GetRotation() override { return m_rotation; }
  Graphics::IDrawingContext* Find(int32_t key, double& zoom, int32_t& rotation) override;
  bool CanHold(uint32_t width, uint32_t height) override;
  bool Add(int32_t key, Graphics::IDrawingContext* bitmap, uint64_t size) override;
  void DropSecondary() override { m_secondary.Reset(); }
  bool Remove(int32_t key) override;
  void Clear() override;

  // Bytes held by the entries of this cache, without its secondary.
  uint64_t GetUsed() const { return m_used; }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  CPageCache* GetSecondary() const { return m_secondary.Get(); }

 private:
  struct Entry {
    int32_t key;
    uint64_t size;
    ISmartPtr<Graphics::IDrawingContext> bitmap;
  };
  using EntryList = std::list<Entry, tq_allocator<Entry>>;

  ~CPageCache() override = default;
  EntryList::iterator Lookup(int32_t key);
  void SetOwner(IPageCacheOwner* owner) { m_owner = owner; }

  EntryList m_entries;  // oldest first
  uint64_t m_limit;
  uint64_t m_used = 0;
  int32_t m_rotation;
  double m_zoom;
  ISmartPtr<CPageCache> m_secondary;
  IPageCacheOwner* m_owner;
};

}  // namespace Viewer
}  // namespace TQ
