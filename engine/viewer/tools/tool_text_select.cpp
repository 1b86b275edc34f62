/*
 * Turns pointer input into a half-open range of character indexes on one page, held in
 * m_selection, and copies its quads to m_region. OnPointer sends a press to Press, which loads the
 * page's text when needed; Move then extends the range and OnRelease settles it, reports it and
 * makes the tool the canvas's current object or clears that. Points and boxes are compared in the
 * page's 72 dpi view, while reaches and drag thresholds start as pixels and m_scale links the two.
 * DrawOverlay also computes the touch handle positions that Press and Move read, so these are as
 * recent as the last drawing. Report handlers may take the controller away in the middle of a
 * call.
 */
#include "engine/viewer/tools/tool_text_select.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/content/text/text_region.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

constexpr uint32_t kStateStarted = 2;
constexpr uint32_t kStateSelected = 3;
constexpr uint32_t kStateChanged = 20;
constexpr uint32_t kStateHandleGrabbed = 21;
constexpr uint32_t kStateAboutToStart = 22;
// A mouse press becomes a drag once the pointer has left this many pixels on either axis.
constexpr int32_t kDragThreshold = 6;

// Null unless level 4 is on, so callers test the result once and skip building the line otherwise.
Log::ILog* Log4() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(4) ? log : nullptr;
}

void LogText(const char* text) {
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: " << text;
  }
}

tq_point Middle(const tq_point& a, const tq_point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Keeps a flag set for a scope, also while an error unwinds.
class CFlagGuard {
 public:
  explicit CFlagGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
  // Restores the earlier value instead of writing false, so an inner guard on the same flag
  // doesn't end an outer one.
  ~CFlagGuard() { m_flag = m_old; }
  CFlagGuard(const CFlagGuard&) = delete;
  CFlagGuard& operator=(const CFlagGuard&) = delete;

 private:
  bool& m_flag;
  bool m_old;
};

}  // namespace

CToolTextSelect::CToolTextSelect(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                 IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_select_text), m_controller(controller) {}

// Defaulted here because the header only forward-declares Content::ITextRegionEx, which the smart
// pointer member needs complete to release it.
CToolTextSelect::~CToolTextSelect() = default;

double CToolTextSelect::Dpi() { return double(m_settings->GetResolution()); }

