/*
 * Turns pointer input into strokes of an ink image that the tool creates for one page, or erases
 * strokes from it. Press chooses the page and opens a stroke or copies the present strokes, Move
 * adds points or erases, and EndDrag turns the result into an undo step. Pointer positions become
 * page points in ToPage and ink units through m_inkMatrix; for drawing, PageToView leads back to
 * the view. Reports run handlers of the app that may reset the tool, so members such as m_ink have
 * to be checked again, or held by a local reference, after ReportState.
 */
#include "engine/viewer/tools/tool_stylus.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// What a stroke is made of, kept apart from the image so that a step can bring it back.
struct StrokeData {
  tq_vector<tq_point> points;
  double width = 0;
};

// Copies values only, so the data outlives the stroke it came from. Points stay in ink units.
void ReadStroke(Graphics::IInkLineSegmentEx* stroke, StrokeData& out) {
  const uint32_t count = stroke->GetPointCount();
  out.points.resize(count);
  for (uint32_t i = 0; i < count; ++i) stroke->GetPoint(i, out.points[i]);
  out.width = stroke->GetWidth();
}

// Hands back the new stroke, so that CStrokeStep::Redo can remember which one it made.
Graphics::IInkLineSegmentEx* AppendStroke(Graphics::IInkImageEx* ink, const StrokeData& data) {
  Graphics::IInkLineSegmentEx* stroke = ink->AppendStroke();
  for (const tq_point& p : data.points) stroke->AddPoint(p);
  // Strokes refuse widths below one ink unit; such a stroke keeps the default.
  if (data.width >= 1) stroke->SetWidth(data.width);
  return stroke;
}

// Every stroke of an image, as an erasing drag found it or left it.
class CInkStrokes final : public CRefCounter<IRefObject> {
 public:
  // Takes a full copy at the moment of the call; later changes to the image do not reach it.
  explicit CInkStrokes(Graphics::IInkImageEx* ink) {
    const uint32_t count = ink->GetStrokeCount();
    m_strokes.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      ReadStroke(ink->GetStroke(i), m_strokes[i]);
      m_points += m_strokes[i].points.size();
    }
  }
  int32_t GetType() const override { return 0; }

  // The image's strokes become these. The stylus makes plain strokes, so points and width are
  // all there is to them.
  void Restore(Graphics::IInkImageEx* ink) const {
    while (ink->GetStrokeCount() > 0) ink->RemoveStroke(ink->GetStrokeCount() - 1);
    // Strokes go back in their stored order, so the order in the image is kept.
    for (const StrokeData& stroke : m_strokes) AppendStroke(ink, stroke);
  }
  uint64_t ByteCount() const { return m_points * sizeof(tq_point) + m_strokes.size() * sizeof(StrokeData); }

 private:
  ~CInkStrokes() override = default;
  tq_vector<StrokeData> m_strokes;
  uint64_t m_points = 0;
};

// One stroke drawn with the stylus.
class CStrokeStep final : public CRefCounter<IUndoOperation> {
 public:
  // The data is copied here, so the step must be made when the stroke is complete; points added
  // later would be missing after a redo.
  CStrokeStep(Graphics::IInkImageEx* ink, Graphics::IInkLineSegmentEx* stroke)
      : m_ink(ink), m_stroke(stroke) {
    ReadStroke(stroke, m_data);
  }
  int32_t GetType() const override { return 0; }

  void Undo() override {
    // The stroke is looked for, as the app may have changed the image since.
    for (uint32_t i = m_ink->GetStrokeCount(); i-- > 0;) {
      if (m_ink->GetStroke(i) != m_stroke.Get()) continue;
      m_ink->RemoveStroke(i);
      return;
    }
  }
  // Redo makes a new stroke object. The held pointer has to move to it, because Undo finds its
  // stroke by identity.
  void Redo() override { m_stroke.Assign(AppendStroke(m_ink.Get(), m_data)); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }
  uint64_t EstimateSize() override { return kUndoStepSize + m_data.points.size() * sizeof(tq_point); }

 private:
  ~CStrokeStep() override = default;
  ISmartPtr<Graphics::IInkImageEx> m_ink;
  ISmartPtr<Graphics::IInkLineSegmentEx> m_stroke;
  StrokeData m_data;
};

