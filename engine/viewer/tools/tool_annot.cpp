/*
 * Lets the user select, move and resize annotations on one PDF page at a time. A press picks the
 * page, which loads its candidates, and hands the pointer to the tracker; the release decides
 * whether the gesture was a click, a selection band or a transform. A selection change is first
 * written as marks, one per entry of m_selected, then reported to the host, and ApplyMarks settles
 * the list by the host's answer. While marks are set, changing the mask or the multi-select mode
 * throws, so a settled change must clear them. DrawOverlay gives the selected rectangles to the
 * tracker, and the next press is tested against them.
 */
#include "engine/viewer/tools/tool_annot.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/text_markup.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/pdf_tool_page.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// Kinds that clicks and bands test against their quads instead of their rectangle.
constexpr uint32_t kTextMarkupKinds = 0xF00;
// Kinds whose appearance a resize rebuilds.
constexpr uint32_t kRebuiltKinds = PDF::AnnotKindFreeText | PDF::AnnotKindLine | PDF::AnnotKindSquare |
                                   PDF::AnnotKindCircle | PDF::AnnotKindPolygon | PDF::AnnotKindPolyLine |
                                   PDF::AnnotKindInk | PDF::AnnotKindWidget;

}  // namespace

// A controller without a PDF document is not kept. m_document then stays null, which turns off
// pointer input and drawing and makes SelectAnnotation throw.
CToolAnnot::CToolAnnot(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_annot), m_tracker(false, 3) {
  m_document = GetControllerPDFDocument(controller);
  if (m_document) m_controller = controller;
}

CToolAnnot::~CToolAnnot() = default;

void CToolAnnot::Redraw() { m_canvas->SendCode(viewer_event_redraw); }

// Drops the selection without telling the host. The page index goes back to -1 because SetPage
// ignores an unchanged index: without this, the same page number in a new document would not load
// its candidates.
void CToolAnnot::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_marks.clear();
  m_selected.clear();
  m_candidates.clear();
  m_pdfPage = nullptr;
  m_page = -1;
  m_moved = false;
  m_tracker.CancelDrag();
  m_tracker.Reset();
  Redraw();
}

void CToolAnnot::SetController(IViewerDocController* controller) {
  // Must run before the switch, so that no page, candidate or selection of the old document stays
  // behind.
  Reset();
  m_document = GetControllerPDFDocument(controller);
  m_controller = m_document ? controller : nullptr;
}

uint32_t CToolAnnot::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

// Turning the mode off keeps only the last, current annotation. With three selected the marks read
// removed, removed, kept; if the host refuses, all three stay and so does the mode. Throws while a
// change is pending, as from a host's handler of a selection report.
void CToolAnnot::SetMultiSelect(bool on) {
  if (!m_marks.empty()) ThrowEngineError(ErrorInvalidUse);
  if (!on && m_multiSelect && m_selected.size() > 1) {
    m_marks.assign(m_selected.size(), annot_mark_removed);
    m_marks.back() = annot_mark_kept;
    if (ReportState(tool_annot_selection_changed)) {
      m_marks.clear();
      return;
    }
    ApplyMarks(false);
  }
  m_multiSelect = on;
}

// The mask is read when LoadCandidates runs, so the candidates already loaded and the selection
// keep their kinds until another page is set.
void CToolAnnot::SetKindMask(uint32_t mask) {
  if (!m_marks.empty()) ThrowEngineError(ErrorInvalidUse);
  m_kindMask = mask & kToolAnnotKinds;
}

ISmartPtr<PDF::IAnnot> CToolAnnot::GetSelected(uint32_t index) {
  if (index >= m_selected.size()) ThrowEngineError(ErrorOutOfRange);
  return m_selected[index];
}

// Tells the host, during a report, what is about to happen to an entry. With no change pending
// there are no marks and every valid index answers kept.
int32_t CToolAnnot::GetChangeMark(uint32_t index) {
  if (index >= m_selected.size()) ThrowEngineError(ErrorOutOfRange);
  return index < m_marks.size() ? m_marks[index] : annot_mark_kept;
}