void CToolTextSelect::Reset() {
  // SetCurrent holds this flag while the canvas replaces its current object. A Reset that arrives
  // from inside that call must not wipe the selection being installed.
  if (m_notifying) return;
  if (m_scroller) m_scroller->Stop();
  m_handle = -1;
  // The text region is kept, but a page of -1 makes the next press on a page load it again.
  m_page = -1;
  m_selection.SetRange(-1, -1);
  m_pressed = false;
  if (m_region) m_region->GetQuads().SetCount(0);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolTextSelect::SetController(IViewerDocController* controller) {
  // During SetCurrent this Reset does nothing, yet the controller is still replaced; that is why
  // the code tests m_controller again after reports.
  Reset();
  m_controller = controller;
}

// The end index is exclusive. A negative, reversed or empty range, or one past the end of the
// loaded text, gives null. The default options lack kLogicalOrder, so the text then comes back as
// the region delivers it.
ISmartPtr<IStr> CToolTextSelect::GetSelectedText() {
  const int32_t start = m_selection.GetStart(), end = m_selection.GetEnd();
  if (m_selection.IsEmpty() || !m_textRegion || start < 0 || end < start ||
      static_cast<uint32_t>(end) > m_textRegion->GetLength())
    return nullptr;
  ISmartPtr<IStr> text = m_textRegion->GetText(uint32_t(start), uint32_t(end));
  if (!text || (m_textOptions & kLogicalOrder) == 0) return text;
  const std::u16string ordered = ToLogicalOrder(std::u16string(text->GetView()));
  return CRefString::CreateFromWide(WString(ordered.begin(), ordered.end()));
}

std::u16string CToolTextSelect::ToLogicalOrder(const std::u16string& text) {
  if (text.empty()) return text;
  tq_array<uint16_t> classes;
  ISmartPtr<OS::ILocale> locale = OS::CSystemTools::Instance()->CreateLocale();
  // Classes are looked up by character position, so a count that differs from the text's length
  // makes them unusable.
  if (!locale || !locale->GetCharTypes(text.data(), uint32_t(text.size()), classes) ||
      classes.Count() != text.size())
    return text;
  const auto isBreak = [](char16_t c) { return c == u'\n' || c == u'\r'; };
  bool anyRtl = false;
  for (uint16_t c : classes) anyRtl |= c == OS::CharLayoutRightToLeft;
  if (!anyRtl) return text;
  std::u16string out = text;
  size_t i = 0;
  while (i < out.size()) {
    if (classes[uint32_t(i)] != OS::CharLayoutRightToLeft || isBreak(out[i])) {
      ++i;
      continue;
    }
    // A run goes from a right-to-left character to the last one before a left-to-right character
    // or line break. Neutral characters between are reversed with it, trailing ones stay put. With
    // capitals as right-to-left and spaces as neutral, "x CB A y" has its run at 2 to 5 and
    // becomes "x A BC y".
    size_t end = i;
    size_t lastRtl = i;
    while (end < out.size() && classes[uint32_t(end)] != OS::CharLayoutLeftToRight && !isBreak(out[end])) {
      if (classes[uint32_t(end)] == OS::CharLayoutRightToLeft) lastRtl = end;
      ++end;
    }
    for (size_t a = i, b = lastRtl; a < b; ++a, --b) std::swap(out[a], out[b]);
    // Only the characters were swapped, not their classes. Resuming after the run keeps the two
    // aligned for everything still to be read.
    i = lastRtl + 1;
  }
  return out;
}

// Needs word mode and a region of exactly one quad. The dividing line joins the middles of two
// opposite edges, and m_current is the press point, which Press copies there in word mode.
bool CToolTextSelect::IsPointRightOfWordMiddle() {
  if (!m_wordMode || !m_region || m_region->GetCount() != 1) return false;
  tq_quad q;
  m_region->GetAt(0, q);
  return Graphics::PointSideOfLine(Middle(q.p[2], q.p[3]), Middle(q.p[0], q.p[1]), m_current) == 16;
}

// With a negative page the point is left as it was.
int32_t CToolTextSelect::PageHitOnPage(int32_t page, int32_t x, int32_t y, tq_point& point) {
  const tq_point origin = m_canvas->GetViewOrigin();
  const tq_point surface{double(x) - origin.x, double(y) - origin.y};
  if (page >= 0) m_canvas->ViewToPage(page, surface, point);
  return page;
}

int32_t CToolTextSelect::PageHit(int32_t x, int32_t y, tq_point& point) {
  // Kept so that a pointer exit, handled in OnPointer, can end the press at the last known
  // position.
  m_lastX = x;
  m_lastY = y;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  int32_t page = -1;
  // Converting a negative or too large double to uint32_t is undefined, so such positions count as
  // off every page. With x = 5 and an origin of 20, sx is -15 and the page stays -1.
  if (sx >= 0 && sy >= 0 && sx <= double(UINT32_MAX) && sy <= double(UINT32_MAX))
    page = m_canvas->PageAtPoint(uint32_t(sx), uint32_t(sy));
  return PageHitOnPage(page, x, y, point);
}

void CToolTextSelect::SetCurrent(bool self) {
  // A handler of a report may have switched tools, which takes the controller away.
  if (self && (!m_controller || m_page < 0)) return;
  CFlagGuard guard(m_notifying);
  if (self)
    m_canvas->ReplaceCurrentObject(this, m_page);
  else
    m_canvas->ReplaceCurrentObject(nullptr, -1);
}

void CToolTextSelect::LoadPage(int32_t page) {
  tq_matrix matrix;
  // kLogicalOrder is masked out because GetSelectedText applies it here, not the controller.
  ISmartPtr<IRefObject> object =
      m_controller->GetTextRegions(uint32_t(page), matrix, m_textOptions & ~kLogicalOrder);
  m_textRegion = ISmartPtr<Content::ITextRegionEx>(dynamic_cast<Content::ITextRegionEx*>(object.Get()));
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "CToolTextSelect: Text Region ";
    log->WritePointer(m_textRegion.Get());
  }
  // The tool works in the page's view at 72 dpi, where the canvas converts pointer positions to.
  if (m_textRegion) matrix.TransformQuadList(m_textRegion->GetRegion());
  // Must follow the transform: SelectWord compares the selection's boxes with pointer positions in
  // the page's view.
  m_selection.Extract(m_textRegion.Get(), nullptr);
  m_page = page;
  m_textPage = page;
}

void CToolTextSelect::CopyQuadsToRegion() {
  if (!m_region) m_region = CApp::Instance()->GetFactory()->CreateRegion();
  m_selection.CopyRange(m_region.Get(), false);
}

void CToolTextSelect::UpdateRegion() {
  CopyQuadsToRegion();
  m_canvas->SendCode(viewer_event_redraw);
  m_region->Merge(0.5);
}

