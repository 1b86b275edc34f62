/*
 * Keeps one entry for each live note of the visible pages, pairing the note with its popup control
 * if it has one, and serves both drawing and input from that list. Drawing synchronises the list
 * first, so an added note merely marks it stale. The selection is not stored here: it is the
 * canvas's current object, looked up afresh when needed. Pointer input reaches the popup controls
 * before the notes, and a press on a note acts on what the last move found. Control events can
 * change the list, so methods hold controls or copy entries across such calls.
 */
#include "engine/viewer/livenotes/controller_dyn_notes.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control_popup.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

namespace {

// Dotted, in the drawing context's line styles.
constexpr int32_t kFrameLineStyle = 2;

// Null when the note lacks the extended interface; callers then leave out the frame, the hover or
// the region.
IDynNoteEx* NoteEx(IDynNote* note) { return dynamic_cast<IDynNoteEx*>(note); }

// A note that cannot be drawn costs that note only.
void DrawNote(Graphics::IDrawingContextEx* context, IDynNote* note, IViewerConfig* config,
              const tq_matrix& matrix, uint32_t selected) {
  // Catches CException alone; an exception of another type still leaves the function and stops the
  // drawing.
  try {
    context->DrawLiveNote(note, config, matrix, selected);
  } catch (const CException& e) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
      LogLine line(log);
      line << "TQ: live-note overlay skips a note of kind " << note->GetKind() << " (error " << e.GetCode()
           << ")\n";
    }
  }
}

void DrawPopup(Graphics::IDrawingContextEx* context, Controls::IControlPopup* control, IViewerConfig* config,
               const tq_matrix& matrix, uint32_t selected) {
  if (!control->IsVisible()) return;
  try {
    context->DrawControl(control, config, matrix, selected, nullptr, 0);
  } catch (const CException& e) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
      LogLine line(log);
      line << "TQ: live-note overlay skips a popup (error " << e.GetCode() << ")\n";
    }
  }
}

}  // namespace

CControllerDynNotes::~CControllerDynNotes() {
  m_hovered = nullptr;
  m_visiblePages.clear();
  m_entries.clear();
}

// The flag goes up before the event is sent, so a nested Invalidate returns at once and a drawing
// that runs inside SendCode can lower it again.
void CControllerDynNotes::Invalidate() {
  if (m_invalidatePending) return;
  m_invalidatePending = true;
  if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SendCode(viewer_event_redraw);
}

// Handles three cases: the same popup reloads in its existing control, a different popup gets a
// new control, and a popup that is gone takes its control with it. A note without an entry needs
// nothing here, because synchronising builds its control from the note's state at that time.
void CControllerDynNotes::OnNoteChanged(IDynNote* note) {
  ISmartPtr<IDynNote> hold(note);
  auto find = [&] {
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const NoteEntry& e) { return e.note.Get() == note; });
  };
  auto it = find();
  if (it == m_entries.end()) return;
  IDynPopupEx* popup = note->GetPopup();
  auto* current = dynamic_cast<Controls::CControlPopup*>(it->control.Get());
  if (popup && current && current->GetLivePopup() == popup) {
    current->Reload();
  } else if (popup) {
    // A new popup (or none before) gets a control of its own; the old one lets its popup go.
    ISmartPtr<Controls::IControlPopup> previous = std::move(it->control);
    // Editing ends on the old control before the new one is made, so the two are not active
    // together.
    if (previous && previous->IsActive()) previous->SetActive(false, GetSink());
    ISmartPtr<Controls::IControlPopup> made = MakeControl(note);
    // The handlers of the control's events may have changed the list meanwhile.
    it = find();
    if (it == m_entries.end()) return;
    it->control = std::move(made);
  } else if (it->control) {
    // Moved out of the entry before the event is raised, because a handler may change the list and
    // leave the iterator invalid.
    ISmartPtr<Controls::IControlPopup> previous = std::move(it->control);
    if (previous->IsActive()) previous->SetActive(false, GetSink());
  }
  if ((note->GetKind() & GetVisibleKinds()) && note->IsVisible()) Invalidate();
}

