/*
 * Works out the geometry of the live-note kinds and holds the pictures, regions and ink they draw
 * from. A change notice passes through NotifyNoteOwner to the collection as long as the note still
 * has one. MakeDynPopup builds the popup, whose constructor in turn asks the note for its bounds.
 * Bounds are worked out afresh on each call from the stored geometry, so a setter has no cached
 * box to reset. The built-in sticky icon and the ink image are made at first request.
 */
#include "engine/viewer/livenotes/dyn_note_kinds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/foundation/app/app.h"
#include "engine/viewer/livenotes/dyn_notes.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

constexpr uint32_t kDefaultViewResolution = 96;
// The built-in icon: drawn at 384 dpi with its tip at pixel (95, 145).
constexpr uint32_t kStickyIconResolution = 384;
constexpr int32_t kStickyIconHotSpotX = 95;
constexpr int32_t kStickyIconHotSpotY = 145;

// All four corners are mapped, not just two, because a matrix that turns or flips the box can make
// any of them the outermost.
tq_rect MappedBox(const tq_matrix& m, double width, double height) {
  tq_point corners[4] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
  m.TransformPoints(corners, 4);
  tq_rect box;
  box.SetBounds(corners, 4);
  return box;
}

}  // namespace

namespace Detail {

void NotifyNoteOwner(CDynNotes* owner, IDynNote* note) {
  if (owner) owner->OnNoteChanged(note);
}

// Running out of memory, as bad_alloc or as the engine's own error, yields null and leaves the
// note without a popup; other errors go on to the caller.
ISmartPtr<CDynPopup> MakeDynPopup(IDynNote* note, IDynNoteEx* noteEx) {
  try {
    return ISmartPtr<CDynPopup>::Adopt(new CDynPopup(note, noteEx));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const CException& e) {
    if (e.GetCode() != ErrorOutOfMemory) throw;
    return nullptr;
  }
}

bool BoundsContain(const tq_rect& bounds, const tq_point& point) { return bounds.Contains(point); }

}  // namespace Detail

// Sticky note.

void CDynStickyNote::SetIcon(Graphics::IBitmapData* icon, uint32_t resolution, int32_t hotSpotX,
                             int32_t hotSpotY) {
  m_icon.Assign(icon);
  m_iconResolution = resolution;
  m_hotSpotX = hotSpotX;
  m_hotSpotY = hotSpotY;
  // Clearing the miss lets GetIcon try the built-in icon again after SetIcon with null.
  m_iconMissed = false;
}

tq_matrix CDynStickyNote::GetIconMatrix(const tq_point& position) {
  uint32_t viewResolution = kDefaultViewResolution;
  if (CDynNotes* owner = GetOwner(); owner && owner->GetConfig()) {
    // A configured resolution of 0 counts as unset and leaves the default.
    if (const uint32_t dpi = owner->GetConfig()->GetResolution()) viewResolution = dpi;
  }
  const double s = m_iconResolution ? static_cast<double>(viewResolution) / m_iconResolution : 1.0;
  // Puts the hot spot, given in icon pixels, on the position. For the built-in icon at 96 dpi s is
  // 96 / 384 = 0.25, so position (100, 200) gives the offset (100 - 23.75, 200 - 36.25) = (76.25,
  // 163.75).
  return tq_matrix(s, 0, 0, s, position.x - m_hotSpotX * s, position.y - m_hotSpotY * s);
}

Graphics::IBitmapData* CDynStickyNote::GetIcon() {
  if (m_icon || m_iconMissed) return m_icon.Get();
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> stream;
  if (app) app->OpenStorageStream(stream, u"pdf-orvane.pds", u"images/sticky-icon.png");
  if (!stream) {
    // Reopening the package on every draw would cost each frame a failed lookup.
    m_iconMissed = true;
    return nullptr;
  }
  ISmartPtr<Graphics::IBitmapDataEx> bitmap;
  try {
    bitmap = app->GetFactory()->LoadImage(stream.Get());
  } catch (const CException&) {
    bitmap = nullptr;
  }
  m_icon = bitmap;
  m_iconMissed = !m_icon;
  m_iconResolution = kStickyIconResolution;
  m_hotSpotX = kStickyIconHotSpotX;
  m_hotSpotY = kStickyIconHotSpotY;
  return m_icon.Get();
}

