#pragma once
// A raster object places an image on the page: an image object held directly (a bitmap) or a
// shared bitmap, in its own space of the image's pixel grid.

#include "engine/content/model/rich_object.h"
#include "engine/content/undo/undo_operations.h"

namespace TQ {
namespace Graphics {
class IBitmapData;
}
namespace Content {

class IBrush;
class IRichContent;
class IPath;
class ISharedBitmap;

class IRichRasterEx : public IRichObject {
 public:
  // No reference added.
  virtual Graphics::IBitmapData* GetBitmap() = 0;
  virtual void SetBitmap(Graphics::IBitmapData* bitmap) = 0;
  virtual ISmartPtr<ISharedBitmap> GetSharedBitmap() = 0;
  virtual void SetSharedBitmap(ISharedBitmap* bitmap) = 0;
  virtual IBrush* GetMaskBrush() = 0;
  virtual void SetMaskBrush(IBrush* brush) = 0;
  virtual void AttachPath(IPath* path) = 0;
  virtual IPath* GetPath() = 0;
  virtual void GetImageRect(tq_rect& rect) = 0;
  virtual void SetImageRect(const tq_rect& rect) = 0;
  virtual ISharedBitmap* GetSharedBitmapPtr() = 0;
  virtual void GetPixelSize(uint32_t& width, uint32_t& height) = 0;

 protected:
  ~IRichRasterEx() = default;
};

// The image's unit square in the raster's own space, which is the image's pixel grid: a scale by
// its size in pixels (the identity while the size is unknown). The reader, the writer and the
// renderer place an image and its clip through it.
tq_matrix RasterUnitSquare(IRichObject* raster);

// Whether the raster's clip is given on its image's unit square, as content read from a PDF page
// holds it, rather than in the raster's own space. `content` is the raster's own when null.
bool RasterClipOnUnitSquare(IRichObject* raster, IRichContent* content = nullptr);

class CRichRaster final : public CRichObject<IRichRasterEx>, public IDataEx {
 public:
  explicit CRichRaster(IRichCollectionEx* collection) : CRichObject(collection) {}

  int32_t GetType() override { return RichObjectRaster; }
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override;
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  Graphics::IBitmapData* GetBitmap() override;
  void SetBitmap(Graphics::IBitmapData* bitmap) override;
  ISmartPtr<ISharedBitmap> GetSharedBitmap() override;
  void SetSharedBitmap(ISharedBitmap* bitmap) override;
  IBrush* GetMaskBrush() override { return m_state.maskBrush; }
  void SetMaskBrush(IBrush* brush) override;
  void AttachPath(IPath* path) override;
  IPath* GetPath() override { return m_state.path; }
  void GetImageRect(tq_rect& rect) override { rect = m_state.imageRect; }
  void SetImageRect(const tq_rect& rect) override;
  ISharedBitmap* GetSharedBitmapPtr() override;
  void GetPixelSize(uint32_t& width, uint32_t& height) override;

  // The release view: the image and the shared bitmap.
  void Clear() override {
    m_state.image = nullptr;
    m_state.shared = nullptr;
  }
  IRefObject* GetData() override { return m_state.image.Get(); }
  void SetData(IRefObject* data) override { m_state.image.Assign(data); }

 private:
  template <class F>
  void Edit(F&& change);
  void PlaceFirstImage();

  RasterState m_state;
};

}  // namespace Content
}  // namespace TQ
