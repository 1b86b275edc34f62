#pragma once
// The runtime faces of the viewer's live notes: the collection, one class per note kind, the
// shared note and path faces they are built on, and the popup.
//
// Every object holds a counted reference to the engine viewer (through CViewerPartRef, for the
// notes part) and to the engine note or popup it stands for. A member raises object-closed once
// the viewer is gone or has shown another document since the object was handed out, once the note
// has left its collection, and for a popup once its note has let it go.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/livenotes/dyn_note.h"
#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/viewer/dyn_circle.h"
#include "tq/uwp/viewer/dyn_ink.h"
#include "tq/uwp/viewer/dyn_line.h"
#include "tq/uwp/viewer/dyn_note.h"
#include "tq/uwp/viewer/dyn_notes.h"
#include "tq/uwp/viewer/dyn_path.h"
#include "tq/uwp/viewer/dyn_polyline.h"
#include "tq/uwp/viewer/dyn_popup.h"
#include "tq/uwp/viewer/dyn_square.h"
#include "tq/uwp/viewer/dyn_stamp.h"
#include "tq/uwp/viewer/dyn_sticky_note.h"
#include "tq/uwp/viewer/dyn_text_markup.h"

namespace TQ::UWP {
class tq_color_i_rgb;
class tq_color_i_rgba;
namespace Graphics {
class BitmapData;
class InkImage;
class PointsArray;
class Region;
}  // namespace Graphics
}  // namespace TQ::UWP