tq_rect CDynStickyNote::GetBounds() {
  // GetIcon has to run before GetIconMatrix: loading the built-in icon also sets the resolution
  // and hot spot that the matrix reads.
  Graphics::IBitmapData* icon = GetIcon();
  if (!icon) return tq_rect(0, 0, 0, 0);
  return MappedBox(GetIconMatrix(m_position), icon->GetWidth(), icon->GetHeight());
}

// Text markup.

CDynTextNote::CDynTextNote(int32_t page, CDynNotes* owner, LiveNoteKind kind)
    : CDynNote(page, owner), m_kind(kind) {
  m_colour.tag = ColorTagRGB8;
}

tq_rect CDynTextNote::GetBounds() {
  tq_rect bounds(0, 0, 0, 0);
  if (m_region) m_region->GetBounds(bounds);
  return bounds;
}

bool CDynTextNote::HitTest(const tq_point& point) { return m_region && m_region->Contains(point.x, point.y); }

ISmartPtr<Graphics::IRegion> CDynTextNote::GetRegion() { return m_region; }

void CDynTextNote::SetRegion(Graphics::IRegion* region) {
  if (!region) ThrowEngineError(ErrorInvalidParam);
  // The note keeps a clone, so later edits to the caller's region do not move the markup.
  m_region = ISmartPtr<Graphics::IRegion>::Adopt(region->Clone(nullptr, false));
}

// Line.

tq_rect CDynLine::GetBounds() {
  // The ends may come in any order: (10, 40) to (30, 20) gives the box (10, 20, 20, 20), which a
  // pen of 1 grows to (9.5, 19.5, 21, 21).
  const tq_rect box(std::min(m_start.x, m_end.x), std::min(m_start.y, m_end.y),
                    std::fabs(m_end.x - m_start.x), std::fabs(m_end.y - m_start.y));
  return GrownByPen(box);
}

// Polyline.

tq_rect CDynPolyline::GetPointsBounds() {
  tq_rect box;
  box.SetBounds(m_points.data(), static_cast<uint32_t>(m_points.size()));
  return box;
}

void CDynPolyline::GetPoint(uint32_t index, tq_point& point) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  point = m_points[index];
}

void CDynPolyline::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points[index] = point;
}

void CDynPolyline::InsertPoint(uint32_t index, const tq_point& point) {
  // An index equal to the count is allowed here and appends; the other point methods refuse it.
  if (index > m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points.insert(m_points.begin() + index, point);
}

void CDynPolyline::RemovePoint(uint32_t index) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points.erase(m_points.begin() + index);
}

// Ink.

tq_rect CDynInk::GetBounds() {
  if (!m_ink) return tq_rect(0, 0, 0, 0);
  tq_rect bounds(0, 0, 0, 0);
  if (!m_ink->GetStrokeBounds(bounds)) m_ink->GetBounds(bounds);
  const uint32_t dpi = m_ink->GetResolution();
  // Converts ink units to 72 per inch, a factor of 0.5 at 144 dpi; a resolution of 0 leaves the
  // box unscaled.
  if (dpi) bounds.Scale(72.0 / dpi);
  return bounds;
}

// Creates the image at first request. A failure is not remembered, so the next call tries again.
ISmartPtr<Graphics::IInkImageEx> CDynInk::GetInk() {
  if (!m_ink) {
    try {
      if (CApp* app = CApp::Instance()) m_ink = app->GetFactory()->CreateInkImage(nullptr);
    } catch (const CException&) {
      // The ink subsystem could not make one: the note stays without ink.
    }
  }
  return m_ink;
}

void CDynInk::SetInk(Graphics::IInkImageEx* ink) { m_ink.Assign(ink); }

// Stamp.

void CDynStamp::SetImage(Graphics::IBitmapData* image) { m_image.Assign(image); }

tq_matrix CDynStamp::GetImageMatrix() {
  // An image without width or height would make the scales below divide by zero.
  if (!m_image || !m_image->GetWidth() || !m_image->GetHeight()) return tq_matrix(1, 0, 0, 1, 0, 0);
  // Each axis has its own scale, so the image fills the rectangle without keeping its proportions:
  // 200 by 100 pixels in a 50 by 50 rectangle gives 0.25 and 0.5.
  return tq_matrix(m_rect.width / m_image->GetWidth(), 0, 0, m_rect.height / m_image->GetHeight(), m_rect.x,
                   m_rect.y);
}

}  // namespace TQ::Viewer