// One erasing drag: the strokes before and after it.
class CEraseStep final : public CRefCounter<IUndoOperation> {
 public:
  // The state after the drag is read from the image in this constructor, so the step must be built
  // after the last erasure and before anything else changes the ink.
  CEraseStep(Graphics::IInkImageEx* ink, CInkStrokes* before)
      : m_ink(ink), m_before(before), m_after(MakeRef<CInkStrokes>(ink)) {}
  int32_t GetType() const override { return 0; }

  void Undo() override { m_before->Restore(m_ink.Get()); }
  void Redo() override { m_after->Restore(m_ink.Get()); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }
  uint64_t EstimateSize() override { return kUndoStepSize + m_before->ByteCount() + m_after->ByteCount(); }

 private:
  ~CEraseStep() override = default;
  ISmartPtr<Graphics::IInkImageEx> m_ink;
  ISmartPtr<CInkStrokes> m_before;
  ISmartPtr<CInkStrokes> m_after;
};

// Records a step when the viewer records; whether it was pushed as the newest one.
class CStepRecord {
 public:
  void Push(IUndoStackEx* stack, IUndoOperation* step) {
    // Holds the step for the whole call, also when the stack is absent or not recording.
    ISmartPtr<IUndoOperation> hold(step);
    m_stack = stack;
    m_pushed = false;
    if (!stack || !stack->IsRecording(UndoRecordDefault)) return;
    const uint64_t before = stack->GetAppendCount();
    stack->Push(step);
    m_appended = stack->GetAppendCount();
    // A count that has grown, say from 5 to 6, shows that the stack took the step as a new entry;
    // an unchanged count leaves nothing to take back.
    m_pushed = m_appended != before;
  }
  // Undoes the step while it is still the newest done one; false when it was not recorded.
  bool TakeBack() {
    if (!m_pushed) return false;
    m_pushed = false;
    // A handler may have pushed another step or undone this one in the meantime. Undo would then
    // hit the wrong step, so the caller has to remove the stroke itself.
    if (m_stack->GetAppendCount() != m_appended || m_stack->GetRedoCount() != 0) return false;
    return m_stack->Undo();
  }

 private:
  IUndoStackEx* m_stack = nullptr;
  uint64_t m_appended = 0;
  bool m_pushed = false;
};

}  // namespace

CToolStylus::CToolStylus(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_stylus), m_controller(controller), m_tracker(false, 0) {
  Reset();
}

CToolStylus::~CToolStylus() = default;

// Lets go of the ink image without clearing it: an app that took it, and undo steps that refer to
// it, keep their own references. Base width and eraser size are settings and stay as they are.
void CToolStylus::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_eraser = false;
  m_pressureSum = 0;
  m_pressureCount = 0;
  m_dragging = false;
  m_pressed = false;
  m_eraseBefore = nullptr;
  m_erased = false;
  m_page = -1;
  m_ink = nullptr;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolStylus::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
}

void CToolStylus::SetPage(int32_t page) {
  // Page and image belong together until Reset, so a second call must not replace ink already
  // drawn.
  if (m_page >= 0 || m_ink) return;
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount())
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Graphics::IInkImageEx> ink;
  try {
    if (CApp* app = CApp::Instance()) ink = app->GetFactory()->CreateInkImage(nullptr);
  } catch (const CException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  if (!ink || ink->GetResolution() == 0) ThrowEngineError(ErrorInvalidParam);
  // Page and image are stored only after the checks, so a failed call leaves the tool without a
  // page.
  m_ink = ink;
  m_page = page;
  // Page units are taken as 1/72 inch: an image resolution of 144 gives scale 2, and a page of 612
  // x 792 gets bounds of 1224 x 1584 ink units.
  const double scale = ink->GetResolution() / 72.0;
  m_inkMatrix = tq_matrix::MakeScale(scale, scale);
  double width = 0, height = 0;
  m_canvas->GetPageSize(page, width, height);
  tq_rect box(0, 0, width, height);
  m_inkMatrix.TransformRect(box);
  m_ink->SetBounds(box);
  ReportState(tool_stylus_page_set);
  m_canvas->SendCode(viewer_event_redraw);
}

ISmartPtr<Graphics::IInkImageEx> CToolStylus::GetInkImage() { return m_ink; }