// The current annotation is the last one, and it counts only in multi-select mode with more than
// one selected. During a report the answer looks ahead to the pending result: kept, removed, added
// leaves two staying and gives 2, while removed, added leaves one and gives -1.
int32_t CToolAnnot::GetCurrentIndex() {
  if (!m_multiSelect) return -1;
  if (!m_marks.empty()) {
    int32_t last = -1, staying = 0;
    for (size_t i = 0; i < m_marks.size() && i < m_selected.size(); ++i) {
      if (m_marks[i] == annot_mark_removed) continue;
      ++staying;
      last = static_cast<int32_t>(i);
    }
    return staying > 1 ? last : -1;
  }
  return m_selected.size() > 1 ? static_cast<int32_t>(m_selected.size()) - 1 : -1;
}

// Compares with IsSameAnnot rather than by pointer, so a caller may pass another interface object
// for the same annotation.
int32_t CToolAnnot::IndexOfSelected(PDF::IAnnot* annotation) const {
  for (size_t i = 0; i < m_selected.size(); ++i)
    if (IsSameAnnot(m_selected[i].Get(), annotation)) return static_cast<int32_t>(i);
  return -1;
}

bool CToolAnnot::IsCandidate(PDF::IAnnot* annotation) const {
  return std::any_of(m_candidates.begin(), m_candidates.end(),
                     [&](const ISmartPtr<PDF::IAnnot>& c) { return IsSameAnnot(c.Get(), annotation); });
}

// Settles a pending change. An accepted one drops the entries marked removed; a canceled one drops
// those marked added, which restores the earlier members. If the lists differ in length the marks
// no longer describe the selection, and only the marks are cleared.
void CToolAnnot::ApplyMarks(bool canceled) {
  if (m_marks.size() == m_selected.size()) {
    const int32_t dropped = canceled ? annot_mark_added : annot_mark_removed;
    std::vector<ISmartPtr<PDF::IAnnot>> kept;
    for (size_t i = 0; i < m_selected.size(); ++i)
      if (m_marks[i] != dropped) kept.push_back(m_selected[i]);
    m_selected.swap(kept);
  }
  m_marks.clear();
}

void CToolAnnot::ReportChange(bool wasEmpty) {
  // Also true for an empty list, so a band that catches nothing with nothing selected reports this
  // state too. The host's answer is not used here: a selection that empties cannot be refused.
  const bool allRemoved =
      std::all_of(m_marks.begin(), m_marks.end(), [](int32_t m) { return m == annot_mark_removed; });
  if (allRemoved) {
    ReportState(tool_annot_nothing_selected);
    ApplyMarks(false);
    return;
  }
  const bool canceled = ReportState(wasEmpty ? tool_annot_first_selection : tool_annot_selection_changed);
  ApplyMarks(canceled);
}

// With `report` false the marks are left set, and the caller must report or clear them. An
// annotation that is neither selected nor a candidate throws.
void CToolAnnot::SelectAnnot(PDF::IAnnot* annotation, bool report) {
  if (!annotation) ThrowEngineError(ErrorInvalidParam);
  const int32_t at = IndexOfSelected(annotation);
  if (at >= 0) {
    // An annotation already selected becomes the current one.
    const size_t i = static_cast<size_t>(at);
    // Moves the entry to the end and keeps the order of the rest: choosing A in A, B, C gives B,
    // C, A. Pending marks are shifted the same way to stay aligned with their entries.
    std::rotate(m_selected.begin() + at, m_selected.begin() + at + 1, m_selected.end());
    if (i < m_marks.size()) {
      m_marks.erase(m_marks.begin() + at);
      m_marks.push_back(annot_mark_kept);
    }
    return;
  }
  if (!IsCandidate(annotation)) ThrowEngineError(ErrorInvalidParam);
  const bool wasEmpty = m_selected.empty();
  // In single-select mode the newcomer replaces what was there, yet the old entry stays in the
  // list until the report is answered, so a refusal can bring it back.
  m_marks.assign(m_selected.size(), m_multiSelect ? annot_mark_kept : annot_mark_removed);
  m_selected.push_back(ISmartPtr<PDF::IAnnot>(annotation));
  m_marks.push_back(annot_mark_added);
  if (report) ReportChange(wasEmpty);
}

void CToolAnnot::SelectAnnotation(PDF::IAnnot* annotation) {
  if (m_suspended || !m_document || m_page < 0 || !annotation || !IsAnnotOfPage(m_pdfPage.Get(), annotation))
    ThrowEngineError(ErrorInvalidUse);
  SelectAnnot(annotation, true);
  Redraw();
}