// Picks the box whose centre is nearest to m_ptBegin. Word mode selects that one box; otherwise
// the text region widens the hit to a word.
void CToolTextSelect::SelectWord() {
  if (m_page < 0) return;
  const std::vector<tq_rect>& boxes = m_selection.GetBoxes();
  const int32_t n = static_cast<int32_t>(boxes.size());
  if (Log::ILog* log = Log4()) {
    {
      LogLine line(log);
      line << "TQ: "
           << "CToolTextSelect: Select word bounds =" << n;
    }
    LogLine line(log);
    line << "TQ: "
         << "Pt ";
    log->WriteDouble(m_ptBegin.x);
    line << " ";
    log->WriteDouble(m_ptBegin.y);
  }
  // Ten millimetres in pixels, about 37.8 at 96 dpi. A box qualifies if it contains the point or
  // if its centre, scaled by m_scale, is nearer than this.
  const double reach = Dpi() * 10 / 25.4;
  int32_t winner = -1;
  double best = std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < n; ++i) {
    const tq_rect& b = boxes[size_t(i)];
    const double d = std::hypot(b.x + b.width / 2 - m_ptBegin.x, b.y + b.height / 2 - m_ptBegin.y);
    if (i < 10) {
      if (Log::ILog* log = Log4()) {
        LogLine line(log);
        line << "TQ: "
             << "Rect ";
        const double v[4] = {b.x, b.y + b.height, b.x + b.width, b.y};
        for (int k = 0; k < 4; ++k) {
          if (k) line << " ";
          log->WriteDouble(v[k]);
        }
      }
    }
    const bool inside = m_ptBegin.x >= b.x && m_ptBegin.x <= b.x + b.width && m_ptBegin.y >= b.y &&
                        m_ptBegin.y <= b.y + b.height;
    // The strict comparison keeps the earlier box on a tie. Containing the point only qualifies a
    // box; the nearest centre still decides.
    if ((inside || m_scale * d < reach) && d < best) {
      best = d;
      winner = i;
    }
  }
  if (m_wordMode) {
    if (winner >= 0)
      m_selection.SetRange(winner, winner + 1);
    else
      m_selection.SetRange(-1, -1);
    UpdateRegion();
  } else {
    if (winner < 0 || !m_textRegion) return;
    if (Log::ILog* log = Log4()) {
      LogLine line(log);
      line << "TQ: "
           << "CToolTextSelect: Select word hit to bound" << winner;
    }
    uint32_t start = uint32_t(winner);
    // The range uses start as it stands after this call. A negative result leaves the selection
    // and the current object untouched.
    const int32_t end = m_textRegion->GetWordBounds(start);
    if (end < 0) return;
    if (Log::ILog* log = Log4()) {
      LogLine line(log);
      line << "TQ: "
           << "CToolTextSelect: Select word " << start << "-" << end;
    }
    if (!m_selection.SameRange(int32_t(start), end)) {
      m_selection.SetRange(int32_t(start), end);
      ReportState(kStateChanged);
    }
  }
  SetCurrent(true);
}

bool CToolTextSelect::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (!m_controller || m_suspended) return false;
  // A report handler may drop the last outside reference, so this one keeps the tool alive until
  // the call returns.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y);
    case PointerDoubleTap:
      DoubleTap(x, y, flags);
      return true;
    case PointerMove:
      return Move(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      // Scrolling moves the page under a still pointer, so a running drag is updated, while false
      // leaves the wheel event unhandled.
      Move(x, y, flags);
      return false;
    case PointerExit:
      return m_pressed ? OnRelease(m_lastX, m_lastY) : false;
    default:
      return false;
  }
}