Controls::IControlPopup* CControllerDynNotes::GetPopupControl(IDynNote* note) const {
  for (const NoteEntry& e : m_entries)
    if (e.note.Get() == note) return e.control.Get();
  return nullptr;
}

IViewerEvents* CControllerDynNotes::GetSink() {
  IViewerCanvasEx* canvas = GetCanvas();
  return canvas ? canvas->GetEventSink() : nullptr;
}

ISmartPtr<Controls::IControlPopup> CControllerDynNotes::MakeControl(IDynNote* note) {
  IDynPopupEx* popup = note->GetPopup();
  if (!popup) return nullptr;
  auto control = ISmartPtr<Controls::IControlPopup>::Adopt(new Controls::CControlPopup(popup));
  const bool mode3 = IsModeThree();
  control->Attach(GetConfig(), mode3);
  // Only mode three shows an already open popup from the start. The false leaves it visible but
  // does not activate it, so synchronising does not start an edit.
  if (popup->IsOpen() && mode3) OpenControl(control.Get(), false);
  return control;
}

void CControllerDynNotes::OnNoteAdded(IDynNote* note) {
  // A note of a page in view gets its entry at the next drawing, which it asks for.
  m_synced = false;
  if ((note->GetKind() & GetVisibleKinds()) && note->IsVisible()) Invalidate();
}

void CControllerDynNotes::OnNoteRemoved(IDynNote* note) {
  // A removed note is neither drawn nor hovered any more, even before the next synchronisation;
  // a popup that was being edited stops editing first.
  if (GetSelectedNote() == note)
    if (IViewerCanvasEx* canvas = GetCanvas()) canvas->ReplaceCurrentObject(nullptr, -1);
  // The controls are collected here and deactivated after the erase, so that handlers of their
  // events already find the list without this note.
  std::vector<ISmartPtr<Controls::IControlPopup>> controls;
  std::erase_if(m_entries, [&](NoteEntry& e) {
    if (e.note.Get() != note) return false;
    if (e.control) controls.push_back(std::move(e.control));
    return true;
  });
  for (const ISmartPtr<Controls::IControlPopup>& control : controls)
    if (control->IsActive()) control->SetActive(false, GetSink());
  if (m_hovered.Get() == note) m_hovered = nullptr;
  // The caller must keep the note alive for the whole call: the entries and the hover have
  // released their references by now, yet the note is still asked for its kind.
  if ((note->GetKind() & GetVisibleKinds()) && note->IsVisible()) Invalidate();
}

// Answers whether there is anything to draw. If the view moves from pages 3 and 4 to pages 4 and
// 5, the entries of page 3 are dropped, those of page 4 keep their controls, and those of page 5
// are appended.
bool CControllerDynNotes::SyncEntries() {
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return !m_entries.empty();
  const std::vector<int32_t>& visible = canvas->GetVisiblePages();
  // Each drawing pass comes through here, so an unchanged view must cost little. The flag is
  // needed besides the page list because an added note leaves the pages the same.
  if (m_synced && visible == m_visiblePages) return !m_entries.empty();
  m_visiblePages = visible;
  m_synced = true;
  const bool mode3 = IsModeThree();
  // In mode three the flag is raised in advance, so that an Invalidate caused by the commits and
  // new controls below sends no further redraw event. DrawPass lowers it when the pass is done.
  m_invalidatePending = mode3;
  auto isVisible = [&](int32_t page) {
    return std::find(m_visiblePages.begin(), m_visiblePages.end(), page) != m_visiblePages.end();
  };
  // Entries of pages that left the view go, their popups written first.
  std::vector<NoteEntry> kept, gone;
  for (NoteEntry& entry : m_entries) (isVisible(entry.page) ? kept : gone).push_back(std::move(entry));
  m_entries = std::move(kept);
  // The departing entries are already off m_entries when their popups are committed, so handlers
  // see just the entries that stay.
  for (NoteEntry& entry : gone)
    if (entry.control && mode3) entry.control->Commit(true);
  gone.clear();
  // Notes of the visible pages without an entry get one, in the order of the notes list.
  const std::vector<ISmartPtr<IDynNote>> notes = GetNoteList();
  for (const ISmartPtr<IDynNote>& note : notes) {
    const int32_t page = note->GetPage();
    if (!isVisible(page)) continue;
    // Keeps a note from getting a second entry; the one it has holds the control with its present
    // state.
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const NoteEntry& e) { return e.note == note; }))
      continue;
    ISmartPtr<Controls::IControlPopup> control = MakeControl(note.Get());
    m_entries.push_back({note, page, std::move(control)});
  }
  return !m_entries.empty();
}