void CToolAnnot::DeselectAnnotation(PDF::IAnnot* annotation) {
  const int32_t at = IndexOfSelected(annotation);
  if (at < 0) return;
  // Removing the last entry cannot be refused; with others left, a canceled report keeps the
  // annotation selected.
  if (m_selected.size() == 1) {
    m_marks.assign(1, annot_mark_removed);
    ReportState(tool_annot_nothing_selected);
    m_selected.clear();
    m_marks.clear();
  } else {
    m_marks.assign(m_selected.size(), annot_mark_kept);
    m_marks[static_cast<size_t>(at)] = annot_mark_removed;
    const bool canceled = ReportState(tool_annot_selection_changed);
    ApplyMarks(canceled);
  }
  Redraw();
}

void CToolAnnot::LoadCandidates() {
  m_candidates.clear();
  if (!m_pdfPage) return;
  ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(m_pdfPage->GetAnnots());
  const uint32_t count = annots ? annots->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<PDF::IAnnot> annot;
    try {
      annot = annots->GetAnnot(i);
    } catch (const CException& error) {
      // An entry that is no annotation costs itself only.
      LogToolError("Annotation tool skips entry", error);
      continue;
    }
    if (annot && (annot->GetSubtype() & m_kindMask)) m_candidates.push_back(annot);
  }
}

// Changing the page empties the selection, since it holds annotations of one page only. That is
// reported while the old page's candidates are still loaded; the page change is reported last,
// when the candidates, matrix and box belong to the new page.
void CToolAnnot::SetPage(int32_t page) {
  if (page == m_page) return;
  m_page = page;
  if (!m_selected.empty()) {
    m_marks.assign(m_selected.size(), annot_mark_removed);
    ReportState(tool_annot_nothing_selected);
    m_selected.clear();
    // What the marks described is done: left set they would lock the mask and the mode.
    m_marks.clear();
    Redraw();
  }
  m_tracker.CancelDrag();
  m_tracker.Reset();
  m_pdfPage = GetToolPDFPage(m_document.Get(), page);
  LoadCandidates();
  m_pageMatrix = GetAnnotToPageMatrix(m_pdfPage.Get());
  m_pageBox = GetToolPageBox(m_pdfPage.Get());
  ReportState(tool_annot_page_changed);
}

// The rectangle as shown on screen, in annotation space, for annotations that ignore page rotation
// or zoom. Without a dictionary it is empty.
tq_rect CToolAnnot::GetAnnotRect(PDF::IAnnot* annotation) {
  tq_rect rect(0, 0, 0, 0);
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  if (!dict) return rect;
  PDF::AnnotInfo info;
  PDF::AnnotInfoInit(info, dict);
  PDF::AnnotInfoGetRect(info, rect, m_pageBox, false);
  const uint32_t flags = annotation->GetFlags();
  if (flags & PDF::AnnotFlagNoRotate) {
    // The annotation stays upright on the screen about its top-left corner.
    const double turn = std::fmod(PDF::AnnotInfoGetPageRotation(info) + m_canvas->GetRotation(), 360.0);
    if (turn != 0) {
      tq_matrix m;
      m.RotateAround(turn, tq_point(rect.x, rect.y + rect.height), true);
      rect.Transform(m);
    }
  }
  const double zoom = m_canvas->GetZoom();
  // Shrinks about the top-left corner, y pointing up. At zoom 2 a box at y 100, 40 wide and 20
  // high, becomes 20 by 10 at y 110, so its top stays at 120. Zooms of 1 and below leave it alone.
  if ((flags & PDF::AnnotFlagNoZoom) && zoom > 1) {
    const double height = rect.height;
    rect.width /= zoom;
    rect.height /= zoom;
    rect.y += height - rect.height;
  }
  return rect;
}

// The stored view position is where OnPointer ends a drag when the pointer leaves the view.
int32_t CToolAnnot::PageHit(int32_t x, int32_t y, tq_point& point) {
  m_lastX = x;
  m_lastY = y;
  return AnnotToolPageAt(m_canvas, x, y, point);
}

tq_matrix CToolAnnot::TrackerMatrix() {
  tq_matrix matrix;
  GetAnnotToViewMatrix(m_canvas, m_pdfPage.Get(), m_page, matrix);
  return matrix;
}

