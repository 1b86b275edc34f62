#include "engine/winrt/viewer/dyn_notes.h"

#include <cmath>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/livenotes/dyn_note.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/runtime_object.h"
#include "tq/uwp/graphics/ink_image.h"

namespace TQ::UWP::Viewer {

namespace E = ::TQ::Viewer;
using Platform::CRuntimePtr;
using Platform::HString;
using ::TQ::UWP::Helpers::PlatformStringFromStr;
using ::TQ::UWP::Helpers::TextOrNull;

namespace {

[[noreturn]] void Closed() { Platform::ThrowRuntimeError(Platform::kObjectClosed); }

// Coordinates and widths reach the live-note renderer as given: only finite values are taken.
double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

::TQ::tq_point FinitePoint(const Graphics::tq_point& p) {
  Finite(p.x);
  Finite(p.y);
  return Graphics::ToEngine(p);
}

::TQ::tq_rect FiniteRect(const Graphics::tq_rect& r) {
  Finite(r.x);
  Finite(r.y);
  Finite(r.width);
  Finite(r.height);
  return Graphics::ToEngine(r);
}

// An 8-bit RGBA record read back: a record of three components is opaque.
CRuntimePtr<tq_color_i_rgba> RgbaFrom(const ColorRecord& record) {
  const uint8_t alpha = record.tag == ColorTagRGBA8 ? record.data[3] : 255;
  return tq_color_i_rgba::Create(record.data[0], record.data[1], record.data[2], alpha);
}

ColorRecord RgbaRecord(tq_color_i_rgba* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  ColorRecord record{};
  record.tag = ColorTagRGBA8;
  record.data[0] = color->GetR();
  record.data[1] = color->GetG();
  record.data[2] = color->GetB();
  record.data[3] = color->GetA();
  return record;
}

CRuntimePtr<tq_color_i_rgb> RgbFrom(const ColorRecord& record) {
  return tq_color_i_rgb::Create(record.data[0], record.data[1], record.data[2]);
}

ColorRecord RgbRecord(tq_color_i_rgb* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  record.data[0] = color->GetR();
  record.data[1] = color->GetG();
  record.data[2] = color->GetB();
  return record;
}

// Setters of the engine notes only store; the overlay is told so that it draws the change.
void Changed(E::IDynNote* note) {
  if (auto* ex = dynamic_cast<E::IDynNoteEx*>(note)) ex->NotifyChanged();
}

template <class Class>
CRuntimePtr<IDynNote> Make(E::IViewer* viewer, E::IDynNote* note) {
  CRuntimePtr<Class> object = Class::FromImpl(std::make_unique<typename Class::Implementation>(viewer, note));
  return CRuntimePtr<IDynNote>(object.Get());
}

template <class Class>
E::IDynNote* EngineOf(IDynNote* note) {
  auto* object = dynamic_cast<Class*>(note);
  return object ? object->GetImplementation()->GetEngineNote() : nullptr;
}

// The engine note behind a public note: its kind is read through the note (a closed or stale
// note raises here) and selects the class; null for null and for a kind outside the eight.
E::IDynNote* Unwrap(IDynNote* note) {
  if (!note) return nullptr;
  switch (note->GetKind()) {
    case E::DynNoteSticky:
      return EngineOf<DynStickyNote>(note);
    case E::DynNoteHighlight:
    case E::DynNoteUnderline:
    case E::DynNoteStrikeOut:
      return EngineOf<DynTextMarkup>(note);
    case E::DynNoteLine:
      return EngineOf<DynLine>(note);
    case E::DynNoteRectangle:
      return EngineOf<DynSquare>(note);
    case E::DynNoteCircle:
      return EngineOf<DynCircle>(note);
    case E::DynNotePolyline:
      return EngineOf<DynPolyline>(note);
    case E::DynNoteInk:
      return EngineOf<DynInk>(note);
    case E::DynNoteStamp:
      return EngineOf<DynStamp>(note);
    default:
      return nullptr;
  }
}

}  // namespace

CRuntimePtr<IDynNote> WrapDynNote(E::IViewer* viewer, E::IDynNote* note) {
  if (!note) return nullptr;
  switch (note->GetKind()) {
    case E::DynNoteSticky:
      return Make<DynStickyNote>(viewer, note);
    case E::DynNoteHighlight:
    case E::DynNoteUnderline:
    case E::DynNoteStrikeOut:
      return Make<DynTextMarkup>(viewer, note);
    case E::DynNoteLine:
      return Make<DynLine>(viewer, note);
    case E::DynNoteRectangle:
      return Make<DynSquare>(viewer, note);
    case E::DynNoteCircle:
      return Make<DynCircle>(viewer, note);
    case E::DynNotePolyline:
      return Make<DynPolyline>(viewer, note);
    case E::DynNoteInk:
      return Make<DynInk>(viewer, note);
    case E::DynNoteStamp:
      return Make<DynStamp>(viewer, note);
    default:
      return nullptr;
  }
}

CRuntimePtr<DynPopup> WrapDynPopup(E::IViewer* viewer, E::IDynPopupEx* popup) {
  if (!popup) return nullptr;
  return DynPopup::FromImpl(std::make_unique<Impl::CDynPopup>(viewer, popup));
}

CRuntimePtr<DynNotes> MakeDynNotes(E::IViewer* viewer) {
  if (!viewer) return nullptr;
  auto* canvas = dynamic_cast<E::CCanvas*>(viewer->GetCanvas());
  if (!canvas) ThrowEngineError(ErrorInvalidUse);
  return DynNotes::FromImpl(std::make_unique<Impl::CDynNotes>(viewer, canvas->GetLiveNotes(true)));
}

namespace Impl {

// ---- The hold on an engine note.

CNoteHold::CNoteHold(E::IViewer* viewer, E::IDynNote* note)
    : m_part(viewer, E::ViewerPart::Notes),
      m_note(note),
      m_owned(dynamic_cast<E::IDynNoteOwned*>(note)),
      m_ex(dynamic_cast<E::IDynNoteEx*>(note)) {
  if (!note) ThrowEngineError(ErrorInvalidParam);
}

E::IDynNote* CNoteHold::Live() const {
  m_part.Check();
  // A note the collection let go has no owner any more.
  if (!m_owned || !m_owned->GetOwner()) Closed();
  return m_note.Get();
}

void CNoteHold::Changed() const {
  if (m_ex) m_ex->NotifyChanged();
}

// ---- DynNote

int32_t CDynNote::GetKind() { return static_cast<int32_t>(m_hold.Live()->GetKind()); }

int32_t CDynNote::GetPage() { return m_hold.Live()->GetPage(); }

HString CDynNote::GetContents() { return PlatformStringFromStr(m_hold.Live()->GetName()); }

void CDynNote::SetContents(const HString& text) { m_hold.Live()->SetName(TextOrNull(text)); }

bool CDynNote::GetNoteFlag() { return m_hold.Live()->IsVisible(); }

void CDynNote::SetNoteFlag(bool on) { m_hold.Live()->SetVisible(on); }

CRuntimePtr<DynPopup> CDynNote::GetPopup() {
  E::IDynNote* note = m_hold.Live();
  return WrapDynPopup(m_hold.GetViewer(), note->GetPopup());
}

void CDynNote::ResetPopup(bool remove) { m_hold.Live()->ResetPopup(remove); }

// ---- DynPath

CDynPath::CDynPath(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynNote::FromImpl(std::make_unique<CDynNote>(viewer, note))), m_hold(viewer, note) {
  if (!dynamic_cast<E::IDynPath*>(note)) ThrowEngineError(ErrorInvalidParam);
}

E::IDynPath* CDynPath::Path() const { return dynamic_cast<E::IDynPath*>(m_hold.Live()); }

double CDynPath::GetLineWidth() { return Path()->GetLineWidth(); }

void CDynPath::SetLineWidth(double width) {
  E::IDynPath* path = Path();
  path->SetLineWidth(Finite(width));
  Changed(path);
}

int32_t CDynPath::GetLineStyle() { return Path()->GetLineStyle(); }

void CDynPath::SetLineStyle(int32_t style) {
  E::IDynPath* path = Path();
  path->SetLineStyle(style);
  Changed(path);
}

CRuntimePtr<tq_color_i_rgba> CDynPath::GetColor() { return RgbaFrom(Path()->GetStrokeColor()); }

void CDynPath::SetColor(tq_color_i_rgba* color) {
  E::IDynPath* path = Path();
  path->SetStrokeColor(RgbaRecord(color));
  Changed(path);
}

CRuntimePtr<tq_color_i_rgba> CDynPath::GetFillColor() { return RgbaFrom(Path()->GetFillColor()); }

void CDynPath::SetFillColor(tq_color_i_rgba* color) {
  E::IDynPath* path = Path();
  path->SetFillColor(RgbaRecord(color));
  Changed(path);
}

// ---- The stroked kinds

TPathMembers::TPathMembers(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynPath::FromImpl(std::make_unique<CDynPath>(viewer, note))), m_hold(viewer, note) {}

template <class I>
I* TPathMembers::Kind() const {
  auto* kind = dynamic_cast<I*>(m_hold.Live());
  if (!kind) ThrowEngineError(ErrorInvalidUse);
  return kind;
}

Graphics::tq_rect CDynCircle::GetRect() { return Graphics::FromEngine(Kind<E::IDynCircle>()->GetRect()); }

void CDynCircle::SetRect(const Graphics::tq_rect& rect) {
  E::IDynCircle* circle = Kind<E::IDynCircle>();
  circle->SetRect(FiniteRect(rect));
  Changed(circle);
}

Graphics::tq_rect CDynSquare::GetRect() { return Graphics::FromEngine(Kind<E::IDynSquare>()->GetRect()); }

void CDynSquare::SetRect(const Graphics::tq_rect& rect) {
  E::IDynSquare* square = Kind<E::IDynSquare>();
  square->SetRect(FiniteRect(rect));
  Changed(square);
}

Graphics::tq_point CDynLine::GetStartPoint() { return Graphics::FromEngine(Kind<E::IDynLine>()->GetStart()); }

void CDynLine::SetStartPoint(const Graphics::tq_point& point) {
  E::IDynLine* line = Kind<E::IDynLine>();
  line->SetStart(FinitePoint(point));
  Changed(line);
}

Graphics::tq_point CDynLine::GetEndPoint() { return Graphics::FromEngine(Kind<E::IDynLine>()->GetEnd()); }

void CDynLine::SetEndPoint(const Graphics::tq_point& point) {
  E::IDynLine* line = Kind<E::IDynLine>();
  line->SetEnd(FinitePoint(point));
  Changed(line);
}

CPolylinePoints::CPolylinePoints(E::IDynNote* note) {
  auto* polyline = dynamic_cast<E::IDynPolyline*>(note);
  if (!polyline) ThrowEngineError(ErrorInvalidParam);
  m_points = Graphics::PointsArray::FromImpl(std::make_unique<Graphics::Impl::CPointsArray>(
      static_cast<::TQ::Graphics::IPointsArray*>(polyline), note));
}

CPolylinePoints::~CPolylinePoints() = default;

CDynPolyline::CDynPolyline(E::IViewer* viewer, E::IDynNote* note)
    : CPolylinePoints(note), TPathMembers(viewer, note), m_polyline(dynamic_cast<E::IDynPolyline*>(note)) {}

CDynPolyline::~CDynPolyline() = default;

void CDynPolyline::OnClose() noexcept {
  TPathMembers::OnClose();
  if (m_points) m_points->Close();
}

E::IDynPolyline* CDynPolyline::Polyline() const {
  Hold().Live();
  return m_polyline;
}

bool CDynPolyline::GetClosed() { return Polyline()->IsClosed(); }

void CDynPolyline::SetClosed(bool closed) {
  Polyline()->SetClosed(closed);
  Hold().Changed();
}

Graphics::tq_rect CDynPolyline::GetExtent() { return Graphics::FromEngine(Polyline()->GetPointsBounds()); }

uint32_t CDynPolyline::GetCount() { return Polyline()->GetCount(); }

Graphics::tq_point CDynPolyline::GetPoint(uint32_t index) {
  Polyline();
  return m_points->GetPoint(index);
}

void CDynPolyline::SetPoint(uint32_t index, const Graphics::tq_point& p) {
  FinitePoint(p);
  Polyline();
  m_points->SetPoint(index, p);
  Hold().Changed();
}

void CDynPolyline::InsertPoint(uint32_t index, const Graphics::tq_point& p) {
  FinitePoint(p);
  Polyline();
  m_points->InsertPoint(index, p);
  Hold().Changed();
}

void CDynPolyline::RemovePoint(uint32_t index) {
  Polyline();
  m_points->RemovePoint(index);
  Hold().Changed();
}

// ---- Ink, stamp, sticky note, text markup

CDynInk::CDynInk(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynNote::FromImpl(std::make_unique<CDynNote>(viewer, note))), m_hold(viewer, note) {
  if (!dynamic_cast<E::IDynInkEx*>(note)) ThrowEngineError(ErrorInvalidParam);
}

CRuntimePtr<Graphics::InkImage> CDynInk::GetInkImage() {
  auto* ink = dynamic_cast<E::IDynInkEx*>(m_hold.Live());
  return Graphics::WrapInkImage(ink->GetInk());
}

void CDynInk::SetInkImage(Graphics::InkImage* image) {
  auto* ink = dynamic_cast<E::IDynInkEx*>(m_hold.Live());
  ink->SetInk(Graphics::EngineInkOf(image));
  Changed(ink);
}

CDynStamp::CDynStamp(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynNote::FromImpl(std::make_unique<CDynNote>(viewer, note))), m_hold(viewer, note) {
  if (!dynamic_cast<E::IDynStampEx*>(note)) ThrowEngineError(ErrorInvalidParam);
}

E::IDynStampEx* CDynStamp::Stamp() const { return dynamic_cast<E::IDynStampEx*>(m_hold.Live()); }

Graphics::tq_rect CDynStamp::GetRect() { return Graphics::FromEngine(Stamp()->GetRect()); }

void CDynStamp::SetRect(const Graphics::tq_rect& rect) {
  E::IDynStampEx* stamp = Stamp();
  stamp->SetRect(FiniteRect(rect));
  Changed(stamp);
}

void CDynStamp::SetImage(Graphics::BitmapData* image) {
  E::IDynStampEx* stamp = Stamp();
  // Counted for the call: the engine keeps its own reference.
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap(Graphics::EngineBitmapOf(image));
  stamp->SetImage(bitmap.Get());
  Changed(stamp);
}

CDynStickyNote::CDynStickyNote(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynNote::FromImpl(std::make_unique<CDynNote>(viewer, note))), m_hold(viewer, note) {
  if (!dynamic_cast<E::IDynStickyNoteEx*>(note)) ThrowEngineError(ErrorInvalidParam);
}

E::IDynStickyNoteEx* CDynStickyNote::Sticky() const {
  return dynamic_cast<E::IDynStickyNoteEx*>(m_hold.Live());
}

Graphics::tq_point CDynStickyNote::GetPosition() { return Graphics::FromEngine(Sticky()->GetPosition()); }

void CDynStickyNote::SetPosition(const Graphics::tq_point& point) {
  E::IDynStickyNoteEx* sticky = Sticky();
  sticky->SetPosition(FinitePoint(point));
  Changed(sticky);
}

void CDynStickyNote::SetIcon(Graphics::BitmapData* icon, int32_t resolution, int32_t hotSpotX,
                             int32_t hotSpotY) {
  E::IDynStickyNoteEx* sticky = Sticky();
  if (resolution < 0) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap(Graphics::EngineBitmapOf(icon));
  sticky->SetIcon(bitmap.Get(), static_cast<uint32_t>(resolution), hotSpotX, hotSpotY);
  Changed(sticky);
}

CDynTextMarkup::CDynTextMarkup(E::IViewer* viewer, E::IDynNote* note)
    : TNoteMembers(DynNote::FromImpl(std::make_unique<CDynNote>(viewer, note))), m_hold(viewer, note) {
  if (!dynamic_cast<E::IDynTextMarkup*>(note)) ThrowEngineError(ErrorInvalidParam);
}

E::IDynTextMarkup* CDynTextMarkup::Markup() const { return dynamic_cast<E::IDynTextMarkup*>(m_hold.Live()); }

CRuntimePtr<Graphics::Region> CDynTextMarkup::GetRegion() {
  return Graphics::WrapRegion(Markup()->GetRegion());
}

void CDynTextMarkup::SetRegion(Graphics::Region* region) {
  E::IDynTextMarkup* markup = Markup();
  ISmartPtr<::TQ::Graphics::IRegion> engine(Graphics::EngineRegionOf(region));
  markup->SetRegion(engine.Get());
  Changed(markup);
}

CRuntimePtr<tq_color_i_rgb> CDynTextMarkup::GetColor() { return RgbFrom(Markup()->GetColor()); }

void CDynTextMarkup::SetColor(tq_color_i_rgb* color) {
  E::IDynTextMarkup* markup = Markup();
  markup->SetColor(RgbRecord(color));
  Changed(markup);
}

// ---- DynPopup

CDynPopup::CDynPopup(E::IViewer* viewer, E::IDynPopupEx* popup)
    : m_part(viewer, E::ViewerPart::Notes), m_popup(popup) {
  if (!popup) ThrowEngineError(ErrorInvalidParam);
}

E::IDynPopupEx* CDynPopup::Live() const {
  m_part.Check();
  // A popup its note replaced or removed has no note; a note keeps its popup while it lives.
  E::IDynNote* note = m_popup->GetNote();
  auto* owned = dynamic_cast<E::IDynNoteOwned*>(note);
  if (!owned || !owned->GetOwner()) Closed();
  return m_popup.Get();
}

bool CDynPopup::GetOpen() { return Live()->IsOpen(); }

void CDynPopup::SetOpen(bool open) { Live()->SetOpen(open); }

HString CDynPopup::GetTitle() { return PlatformStringFromStr(Live()->GetSubject()); }

void CDynPopup::SetTitle(const HString& text) { Live()->SetSubject(TextOrNull(text)); }

HString CDynPopup::GetContents() { return PlatformStringFromStr(Live()->GetContents()); }

void CDynPopup::SetContents(const HString& text) { Live()->SetContents(TextOrNull(text)); }

CRuntimePtr<tq_color_i_rgb> CDynPopup::GetColor() { return RgbFrom(Live()->GetColor()); }

void CDynPopup::SetColor(tq_color_i_rgb* color) {
  E::IDynPopupEx* popup = Live();
  popup->SetColor(RgbRecord(color));
}

Graphics::tq_rect CDynPopup::GetRect() { return Graphics::FromEngine(Live()->GetRect()); }

void CDynPopup::SetRect(const Graphics::tq_rect& rect) {
  E::IDynPopupEx* popup = Live();
  popup->SetRect(FiniteRect(rect));
}

// ---- DynNotes

CDynNotes::CDynNotes(E::IViewer* viewer, E::IDynNotes* notes) noexcept
    : m_part(viewer, E::ViewerPart::Notes), m_notes(notes) {}

E::IDynNotes* CDynNotes::Live() const {
  m_part.Check();
  if (!m_notes) Closed();
  return m_notes;
}

int32_t CDynNotes::GetCount() { return static_cast<int32_t>(Live()->GetCount()); }

int32_t CDynNotes::GetFlags() { return static_cast<int32_t>(Live()->GetVisibleKinds()); }

void CDynNotes::SetFlags(int32_t flags) { Live()->SetVisibleKinds(static_cast<uint32_t>(flags)); }

int32_t CDynNotes::GetDefaultFlags() { return static_cast<int32_t>(Live()->GetEditableKinds()); }

void CDynNotes::SetDefaultFlags(int32_t flags) { Live()->SetEditableKinds(static_cast<uint32_t>(flags)); }

int32_t CDynNotes::GetNotesOption() { return Live()->GetPopupMode(); }

void CDynNotes::SetNotesOption(int32_t option) { Live()->SetPopupMode(option); }

CRuntimePtr<IDynNote> CDynNotes::GetNote(int32_t index) {
  E::IDynNotes* notes = Live();
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<E::IDynNote> note = notes->GetAt(static_cast<uint32_t>(index));
  return WrapDynNote(m_part.GetViewerUnchecked(), note.Get());
}

CRuntimePtr<IDynNote> CDynNotes::FindNext(int32_t page, IDynNote* previous) {
  E::IDynNotes* notes = Live();
  E::IDynNote* after = Unwrap(previous);
  // A previous note of another kind class than its kind says is no note of this collection.
  if (previous && !after) return nullptr;
  ISmartPtr<E::IDynNote> next = notes->FindOnPage(page, after);
  return WrapDynNote(m_part.GetViewerUnchecked(), next.Get());
}

CRuntimePtr<IDynNote> CDynNotes::InsertNote(int32_t, const Graphics::tq_point&, IDynNote* note) {
  Live();
  Unwrap(note);
  ThrowEngineError(ErrorNotImplemented);
}

CRuntimePtr<IDynNote> CDynNotes::CreateNote(int32_t page, int32_t kind) {
  E::IDynNotes* notes = Live();
  ISmartPtr<E::IDynNote> note = notes->CreateNote(page, static_cast<uint32_t>(kind));
  if (!note) ThrowEngineError(ErrorOutOfMemory);
  return WrapDynNote(m_part.GetViewerUnchecked(), note.Get());
}

void CDynNotes::RemoveNote(IDynNote* note) {
  E::IDynNotes* notes = Live();
  if (!note) ThrowEngineError(ErrorInvalidParam);
  E::IDynNote* engine = Unwrap(note);
  if (engine) notes->RemoveNote(engine);
}

void CDynNotes::RemovePageNotes(int32_t page) { Live()->RemoveNotesOnPage(page); }

void CDynNotes::Clear() { Live()->RemoveAll(); }

// ---- Samples

namespace {

// A note of the given kind whose collection has already gone, held by the object made over it.
ISmartPtr<E::IDynNote> OrphanNote(E::LiveNoteKind kind) {
  E::CControllerDynNotes notes(nullptr, nullptr);
  return notes.CreateNote(0, kind);
}

template <class Class>
CRuntimePtr<Class> SampleOf(E::LiveNoteKind kind) {
  ISmartPtr<E::IDynNote> note = OrphanNote(kind);
  return Class::FromImpl(std::make_unique<typename Class::Implementation>(nullptr, note.Get()));
}

}  // namespace

CRuntimePtr<DynNote> SampleDynNote() { return SampleOf<DynNote>(E::DynNoteSticky); }
CRuntimePtr<DynPath> SampleDynPath() { return SampleOf<DynPath>(E::DynNoteLine); }
CRuntimePtr<DynCircle> SampleDynCircle() { return SampleOf<DynCircle>(E::DynNoteCircle); }
CRuntimePtr<DynSquare> SampleDynSquare() { return SampleOf<DynSquare>(E::DynNoteRectangle); }
CRuntimePtr<DynLine> SampleDynLine() { return SampleOf<DynLine>(E::DynNoteLine); }
CRuntimePtr<DynPolyline> SampleDynPolyline() { return SampleOf<DynPolyline>(E::DynNotePolyline); }
CRuntimePtr<DynInk> SampleDynInk() { return SampleOf<DynInk>(E::DynNoteInk); }
CRuntimePtr<DynStamp> SampleDynStamp() { return SampleOf<DynStamp>(E::DynNoteStamp); }
CRuntimePtr<DynStickyNote> SampleDynStickyNote() { return SampleOf<DynStickyNote>(E::DynNoteSticky); }
CRuntimePtr<DynTextMarkup> SampleDynTextMarkup() { return SampleOf<DynTextMarkup>(E::DynNoteUnderline); }

CRuntimePtr<DynPopup> SampleDynPopup() {
  ISmartPtr<E::IDynNote> note = OrphanNote(E::DynNoteSticky);
  note->ResetPopup(false);
  return DynPopup::FromImpl(std::make_unique<CDynPopup>(nullptr, note->GetPopup()));
}

CRuntimePtr<DynNotes> SampleDynNotes() {
  return DynNotes::FromImpl(std::make_unique<CDynNotes>(nullptr, nullptr));
}

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