tq_matrix CControllerDynNotes::GetPageMatrix(int32_t page) {
  tq_matrix m(1, 0, 0, 1, 0, 0);
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return m;
  canvas->GetPageMatrix(page, m);
  // The view origin is added to the translation, so the matrix leads to view pixels, the same
  // space as the pointer's x and y. With e at 20 and an origin x of 5, e becomes 25.
  const tq_point origin = canvas->GetViewOrigin();
  m.e += origin.x;
  m.f += origin.y;
  return m;
}

IDynNote* CControllerDynNotes::GetSelectedNote() {
  IViewerCanvasEx* canvas = GetCanvas();
  IRefObject* object = canvas ? canvas->GetCurrentObject() : nullptr;
  // The current object can be something other than a live note, so the type is checked before the
  // static cast.
  if (!object || object->GetType() != kLiveNoteObjectType) return nullptr;
  return static_cast<IDynNote*>(object);
}

void CControllerDynNotes::DrawEntry(const NoteEntry& entry, Graphics::IDrawingContextEx* context,
                                    const tq_matrix& matrix, bool selected, uint32_t pass) {
  IDynNote* note = entry.note.Get();
  if (!note || !note->IsVisible()) return;
  const bool notesPass = pass == OverlayPassAll || pass == OverlayPassNotes;
  if (notesPass) DrawNote(context, note, GetConfig(), matrix, selected ? 1 : 0);
  // While suspended, the notes themselves are still drawn; popups and the selection frame are not.
  if (m_suspended) return;
  if (entry.control) {
    // Unselected popups are drawn once, in pass 3: the PDF live layer interleaves its passes
    // with these, and a translucent popup drawn in pass 2 as well would show at the wrong opacity.
    const bool draw = pass == OverlayPassAll || (pass == OverlayPassPopupsAbove && !selected) ||
                      (pass == OverlayPassSelected && selected);
    if (draw) DrawPopup(context, entry.control.Get(), GetConfig(), matrix, selected ? 1 : 0);
  }
  // The frame belongs to the notes pass, so popups drawn in later passes cover it.
  if (notesPass && selected) {
    IDynNoteEx* ex = NoteEx(note);
    if (!ex) return;
    tq_rect frame = ex->GetBounds();
    matrix.TransformRect(frame);
    // A matrix that mirrors an axis swaps the rectangle's edges; they are put in order before the
    // frame is widened.
    frame.Normalize();
    frame.Inflate(1, 1);
    IViewerConfig* config = GetConfig();
    ColorRecord colour{};
    colour.tag = ColorTagRGB8;
    colour.data[0] = colour.data[1] = colour.data[2] = 160;
    if (config) colour = config->GetFrameColor();
    context->DrawRectangle(frame, colour, true, 1, 1.0, kFrameLineStyle, nullptr, true);
  }
}

// The selected entry is set aside and drawn after the others, which puts it on top within the
// pass.
void CControllerDynNotes::DrawPass(Graphics::IDrawingContextEx* context, uint32_t pass) {
  if (SyncEntries()) {
    IDynNote* selected = GetSelectedNote();
    const NoteEntry* selectedEntry = nullptr;
    int32_t matrixPage = 0;
    bool haveMatrix = false;
    tq_matrix matrix;
    for (const NoteEntry& entry : m_entries) {
      if (selected && entry.note.Get() == selected) {
        selectedEntry = &entry;
        continue;
      }
      // The matrix is fetched again only when the page changes: unselected entries on pages 2, 2
      // and 3 need two calls, not three.
      if (!haveMatrix || entry.page != matrixPage) {
        matrix = GetPageMatrix(entry.page);
        matrixPage = entry.page;
        haveMatrix = true;
      }
      DrawEntry(entry, context, matrix, false, pass);
    }
    if (selectedEntry) {
      if (!haveMatrix || selectedEntry->page != matrixPage) matrix = GetPageMatrix(selectedEntry->page);
      DrawEntry(*selectedEntry, context, matrix, true, pass);
    }
  }
  // Lowered even when there was nothing to draw; otherwise the next Invalidate would send no
  // event.
  m_invalidatePending = false;
}