ISmartPtr<PDF::IAnnot> CToolAnnot::HitTest(const std::vector<ISmartPtr<PDF::IAnnot>>& list,
                                           const tq_point& pagePoint) {
  tq_matrix toAnnot = m_pageMatrix;
  if (!toAnnot.Invert()) return nullptr;
  tq_point p = pagePoint;
  toAnnot.TransformPoint(p);
  // Runs from the end, so where annotations overlap the later one in the list wins.
  for (size_t i = list.size(); i-- > 0;) {
    PDF::IAnnot* annot = list[i].Get();
    // The rectangle of a markup over several lines also covers unmarked text, so only its quads
    // count. A markup without quads is never hit.
    if (annot->GetSubtype() & kTextMarkupKinds) {
      auto* markup = dynamic_cast<PDF::ITextMarkup*>(annot);
      ISmartPtr<Graphics::IRegion> quads = markup ? markup->GetQuadPoints() : nullptr;
      if (quads && quads->Contains(p.x, p.y)) return list[i];
    } else if (GetAnnotRect(annot).Contains(p)) {
      return list[i];
    }
  }
  return nullptr;
}

bool CToolAnnot::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_document) return false;
  // Reports run host code that may let go of the tool; this reference keeps it alive until the
  // call ends.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y, flags);
    case PointerRelease:
      OnRelease(x, y, flags);
      return false;
    case PointerMove:
      return Move(x, y, flags);
    case PointerExit:
      if (m_tracker.IsDragging()) OnRelease(m_lastX, m_lastY, flags);
      return false;
    default:
      return false;
  }
}

bool CToolAnnot::Press(int32_t x, int32_t y, uint32_t flags) {
  const bool touch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  // A finger gets a wider reach that grows with the resolution: at 192 it is 12, against 3 for a
  // mouse.
  m_tolerance = touch ? m_settings->GetResolution() * 6.0 / 96.0 : 3.0;
  m_tracker.SetTolerance(m_tolerance);
  m_moved = false;
  const int32_t page = PageHit(x, y, m_pressPoint);
  SetPage(page);
  // The reports sent by SetPage may have led the host to set another controller, so the document
  // is checked again.
  if (!m_document) return false;
  // A band starts only in multi-select mode and away from the tracker's current rectangles;
  // otherwise the press may grab the selection to move or resize it.
  const bool creating = m_multiSelect && m_tracker.HitTest(x, y) == 0;
  m_tracker.SetCreating(creating);
  m_tracker.SetModifiersEnabled(!creating);
  // A press off the pages ends here, with the old selection already dropped by SetPage.
  if (m_page < 0) return false;
  m_tracker.SetMatrix(TrackerMatrix());
  switch (m_tracker.OnPointer(x, y, flags)) {
    case 1:
      return true;
    case 2:
      Redraw();
      return true;
    default:
      return false;
  }
}

bool CToolAnnot::Move(int32_t x, int32_t y, uint32_t flags) {
  if (m_tracker.IsDragging() && m_scroller && m_page >= 0) {
    if (m_autoScroll) {
      m_scroller->CheckAutoScroll(m_page, x, y, flags);
    } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                            int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
      // With auto-scroll off, moves outside the view are swallowed before PageHit, so the last
      // stored position stays inside the view.
      return true;
    }
  }
  tq_point point;
  const int32_t page = PageHit(x, y, point);
  // More than one page unit on either axis turns a click into a drag: from (100, 100), x 101 is
  // still a click and 101.5 is not. Once set, the flag lasts until the next press, even if the
  // pointer returns.
  if (!m_moved && page == m_page && page >= 0)
    m_moved = std::fabs(point.x - m_pressPoint.x) > 1 || std::fabs(point.y - m_pressPoint.y) > 1;
  if (!m_tracker.IsDragging() || m_page < 0) return false;
  switch (m_tracker.OnPointer(x, y, flags)) {
    case 1:
      return true;
    case 2:
      Redraw();
      return true;
    default:
      return false;
  }
}