tq_rect CToolStylus::GetInkBounds() {
  if (!m_ink) ThrowEngineError(ErrorInvalidUse);
  tq_rect bounds;
  m_ink->GetBounds(bounds);
  tq_matrix toPage;
  // SetPage refuses an image resolution of 0, so the scale is never 0 here.
  if (m_inkMatrix.GetInverse(toPage)) toPage.TransformRect(bounds);
  return bounds;
}

// Changes the bounds only, not the strokes. Press and Move use them as the limit for new ink.
void CToolStylus::SetInkBounds(const tq_rect& bounds) {
  if (!m_ink || m_page < 0) ThrowEngineError(ErrorInvalidUse);
  tq_rect box = bounds;
  m_inkMatrix.TransformRect(box);
  m_ink->SetBounds(box);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolStylus::SetEraser(bool on) {
  if (on == m_eraser) return;
  // EndDrag chooses between stroke and erasure by m_eraser, so the drag must end before the flag
  // changes.
  if (m_dragging) EndDrag();
  m_eraser = on;
}

void CToolStylus::SetEraserSize(double size) {
  // NaN takes the smallest size.
  m_eraserSize = size >= kMinEraserSize ? std::min(size, kMaxEraserSize) : kMinEraserSize;
}

double CToolStylus::GetAveragePressure() const {
  return m_pressureCount ? m_pressureSum / m_pressureCount : 0.0;
}

void CToolStylus::AddPressureSample(uint32_t flags) {
  // Pen input (not touch) carries the pressure in thousandths in its low bits.
  if (flags < PointerDevicePen || flags > 0x1FFFFFFF || (flags & 0xFFFF) == 0) return;
  // From the tenth sample on, one average share is taken out before the new value goes in, which
  // needs no list of samples. With a sum of 5.0 from ten samples, a new 1.0 gives 5.0 - 0.5 + 1.0
  // = 5.5, an average of 0.55.
  if (m_pressureCount > kPressureSamples - 1) {
    m_pressureSum -= m_pressureSum / m_pressureCount;
    --m_pressureCount;
  }
  ++m_pressureCount;
  // A low part of 500 counts as pressure 0.5.
  m_pressureSum += (flags & 0xFFFF) / 1000.0;
}

// Also records the position as the last one seen, even when no page lies there; -1 means no page.
int32_t CToolStylus::PageUnder(int32_t x, int32_t y) {
  m_lastX = x;
  m_lastY = y;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  // The range is checked before the casts, as converting a negative or too large double to
  // uint32_t is undefined.
  if (sx < 0 || sy < 0 || sx > double(UINT32_MAX) || sy > double(UINT32_MAX)) return -1;
  return m_canvas->PageAtPoint(uint32_t(sx), uint32_t(sy));
}

// Converts for m_page, so a page must be set first.
tq_point CToolStylus::ToPage(int32_t x, int32_t y) const {
  const tq_point origin = m_canvas->GetViewOrigin();
  tq_point point{0, 0};
  m_canvas->ViewToPage(m_page, {double(x) - origin.x, double(y) - origin.y}, point);
  return point;
}

bool CToolStylus::OutsideView(int32_t x, int32_t y) const {
  // Both sides are widened to 64 bits, so that signed positions and view sizes compare by value.
  // Without a viewer no position counts as outside.
  return m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                      int64_t{y} > int64_t{m_viewer->GetViewHeight()});
}

bool CToolStylus::HasInk() const {
  if (!m_ink) return false;
  const uint32_t count = m_ink->GetStrokeCount();
  // One stroke with a single point does not count as ink; two or more strokes count whatever their
  // length.
  return count >= 2 || (count == 1 && m_ink->GetStroke(0)->GetPointCount() >= 2);
}

tq_matrix CToolStylus::PageToView() const {
  tq_matrix view;
  m_canvas->GetPageMatrix(m_page, view);
  const tq_point origin = m_canvas->GetViewOrigin();
  view.Translate(origin.x, origin.y, true);
  return view;
}

bool CToolStylus::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_controller) return false;
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y, flags);
    case PointerRelease:
      // The release position adds no point: the stroke ends where the last move left it.
      return EndDrag();
    case PointerMove:
      return Move(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      return Move(x, y, flags);
    case PointerExit:
      return m_dragging && EndDrag();
    default:
      return false;
  }
}

