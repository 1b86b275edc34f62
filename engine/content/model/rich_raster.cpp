/*
 * Holds the image of a raster object and places it by its size in pixels. A shared bitmap in the
 * state takes precedence over a directly held image, both for pixels and for size. The first image
 * with a known size fixes it: a later one must match, and the bounds and the unit square are
 * derived from it. SetBitmap and SetSharedBitmap run through Edit, which records the state before
 * and after for ApplyUndo, while the mask brush, the path and the image rectangle are set without
 * a record.
 */
#include "engine/content/model/rich_raster.h"

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/xobjects/image_xobject.h"

namespace TQ {
namespace Content {
namespace {

constexpr int32_t kBitmapType = 6;
// Small images of one component or of RGB are kept as inline images by the writer.
constexpr uint64_t kInlineImagePixels = 1024;

Graphics::IBitmapData* AsBitmap(IRefObject* image) {
  return image && image->GetType() == kBitmapType ? dynamic_cast<Graphics::IBitmapData*>(image) : nullptr;
}

}  // namespace

// The record takes the old state before the change runs and the new one after it, so the order
// matters. There may be no record, and the change is still made. A change that raises skips the
// notification.
template <class F>
void CRichRaster::Edit(F&& change) {
  ISmartPtr<CUndoRaster> record = PushUndoRecord<CUndoRaster>(GetContent(), this, m_state);
  change();
  if (record) record->GetRedoState() = m_state;
  NotifyModified();
}

// The static cast is valid as long as the shared slot holds nothing but an ISharedBitmap, the type
// SetSharedBitmap takes.
ISharedBitmap* CRichRaster::GetSharedBitmapPtr() { return static_cast<ISharedBitmap*>(m_state.shared.Get()); }

ISmartPtr<ISharedBitmap> CRichRaster::GetSharedBitmap() {
  return ISmartPtr<ISharedBitmap>(GetSharedBitmapPtr());
}

Graphics::IBitmapData* CRichRaster::GetBitmap() {
  if (ISharedBitmap* shared = GetSharedBitmapPtr()) return shared->GetBitmap();
  // PDF image objects are decoded by the PDF content layer, not here.
  return AsBitmap(m_state.image.Get());
}

void CRichRaster::GetPixelSize(uint32_t& width, uint32_t& height) {
  width = height = 0;
  if (ISharedBitmap* shared = GetSharedBitmapPtr()) {
    shared->GetSize(width, height);
  } else if (Graphics::IBitmapData* bitmap = AsBitmap(m_state.image.Get())) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
  } else if (auto* image = dynamic_cast<PDF::IRasterImage*>(m_state.image.Get())) {
    // An image read from a document has the size its dictionary gives; one whose entries cannot
    // be read has none.
    try {
      width = image->GetWidth();
      height = image->GetHeight();
    } catch (const CException&) {
      width = height = 0;
    }
    // One missing dimension counts as no size at all: 300 by 0 becomes 0 by 0.
    if (width == 0 || height == 0) width = height = 0;
  }
}

// An image of 200 by 100 pixels gives a scale of 200 and 100, so the corner (1, 1) of the unit
// square lands on (200, 100).
tq_matrix RasterUnitSquare(IRichObject* raster) {
  uint32_t width = 0, height = 0;
  if (raster && raster->GetType() == RichObjectRaster)
    static_cast<IRichRasterEx*>(raster)->GetPixelSize(width, height);
  if (width == 0 || height == 0) return tq_matrix();
  return tq_matrix::MakeScale(width, height);
}

bool RasterClipOnUnitSquare(IRichObject* raster, IRichContent* content) {
  if (!raster || raster->GetType() != RichObjectRaster) return false;
  IRichObjectEx* ex = content ? nullptr : ToRichObjectEx(raster);
  auto* extended = content ? dynamic_cast<IRichContentEx*>(content) : ex ? ex->GetContent() : nullptr;
  IRichContentProvider* provider = extended ? extended->GetProvider() : nullptr;
  return provider && provider->GetType() == ProviderPDF;
}

void CRichRaster::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  uint32_t width = 0, height = 0;
  GetPixelSize(width, height);
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidUse);
  tq_rect box(0, 0, width, height);
  matrix.TransformRect(box);
  bounds = box;
}