void CToolAnnot::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_page < 0) return;
  if (m_scroller) m_scroller->Stop();
  m_lastX = x;
  m_lastY = y;
  const tq_point origin = m_canvas->GetViewOrigin();
  tq_point point;
  m_canvas->ViewToPage(m_page, {double(x) - origin.x, double(y) - origin.y}, point);
  // The call may come from a pointer exit, and the tracker must see a release to end its drag.
  const uint32_t release = (flags & ~PointerActionMask) | PointerRelease;
  if (m_moved && (m_tracker.IsCreating() || m_tracker.IsDragging())) {
    // Both are read before the tracker gets the release, as its answers may change once the drag
    // ends.
    const bool creating = m_tracker.IsCreating();
    const bool moving = m_tracker.IsMoving();
    if (m_tracker.IsDragging() && m_tracker.OnPointer(x, y, release) == 2) Redraw();
    if (creating) {
      // A move or resize is reported before anything changes, so a refusal leaves the annotations
      // untouched and needs no undo. The document is checked afterwards because the host may have
      // switched controllers during the report.
      ReleaseBand(flags);
    } else if (!ReportState(moving ? tool_annot_moving : tool_annot_resizing) && m_document) {
      ApplyTransform(moving);
    }
  } else {
    // Too small a movement, or one with nothing to drag, counts as a click. The tracker's drag is
    // ended first so that it does not outlive the gesture.
    if (m_tracker.IsDragging()) m_tracker.OnPointer(x, y, release);
    ReleaseClick(point, flags);
  }
  m_tracker.SetCreating(false);
  // A release that changed nothing leaves no marks behind to lock the mask and the mode.
  m_marks.clear();
}

// Selects what the band touches; full enclosure is not needed. With A and B selected and a band
// over B and C, the marks become removed, kept, added and the result is B, C. With Control held A
// stays as well.
void CToolAnnot::ReleaseBand(uint32_t flags) {
  const tq_rect band = m_tracker.GetCurrentRect();
  const bool wasEmpty = m_selected.empty();
  std::vector<ISmartPtr<PDF::IAnnot>> caught;
  for (size_t i = m_candidates.size(); i-- > 0;) {
    PDF::IAnnot* annot = m_candidates[i].Get();
    bool touches;
    if (annot->GetSubtype() & kTextMarkupKinds) {
      auto* markup = dynamic_cast<PDF::ITextMarkup*>(annot);
      ISmartPtr<Graphics::IRegion> quads = markup ? markup->GetQuadPoints() : nullptr;
      touches = quads && quads->IntersectsRect(band);
    } else {
      touches = GetAnnotRect(annot).Intersects(band);
    }
    if (touches) caught.push_back(m_candidates[i]);
  }
  const auto isCaught = [&](PDF::IAnnot* annot) {
    return std::any_of(caught.begin(), caught.end(),
                       [&](const ISmartPtr<PDF::IAnnot>& c) { return IsSameAnnot(c.Get(), annot); });
  };
  m_marks.assign(m_selected.size(), annot_mark_kept);
  if (!(flags & PointerControl)) {
    for (size_t i = 0; i < m_selected.size(); ++i)
      m_marks[i] = isCaught(m_selected[i].Get()) ? annot_mark_kept : annot_mark_removed;
  }
  for (const ISmartPtr<PDF::IAnnot>& annot : caught) {
    if (IndexOfSelected(annot.Get()) >= 0) continue;
    m_selected.push_back(annot);
    m_marks.push_back(annot_mark_added);
  }
  ReportChange(wasEmpty);
  Redraw();
}

// Works out the marks for a click at the release point, then reports only if some entry changes.
// In multi-select mode Control removes a selected annotation or adds another, and on empty space
// clears the selection.
void CToolAnnot::ReleaseClick(const tq_point& pagePoint, uint32_t flags) {
  const bool wasEmpty = m_selected.empty();
  m_marks.assign(m_selected.size(), annot_mark_kept);
  ISmartPtr<PDF::IAnnot> onSelected = HitTest(m_selected, pagePoint);
  if (m_multiSelect) {
    if (flags & PointerControl) {
      if (onSelected) {
        m_marks[static_cast<size_t>(IndexOfSelected(onSelected.Get()))] = annot_mark_removed;
      } else if (ISmartPtr<PDF::IAnnot> candidate = HitTest(m_candidates, pagePoint)) {
        SelectAnnot(candidate.Get(), false);
      } else {
        m_marks.assign(m_selected.size(), annot_mark_removed);
      }
    } else if (onSelected) {
      // A plain click on a selected annotation only makes it current. Its mark stays kept, so no
      // report is sent and the others remain selected.
      if (m_selected.size() >= 2 && IndexOfSelected(onSelected.Get()) + 1 != int32_t(m_selected.size()))
        SelectAnnot(onSelected.Get(), false);
    } else {
      m_marks.assign(m_selected.size(), annot_mark_removed);
      if (ISmartPtr<PDF::IAnnot> candidate = HitTest(m_candidates, pagePoint)) {
        m_selected.push_back(candidate);
        m_marks.push_back(annot_mark_added);
      }
    }
  } else {
    // A click on the selected annotation changes nothing. With A selected, a click on B gives
    // removed, added: accepted it leaves B, refused it leaves A.
    if (!m_selected.empty() && !onSelected) m_marks.assign(m_selected.size(), annot_mark_removed);
    const bool marked = !m_marks.empty() && m_marks[0] == annot_mark_removed;
    if (m_selected.empty() || marked) {
      if (ISmartPtr<PDF::IAnnot> candidate = HitTest(m_candidates, pagePoint)) {
        m_selected.push_back(candidate);
        m_marks.push_back(annot_mark_added);
      }
    }
  }
  const bool changed =
      std::any_of(m_marks.begin(), m_marks.end(), [](int32_t m) { return m != annot_mark_kept; });
  if (changed) ReportChange(wasEmpty);
  Redraw();
}