bool CToolStylus::Press(int32_t x, int32_t y, uint32_t flags) {
  // A press during a drag means that its release never came, so the earlier stroke or erasure is
  // completed first.
  if (m_dragging) EndDrag();
  m_pressureCount = 0;
  m_pressureSum = 0;
  if (m_canvas->GetPageCount() == 0) return false;
  const int32_t under = PageUnder(x, y);
  // Once a page is set, a press outside the ink bounds is only reported, with a state that tells
  // whether there is ink to keep. It starts no drag.
  if (m_ink && m_page >= 0 && !GetInkBounds().Contains(ToPage(x, y))) {
    ReportState(HasInk() ? tool_stylus_outside_ink : tool_stylus_outside_empty);
    m_canvas->SendCode(viewer_event_redraw);
    return false;
  }
  if (under < 0) return false;
  SetPage(under);
  if (!m_ink) return false;
  m_lastPoint = ToPage(x, y);
  if (!m_eraser) {
    m_ink->AppendStroke();
    if (ReportState(tool_stylus_stroke_started)) {
      m_ink->RemoveStroke(m_ink->GetStrokeCount() - 1);
      return true;
    }
    // A handler may have reset the tool.
    if (!m_ink || m_ink->GetStrokeCount() == 0) return true;
    tq_point at = m_lastPoint;
    m_inkMatrix.TransformPoint(at);
    m_ink->GetStroke(m_ink->GetStrokeCount() - 1)->AddPoint(at);
  } else {
    // Kept as a plain IRefObject because the header does not know CInkStrokes. The copy must be
    // made before the first erasure, or undo could not bring everything back.
    m_eraseBefore = ISmartPtr<IRefObject>(MakeRef<CInkStrokes>(m_ink.Get()).Get());
    m_erased = false;
  }
  AddPressureSample(flags);
  // Set last, so that each early return above leaves no drag behind.
  m_dragging = true;
  m_pressed = true;
  return true;
}

bool CToolStylus::Move(int32_t x, int32_t y, uint32_t flags) {
  if (!m_dragging || !m_ink) return m_dragging;
  if (m_autoScroll && m_scroller) {
    m_scroller->CheckAutoScroll(m_page, x, y, flags);
  } else if (OutsideView(x, y)) {
    // The drag goes on, but positions outside the view add no ink and erase nothing.
    return true;
  }
  m_lastX = x;
  m_lastY = y;
  tq_point point = ToPage(x, y);
  // Ink stays inside the image's bounds, so that the bounds hold every point of it.
  const tq_rect bounds = GetInkBounds();
  point.x = std::clamp(point.x, bounds.x, bounds.x + bounds.width);
  point.y = std::clamp(point.y, bounds.y, bounds.y + bounds.height);
  if (m_eraser) {
    // Erases along the whole way from the last point, so that a fast drag leaves no gaps between
    // two events.
    tq_point a = m_lastPoint, b = point;
    m_inkMatrix.TransformPoint(a);
    m_inkMatrix.TransformPoint(b);
    // An eraser of 30 page units at an ink scale of 2 is 60 ink units wide.
    const double width = m_eraserSize * m_inkMatrix.GetMaxScale();
    if (m_ink->Erase(a, b, width)) {
      m_erased = true;
      if (ReportState(tool_stylus_erased)) {
        TakeBackDrag();
        return true;
      }
    }
  } else if (m_ink->GetStrokeCount() > 0) {
    AddPressureSample(flags);
    tq_point at = point;
    m_inkMatrix.TransformPoint(at);
    Graphics::IInkLineSegmentEx* stroke = m_ink->GetStroke(m_ink->GetStrokeCount() - 1);
    stroke->AddPoint(at);
    // The width applies to the whole stroke, which is therefore redone with the running average at
    // each move. A base of 8 at average 0.5 gives 4, and at 0.1 the 0.8 is raised to 1. A base of
    // 0, or input without pressure, gives 0 and leaves the width alone.
    const double width = m_baseWidth * GetAveragePressure();
    // The image takes no width below one ink unit: a light touch draws the thinnest line.
    if (width > 0) stroke->SetWidth(std::max(width, 1.0));
  }
  m_lastPoint = point;
  // The report above may have ended the drag through a reset, which is why the flag is read again.
  if (m_dragging) m_canvas->SendCode(viewer_event_redraw);
  return m_dragging;
}