void CControllerDynNotes::DrawOverlay(Graphics::IDrawingContextEx* context, uint32_t pass) {
  if (!context) return;
  if (pass == OverlayPassAll) {
    // Each pass walks the whole list, so every note is drawn before the first popup, rather than
    // each note together with its own.
    for (uint32_t p = OverlayPassNotes; p <= OverlayPassSelected; ++p) DrawPass(context, p);
    return;
  }
  DrawPass(context, pass);
}

void CControllerDynNotes::DrawPageNotes(Graphics::IDrawingContextEx* context, int32_t page,
                                        const tq_matrix& matrix) {
  // Synchronising keeps entries for the visible pages, so a page out of view gets no notes here.
  if (!context || !SyncEntries()) return;
  for (const NoteEntry& entry : m_entries) {
    if (entry.page == page && entry.note->IsVisible())
      DrawNote(context, entry.note.Get(), GetConfig(), matrix, 0);
  }
}

bool CControllerDynNotes::OnPointer(int32_t x, int32_t y, uint32_t code, uint32_t phase) {
  if (m_suspended) return false;
  bool controlsHandled = false;
  if (phase == 0 || phase == 2) controlsHandled = OnControlsPointer(x, y, code);
  // Phase 2 ends here whatever the controls answered; in phase 0 the notes see just what the
  // controls left over.
  if (phase == 2 || controlsHandled) return controlsHandled;
  switch (code & PointerActionMask) {
    case PointerPress:
    case PointerRelease:
    case PointerDoubleTap:
      return OnNotesPress(code & PointerActionMask);
    case PointerMove:
      // A move updates the hover but is reported as unhandled, so the caller can go on using it.
      OnHover(x, y);
      return false;
    default:
      return false;
  }
}

bool CControllerDynNotes::OnControlsPointer(int32_t x, int32_t y, uint32_t code) {
  const uint32_t action = code & PointerActionMask;
  ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
  if (selected) {
    // The selected control sees the event first, even when the pointer is outside it.
    switch (selected->OnPointer(x, y, code)) {
      case Controls::ControlResultHandled:
        return true;
      case Controls::ControlResultDone:
        CloseControl(selected.Get(), false);
        return true;
      case Controls::ControlResultRedraw:
      case Controls::ControlResultRedrawPass:
        if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SendCode(viewer_event_redraw);
        return true;
      default:
        // A press or release over the popup that the control did not want is still consumed, so
        // that it does not reach a note beneath. OnNotesPress will not see that release, hence the
        // press flag is cleared here.
        if (selected->HitTest(x, y)) {
          if (action == PointerPress) return true;
          if (action == PointerRelease) {
            m_pressedOnNote = false;
            return true;
          }
        }
        break;
    }
  }
  // Topmost first. The walk holds its controls: handlers may change the entries meanwhile.
  std::vector<ISmartPtr<Controls::IControlPopup>> controls;
  // Later entries are drawn over earlier ones, so the list is walked backwards to find the topmost
  // control first.
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (it->control && it->control.Get() != selected.Get()) controls.push_back(it->control);
  for (const ISmartPtr<Controls::IControlPopup>& control : controls) {
    if (action == PointerPress) {
      if (!control->HitTest(x, y)) continue;
      auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                [&](const NoteEntry& e) { return e.control.Get() == control.Get(); });
      if (found == m_entries.end()) continue;
      // A copy, because SelectEntry raises events whose handlers may change m_entries and
      // invalidate a reference into it.
      const NoteEntry entry = *found;
      SelectEntry(&entry);
      control->OnPointer(x, y, code);
      return true;
    }
    // A move goes to all the remaining controls and is not consumed, so the notes can still update
    // their hover.
    if (action == PointerMove && control->OnPointer(x, y, code) == Controls::ControlResultRedraw)
      if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SendCode(viewer_event_redraw);
  }
  return false;
}

