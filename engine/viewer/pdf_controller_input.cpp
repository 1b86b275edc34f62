// Pointer, key and focus handling of the PDF controller: hit tests over the annotations of the
// page under the pointer, their triggers, the current object, links and Tab between widgets.

#include <cmath>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {
namespace {

constexpr uint32_t kLinkKind = 0x2;
constexpr uint32_t kTextMarkupKinds = 0xF00;
constexpr uint32_t kWidgetKind = 0x100000;
constexpr uint32_t kRedactKind = 0x2000000;
// Object kinds of form fields and annotations, and of in-page controls.
constexpr int32_t kFirstFieldKind = 19, kAnnotKind = 24, kControlKind = 8192;
constexpr uint32_t kTabKey = 9;

double Cross(const tq_point& o, const tq_point& a, const tq_point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool InTriangle(const tq_point& p, const tq_point& a, const tq_point& b, const tq_point& c) {
  const double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Whether a region of QuadPoints holds the point; `any` is false when it has no quadrilateral.
bool QuadsContain(PDF::IDictionary* dict, const tq_point& p, bool& any) {
  any = false;
  PDF::IArray* quads = dict ? dict->GetArray("QuadPoints") : nullptr;
  const uint32_t count = quads ? quads->GetCount() / 8 : 0;
  for (uint32_t q = 0; q < count; ++q) {
    tq_point v[4];
    bool numbers = true;
    for (uint32_t i = 0; i < 4 && numbers; ++i) {
      PDF::INumeric* x = quads->GetNumericAt(q * 8 + i * 2);
      PDF::INumeric* y = quads->GetNumericAt(q * 8 + i * 2 + 1);
      numbers = x && y && std::isfinite(x->GetReal()) && std::isfinite(y->GetReal());
      if (numbers) v[i] = tq_point(x->GetReal(), y->GetReal());
    }
    if (!numbers) continue;
    any = true;
    // The four triangles of three corners cover the quadrilateral in any corner order.
    if (InTriangle(p, v[0], v[1], v[2]) || InTriangle(p, v[1], v[2], v[3]) ||
        InTriangle(p, v[0], v[1], v[3]) || InTriangle(p, v[0], v[2], v[3]))
      return true;
  }
  return false;
}

bool RectContains(PDF::IAnnot* annotation, const tq_point& p) {
  tq_rect r;
  if (!annotation->GetRect(r)) return false;
  constexpr double kTolerance = 0.001;
  return p.x >= r.x - kTolerance && p.x <= r.x + r.width + kTolerance && p.y >= r.y - kTolerance &&
         p.y <= r.y + r.height + kTolerance;
}

bool IsEligibleWidget(PDF::IAnnot* annotation) {
  if (annotation->GetSubtype() != kWidgetKind || !CPDFLiveLayer::IsShown(annotation)) return false;
  auto* widget = dynamic_cast<PDF::IWidget*>(annotation);
  ISmartPtr<PDF::IFormField> field = widget ? widget->GetWidgetField() : nullptr;
  return field && !field->IsReadOnly();
}

}  // namespace

ISmartPtr<PDF::IAnnot> CViewerPDFController::HitTest(int32_t x, int32_t y, uint32_t kinds, int32_t& pageOut) {
  if (!kinds || !m_document) return nullptr;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = x - origin.x, sy = y - origin.y;
  if (!(sx >= 0 && sy >= 0 && sx < double(UINT32_MAX) && sy < double(UINT32_MAX))) return nullptr;
  const int32_t page = m_canvas->PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
  if (page < 0) return nullptr;
  pageOut = page;
  tq_point point;
  m_canvas->ViewToPage(page, tq_point(sx, sy), point);
  tq_matrix toPage;
  m_viewable->GetPageMatrix(static_cast<uint32_t>(page), toPage, 0, 72, 1, 0, 0);
  if (!toPage.Invert()) return nullptr;
  toPage.TransformPoint(point);
  ISmartPtr<PDF::IPageEx> pdfPage = m_document->GetPages()->GetPage(static_cast<uint32_t>(page));
  ISmartPtr<PDF::IAnnotsEx> annots =
      pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
  const uint32_t count = annots ? annots->GetCount() : 0;
  ISmartPtr<PDF::IAnnot> first;
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<PDF::IAnnot> annot;
    try {
      annot = annots->GetAnnot(i);
    } catch (const CException&) {
      continue;
    }
    if (!annot || !CPDFLiveLayer::IsShown(annot.Get())) continue;
    const uint32_t kind = annot->GetSubtype();
    if (!(kind & kinds)) continue;
    bool hit;
    bool any = false;
    if (kind == kRedactKind) {
      hit = QuadsContain(AnnotDictionary(annot.Get()), point, any);
      if (!any) hit = RectContains(annot.Get(), point);
    } else if (kind & kTextMarkupKinds) {
      hit = QuadsContain(AnnotDictionary(annot.Get()), point, any);
    } else {
      hit = RectContains(annot.Get(), point);
    }
    if (!hit) continue;
    // A link wins over whatever else lies under the pointer.
    if (kind == kLinkKind || !(kinds & kLinkKind)) return annot;
    if (!first) first = annot;
  }
  return first;
}

PDF::IAnnot* CViewerPDFController::CurrentAnnotation() {
  IRefObject* object = m_canvas->GetCurrentObject();
  if (!object) return nullptr;
  const int32_t kind = object->GetType();
  if (kind >= kFirstFieldKind && kind <= kAnnotKind) return dynamic_cast<PDF::IAnnot*>(object);
  if (kind == kControlKind)
    if (LiveEntry* entry = m_live.FindEntry(object, -1)) return entry->annotation.Get();
  return nullptr;
}

void CViewerPDFController::Redraw() { m_canvas->SendCode(viewer_event_redraw); }

template <class Input>
int32_t CViewerPDFController::ControlInput(Input input) {
  // A click that checks a box or picks an option writes the field at once: one step.
  CPDFUndoScope scope(m_canvas->GetUndoStack());
  return input();
}

void CViewerPDFController::CommitControl(Controls::IControl* control) {
  CPDFUndoScope scope(m_canvas->GetUndoStack());
  control->Commit(true);
}

int32_t CViewerPDFController::EditMode() { return m_settings->GetPDFConfig()->GetEditMode(); }

void CViewerPDFController::ActivateControl(Controls::IControl* control, bool focus) {
  control->SetVisible(true);
  if (focus && !control->IsActive()) control->SetActive(true, &m_translator);
  if (m_toolActive && m_tool) m_tool->SetSuspended(true);
}

void CViewerPDFController::DeactivateControl(Controls::IControl* control, bool endEdit) {
  ISmartPtr<Controls::IControl> hold(control);
  const bool wasActive = control->IsActive();
  if (wasActive) control->SetActive(false, &m_translator);
  control->SetVisible(false);
  // Written once hidden, so that a popup closed here is closed in the file as well.
  if (endEdit || (wasActive && EditMode() == 3)) CommitControl(control);
  if (m_toolActive && m_tool) m_tool->SetSuspended(false);
}

void CViewerPDFController::SetControlActive(Controls::IControl* control, bool active) {
  if (control->IsActive() == active) return;
  ISmartPtr<Controls::IControl> hold(control);
  control->SetActive(active, &m_translator);
  if (!active && EditMode() == 3) CommitControl(control);
  // A popup note still shown over the tool keeps the tool waiting.
  if (m_toolActive && m_tool) m_tool->SetSuspended(true);
}

void CViewerPDFController::SetCurrentControl(IRefObject* object, int32_t page) {
  ISmartPtr<Controls::IControl> previous(AsControl(m_canvas->GetCurrentObject()));
  Controls::IControl* control = AsControl(object);
  const bool changed = previous.Get() != control;
  if (changed && previous) {
    if (previous->GetKind() == Controls::ControlPopup) {
      // Without a tool a popup note that loses the focus stays open; over a tool, or when only
      // one popup is shown at a time, it closes.
      if (!m_toolActive && EditMode() != 1)
        SetControlActive(previous.Get(), false);
      else
        DeactivateControl(previous.Get(), false);
    } else if (previous->IsActive()) {
      previous->SetActive(false, &m_translator);
      CommitControl(previous.Get());
    }
  }
  if (control && !control->IsActive()) {
    if (control->GetKind() == Controls::ControlPopup) {
      // Shown or not, the popup note is edited from this press; its release decides whether it
      // opens.
      m_focusPending = true;
      SetControlActive(control, true);
    } else {
      control->SetVisible(true);
      control->SetActive(true, &m_translator);
    }
  }
  if (changed) m_canvas->ReplaceCurrentObject(control, page < 0 ? 0 : page);
}

void CViewerPDFController::SetCurrentObject(PDF::IAnnot* annotation, int32_t page) {
  ISmartPtr<PDF::IAnnot> previous(CurrentAnnotation());
  const bool changed = !IsSameAnnot(previous.Get(), annotation);
  if (changed && previous) {
    SetCurrentControl(nullptr, -1);
    m_translator.FireAnnotEvent(TriggerBlur, previous.Get());
    m_canvas->ReplaceCurrentObject(nullptr, -1);
  }
  // Focus comes once, when the object becomes current, not again on each press inside it.
  if (!annotation || !changed) return;
  if (!(annotation->GetSubtype() & m_settings->GetPDFConfig()->GetSelectableAnnots())) return;
  LiveEntry* entry = m_live.FindEntry(annotation, page);
  if (entry && entry->control)
    SetCurrentControl(entry->control.Get(), page);
  else
    m_canvas->ReplaceCurrentObject(annotation, page);
  m_translator.FireAnnotEvent(TriggerFocus, annotation);
}

bool CViewerPDFController::AnnotPointer(int32_t x, int32_t y, uint32_t action) {
  int32_t page = -1;
  ISmartPtr<PDF::IAnnot> hit = HitTest(x, y, m_settings->GetPDFConfig()->GetInteractiveAnnots(), page);
  m_hover = hit;
  m_hoverPage = hit ? page : -1;
  // A press or release on a link is the link's: the viewer reports it handled.
  const bool onLink = hit && hit->GetSubtype() == kLinkKind;
  if (action == PointerPress) {
    if (!m_pressed && hit) {
      m_pressed = true;
      m_pressedAnnot = hit;
      m_translator.FireAnnotEvent(TriggerMouseDown, hit.Get());
      SetCurrentObject(hit.Get(), page);
    } else {
      SetCurrentObject(nullptr, -1);
    }
    return onLink;
  }
  if (action == PointerHold) {
    if (hit) SetCurrentObject(hit.Get(), page);
    return false;
  }
  if (action != PointerRelease) return false;
  ISmartPtr<PDF::IAnnot> pressed = std::move(m_pressedAnnot);
  const bool wasPressed = m_pressed;
  m_pressed = false;
  if (!wasPressed || !hit) return false;
  const bool handled = m_translator.FireAnnotEvent(TriggerMouseUp, hit.Get());
  if (handled) return onLink;
  ISmartPtr<Controls::IControl> current(AsControl(m_canvas->GetCurrentObject()));
  if (!m_toolActive && current && current->GetKind() == Controls::ControlPopup) {
    // A click on a note opens its popup; a click on a note whose popup is open closes it, unless
    // that press is the one that made the note current.
    if (!current->IsVisible())
      ActivateControl(current.Get(), true);
    else if (!m_focusPending)
      DeactivateControl(current.Get(), false);
    Redraw();
  } else if (onLink && m_settings->GetFollowLinks() && IsSameAnnot(pressed.Get(), hit.Get())) {
    // Only a release on the link the press landed on follows it.
    Navigate(hit.Get());
  }
  return onLink;
}

bool CViewerPDFController::ControlPointer(int32_t x, int32_t y, uint32_t flags) {
  const uint32_t action = flags & PointerActionMask;
  ISmartPtr<Controls::IControl> current(AsControl(m_canvas->GetCurrentObject()));
  if (current && current->IsVisible() && current->IsActive()) {
    const int32_t result = ControlInput([&] { return current->OnPointer(x, y, flags); });
    if (result == Controls::ControlResultDone && current->GetKind() == Controls::ControlPopup) {
      // The popup's close button: hidden in edit mode 3 and no longer edited; what it holds is
      // written at its next commit.
      if (m_settings->GetPDFConfig()->GetEditMode() == 3) current->SetVisible(false);
      current->SetActive(false, &m_translator);
      Redraw();
    }
    // A release ends the press the control took, with the annotation's mouse-up trigger.
    if (action == PointerRelease && m_pressed &&
        (result != Controls::ControlResultNone || current->HitTest(x, y))) {
      m_pressed = false;
      m_pressedAnnot = nullptr;
      m_translator.FireAnnotEvent(TriggerMouseUp, CurrentAnnotation());
      if (result == Controls::ControlResultRedraw || result == Controls::ControlResultRedrawPass) Redraw();
      return true;
    }
    switch (result) {
      case Controls::ControlResultHandled:
      case Controls::ControlResultDone:
        return true;
      case Controls::ControlResultRedraw:
        Redraw();
        return true;
      case Controls::ControlResultRedrawPass:
        Redraw();
        return false;
      default:
        break;
    }
    if (current->HitTest(x, y) && action == PointerPress) return true;
  }
  if (action != PointerPress && action != PointerHold && action != PointerMove) return false;
  // Later entries lie on top: they are asked first. The entries are copied, since the triggers
  // reach handlers that may change the list.
  struct Candidate {
    ISmartPtr<PDF::IAnnot> annotation;
    ISmartPtr<Controls::IControl> control;
    int32_t page;
  };
  std::vector<Candidate> candidates;
  const std::vector<LiveEntry>& entries = m_live.GetEntries();
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    Controls::IControl* control = AsControl(e->control.Get());
    if (!control || control == current.Get() || !CPDFLiveLayer::IsShown(e->annotation.Get())) continue;
    // A control the pointer has just left hears the move too, so that its hover ends.
    if (control->HitTest(x, y) || (action == PointerMove && control->IsHovered()))
      candidates.push_back({e->annotation, ISmartPtr<Controls::IControl>(control), e->page});
  }
  for (const Candidate& c : candidates) {
    if (action == PointerPress) {
      m_pressed = true;
      m_pressedAnnot = c.annotation;
      m_translator.FireAnnotEvent(TriggerMouseDown, c.annotation.Get());
      SetCurrentObject(c.annotation.Get(), c.page);
      ControlInput([&] { return c.control->OnPointer(x, y, flags); });
      return true;
    }
    if (action == PointerHold) {
      SetCurrentObject(c.annotation.Get(), c.page);
      ControlInput([&] { return c.control->OnPointer(x, y, flags); });
      Redraw();
      return true;
    }
    if (c.control->OnPointer(x, y, flags) == Controls::ControlResultRedraw) Redraw();
  }
  return false;
}

