#pragma once
// The live notes of the viewer overlay: marks the viewer keeps in its own memory and draws over the
// pages, never written to a document.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ {
namespace Graphics {
class IBitmapData;
class IInkImageEx;
class IRegion;
}  // namespace Graphics

namespace Viewer {

// The flag the annotation tool sets on the dictionary of the annotation it edits; the page
// renderers leave such annotations out.
constexpr uint32_t AnnotEditingMark = 0x80;

// Kinds of IDynNote::GetKind, one bit each; the overlay's masks are sets of them.
enum DynNoteKind : uint32_t {
  DynNoteSticky = 1,
  DynNoteHighlight = 2,
  DynNoteUnderline = 4,
  DynNoteStrikeOut = 8,
  DynNoteLine = 0x10,
  DynNoteRectangle = 0x20,
  DynNoteCircle = 0x40,
  DynNotePolyline = 0x80,
  DynNoteInk = 0x100,
  DynNoteStamp = 0x200,
};
using LiveNoteKind = uint32_t;

// What GetType answers for every live note.
constexpr int32_t kLiveNoteObjectType = 40;

class IDynNote;
class IDynNoteEx;

// The note window of a live note. Changes made while it is closed send no change notice.
class IDynPopup : public IRefObject {
 public:
  virtual bool IsOpen() = 0;
  virtual void SetOpen(bool open) = 0;
  // Copies; null when no string can be allocated.
  virtual ISmartPtr<IStr> GetSubject() = 0;
  // Null stores the empty text.
  virtual void SetSubject(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetContents() = 0;
  virtual void SetContents(const char16_t* text) = 0;
  // 8-bit RGB.
  virtual ColorRecord GetColor() = 0;
  virtual void SetColor(const ColorRecord& colour) = 0;
  // Page space.
  virtual tq_rect GetRect() = 0;
  virtual void SetRect(const tq_rect& rect) = 0;

 protected:
  ~IDynPopup() = default;
};

class IDynPopupEx : public IDynPopup {
 public:
  virtual tq_rect GetNoteBounds() = 0;
  // The owning note, no reference added; null once the note has let the popup go.
  virtual IDynNote* GetNote() = 0;

 protected:
  ~IDynPopupEx() = default;
};

class IDynNote : public IRefObject {
 public:
  virtual LiveNoteKind GetKind() = 0;
  virtual int32_t GetPage() = 0;
  // A copy; null when no string can be allocated.
  virtual ISmartPtr<IStr> GetName() = 0;
  // Null raises ErrorInvalidParam. No change notice.
  virtual void SetName(const char16_t* name) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  // No reference added.
  virtual IDynPopupEx* GetPopup() = 0;
  // Replaces the popup by a fresh one, or removes it with `remove`.
  virtual void ResetPopup(bool remove) = 0;

 protected:
  ~IDynNote() = default;
};

// The engine's side of every live note.
class IDynNoteEx {
 public:
  virtual IDynPopupEx* GetPopupEx() = 0;
  // Page space.
  virtual bool HitTest(const tq_point& point) = 0;
  virtual tq_rect GetBounds() = 0;
  // Tells the owning collection that the note changed.
  virtual void NotifyChanged() = 0;

 protected:
  ~IDynNoteEx() = default;
};

// The pen and colours of the stroked kinds. Setters only store: callers that want a redraw call
// NotifyChanged.
class IDynGeometry : public IDynNote {
 public:
  virtual double GetLineWidth() = 0;
  virtual void SetLineWidth(double width) = 0;
  // 1 solid; other values are dash patterns of the live-note renderer.
  virtual int32_t GetLineStyle() = 0;
  virtual void SetLineStyle(int32_t style) = 0;
  // 8-bit RGBA.
  virtual ColorRecord GetStrokeColor() = 0;
  virtual void SetStrokeColor(const ColorRecord& colour) = 0;
  virtual ColorRecord GetFillColor() = 0;
  virtual void SetFillColor(const ColorRecord& colour) = 0;

 protected:
  ~IDynGeometry() = default;
};
using IDynPath = IDynGeometry;

class IDynLine : public IDynGeometry {
 public:
  virtual tq_point GetStart() = 0;
  virtual void SetStart(const tq_point& point) = 0;
  virtual tq_point GetEnd() = 0;
  virtual void SetEnd(const tq_point& point) = 0;

 protected:
  ~IDynLine() = default;
};

class IDynSquare : public IDynGeometry {
 public:
  virtual tq_rect GetRect() = 0;
  // Stored as given, not normalised.
  virtual void SetRect(const tq_rect& rect) = 0;