void CControllerDynNotes::OnHover(int32_t x, int32_t y) {
  if (!GetEditableKinds()) return;
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return;
  const tq_point origin = canvas->GetViewOrigin();
  const double sx = x - origin.x, sy = y - origin.y;
  ISmartPtr<IDynNote> found;
  // The range is checked before the casts, since converting a negative or too large double to
  // uint32_t is undefined.
  if (sx >= 0 && sy >= 0 && sx < double(UINT32_MAX) && sy < double(UINT32_MAX) && GetCount()) {
    const int32_t page = canvas->PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
    tq_matrix toPage = GetPageMatrix(page);
    if (page >= 0 && toPage.Invert()) {
      // Uses x and y, not sx and sy, because the inverted matrix already contains the origin. With
      // an origin x of 30 and a pointer at 100, PageAtPoint gets 70 and the matrix gets 100.
      tq_point point(x, y);
      toPage.TransformPoint(point);
      for (const ISmartPtr<IDynNote>& note : GetNoteList()) {
        if (note->GetPage() != page) continue;
        IDynNoteEx* ex = NoteEx(note.Get());
        if (ex && ex->HitTest(point)) {
          found = note;
          break;
        }
      }
    }
  }
  // Assigned on a miss as well, which ends the previous hover.
  m_hovered = std::move(found);
}

bool CControllerDynNotes::OnNotesPress(uint32_t code) {
  if (code == PointerPress) {
    // A press away from any note drops the selection and is passed on. So does a second press that
    // arrives before the release of the first.
    if (m_pressedOnNote || !m_hovered) {
      SelectEntry(nullptr);
      return false;
    }
    m_pressedOnNote = true;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const NoteEntry& e) { return e.note.Get() == m_hovered.Get(); });
    if (it == m_entries.end()) {
      SelectEntry(nullptr);
    } else {
      const NoteEntry entry = *it;
      SelectEntry(&entry);
    }
    return true;
  }
  if (code != PointerRelease) return false;
  bool handled = false;
  if (m_pressedOnNote && m_hovered) {
    handled = true;
    ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
    // The release toggles the popup. On a first click the press activates the control and sets
    // m_editingJustStarted, so the release opens a hidden popup and leaves a visible one open. On
    // the next click the control is already active, the flag stays false, and the release closes
    // the popup.
    if (selected) {
      if (!selected->IsVisible())
        OpenControl(selected.Get(), true);
      else if (!m_editingJustStarted)
        CloseControl(selected.Get(), false);
      Invalidate();
    }
  }
  m_pressedOnNote = false;
  m_editingJustStarted = false;
  return handled;
}

Controls::IControlPopup* CControllerDynNotes::GetSelectedControl() {
  IDynNote* note = GetSelectedNote();
  return note ? GetPopupControl(note) : nullptr;
}

void CControllerDynNotes::SelectEntry(const NoteEntry* entry) {
  IDynNote* selected = GetSelectedNote();
  IDynNote* target = entry ? entry->note.Get() : nullptr;
  if (target != selected) {
    // Must come before the canvas's current object is cleared, because FocusControl finds the old
    // control through that object.
    FocusControl(nullptr);
    if (selected)
      if (IViewerCanvasEx* canvas = GetCanvas()) canvas->ReplaceCurrentObject(nullptr, -1);
  }
  // A note of a kind that cannot be edited, or one without a popup control, does not become the
  // selection; the former selection is gone by then all the same.
  if (!entry || !(target->GetKind() & GetEditableKinds())) return;
  ISmartPtr<Controls::IControlPopup> control = entry->control;
  if (!control) return;
  FocusControl(control.Get());
  if (IViewerCanvasEx* canvas = GetCanvas()) canvas->ReplaceCurrentObject(target, entry->page);
}