bool CViewerPDFController::IsEditing() {
  Controls::IControl* current = AsControl(m_canvas->GetCurrentObject());
  return m_toolActive && current && current->GetKind() == Controls::ControlPopup && current->IsVisible();
}

bool CViewerPDFController::ToolPointer(int32_t x, int32_t y, uint32_t flags) {
  ISmartPtr<Controls::IControl> current(AsControl(m_canvas->GetCurrentObject()));
  if (!current || current->GetKind() != Controls::ControlPopup || !current->IsVisible() ||
      !current->IsActive())
    return false;
  switch (ControlInput([&] { return current->OnPointer(x, y, flags); })) {
    case Controls::ControlResultDone:
      // The close button: the popup is closed and written, and the tool has the input again.
      DeactivateControl(current.Get(), true);
      Redraw();
      break;
    case Controls::ControlResultRedraw:
      Redraw();
      break;
    default:
      break;
  }
  return true;
}

bool CViewerPDFController::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  ++m_busy;
  struct BusyGuard {
    uint32_t& busy;
    bool& focusPending;
    bool release;
    ~BusyGuard() {
      --busy;
      // Focus pending lasts until the release of the press that set it, whoever takes it.
      if (release) focusPending = false;
    }
  } guard{m_busy, m_focusPending, (flags & PointerActionMask) == PointerRelease};
  if (m_toolActive) return ToolPointer(x, y, flags);
  const uint32_t action = flags & PointerActionMask;
  if (ControlPointer(x, y, flags)) return true;
  if (auto* canvas = dynamic_cast<CCanvas*>(m_canvas)) {
    if (CControllerDynNotes* notes = canvas->GetLiveNotes(false); notes && notes->OnPointer(x, y, flags, 0))
      return true;
  }
  switch (action) {
    case PointerPress:
    case PointerRelease:
    case PointerDoubleTap:
    case PointerHold:
      return AnnotPointer(x, y, action);
    case PointerMove: {
      int32_t page = -1;
      ISmartPtr<PDF::IAnnot> hit = HitTest(x, y, m_settings->GetPDFConfig()->GetInteractiveAnnots(), page);
      if (!IsSameAnnot(hit.Get(), m_hover.Get()) && !m_pressed) {
        ISmartPtr<PDF::IAnnot> previous = std::move(m_hover);
        if (previous) m_translator.FireAnnotEvent(TriggerPointerExit, previous.Get());
        if (hit) m_translator.FireAnnotEvent(TriggerPointerEnter, hit.Get());
        m_hover = hit;
        m_hoverPage = hit ? page : -1;
      }
      return false;
    }
    default:
      return false;
  }
}