// Cancels the parent's total matrix and turns the y axis over: a pixel at (10, 20) ends at (10,
// -20) in the space that matrix leads to, whatever the parent's scale or offset. A parent matrix
// without an inverse leaves the raster's matrix as it was.
void CRichRaster::PlaceFirstImage() {
  IRichContentEx* content = GetContent();
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  if (!provider || !(provider->GetType() & 1)) return;
  IRichObject* parent = m_fields.collection->GetParent();
  if (parent && parent->GetType() == RichObjectGroup && parent->GetCollection())
    parent = parent->GetCollection()->GetParent();
  if (!parent) return;
  tq_matrix total;
  parent->GetTotalMatrix(total);
  tq_matrix inverse;
  if (!total.GetInverse(inverse)) return;
  tq_matrix flip = tq_matrix::MakeScale(1, -1);
  m_fields.matrix = flip.Multiplied(inverse);
}

void CRichRaster::SetBitmap(Graphics::IBitmapData* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  uint32_t width = 0, height = 0;
  GetPixelSize(width, height);
  // Once the size is known, a new image must have the same one, so a matrix set for the old image
  // still fits.
  if ((width || height) && (bitmap->GetWidth() != width || bitmap->GetHeight() != height))
    ThrowEngineError(ErrorInvalidUse);
  // Taken before Edit, since the change fills the state and the test would then fail.
  const bool first = !m_state.image && !m_state.shared;
  Edit([&] {
    // GetBitmap and GetPixelSize look at the shared bitmap first, so one left here would hide the
    // new image.
    m_state.shared = nullptr;
    m_state.image.Assign(bitmap);
    m_state.maskBrush = nullptr;
    m_state.path = nullptr;
    const uint32_t format = bitmap->GetFormat();
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass as small. 32
    // by 32 is exactly the limit and still counts.
    const uint64_t pixels = uint64_t{bitmap->GetWidth()} * bitmap->GetHeight();
    if (((format >= Graphics::BitmapGray1 && format <= Graphics::BitmapGray8) ||
         format == Graphics::BitmapRGB) &&
        pixels <= kInlineImagePixels)
      ChangeInternalFlags(RichFlagInlineImage, 0);
    if (first) PlaceFirstImage();
  });
}

void CRichRaster::SetSharedBitmap(ISharedBitmap* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  uint32_t width = 0, height = 0, newWidth = 0, newHeight = 0;
  GetPixelSize(width, height);
  bitmap->GetSize(newWidth, newHeight);
  if ((width || height) && (newWidth == 0 || newHeight == 0 || newWidth != width || newHeight != height))
    ThrowEngineError(ErrorInvalidUse);
  const bool first = !m_state.image && !m_state.shared;
  Edit([&] {
    m_state.shared.Assign(bitmap);
    m_state.maskBrush = nullptr;
    if (first) PlaceFirstImage();
  });
}

void CRichRaster::SetMaskBrush(IBrush* brush) {
  IBrushEx* ex = GetBrushEx(brush);
  // A brush belongs to one content, and GetBrushEx gives null for an unknown kind; both cases are
  // refused, while null itself removes the mask.
  if (brush && (!ex || ex->GetContentPtr() != GetContent())) ThrowEngineError(ErrorInvalidUse);
  m_state.maskBrush = brush;
  NotifyModified();
}

void CRichRaster::AttachPath(IPath* path) {
  if (path && path->GetContentPtr() != GetContent()) ThrowEngineError(ErrorInvalidUse);
  m_state.path = path;
  NotifyModified();
}

void CRichRaster::SetImageRect(const tq_rect& rect) {
  m_state.imageRect = rect;
  NotifyModified();
}

IRichObject* CRichRaster::Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) {
  IRichObject* copy = RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  auto* raster = static_cast<CRichRaster*>(copy);
  raster->m_state.image = m_state.image;
  raster->m_state.shared = m_state.shared;
  raster->m_state.imageRect = m_state.imageRect;
  // The copies share the image, but brushes and paths belong to a content: they can be reused
  // inside it and must be cloned into another.
  if (targetContent == GetContent()) {
    raster->m_state.maskBrush = m_state.maskBrush;
    raster->m_state.path = m_state.path;
  } else {
    if (m_state.maskBrush) raster->m_state.maskBrush = GetBrushEx(m_state.maskBrush)->Clone(targetContent);
    if (m_state.path) raster->m_state.path = m_state.path->Clone(targetContent);
  }
  return copy;
}

bool CRichRaster::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  // Changes of the common fields are tried first; false tells the caller that the record is of
  // neither kind.
  if (RichObjectOps::ApplyUndo(*this, m_fields, redo, operation)) return true;
  auto* record = dynamic_cast<CUndoRaster*>(operation);
  if (!record) return false;
  m_state = record->GetState(redo);
  NotifyModified();
  return true;
}

}  // namespace Content
}  // namespace TQ
