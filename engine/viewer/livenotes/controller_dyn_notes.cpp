#include "engine/viewer/livenotes/controller_dyn_notes.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

namespace {

// Dotted, in the drawing context's line styles.
constexpr int32_t kFrameLineStyle = 2;

IDynNoteEx* NoteEx(IDynNote* note) { return dynamic_cast<IDynNoteEx*>(note); }

// A note that cannot be drawn costs that note only.
void DrawNote(Graphics::IDrawingContextEx* context, IDynNote* note, IViewerConfig* config,
              const tq_matrix& matrix, uint32_t selected) {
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

}  // namespace

CControllerDynNotes::~CControllerDynNotes() {
  m_hovered = nullptr;
  m_visiblePages.clear();
  m_entries.clear();
}

void CControllerDynNotes::Invalidate() {
  if (m_invalidatePending) return;
  m_invalidatePending = true;
  if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SendCode(viewer_event_redraw);
}

void CControllerDynNotes::OnNoteChanged(IDynNote* note) {
  ISmartPtr<IDynNote> hold(note);
  const bool hasEntry = std::any_of(m_entries.begin(), m_entries.end(),
                                    [&](const NoteEntry& e) { return e.note.Get() == note; });
  if (!hasEntry) return;
  // Popup controls are rebuilt here once notes can have them on screen.
  if ((note->GetKind() & GetVisibleKinds()) && note->IsVisible()) Invalidate();
}

void CControllerDynNotes::OnNoteRemoved(IDynNote* note) {
  // A removed note is neither drawn nor hovered any more, even before the next synchronisation.
  std::erase_if(m_entries, [&](const NoteEntry& e) { return e.note.Get() == note; });
  if (m_hovered.Get() == note) m_hovered = nullptr;
}

bool CControllerDynNotes::SyncEntries() {
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return !m_entries.empty();
  const std::vector<int32_t>& visible = canvas->GetVisiblePages();
  if (m_synced && visible == m_visiblePages) return !m_entries.empty();
  m_visiblePages = visible;
  m_synced = true;
  m_invalidatePending = GetPopupMode() == 3;
  auto isVisible = [&](int32_t page) {
    return std::find(m_visiblePages.begin(), m_visiblePages.end(), page) != m_visiblePages.end();
  };
  // Entries keep the order of the notes list.
  std::vector<NoteEntry> entries;
  for (const ISmartPtr<IDynNote>& note : GetNoteList()) {
    const int32_t page = note->GetPage();
    if (!isVisible(page)) continue;
    entries.push_back({note, page});
  }
  m_entries = std::move(entries);
  return !m_entries.empty();
}

tq_matrix CControllerDynNotes::GetPageMatrix(int32_t page) {
  tq_matrix m(1, 0, 0, 1, 0, 0);
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return m;
  canvas->GetPageMatrix(page, m);
  const tq_point origin = canvas->GetViewOrigin();
  m.e += origin.x;
  m.f += origin.y;
  return m;
}

IDynNote* CControllerDynNotes::GetSelectedNote() {
  IViewerCanvasEx* canvas = GetCanvas();
  IRefObject* object = canvas ? canvas->GetCurrentObject() : nullptr;
  if (!object || object->GetType() != kLiveNoteObjectType) return nullptr;
  return static_cast<IDynNote*>(object);
}

void CControllerDynNotes::DrawEntry(const NoteEntry& entry, Graphics::IDrawingContextEx* context,
                                    const tq_matrix& matrix, bool selected, uint32_t pass) {
  IDynNote* note = entry.note.Get();
  if (!note || !note->IsVisible()) return;
  const bool notesPass = pass == OverlayPassAll || pass == OverlayPassNotes;
  if (notesPass) DrawNote(context, note, GetConfig(), matrix, selected ? 1 : 0);
  if (m_suspended) return;
  if (notesPass && selected) {
    IDynNoteEx* ex = NoteEx(note);
    if (!ex) return;
    tq_rect frame = ex->GetBounds();
    matrix.TransformRect(frame);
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
  m_invalidatePending = false;
}

void CControllerDynNotes::DrawOverlay(Graphics::IDrawingContextEx* context, uint32_t pass) {
  if (!context) return;
  if (pass == OverlayPassAll) {
    for (uint32_t p = OverlayPassNotes; p <= OverlayPassSelected; ++p) DrawPass(context, p);
    return;
  }
  DrawPass(context, pass);
}

void CControllerDynNotes::DrawPageNotes(Graphics::IDrawingContextEx* context, int32_t page,
                                        const tq_matrix& matrix) {
  if (!context || !SyncEntries()) return;
  for (const NoteEntry& entry : m_entries) {
    if (entry.page == page && entry.note->IsVisible())
      DrawNote(context, entry.note.Get(), GetConfig(), matrix, 0);
  }
}

bool CControllerDynNotes::OnPointer(int32_t x, int32_t y, uint32_t code, uint32_t phase) {
  if (m_suspended) return false;
  // Popup controls take input first once notes have them; none is open yet.
  const bool controlsHandled = false;
  if (phase == 2) return controlsHandled;
  switch (code & PointerActionMask) {
    case PointerPress:
    case PointerRelease:
    case PointerDoubleTap:
      return OnNotesPress(code & PointerActionMask);
    case PointerMove:
      OnHover(x, y);
      return false;
    default:
      return controlsHandled;
  }
}

void CControllerDynNotes::OnHover(int32_t x, int32_t y) {
  if (!GetEditableKinds()) return;
  IViewerCanvasEx* canvas = GetCanvas();
  if (!canvas) return;
  const tq_point origin = canvas->GetViewOrigin();
  const double sx = x - origin.x, sy = y - origin.y;
  ISmartPtr<IDynNote> found;
  if (sx >= 0 && sy >= 0 && sx < double(UINT32_MAX) && sy < double(UINT32_MAX) && GetCount()) {
    const int32_t page = canvas->PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
    tq_matrix toPage = GetPageMatrix(page);
    if (page >= 0 && toPage.Invert()) {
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
  m_hovered = std::move(found);
}

bool CControllerDynNotes::OnNotesPress(uint32_t code) {
  bool handled = false;
  if (code == PointerPress) {
    if (m_pressedOnNote || !m_hovered) {
      SelectEntry(nullptr);
      return false;
    }
    m_pressedOnNote = true;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const NoteEntry& e) { return e.note.Get() == m_hovered.Get(); });
    SelectEntry(it == m_entries.end() ? nullptr : &*it);
    return true;
  }
  if (code == PointerRelease) {
    handled = m_pressedOnNote && m_hovered;
    m_pressedOnNote = false;
    m_editingJustStarted = false;
  }
  return handled;
}

void CControllerDynNotes::SelectEntry(const NoteEntry* entry) {
  IDynNote* selected = GetSelectedNote();
  IDynNote* target = entry ? entry->note.Get() : nullptr;
  if (target != selected && selected) {
    if (IViewerCanvasEx* canvas = GetCanvas()) canvas->SetCurrentObject(nullptr, -1);
  }
  // A note becomes the selection through its popup control, which comes with the popup notes.
}

bool CControllerDynNotes::OnKey(uint32_t, uint32_t) { return false; }

void CControllerDynNotes::SetPopupEditing(bool) {}

void CControllerDynNotes::Reset(uint32_t suspended) {
  m_entries.clear();
  m_visiblePages.clear();
  m_synced = false;
  m_suspended = suspended;
}

void CControllerDynNotes::ClosePopup(bool) {}

ISmartPtr<Graphics::IRegion> CControllerDynNotes::CreateNoteRegion(IRefObject* object) {
  if (!object || object->GetType() != kLiveNoteObjectType) return nullptr;
  IDynNoteEx* ex = NoteEx(static_cast<IDynNote*>(object));
  if (!ex) return nullptr;
  const tq_rect bounds = ex->GetBounds();
  return RectToQuadList(bounds, nullptr);
}

}  // namespace TQ::Viewer