bool CToolTextSelect::Press(int32_t x, int32_t y, uint32_t flags) {
  m_bTouch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  m_bWasDrag = false;
  const int32_t page = PageHit(x, y, m_ptBegin);
  if (Log::ILog* log = Log4()) {
    LogText("Begin select");
    if (page >= 0) {
      {
        LogLine line(log);
        line << "TQ: "
             << "Page " << page;
      }
      {
        LogLine line(log);
        line << "TQ: "
             << "dpi=" << m_settings->GetResolution() << " Zoom=";
        log->WriteDouble(m_canvas->GetZoom());
      }
      {
        LogLine line(log);
        line << "TQ: "
             << "Horz=" << m_canvas->GetScrollX() << " Vert=" << m_canvas->GetScrollY();
      }
      {
        LogLine line(log);
        line << "TQ: "
             << "W=" << m_canvas->GetContentWidth() << " H=" << m_canvas->GetContentHeight();
      }
      LogLine line(log);
      line << "TQ: "
           << "m_ptBegin=";
      log->WriteDouble(m_ptBegin.x);
      line << " ";
      log->WriteDouble(m_ptBegin.y);
    }
  }
  // A touch press on the same page may be aimed at a handle or at the selection itself, so the
  // range survives until that is decided below.
  if (!m_bTouch || page != m_page) {
    m_selection.SetRange(-1, -1);
    m_region = CApp::Instance()->GetFactory()->CreateRegion();
  }
  m_pressX = x;
  m_pressY = y;
  if (page < 0) {
    m_page = -1;
    m_pressed = false;
    m_selection.Clear();
    m_textRegion.Reset();
    m_textPage = -1;
    return true;
  }
  if (!m_controller) return true;
  if (m_selection.IsEmpty()) {
    const int32_t previous = m_page;
    // The handler sees the pressed page during the report. If it doesn't cancel, the old value
    // returns so the load test below still notices a page change or an earlier Reset.
    m_page = page;
    bool handled = true;
    if (ReportState(kStateAboutToStart, &handled)) return handled;
    if (!m_controller) return true;
    m_page = previous;
  }
  // After a canceled press on page 4 with the text of page 3 loaded, m_page is 4 but m_textPage is
  // 3, so the next press on page 4 still loads it.
  if (page != m_page || page != m_textPage || !m_textRegion) LoadPage(page);
  // Word mode completes within the press: it returns before m_pressed is set, so no drag starts
  // from here.
  if (m_wordMode) {
    m_current = m_ptBegin;
    SelectWord();
    const bool empty = m_selection.IsEmpty();
    ReportState(empty ? kToolStateFinished : kStateSelected);
    return !(m_bTouch && !empty);
  }
  bool grabbed = false;
  bool keep = false;
  if (m_bTouch) {
    m_scale = Dpi() * m_canvas->GetZoom() / 72;
    if (!m_selection.IsEmpty()) {
      // Five millimetres on screen, in page units. The resolution cancels out: about 14.17 at zoom
      // 1 and 7.09 at zoom 2.
      const double tolerance = Dpi() * 5 / 25.4 / m_scale;
      // The end handle is tested first and wins when both are within reach.
      if ((m_ptBegin - m_endHandle).Length() < tolerance) {
        m_handle = 2;
        grabbed = true;
      } else if ((m_ptBegin - m_startHandle).Length() < tolerance) {
        m_handle = 1;
        grabbed = true;
      }
    }
    if (!grabbed) {
      m_handle = -1;
      if (m_region) {
        if (m_region->Contains(m_ptBegin.x, m_ptBegin.y)) {
          keep = true;
        } else {
          m_selection.SetRange(-1, -1);
          m_region->GetQuads().SetCount(0);
        }
      }
    }
  }
  m_pressed = true;
  ReportState(grabbed ? kStateHandleGrabbed : kStateStarted);
  if (!keep) SetCurrent(true);
  return !grabbed;
}

bool CToolTextSelect::Move(int32_t x, int32_t y, uint32_t flags) {
  if (!m_pressed || m_page < 0) return false;
  if (m_autoScroll && m_scroller) {
    m_scroller->CheckAutoScroll(m_page, x, y, flags);
  } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                          int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
    return true;
  }
  // Off the pressed page the move is consumed and the range stays as it was.
  if (PageHit(x, y, m_current) != m_page) return true;
  if (!m_bWasDrag) {
    // From a press at x = 100, a move to 105 is ignored and 106 starts the drag. Once started, it
    // stays a drag even if the pointer comes back.
    if (std::abs(x - m_pressX) < kDragThreshold && std::abs(y - m_pressY) < kDragThreshold) return false;
    m_bWasDrag = true;
  }
  tq_point begin = m_ptBegin, end = m_current;
  if (m_bTouch) {
    // Touch extends a selection only by a grabbed handle; any other touch move is left unhandled.
    if (m_handle == -1) return false;
    if (m_handle == 1) {
      // Handles lie outside the text. Subtracting the offset moves the point back to the middle of
      // the quad's edge, where characters can be hit.
      begin = m_current - m_startOffset;
      end = m_endHandle - m_endOffset;
    } else {
      begin = m_startHandle - m_startOffset;
      end = m_current - m_endOffset;
    }
  }
  if (m_selection.Select(begin, end, m_bTouch, m_handle)) {
    ReportState(kStateChanged);
    UpdateRegion();
  }
  return true;
}