 protected:
  ~IDynSquare() = default;
};

// The ellipse inscribed in its rectangle.
class IDynCircle : public IDynGeometry {
 public:
  virtual tq_rect GetRect() = 0;
  virtual void SetRect(const tq_rect& rect) = 0;

 protected:
  ~IDynCircle() = default;
};

// The points are the note's IPointsArray.
class IDynPolyline : public IDynGeometry, public Graphics::IPointsArray {
 public:
  virtual bool IsClosed() = 0;
  virtual void SetClosed(bool closed) = 0;
  // The box of the points; all zeros without points.
  virtual tq_rect GetPointsBounds() = 0;

 protected:
  ~IDynPolyline() = default;
};

class IDynInkEx : public IDynNote {
 public:
  // Creates an empty ink image first when there is none; null when none can be made.
  virtual ISmartPtr<Graphics::IInkImageEx> GetInk() = 0;
  virtual void SetInk(Graphics::IInkImageEx* ink) = 0;
  // No reference added, nothing created.
  virtual Graphics::IInkImageEx* GetInkIfAny() = 0;

 protected:
  ~IDynInkEx() = default;
};

class IDynStampEx : public IDynNote {
 public:
  virtual tq_rect GetRect() = 0;
  virtual void SetRect(const tq_rect& rect) = 0;
  virtual void SetImage(Graphics::IBitmapData* image) = 0;
  // From image pixels to page space: the image stretched over the rectangle.
  virtual tq_matrix GetImageMatrix() = 0;
  // No reference added.
  virtual Graphics::IBitmapData* GetImage() = 0;

 protected:
  ~IDynStampEx() = default;
};

class IDynStickyNoteEx : public IDynNote {
 public:
  virtual tq_point GetPosition() = 0;
  virtual void SetPosition(const tq_point& position) = 0;
  // A null icon brings the built-in icon back at the next GetIcon.
  virtual void SetIcon(Graphics::IBitmapData* icon, uint32_t resolution, int32_t hotSpotX,
                       int32_t hotSpotY) = 0;
  // From icon pixels to page space: the hot spot lands on `position`.
  virtual tq_matrix GetIconMatrix(const tq_point& position) = 0;
  // Loads the built-in icon when none is set; no reference added.
  virtual Graphics::IBitmapData* GetIcon() = 0;

 protected:
  ~IDynStickyNoteEx() = default;
};

class IDynTextMarkup : public IDynNote {
 public:
  virtual ISmartPtr<Graphics::IRegion> GetRegion() = 0;
  // Keeps a copy; null raises ErrorInvalidParam.
  virtual void SetRegion(Graphics::IRegion* region) = 0;
  // 8-bit RGB.
  virtual ColorRecord GetColor() = 0;
  virtual void SetColor(const ColorRecord& colour) = 0;

 protected:
  ~IDynTextMarkup() = default;
};

// The collection of live notes.
class IDynNotes {
 public:
  virtual uint32_t GetCount() = 0;
  virtual uint32_t GetVisibleKinds() = 0;
  // The editable kinds stay shown.
  virtual void SetVisibleKinds(uint32_t mask) = 0;
  virtual uint32_t GetEditableKinds() = 0;
  virtual void SetEditableKinds(uint32_t mask) = 0;
  virtual int32_t GetPopupMode() = 0;
  virtual void SetPopupMode(int32_t mode) = 0;
  // A new reference; ErrorOutOfRange past the count.
  virtual ISmartPtr<IDynNote> GetAt(uint32_t index) = 0;
  // The first note of the page after `after` (from the start when null); null when `after` is
  // not a note of that page.
  virtual ISmartPtr<IDynNote> FindOnPage(int32_t page, IDynNote* after) = 0;
  // Kinds outside the table raise ErrorInvalidUse.
  virtual ISmartPtr<IDynNote> CreateNote(int32_t page, LiveNoteKind kind) = 0;
  // Null raises ErrorInvalidParam; a note not in the list is ignored.
  virtual void RemoveNote(IDynNote* note) = 0;
  virtual void RemoveNotesOnPage(int32_t page) = 0;
  virtual void RemoveAll() = 0;

 protected:
  ~IDynNotes() = default;
};

class IDynNotesEx : public IDynNotes {
 public:
  // Direct access for engine code; no references added.
  virtual const std::vector<ISmartPtr<IDynNote>>& GetNoteList() = 0;

 protected:
  ~IDynNotesEx() = default;
};

}  // namespace Viewer
}  // namespace TQ