// Applies the finished drag to the whole selection as one undo step. Rebuilding the appearance is
// reserved for resizes.
void CToolAnnot::ApplyTransform(bool move) {
  const tq_matrix transform = m_tracker.GetTransform();
  uint32_t kinds = 0;
  CPDFUndoScope step(m_canvas->GetUndoStack());
  for (const ISmartPtr<PDF::IAnnot>& annot : m_selected) {
    kinds |= annot->GetSubtype();
    try {
      annot->Transform(transform);
      if (!move && (annot->GetSubtype() & kRebuiltKinds)) RebuildAnnotAppearance(annot.Get());
    } catch (const CException& error) {
      // A damaged annotation stays where it was; the others move.
      LogToolError("Annotation tool cannot transform annotation", error);
    }
  }
  // The step is closed before the report, so a refusal can take back the complete change.
  step.End();
  if (ReportState(tool_annot_applied)) step.TakeBack();
  // A redraw is enough only if every selected kind is in the live set. One other kind makes the
  // cached page stale, so it is removed and the view invalidated; this also holds after a refused
  // change was taken back.
  if ((kinds & ~kLiveAnnotKinds) == 0) {
    Redraw();
    return;
  }
  if (IPageCache* cache = m_canvas->GetPageCache(); cache && m_page >= 0) cache->Remove(m_page);
  m_canvas->SendCode(viewer_event_invalidate);
}

// The rectangles are joined in annotation space and only then brought to the page, so the quad
// follows the page matrix. With nothing selected it is all zeros.
tq_quad CToolAnnot::GetSelectionQuad() {
  tq_quad quad{};
  if (m_selected.empty()) return quad;
  tq_rect frame = GetAnnotRect(m_selected[0].Get());
  for (size_t i = 1; i < m_selected.size(); ++i) frame.Union(GetAnnotRect(m_selected[i].Get()));
  frame.Transform(m_pageMatrix);
  frame.ToQuadPoints(quad, false);
  return quad;
}

// Lets the host see a move or resize while OnRelease reports it, before it is applied. In other
// states the matrix is left as constructed.
tq_matrix CToolAnnot::GetPendingTransform() {
  tq_matrix matrix;
  const uint32_t state = GetState();
  if (state != tool_annot_moving && state != tool_annot_resizing) return matrix;
  // The drag in annotation space, seen in the page's coordinates.
  tq_matrix toAnnot = m_pageMatrix;
  if (!toAnnot.Invert()) return matrix;
  matrix = toAnnot;
  // Order matters: page to annotation, drag, then back. If the page matrix adds 10 to x and the
  // drag doubles it, x 30 goes to 20, 40 and 50.
  matrix.Multiply(m_tracker.GetTransform(), true);
  matrix.Multiply(m_pageMatrix, true);
  return matrix;
}

void CToolAnnot::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_document || !target) return;
  if (!m_tracker.IsDragging()) m_tracker.Reset();
  if (m_page < 0) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  m_tracker.SetMatrix(TrackerMatrix());
  // The rectangles are read afresh from the selection at each draw but stay fixed during a drag,
  // whose transform is measured from them.
  if (!m_tracker.IsDragging())
    for (const ISmartPtr<PDF::IAnnot>& annot : m_selected) m_tracker.AddRect(GetAnnotRect(annot.Get()));
  m_tracker.SetBounds(m_pageBox);
  if (m_tracker.IsCreating() || !m_selected.empty()) m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

}  // namespace TQ::Viewer