void CControllerDynNotes::FocusControl(Controls::IControlPopup* target) {
  ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
  if (selected && selected.Get() != target) {
    // Mode 1 hides the popup that loses the focus; the other modes merely end its editing.
    if (GetPopupMode() == 1)
      CloseControl(selected.Get(), false);
    else
      SetControlEditing(selected.Get(), false);
  }
  if (target && !target->IsActive()) {
    // Read by the release in OnNotesPress, which must not close a popup that this same click has
    // just activated.
    m_editingJustStarted = true;
    target->SetActive(true, GetSink());
  }
}

void CControllerDynNotes::OpenControl(Controls::IControlPopup* control, bool edit) {
  control->SetVisible(true);
  if (edit && !control->IsActive()) control->SetActive(true, GetSink());
}

void CControllerDynNotes::CloseControl(Controls::IControlPopup* control, bool commit) {
  // SetActive raises events whose handlers may drop the entry, and the control is still used after
  // them.
  ISmartPtr<Controls::IControlPopup> hold(control);
  if (control->IsActive()) {
    // Editing ends before the commit, so the commit runs on an inactive control.
    control->SetActive(false, GetSink());
    if (IsModeThree()) control->Commit(true);
  }
  control->SetVisible(false);
  if (commit) control->Commit(true);
}

void CControllerDynNotes::SetControlEditing(Controls::IControlPopup* control, bool on) {
  if (control->IsActive() == on) return;
  ISmartPtr<Controls::IControlPopup> hold(control);
  control->SetActive(on, GetSink());
  if (!on && IsModeThree()) control->Commit(true);
}

bool CControllerDynNotes::OnKey(uint32_t key, uint32_t flags) {
  if (m_suspended) return false;
  ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
  if (!selected) return false;
  switch (selected->OnKey(key, flags)) {
    case Controls::ControlResultHandled:
      return true;
    case Controls::ControlResultRedraw:
      if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SendCode(viewer_event_redraw);
      return true;
    // The remaining results leave the key to the caller.
    default:
      return false;
  }
}

void CControllerDynNotes::SetPopupEditing(bool on) {
  if (m_suspended) return;
  ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
  if (!selected) return;
  // Editing starts on a popup that is already visible; a hidden one is not opened from here.
  if (on && selected->IsVisible() && !selected->IsActive()) {
    SetControlEditing(selected.Get(), true);
    Invalidate();
  } else if (!on && selected->IsActive()) {
    SetControlEditing(selected.Get(), false);
    Invalidate();
  }
}

void CControllerDynNotes::Reset(uint32_t suspended) {
  // Comes first because the selected control is looked up through m_entries, which is emptied
  // next.
  ClosePopup(true);
  std::vector<NoteEntry> entries;
  // Swapped out before the commits, so that handlers running during them meet an empty list
  // instead of one being walked.
  entries.swap(m_entries);
  if (IsModeThree())
    for (NoteEntry& entry : entries)
      if (entry.control) entry.control->Commit(true);
  entries.clear();
  m_visiblePages.clear();
  m_synced = false;
  m_suspended = suspended;
}

// Ends editing, and in mode three commits the text, but does not call SetVisible as CloseControl
// does.
void CControllerDynNotes::ClosePopup(bool close) {
  if (!close) return;
  ISmartPtr<Controls::IControlPopup> selected(GetSelectedControl());
  if (selected && selected->IsActive()) SetControlEditing(selected.Get(), false);
}

ISmartPtr<Graphics::IRegion> CControllerDynNotes::CreateNoteRegion(IRefObject* object) {
  if (!object || object->GetType() != kLiveNoteObjectType) return nullptr;
  IDynNoteEx* ex = NoteEx(static_cast<IDynNote*>(object));
  if (!ex) return nullptr;
  // The bounds are passed on as the note gives them, without GetPageMatrix, so the region is in
  // the space that HitTest uses and not in view pixels.
  const tq_rect bounds = ex->GetBounds();
  return RectToQuadList(bounds, nullptr);
}

}  // namespace TQ::Viewer