bool CToolTextSelect::OnRelease(int32_t x, int32_t y) {
  if (m_scroller) m_scroller->Stop();
  if (!m_pressed || m_page < 0) return false;
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "CToolTextSelect: m_bTouch =" << m_bTouch << "m_bWasDrag = " << m_bWasDrag;
  }
  // A touch that holds no handle acts as a tap and selects the word at m_ptBegin, the press point.
  if (m_bTouch && m_handle == -1) {
    tq_point point;
    if (PageHit(x, y, point) == m_page && m_region && m_region->Contains(point.x, point.y)) {
      // A tap inside the selection keeps it.
      m_pressed = false;
      return true;
    }
    SelectWord();
    if (Log::ILog* log = Log4()) {
      LogLine line(log);
      line << "TQ: "
           << "CToolTextSelect: Select Word beg=" << m_selection.GetStart()
           << " end=" << m_selection.GetEnd();
    }
    UpdateRegion();
  }
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "CToolTextSelect: Notify beg=" << m_selection.GetStart() << " end=" << m_selection.GetEnd()
         << " reg=";
    log->WritePointer(m_textRegion.Get());
  }
  // Cleared before the reports, so a move that arrives during one isn't taken for a drag.
  m_pressed = false;
  if (m_selection.GetStart() < m_selection.GetEnd() && m_textRegion) {
    const bool canceled = ReportState(kStateSelected);
    // A handler that cancels the report keeps the tool from being the current object.
    SetCurrent(!canceled);
  } else {
    SetCurrent(false);
    ReportState(kToolStateFinished);
  }
  return true;
}

void CToolTextSelect::DoubleTap(int32_t x, int32_t y, uint32_t flags) {
  if (m_doubleTapAsTouch || (flags & PointerDeviceTouch) != 0) {
    // The release that follows behaves as a tap.
    m_bTouch = true;
    return;
  }
  m_bTouch = false;
  // The loaded boxes belong to m_page, so a double click on another page can't be matched against
  // them.
  if (PageHit(x, y, m_ptBegin) != m_page || m_page < 0) return;
  SelectWord();
  CopyQuadsToRegion();
  m_canvas->SendCode(viewer_event_redraw);
  m_region->Merge(0.5);
}

void CToolTextSelect::DrawOverlay(Graphics::IDrawingContext* target) {
  if (!m_bTouch || m_selection.IsEmpty() || m_page < 0 || !m_controller || m_suspended || !m_region ||
      m_region->GetCount() == 0)
    return;
  const double reach = Dpi() * 2.5 / 25.4;
  // A handle sits 2.5 mm beyond the end of a quadrilateral's edge, along it.
  const auto place = [&](const tq_point& a, const tq_point& b, tq_point& handle, tq_point& offset) {
    const tq_point m = Middle(a, b);
    const tq_point v = m - a;
    const double length = v.Length();
    offset = v;
    if (length != 0) {
      // For an edge from (0,0) to (0,20) and a gap of 5, the middle is (0,10), the factor 1.5 and
      // the offset (0,15), which puts the handle at (0,25). A zero-length edge would divide by
      // zero, so it keeps the old handle.
      offset = v * ((reach / m_scale + length) / length);
      handle = m + offset;
    }
  };
  tq_quad first, last;
  m_region->GetAt(0, first);
  m_region->GetAt(m_region->GetCount() - 1, last);
  // Done before the target is checked, since Press and Move need the handles even when nothing can
  // be drawn.
  place(first.p[0], first.p[2], m_startHandle, m_startOffset);
  place(last.p[1], last.p[3], m_endHandle, m_endOffset);
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  tq_matrix matrix;
  m_canvas->GetPageMatrix(m_page, matrix);
  const tq_point origin = m_canvas->GetViewOrigin();
  // Adds back the view origin that PageHitOnPage subtracts from pointer positions.
  matrix.Translate(origin.x, origin.y, true);
  const ColorRecord white = MakeRGB(255, 255, 255), black = MakeRGB(0, 0, 0);
  // Iterates over copies: the transform must not alter the stored handles, which stay in page
  // units for hit tests.
  for (tq_point centre : {m_startHandle, m_endHandle}) {
    matrix.TransformPoint(centre);
    drawing->DrawEllipse(centre, white, false, reach, 0, 0, 1, 0);
    drawing->DrawEllipse(centre, black, true, reach, 2.5, 0, 1, 0);
  }
}

}  // namespace TQ::Viewer