namespace TQ::UWP::Viewer {

// The live-note collection of the viewer's canvas as a new runtime object; null without a viewer.
Platform::CRuntimePtr<DynNotes> MakeDynNotes(::TQ::Viewer::IViewer* viewer);
// A new object of the note's kind class over an engine note of the viewer; null for a null note
// or a kind outside the eight.
Platform::CRuntimePtr<IDynNote> WrapDynNote(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
// A new popup object over an engine popup of the viewer; null for null.
Platform::CRuntimePtr<DynPopup> WrapDynPopup(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynPopupEx* popup);

namespace Impl {

// An engine note with the checks that it is still the viewer's.
class CNoteHold {
 public:
  CNoteHold(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  // The note while it is current; else raises object-closed.
  ::TQ::Viewer::IDynNote* Live() const;
  ::TQ::Viewer::IDynNote* GetUnchecked() const noexcept { return m_note.Get(); }
  ::TQ::Viewer::IViewer* GetViewer() const noexcept { return m_part.GetViewerUnchecked(); }
  // Engine setters only store: the overlay is told so that it draws the change.
  void Changed() const;

 private:
  CViewerPartRef m_part;
  ISmartPtr<::TQ::Viewer::IDynNote> m_note;
  // The note's other faces, found once.
  ::TQ::Viewer::IDynNoteOwned* m_owned;
  ::TQ::Viewer::IDynNoteEx* m_ex;
};

class CDynNote {
 public:
  CDynNote(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note) : m_hold(viewer, note) {}
  int32_t GetKind();
  int32_t GetPage();
  Platform::HString GetContents();
  // The empty (null) string raises ErrorInvalidParam.
  void SetContents(const Platform::HString& text);
  bool GetNoteFlag();
  void SetNoteFlag(bool on);
  // A new object on every call; null when the note has no popup.
  Platform::CRuntimePtr<DynPopup> GetPopup();
  void ResetPopup(bool remove);

  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  CNoteHold m_hold;
};

// The note members of a class that answers them through its inner object.
template <class Inner>
class TNoteMembers {
 public:
  int32_t GetKind() { return m_inner->GetKind(); }
  int32_t GetPage() { return m_inner->GetPage(); }
  Platform::HString GetContents() { return m_inner->GetContents(); }
  void SetContents(const Platform::HString& text) { m_inner->SetContents(text); }
  bool GetNoteFlag() { return m_inner->GetNoteFlag(); }
  void SetNoteFlag(bool on) { m_inner->SetNoteFlag(on); }
  Platform::CRuntimePtr<DynPopup> GetPopup() { return m_inner->GetPopup(); }
  void ResetPopup(bool remove) { m_inner->ResetPopup(remove); }

  void OnClose() noexcept {
    if (m_inner) m_inner->Close();
  }

 protected:
  explicit TNoteMembers(Platform::CRuntimePtr<Inner> inner) noexcept : m_inner(std::move(inner)) {}
  Inner* InnerObject() const noexcept { return m_inner.Get(); }

 private:
  Platform::CRuntimePtr<Inner> m_inner;
};

// The path face: pen and colours of the stroked kinds, its note members through an inner note.
class CDynPath : public TNoteMembers<DynNote> {
 public:
  CDynPath(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  double GetLineWidth();
  void SetLineWidth(double width);
  int32_t GetLineStyle();
  void SetLineStyle(int32_t style);
  Platform::CRuntimePtr<tq_color_i_rgba> GetColor();
  // A null colour raises ErrorInvalidParam.
  void SetColor(tq_color_i_rgba* color);
  Platform::CRuntimePtr<tq_color_i_rgba> GetFillColor();
  void SetFillColor(tq_color_i_rgba* color);

  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  ::TQ::Viewer::IDynPath* Path() const;

  CNoteHold m_hold;
};

// The members of a stroked kind: its path and note members through an inner path.
class TPathMembers : public TNoteMembers<DynPath> {
 public:
  double GetLineWidth() { return Path()->GetLineWidth(); }
  void SetLineWidth(double width) { Path()->SetLineWidth(width); }
  int32_t GetLineStyle() { return Path()->GetLineStyle(); }
  void SetLineStyle(int32_t style) { Path()->SetLineStyle(style); }
  Platform::CRuntimePtr<tq_color_i_rgba> GetColor() { return Path()->GetColor(); }
  void SetColor(tq_color_i_rgba* color) { Path()->SetColor(color); }
  Platform::CRuntimePtr<tq_color_i_rgba> GetFillColor() { return Path()->GetFillColor(); }
  void SetFillColor(tq_color_i_rgba* color) { Path()->SetFillColor(color); }

  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 protected:
  TPathMembers(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  DynPath* Path() const noexcept { return InnerObject(); }
  // The engine note under the kind's own interface while it is current.
  template <class E>
  E* Kind() const;
  const CNoteHold& Hold() const noexcept { return m_hold; }

 private:
  CNoteHold m_hold;
};

class CDynCircle final : public TPathMembers {
 public:
  CDynCircle(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note) : TPathMembers(viewer, note) {}
  Graphics::tq_rect GetRect();
  void SetRect(const Graphics::tq_rect& rect);
};

class CDynSquare final : public TPathMembers {
 public:
  CDynSquare(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note) : TPathMembers(viewer, note) {}
  Graphics::tq_rect GetRect();
  void SetRect(const Graphics::tq_rect& rect);
};

class CDynLine final : public TPathMembers {
 public:
  CDynLine(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note) : TPathMembers(viewer, note) {}
  Graphics::tq_point GetStartPoint();
  void SetStartPoint(const Graphics::tq_point& point);
  Graphics::tq_point GetEndPoint();
  void SetEndPoint(const Graphics::tq_point& point);
};

// The inner point list of a polyline, a base of its own so that it is made before the path.
class CPolylinePoints {
 protected:
  explicit CPolylinePoints(::TQ::Viewer::IDynNote* note);
  ~CPolylinePoints();
  Platform::CRuntimePtr<Graphics::PointsArray> m_points;
};

// The polyline's points through an inner point list over the engine note.
class CDynPolyline final : private CPolylinePoints, public TPathMembers {
 public:
  CDynPolyline(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  ~CDynPolyline();
  bool GetClosed();
  void SetClosed(bool closed);
  // The box of the points; the zero rectangle without points.
  Graphics::tq_rect GetExtent();

  uint32_t GetCount();
  Graphics::tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const Graphics::tq_point& p);
  void InsertPoint(uint32_t index, const Graphics::tq_point& p);
  void RemovePoint(uint32_t index);

  void OnClose() noexcept;

 private:
  // The polyline while it is current.
  ::TQ::Viewer::IDynPolyline* Polyline() const;

  ::TQ::Viewer::IDynPolyline* m_polyline;
};

class CDynInk final : public TNoteMembers<DynNote> {
 public:
  CDynInk(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  // The engine makes an empty ink image on the first request; the ink image class is not part of
  // the library yet, so a note with ink raises ErrorNotImplemented.
  Platform::CRuntimePtr<Graphics::InkImage> GetInkImage();
  // Null takes the ink away.
  void SetInkImage(Graphics::InkImage* ink);
  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  CNoteHold m_hold;
};

class CDynStamp final : public TNoteMembers<DynNote> {
 public:
  CDynStamp(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  Graphics::tq_rect GetRect();
  void SetRect(const Graphics::tq_rect& rect);
  // Null takes the image away.
  void SetImage(Graphics::BitmapData* image);
  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  ::TQ::Viewer::IDynStampEx* Stamp() const;
  CNoteHold m_hold;
};

class CDynStickyNote final : public TNoteMembers<DynNote> {
 public:
  CDynStickyNote(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  Graphics::tq_point GetPosition();
  void SetPosition(const Graphics::tq_point& point);
  // A null icon brings the built-in one back; a negative resolution raises ErrorInvalidParam.
  void SetIcon(Graphics::BitmapData* icon, int32_t resolution, int32_t hotSpotX, int32_t hotSpotY);
  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  ::TQ::Viewer::IDynStickyNoteEx* Sticky() const;
  CNoteHold m_hold;
};

class CDynTextMarkup final : public TNoteMembers<DynNote> {
 public:
  CDynTextMarkup(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNote* note);
  // A new object over the markup's region; null while the markup has none.
  Platform::CRuntimePtr<Graphics::Region> GetRegion();
  // Null raises ErrorInvalidParam.
  void SetRegion(Graphics::Region* region);
  Platform::CRuntimePtr<tq_color_i_rgb> GetColor();
  // Null raises ErrorInvalidParam.
  void SetColor(tq_color_i_rgb* color);
  ::TQ::Viewer::IDynNote* GetEngineNote() const noexcept { return m_hold.GetUnchecked(); }

 private:
  ::TQ::Viewer::IDynTextMarkup* Markup() const;
  CNoteHold m_hold;
};

class CDynPopup final {
 public:
  CDynPopup(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynPopupEx* popup);
  bool GetOpen();
  void SetOpen(bool open);
  Platform::HString GetTitle();
  // The empty string stores the empty text.
  void SetTitle(const Platform::HString& text);
  Platform::HString GetContents();
  void SetContents(const Platform::HString& text);
  Platform::CRuntimePtr<tq_color_i_rgb> GetColor();
  // Null raises ErrorInvalidParam.
  void SetColor(tq_color_i_rgb* color);
  Graphics::tq_rect GetRect();
  void SetRect(const Graphics::tq_rect& rect);

 private:
  // The popup while its note keeps it and the note is current; else raises object-closed.
  ::TQ::Viewer::IDynPopupEx* Live() const;

  CViewerPartRef m_part;
  ISmartPtr<::TQ::Viewer::IDynPopupEx> m_popup;
};

class CDynNotes final {
 public:
  // The collection belongs to the viewer's canvas, which the part reference keeps alive.
  CDynNotes(::TQ::Viewer::IViewer* viewer, ::TQ::Viewer::IDynNotes* notes) noexcept;
  int32_t GetCount();
  int32_t GetFlags();
  void SetFlags(int32_t flags);
  int32_t GetDefaultFlags();
  void SetDefaultFlags(int32_t flags);
  int32_t GetNotesOption();
  void SetNotesOption(int32_t option);
  // A negative index or one not below the count raises ErrorOutOfRange.
  Platform::CRuntimePtr<IDynNote> GetNote(int32_t index);
  Platform::CRuntimePtr<IDynNote> FindNext(int32_t page, IDynNote* previous);
  // Not supported by the collection: raises ErrorNotImplemented.
  Platform::CRuntimePtr<IDynNote> InsertNote(int32_t page, const Graphics::tq_point& point, IDynNote* note);
  // A kind outside the eight raises ErrorInvalidUse.
  Platform::CRuntimePtr<IDynNote> CreateNote(int32_t page, int32_t kind);
  // Null raises ErrorInvalidParam; a note of no concern to the collection is ignored.
  void RemoveNote(IDynNote* note);
  void RemovePageNotes(int32_t page);
  void Clear();

 private:
  ::TQ::Viewer::IDynNotes* Live() const;

  CViewerPartRef m_part;
  ::TQ::Viewer::IDynNotes* m_notes;
};

// Objects over notes of a collection that has gone, for the boundary sweep.
Platform::CRuntimePtr<DynNote> SampleDynNote();
Platform::CRuntimePtr<DynPath> SampleDynPath();
Platform::CRuntimePtr<DynCircle> SampleDynCircle();
Platform::CRuntimePtr<DynSquare> SampleDynSquare();
Platform::CRuntimePtr<DynLine> SampleDynLine();
Platform::CRuntimePtr<DynPolyline> SampleDynPolyline();
Platform::CRuntimePtr<DynInk> SampleDynInk();
Platform::CRuntimePtr<DynStamp> SampleDynStamp();
Platform::CRuntimePtr<DynStickyNote> SampleDynStickyNote();
Platform::CRuntimePtr<DynTextMarkup> SampleDynTextMarkup();
Platform::CRuntimePtr<DynPopup> SampleDynPopup();
Platform::CRuntimePtr<DynNotes> SampleDynNotes();

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
