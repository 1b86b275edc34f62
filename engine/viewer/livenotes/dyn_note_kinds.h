/*
 * Declares the concrete live notes, each a final class over CDynNote, or over CDynPath where a pen
 * strokes the shape. The collection constructs them with a fixed page and a back pointer to
 * itself, while the base supplies name, visibility, popup and change notice. What remains here is
 * the geometry of each kind and the bounds that popup placement and the inherited hit test rely
 * on. The setters in these classes send no change notice themselves; that takes a call to
 * NotifyChanged.
 */
#pragma once
// The eight live-note kinds the collection creates.

#include <vector>

#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/livenotes/dyn_note.h"

namespace TQ::Viewer {

// Pinned by a single point, with its size taken from the icon. GetBounds may therefore load the
// built-in icon as a side effect, and is empty when no icon can be had.
class CDynStickyNote final : public CDynNote<IDynStickyNoteEx> {
 public:
  CDynStickyNote(int32_t page, CDynNotes* owner) : CDynNote(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteSticky; }
  tq_rect GetBounds() override;
  tq_point GetPosition() override { return m_position; }
  void SetPosition(const tq_point& position) override { m_position = position; }
  void SetIcon(Graphics::IBitmapData* icon, uint32_t resolution, int32_t hotSpotX, int32_t hotSpotY) override;
  tq_matrix GetIconMatrix(const tq_point& position) override;
  Graphics::IBitmapData* GetIcon() override;

 private:
  tq_point m_position{0, 0};
  // Icon pixels per inch; 0 makes GetIconMatrix use a scale of 1.
  uint32_t m_iconResolution = 72;
  // The icon pixel that GetIconMatrix places on the given position.
  int32_t m_hotSpotX = 0;
  int32_t m_hotSpotY = 0;
  ISmartPtr<Graphics::IBitmapData> m_icon;
  // A built-in icon that could not be had is not asked for again until SetIcon.
  bool m_iconMissed = false;
};

// Serves highlight, underline and strike-out alike; the kind is fixed at construction and does not
// affect the geometry.
class CDynTextNote final : public CDynNote<IDynTextMarkup> {
 public:
  // `kind` is 2, 4 or 8.
  CDynTextNote(int32_t page, CDynNotes* owner, LiveNoteKind kind);
  LiveNoteKind GetKind() override { return m_kind; }
  tq_rect GetBounds() override;
  // Replaces the box test of the base, since a region can have gaps that its bounding box would
  // cover.
  bool HitTest(const tq_point& point) override;
  ISmartPtr<Graphics::IRegion> GetRegion() override;
  void SetRegion(Graphics::IRegion* region) override;
  ColorRecord GetColor() override { return m_colour; }
  void SetColor(const ColorRecord& colour) override { m_colour = colour; }

 private:
  ColorRecord m_colour{};
  LiveNoteKind m_kind;
  // Null until SetRegion; until then the bounds are empty and no point hits.
  ISmartPtr<Graphics::IRegion> m_region;
};

// The hit test is the inherited one over the grown box, so a point beside a slanting line but
// inside its box counts as a hit.
class CDynLine final : public CDynPath<IDynLine> {
 public:
  CDynLine(int32_t page, CDynNotes* owner) : CDynPath(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteLine; }
  tq_rect GetBounds() override;
  tq_point GetStart() override { return m_start; }
  void SetStart(const tq_point& point) override { m_start = point; }
  tq_point GetEnd() override { return m_end; }
  void SetEnd(const tq_point& point) override { m_end = point; }

 private:
  tq_point m_start{0, 0};
  tq_point m_end{0, 0};
};

class CDynRect final : public CDynPath<IDynSquare> {
 public:
  CDynRect(int32_t page, CDynNotes* owner) : CDynPath(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteRectangle; }
  // Half the pen lies outside the edge: a 10 by 10 square at (0, 0) with a pen of 2 reports (-1,
  // -1, 12, 12).
  tq_rect GetBounds() override { return GrownByPen(m_rect); }
  tq_rect GetRect() override { return m_rect; }
  void SetRect(const tq_rect& rect) override { m_rect = rect; }

 private:
  tq_rect m_rect{0, 0, 0, 0};
};

// Kept as its enclosing rectangle, so bounds and hit test work as in CDynRect and the corners
// outside the curve count as hits.
class CDynCircle final : public CDynPath<IDynCircle> {
 public:
  CDynCircle(int32_t page, CDynNotes* owner) : CDynPath(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteCircle; }
  tq_rect GetBounds() override { return GrownByPen(m_rect); }
  tq_rect GetRect() override { return m_rect; }
  void SetRect(const tq_rect& rect) override { m_rect = rect; }

 private:
  tq_rect m_rect{0, 0, 0, 0};
};

class CDynPolyline final : public CDynPath<IDynPolyline> {
 public:
  CDynPolyline(int32_t page, CDynNotes* owner) : CDynPath(page, owner) {}
  LiveNoteKind GetKind() override { return DynNotePolyline; }
  tq_rect GetBounds() override { return GrownByPen(GetPointsBounds()); }
  bool IsClosed() override { return m_closed; }
  void SetClosed(bool closed) override { m_closed = closed; }
  // The box of the bare points; GetBounds adds the pen to it.
  tq_rect GetPointsBounds() override;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

 private:
  std::vector<tq_point, tq_allocator<tq_point>> m_points;
  // Has no part in the bounds: a straight closing edge joins two points already inside the box.
  bool m_closed = false;
};

class CDynInk final : public CDynNote<IDynInkEx> {
 public:
  CDynInk(int32_t page, CDynNotes* owner) : CDynNote(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteInk; }
  tq_rect GetBounds() override;
  ISmartPtr<Graphics::IInkImageEx> GetInk() override;
  void SetInk(Graphics::IInkImageEx* ink) override;
  // Unlike GetInk this never creates an image, so asking leaves an empty note empty.
  Graphics::IInkImageEx* GetInkIfAny() override { return m_ink.Get(); }

 private:
  ISmartPtr<Graphics::IInkImageEx> m_ink;
};

class CDynStamp final : public CDynNote<IDynStampEx> {
 public:
  CDynStamp(int32_t page, CDynNotes* owner) : CDynNote(page, owner) {}
  LiveNoteKind GetKind() override { return DynNoteStamp; }
  // A stamp has no pen, so its bounds are the rectangle itself, with or without an image.
  tq_rect GetBounds() override { return m_rect; }
  tq_rect GetRect() override { return m_rect; }
  void SetRect(const tq_rect& rect) override { m_rect = rect; }
  void SetImage(Graphics::IBitmapData* image) override;
  tq_matrix GetImageMatrix() override;
  Graphics::IBitmapData* GetImage() override { return m_image.Get(); }

 private:
  tq_rect m_rect{0, 0, 0, 0};
  ISmartPtr<Graphics::IBitmapData> m_image;
};

}  // namespace TQ::Viewer