bool CViewerPDFController::OnKey(uint32_t key, uint32_t flags) {
  if (!m_toolActive && key == kTabKey && (flags & KeyDown))
    if (TabToWidget((flags & KeyShift) != 0)) return true;
  // Keys for an annotation that is not shown go nowhere.
  if (PDF::IAnnot* current = CurrentAnnotation(); current && !CPDFLiveLayer::IsShown(current)) return true;
  ISmartPtr<Controls::IControl> control(AsControl(m_canvas->GetCurrentObject()));
  if (!control) return false;
  const int32_t result = ControlInput([&] { return control->OnKey(key, flags); });
  if (result == Controls::ControlResultRedraw) Redraw();
  return result == Controls::ControlResultHandled || result == Controls::ControlResultRedraw;
}

void CViewerPDFController::SetViewFocus(bool focused) {
  ISmartPtr<Controls::IControl> control(AsControl(m_canvas->GetCurrentObject()));
  const bool popup = control && control->GetKind() == Controls::ControlPopup;
  if (!focused) {
    if (m_pressed) OnPointer(-1, -1, PointerRelease);
    if (popup) {
      SetControlActive(control.Get(), false);
    } else if (control && control->IsActive()) {
      control->SetActive(false, &m_translator);
      CommitControl(control.Get());
    }
  } else if (control && control->IsVisible() && !control->IsActive()) {
    if (popup)
      SetControlActive(control.Get(), true);
    else
      control->SetActive(true, &m_translator);
  }
  Redraw();
}