// EndDrag has not yet recorded a step for this drag, so putting the copied strokes back is enough
// and the undo stack stays untouched.
void CToolStylus::TakeBackDrag() {
  // The refused report has finished the tool; what the drag did goes with it.
  if (m_ink && m_eraseBefore) static_cast<CInkStrokes*>(m_eraseBefore.Get())->Restore(m_ink.Get());
  m_eraseBefore = nullptr;
  m_erased = false;
  m_dragging = false;
  m_pressed = false;
  m_canvas->SendCode(viewer_event_redraw);
}

bool CToolStylus::EndDrag() {
  if (!m_dragging) return false;
  if (m_scroller) m_scroller->Stop();
  // Cleared before any report, so that a handler which calls back into the tool finds no drag to
  // end twice.
  m_dragging = false;
  m_pressed = false;
  if (m_ink && !m_eraser && m_ink->GetStrokeCount() > 0) {
    const uint32_t last = m_ink->GetStrokeCount() - 1;
    Graphics::IInkLineSegmentEx* stroke = m_ink->GetStroke(last);
    // A tap leaves one point, which is no stroke; it goes without a report or an undo step.
    if (stroke->GetPointCount() < 2) {
      m_ink->RemoveStroke(last);
    } else {
      // Local references keep the image and the stroke alive for the clean-up below, even if the
      // handler resets the tool.
      ISmartPtr<Graphics::IInkImageEx> ink = m_ink;
      ISmartPtr<Graphics::IInkLineSegmentEx> added(stroke);
      CStepRecord record;
      record.Push(m_canvas->GetUndoStack(), MakeRef<CStrokeStep>(ink.Get(), stroke).Get());
      // The step is already on the stack when the app is asked. On refusal it is undone; if that
      // is not possible, the stroke is looked up and removed directly.
      if (ReportState(tool_stylus_stroke_added) && !record.TakeBack()) {
        for (uint32_t i = ink->GetStrokeCount(); i-- > 0;) {
          if (ink->GetStroke(i) != added.Get()) continue;
          ink->RemoveStroke(i);
          break;
        }
      }
    }
  } else if (m_ink && m_eraser && m_erased && m_eraseBefore) {
    // Reached only when something was erased; an eraser drag that touched no ink leaves no undo
    // step.
    ISmartPtr<IRefObject> before = std::move(m_eraseBefore);
    CStepRecord record;
    record.Push(m_canvas->GetUndoStack(),
                MakeRef<CEraseStep>(m_ink.Get(), static_cast<CInkStrokes*>(before.Get())).Get());
  }
  m_eraseBefore = nullptr;
  m_erased = false;
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

void CToolStylus::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_ink || m_page < 0 || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  const tq_matrix view = PageToView();
  // The tracker serves only as a frame here and takes no pointer input, so it is filled anew from
  // the ink bounds for each drawing.
  m_tracker.Reset();
  m_tracker.SetMatrix(view);
  m_tracker.SetRect(GetInkBounds());
  // The shade is drawn before the ink, which would otherwise be covered by it.
  if (m_tracker.ShadeOpacity() > 0) {
    tq_rect shade = GetInkBounds();
    view.TransformRect(shade);
    drawing->DrawRectangle(shade, m_tracker.ShadeColor(), false, 0, m_tracker.ShadeOpacity(), 0, nullptr,
                           false);
  }
  m_tracker.Draw(drawing, nullptr, tracker_line_frame);
  drawing->DrawInk(m_ink.Get(), view);
  if (m_eraser && m_dragging) {
    tq_point centre = m_lastPoint;
    view.TransformPoint(centre);
    // An eraser size of 30 gives a radius of 15 page units, or 30 view pixels when the page is
    // shown at scale 2.
    const double radius = view.ScaleLength(m_eraserSize / 2);
    drawing->DrawEllipse(centre, m_tracker.LineColor(tracker_line_frame), true, radius,
                         m_tracker.LineWidth(tracker_line_frame), 0, 1.0, 0);
  }
}

}  // namespace TQ::Viewer