void CViewerPDFController::OnFocusChange(IRefObject*, int32_t, bool before) {
  if (!before) return;
  // What the control holds is written before it lets go, or a reactivation would drop it.
  ISmartPtr<Controls::IControl> control(AsControl(m_canvas->GetCurrentObject()));
  if (control && control->GetKind() == Controls::ControlPopup) {
    SetControlActive(control.Get(), false);
  } else if (control && control->IsActive()) {
    control->SetActive(false, &m_translator);
    CommitControl(control.Get());
  }
}

bool CViewerPDFController::TabToWidget(bool backwards) {
  if (!m_settings->GetPDFConfig()->GetWidgetSwitch()) return false;
  ISmartPtr<PDF::IAnnot> current(CurrentAnnotation());
  if (!current || current->GetSubtype() != kWidgetKind) return false;
  PDF::IPagesEx* pages = m_document->GetPages();
  const int32_t pageCount = static_cast<int32_t>(pages->GetCount());
  int32_t page = m_canvas->GetCurrentObjectPage();
  if (page < 0 || page >= pageCount) page = backwards ? pageCount - 1 : 0;
  for (; page >= 0 && page < pageCount; page += backwards ? -1 : 1) {
    ISmartPtr<PDF::IPageEx> pdfPage = pages->GetPage(static_cast<uint32_t>(page));
    ISmartPtr<PDF::IAnnotsEx> annots =
        pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
    const int32_t count = annots ? static_cast<int32_t>(annots->GetCount()) : 0;
    ISmartPtr<PDF::IAnnot> candidate;
    // Walked towards the current widget: the last eligible one passed is the one next to it.
    for (int32_t i = backwards ? 0 : count - 1; i >= 0 && i < count; i += backwards ? 1 : -1) {
      ISmartPtr<PDF::IAnnot> annot;
      try {
        annot = annots->GetAnnot(static_cast<uint32_t>(i));
      } catch (const CException&) {
        continue;
      }
      if (!annot) continue;
      if (IsSameAnnot(annot.Get(), current.Get())) break;
      if (IsEligibleWidget(annot.Get())) candidate = annot;
    }
    if (!candidate) continue;
    tq_rect rect;
    if (candidate->GetRect(rect)) {
      tq_matrix m;
      m_viewable->GetPageMatrix(static_cast<uint32_t>(page), m, 0, 72, 1, 0, 0);
      m.TransformRect(rect);
      m_canvas->ShowRect(page, rect, true, false);
    }
    m_live.AddWidgetEntry(candidate.Get(), page);
    SetCurrentObject(candidate.Get(), page);
    return true;
  }
  return false;
}

}  // namespace TQ::Viewer
