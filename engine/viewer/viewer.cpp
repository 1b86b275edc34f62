/*
 * Ties one document, its controller, the current tool and the canvas together for a host. Input
 * goes to the host first, then to the tool or the controller; canvas and settings events come back
 * through OnEvent, which updates the drawing state and forwards most of them to the host. Draw
 * works in passes: it returns true while work is left and is then called again without restart.
 * Between draws the finished page picture stays in a layer, so a pure move of the view redraws
 * just the strips it uncovered. Replacing the document goes through AttachStep and is refused
 * while the host handles an event.
 */
#include "engine/viewer/viewer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/media/av/player.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/viewer/custom_controller.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/page_pass.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tool_annot.h"
#include "engine/viewer/tools/tool_cropper.h"
#include "engine/viewer/tools/tool_eraser.h"
#include "engine/viewer/tools/tool_free_text.h"
#include "engine/viewer/tools/tool_ink.h"
#include "engine/viewer/tools/tool_lens.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/tools/tool_rect_mark.h"
#include "engine/viewer/tools/tool_shape.h"
#include "engine/viewer/tools/tool_snapshot.h"
#include "engine/viewer/tools/tool_stylus.h"
#include "engine/viewer/tools/tool_text_box.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/tools/tool_tracker.h"
#include "engine/viewer/xps_controller.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Viewer {

namespace {

void LogLine5(const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(5)) return;
  LogLine line(log);
  line << "TQ: " << text;
}

// Scheme 0 and 2: the codes that are no assigned virtual key become 0.
bool IsUnassignedKey(uint32_t k) {
  return k == 0x00 || k == 0x07 || k == 0x0A || k == 0x0B || k == 0x0E || k == 0x0F || k == 0x16 ||
         k == 0x1A || (k >= 0x3A && k <= 0x40) || k == 0x5E || (k >= 0x88 && k <= 0x8F) ||
         (k >= 0x92 && k <= 0x9F) || k >= 0xA6;
}

// A translation table filled in order: the incoming key is the index and the entry the resulting
// key. Add does not check the capacity, so a table must stay within 256 entries.
struct KeyTable {
  uint8_t keys[256] = {};
  uint32_t count = 0;
  void Add(uint32_t key) { keys[count++] = static_cast<uint8_t>(key); }
  void AddRange(uint32_t first, uint32_t last) {
    for (uint32_t k = first; k <= last; ++k) Add(k);
  }
};

// The order of the entries is the mapping. The 0x00 in fifth place holds index 4, so that index 5
// gives 0x0C; the range from 0x20 then starts at index 18. There are 122 entries, and TranslateKey
// gives 0 for an index past them.
const KeyTable& SchemeThree() {
  static const KeyTable table = [] {
    KeyTable t;
    for (uint32_t k : {0x00, 0x03, 0x08, 0x09, 0x00, 0x0C, 0x0D, 0x13, 0x14, 0x15, 0x17, 0x18, 0x19, 0x1B,
                       0x1C, 0x1D, 0x1E, 0x1F})
      t.Add(k);
    t.AddRange(0x20, 0x39);
    t.AddRange(0x41, 0x5D);
    t.AddRange(0x5F, 0x87);
    t.Add(0x90);
    t.Add(0x91);
    t.AddRange(0xA0, 0xA5);
    return t;
  }();
  return table;
}

// As in the table above, position decides: index 9 gives 0x20 and index 20 gives 0x30. An entry
// added in the middle would shift the meaning of every later index.
const KeyTable& SchemeFour() {
  static const KeyTable table = [] {
    KeyTable t;
    for (uint32_t k : {0x00, 0x08, 0x09, 0x0D, 0x10, 0x11, 0x12, 0x14, 0x1B}) t.Add(k);
    t.AddRange(0x20, 0x28);
    t.Add(0x2D);
    t.Add(0x2E);
    t.AddRange(0x30, 0x39);
    t.AddRange(0x41, 0x5A);
    // This range precedes the one from 0x60 although its codes are higher: indices 56 to 67 give
    // 0x70 to 0x7B, and 68 to 79 give 0x60 to 0x6B. Sorting the two would change the mapping.
    t.AddRange(0x70, 0x7B);
    t.AddRange(0x60, 0x6B);
    t.Add(0x6D);
    t.Add(0x6E);
    return t;
  }();
  return table;
}

// The kind number of PDF documents.
constexpr int32_t kPDFDocumentKind = 11;
// The object kind of regions.
constexpr int32_t kRegionKind = 7;

OS::ID2DLibrary* Graphics2D() { return OS::CSystemTools::Instance()->GetD2DLibrary(); }

// Holds a count up for the length of a scope.
class CDepthGuard {
 public:
  explicit CDepthGuard(uint32_t& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthGuard() { --m_depth; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;

 private:
  uint32_t& m_depth;
};

// A lock of a 32-bit bitmap's rectangle (null: all) and where its rows are.
struct CPixelRows {
  TComPtr<IWICBitmapLock> lock;
  uint8_t* data = nullptr;
  uint32_t stride = 0, width = 0, height = 0;

  // False means the rows must not be used. The data pointer belongs to the lock, so it holds just
  // as long as this object keeps the lock; destroying the object unlocks the bitmap.
  bool Open(IWICBitmap* bitmap, const WICRect* rect, uint32_t flags) {
    WICPixelFormatGUID format{};
    uint32_t size = 0;
    if (!bitmap || FAILED(bitmap->GetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppPBGRA ||
        FAILED(bitmap->Lock(rect, flags, lock.ReleaseAndGetAddressOf())) || !lock ||
        FAILED(lock->GetSize(&width, &height)) || FAILED(lock->GetStride(&stride)) ||
        FAILED(lock->GetDataPointer(&size, &data)) || !data || width == 0 || height == 0)
      return false;
    // The last row needs no padding behind it: 10 pixels by 3 rows with a stride of 48 need 48 * 2
    // + 40 = 136 bytes, not 144. The products are taken in 64 bits so that they cannot wrap.
    return stride >= uint64_t{width} * 4 && size >= uint64_t{stride} * (height - 1) + uint64_t{width} * 4;
  }
  uint8_t* Row(uint32_t y) const { return data + size_t{stride} * y; }
};

// The context's own memory bitmap of `width` x `height` pixels at 96 dpi, where the viewer can
// move its pixels itself; null otherwise.
IWICBitmap* OwnPixels(Graphics::IDrawingContext* context, uint32_t width, uint32_t height) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  // At 96 dpi a drawing unit is one pixel, which lets the callers use view coordinates as pixel
  // indices.
  if (!drawing || drawing->GetDpi() != 96.0) return nullptr;
  IWICBitmap* bitmap = drawing->GetWICBitmap();
  uint32_t w = 0, h = 0;
  if (!bitmap || FAILED(bitmap->GetSize(&w, &h)) || w != width || h != height) return nullptr;
  return bitmap;
}

// Moves the bitmap's pixels by (dx, dy), each less than its side; what the move uncovers keeps
// its old pixels.
bool MovePixels(IWICBitmap* bitmap, int32_t dx, int32_t dy) {
  CPixelRows rows;
  if (!rows.Open(bitmap, nullptr, WICBitmapLockRead | WICBitmapLockWrite)) return false;
  const int64_t w = rows.width, h = rows.height;
  if (dx <= -w || dx >= w || dy <= -h || dy >= h) return false;
  // With a width of 100 and dx = -30, 70 pixels (280 bytes) of each row are copied from byte 120
  // to byte 0, so pixels 30 to 99 land on 0 to 69.
  const size_t bytes = size_t(w - (dx < 0 ? -dx : dx)) * 4;
  const size_t from = dx < 0 ? size_t(-dx) * 4 : 0, to = dx > 0 ? size_t(dx) * 4 : 0;
  const int64_t count = h - (dy < 0 ? -dy : dy);
  // Rows moving down are copied from the bottom up, so that none is overwritten before it is read.
  for (int64_t i = 0; i < count; ++i) {
    // With 5 rows and dy = 2, rows 2, 1 and 0 go to 4, 3 and 2 in that order. With dy = -2, rows
    // 2, 3 and 4 go to 0, 1 and 2.
    const int64_t y = dy > 0 ? count - 1 - i : i;
    const int64_t source = dy < 0 ? y - dy : y;
    const int64_t target = dy > 0 ? y + dy : y;
    // A purely sideways move reads and writes the same row, where the two ranges can overlap;
    // memcpy would not allow that.
    std::memmove(rows.Row(uint32_t(target)) + to, rows.Row(uint32_t(source)) + from, bytes);
  }
  return true;
}

// Copies the rectangle of `from` at (x, y) into `to` with its top left corner at (toX, toY).
bool CopyPixels(IWICBitmap* from, uint32_t x, uint32_t y, uint32_t width, uint32_t height, IWICBitmap* to,
                uint32_t toX, uint32_t toY) {
  const WICRect part{int32_t(x), int32_t(y), int32_t(width), int32_t(height)};
  CPixelRows source;
  if (!source.Open(from, &part, WICBitmapLockRead)) return false;
  const WICRect area{int32_t(toX), int32_t(toY), int32_t(width), int32_t(height)};
  CPixelRows target;
  if (!target.Open(to, &area, WICBitmapLockRead | WICBitmapLockWrite)) return false;
  // The locks report their own sizes. Unless both match the request, the row loop would read or
  // write past a locked rectangle.
  if (target.width != width || target.height != height || source.width != width || source.height != height)
    return false;
  for (uint32_t row = 0; row < height; ++row)
    std::memcpy(target.Row(row), source.Row(row), size_t{width} * 4);
  return true;
}

// The layer keeps the view's pixels wrapped about a shift: view pixel (x, y) lies at
// ((x + shift x) mod width, (y + shift y) mod height). The view falls into up to four parts, each
// kept in one piece, the layer's pixels moved by `offset` from the view's.
struct WrappedPart {
  tq_rect view;
  int64_t offsetX, offsetY;
};
size_t WrappedParts(int64_t width, int64_t height, int64_t shiftX, int64_t shiftY, WrappedPart parts[4]) {
  size_t n = 0;
  // A width of 100 with a shift of 30 gives the cuts 0, 70 and 100: view columns 0 to 69 lie at
  // layer columns 30 to 99 (offset 30), and 70 to 99 at 0 to 29 (offset -70). The shifts must lie
  // from 0 to below the side.
  const int64_t xs[3] = {0, width - shiftX, width}, ys[3] = {0, height - shiftY, height};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      // A shift of 0 leaves the second interval empty, so an unshifted layer yields a single part.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      parts[n++] = {{double(xs[i]), double(ys[j]), double(xs[i + 1] - xs[i]), double(ys[j + 1] - ys[j])},
                    i == 0 ? shiftX : shiftX - width,
                    j == 0 ? shiftY : shiftY - height};
    }
  }
  return n;
}

}  // namespace

uint32_t CViewer::TranslateKey(uint32_t scheme, uint32_t key) {
  switch (scheme) {
    case 0:
    case 2:
      // The test against 0xFF comes first because IsUnassignedKey counts everything from 0xA6 up
      // as unassigned; larger codes pass through unchanged.
      return key <= 0xFF && IsUnassignedKey(key) ? 0 : key;
    case 3: {
      const KeyTable& t = SchemeThree();
      return key < t.count ? t.keys[key] : 0;
    }
    case 4: {
      const KeyTable& t = SchemeFour();
      return key < t.count ? t.keys[key] : 0;
    }
    default:
      return key;
  }
}

namespace {
// Has no behaviour of its own: its identity is what the viewer registers with a document through
// AttachObserver.
class CViewerObserver final : public CRefCounter<IRefObject> {};
}  // namespace

CViewer::CViewer()
    : m_canvas(&m_settings), m_observer(MakeRef<CViewerObserver>()), m_thread(std::this_thread::get_id()) {
  // From here on the events of the canvas and the settings arrive in OnEvent, which may use any
  // member.
  m_canvas.SetEventSink(this);
  m_canvas.SetViewer(this);
  m_settings.SetEventSink(this);
}

// The document is detached while the host sink is still set, so the host hears of it. Only then is
// the sink cleared, and the controller, the document and the tool are released without further
// reports to the host.
CViewer::~CViewer() {
  StopAutoScroll();
  if (m_document) {
    LogLine5("Detach doc in viewer");
    try {
      AttachStep(nullptr);
      ShowPage(0, false);
    } catch (const CException&) {
      // A destructor does not raise: the document is released below either way.
    }
  }
  m_hostSink = nullptr;
  // Whoever compares a remembered generation with the present one finds every part changed,
  // whichever parts were in use.
  for (auto& generation : m_partGenerations) ++generation;
  m_snapshots.BreakAll();
  m_controller.Reset();
  m_document.Reset();
  m_tool.Reset();
  m_pass.reset();
  m_ownTarget.Reset();
  m_pageLayer.Reset();
}

// Does not call CheckThread and reads the counter with a single load. A part outside the array
// gives 0.
uint64_t CViewer::GetPartGeneration(ViewerPart part) const noexcept {
  const auto index = static_cast<size_t>(part);
  return index < std::size(m_partGenerations) ? m_partGenerations[index].load() : 0;
}

void CViewer::BumpPartGeneration(ViewerPart part) noexcept {
  const auto index = static_cast<size_t>(part);
  if (index < std::size(m_partGenerations)) ++m_partGenerations[index];
}

void CViewer::CheckThread() const {
  // Reference counts and the viewer's state are not guarded: one thread only.
  assert(std::this_thread::get_id() == m_thread);
}

// Forward raises the depth around the host's handler, so AttachDocument, RestoreSnapshot and
// SwitchDocument raise ErrorInvalidUse when called from inside one, before they change anything.
void CViewer::CheckNotSending() const {
  // A handler replacing the document would free the controller and tool its sender still uses.
  if (m_sendDepth != 0) ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<IViewableDocument> CViewer::GetDocument() {
  CheckThread();
  return m_document;
}

// View mode 2 counts as active as well, although SetToolMode accepts no tool there.
bool CViewer::ToolActiveFlag() { return m_toolMode != 0 || m_settings.GetViewMode() == 2; }

void CViewer::ToolGetsController() {
  if (m_tool) m_tool->SetController(m_controller.Get());
}

// Lets go of the old document and takes the new one, null leaving the viewer empty. It does no
// layout: each caller must follow with ShowPage or ShowDocument, also after an exception, which
// leaves the viewer without a document.
void CViewer::AttachStep(IViewableDocument* document) {
  BumpPartGeneration(ViewerPart::Document);
  BumpPartGeneration(ViewerPart::Notes);
  BumpPartGeneration(ViewerPart::Editor);
  BumpPartGeneration(ViewerPart::Player);
  m_canvas.ActivateMedia(nullptr, -1, nullptr);
  m_canvas.GetHistory().Reset();
  m_canvas.GetUndoStack()->Reset();
  m_canvas.GetUndoStack()->SetDOMService(nullptr);
  if (m_tool) m_tool->SetController(nullptr);
  // A field, annotation, control or text selection of the document must not outlive it as the
  // current object.
  if (IRefObject* current = m_canvas.GetCurrentObject()) {
    const int32_t kind = current->GetType();
    if ((kind >= 19 && kind <= 24) || kind == 8192 || kind == kTextSelectKind)
      m_canvas.ReplaceCurrentObject(nullptr, -1);
  }
  m_controller.Reset();
  if (m_document) {
    // Moved out before the event, so a handler that asks for the viewer's document already gets
    // null, while `old` keeps the document alive until its observer is removed.
    ISmartPtr<IViewableDocument> old = std::move(m_document);
    ISmartPtr<IBaseDocument> doc = ISmartPtr<IBaseDocument>::Adopt(old->GetDocument());
    // An open transaction of the viewer's stack would go on recording the document's edits.
    if (doc && doc->GetType() == kPDFDocumentKind)
      static_cast<PDF::IDocumentEx*>(doc.Get())->GetDOMService()->SetUndoManager(nullptr);
    CEvent_ViewerDoc event(viewer_event_doc_detach, doc.Get(), old.Get());
    m_canvas.SendEvent(&event);
    // Removing the observer comes last; after it the document is free for another viewer.
    old->AttachObserver(nullptr);
  }
  if (!document) return;
  ISmartPtr<IViewableDocument> next(document);
  // The observer registration is what refuses a document another viewer shows: it raises before
  // anything is kept.
  ISmartPtr<IBaseDocument> doc = ISmartPtr<IBaseDocument>::Adopt(next->AttachObserver(m_observer.Get()));
  m_document = next;
  try {
    // The controller of the document's kind: PDF, an XPS package or one of its fixed documents,
    // and every other kind through its viewable side.
    const int32_t kind = doc ? doc->GetType() : 0;
    if (kind == kPDFDocumentKind) {
      auto* pdf = static_cast<PDF::IDocumentEx*>(doc.Get());
      m_controller = ISmartPtr<IViewerDocController>::Adopt(
          new CViewerPDFController(&m_canvas, &m_settings, pdf, next.Get()));
      // From here the stack can begin PDF transactions, which it refuses while no service is set.
      m_canvas.GetUndoStack()->SetDOMService(pdf->GetDOMService());
    } else if (auto* package =
                   kind == XPS::CPackage::kKind ? dynamic_cast<XPS::CPackage*>(doc.Get()) : nullptr) {
      m_controller = MakeRef<CXPSPackageController>(&m_canvas, &m_settings, package, next.Get());
    } else if (auto* fixed =
                   kind == XPS::CDocument::kKind ? dynamic_cast<XPS::CDocument*>(doc.Get()) : nullptr) {
      m_controller = MakeRef<CXPSDocumentController>(&m_canvas, &m_settings, fixed, next.Get());
    } else {
      // Also reached when there is no base document, or when an object reports an XPS kind but is
      // not of the matching class.
      m_controller = MakeRef<CViewerCustomDocController>(&m_canvas, &m_settings, doc.Get(), next.Get());
    }
  } catch (...) {
    // Undoes what the try block may have set, in reverse order. Without the removal of the
    // observer, the document would stay marked as shown by a viewer that does not have it.
    m_controller.Reset();
    m_canvas.GetUndoStack()->SetDOMService(nullptr);
    m_document.Reset();
    next->AttachObserver(nullptr);
    throw;
  }
  // Sent once the controller exists, so a handler can already work with the new document; the tool
  // gets the controller afterwards.
  CEvent_ViewerDoc event(viewer_event_doc_attach, doc.Get(), next.Get());
  m_canvas.SendEvent(&event);
  ToolGetsController();
}

void CViewer::AttachDocument(IViewableDocument* document) {
  CheckThread();
  CheckNotSending();
  StopAutoScroll();
  // Attaching the document already shown keeps controller, history and snapshots and just lays it
  // out again at page 0. Null on an empty viewer does nothing beyond stopping the auto scroll.
  if (document == m_document.Get()) {
    if (!document) return;
    LogLine5("Relayout doc in viewer");
  } else {
    LogLine5(document ? "Attach doc in viewer" : "Detach doc in viewer");
    // Snapshots of a switch lead to each other: without this they would keep the old document.
    m_snapshots.BreakAll();
    try {
      AttachStep(document);
    } catch (...) {
      // The viewer stays empty and laid out as such; the caller hears the error.
      ShowPage(0, false);
      throw;
    }
  }
  ShowPage(0, false);
}

void CViewer::RestoreSnapshot(IViewerSnapshot* snapshot) {
  CheckThread();
  if (!snapshot) ThrowEngineError(ErrorInvalidParam);
  auto* own = dynamic_cast<CViewerSnapshot*>(snapshot);
  // A snapshot of another viewer is refused.
  if (!own || own->GetViewer() != static_cast<const void*>(this)) ThrowEngineError(ErrorInvalidUse);
  CheckNotSending();
  // Attaching sends events to the host, whose handler may drop its reference to the snapshot; this
  // one keeps it until the history has read it.
  ISmartPtr<CViewerSnapshot> held(own);
  ISmartPtr<IViewableDocument> document = own->GetDocument();
  // Unlike AttachDocument, this does not break the snapshots, so the two of a switch go on leading
  // to each other. A snapshot taken without a document empties the viewer.
  if (document.Get() != m_document.Get()) {
    try {
      AttachStep(document.Get());
    } catch (...) {
      ShowPage(0, false);
      throw;
    }
  } else {
    ToolGetsController();
  }
  // The layout has to exist before the history restores a position in it.
  m_canvas.ShowDocument(m_document.Get(), 0, false);
  m_canvas.GetHistory().Restore(&m_canvas, own);
  if (m_controller) m_controller->SetToolMode(ToolActiveFlag(), m_tool.Get());
}

void CViewer::SwitchDocument(IViewableDocument* document, uint32_t page, bool keepHistory) {
  CheckThread();
  // The current document is refused here, where AttachDocument would lay it out again. This check
  // and the page range come before any change, so a refused call leaves the view as it was.
  if (!document || document == m_document.Get()) ThrowEngineError(ErrorInvalidParam);
  if (page >= document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  CheckNotSending();
  ISmartPtr<IViewerSnapshot> first;
  // Taken before AttachStep, which resets the history and lets go of the document that the
  // snapshot has to remember.
  if (keepHistory && m_document) first = CreateSnapshot();
  try {
    AttachStep(document);
  } catch (...) {
    ShowPage(0, false);
    throw;
  }
  ShowPage(static_cast<int32_t>(page), false);
  if (!first) return;
  auto* previous = static_cast<CViewerSnapshot*>(first.Get());
  m_canvas.GetHistory().StartAfterSwitch(&m_canvas, previous);
  ISmartPtr<IViewerSnapshot> second = CreateSnapshot();
  // Joins the place left in the old document with the place reached in the new one, so both
  // snapshots must exist, and the second can be made only after the page is shown.
  CViewerSnapshot::AddSwitch(previous, static_cast<CViewerSnapshot*>(second.Get()));
}

ISmartPtr<IViewerSnapshot> CViewer::CreateSnapshot() {
  CheckThread();
  ISmartPtr<CViewerSnapshot> snapshot = m_canvas.GetHistory().MakeSnapshot(&m_canvas);
  snapshot->SetDocument(m_document.Get());
  snapshot->SetViewer(this);
  // Registration is what lets BreakAll reach the snapshot later, when the document is replaced or
  // the viewer goes.
  m_snapshots.Register(snapshot.Get());
  return ISmartPtr<IViewerSnapshot>(snapshot.Get());
}

void CViewer::SetViewSize(uint32_t width, uint32_t height) {
  CheckThread();
  if (width == m_viewWidth && height == m_viewHeight) return;
  // The bitmaps have the old size and go before the canvas hears of the new one, so a redraw that
  // follows creates them afresh. Clearing the finished flag stops MoveLayer from reusing a
  // picture.
  m_pageLayer.Reset();
  m_layerFinished = false;
  m_ownTarget.Reset();
  m_viewWidth = width;
  m_viewHeight = height;
  m_canvas.SetViewSize(width, height);
}

// Abandons a page pass and any strips still to be drawn, but leaves the page layer's pixels. The
// strip index stays as it is, because MoveLayer sets it to 0 before it lists new strips.
void CViewer::DropPass() {
  m_pass.reset();
  m_stripLayer.Reset();
  m_strips.clear();
}

void CViewer::ApplyRenderOptions(Graphics::IDrawingContext* context) {
  context->SetFontMode(static_cast<int32_t>(m_settings.GetRenderOptionB()));
  context->SetTextAntialias(static_cast<int32_t>(m_settings.GetRenderOptionC()));
  context->SetFilterKind(static_cast<int32_t>(m_settings.GetRenderOptionD()));
  context->SetQualityLevel(static_cast<int32_t>(m_settings.GetRenderOptionA()));
  if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context))
    drawing->SetTextColor(m_settings.GetContextColor());
}

bool CViewer::DrawPages(Graphics::IDrawingContext* layer, bool restart, const tq_rect* clip) {
  ApplyRenderOptions(layer);
  // True means that work is left. A pass dropped in the meantime, as by an invalidation, also
  // gives true, so the picture does not count as finished.
  if (!restart) return m_pass ? m_pass->DrawPages(layer) : true;
  const tq_rect area = clip ? *clip : tq_rect{0, 0, double(m_viewWidth), double(m_viewHeight)};
  m_pass = std::make_unique<CPagePass>(&m_canvas, &m_settings, m_controller.Get(), m_document.Get(), area);
  return m_pass->StartPass(layer);
}

// Collects what the layer's picture depends on apart from the view's position. MoveLayer compares
// it with the state at the last restart, so a new setting that affects drawing belongs here too;
// otherwise a scroll would keep pixels drawn under the old value.
CViewer::LayerState CViewer::CurrentLayerState() {
  LayerState state;
  state.zoom = m_canvas.GetZoom();
  state.rotation = m_canvas.GetRotation();
  state.width = m_viewWidth;
  state.height = m_viewHeight;
  state.document = m_document.Get();
  state.controller = m_controller.Get();
  IViewerConfigPDF* pdf = m_settings.GetPDFConfig();
  const uint32_t numbers[] = {m_settings.GetResolution(),
                              m_settings.GetRenderOptionA(),
                              m_settings.GetRenderOptionB(),
                              m_settings.GetRenderOptionC(),
                              m_settings.GetRenderOptionD(),
                              m_settings.GetDrawFlags(),
                              m_settings.GetViewMode(),
                              m_settings.GetPageGap(),
                              m_settings.GetBorderWidth(),
                              m_settings.GetMarginH(),
                              m_settings.GetCacheDelay(),
                              pdf->GetShownAnnots(),
                              static_cast<uint32_t>(pdf->GetEditMode()),
                              static_cast<uint32_t>(pdf->GetWidgetSwitch())};
  // Catches a number added to the list without enlarging the array in LayerState, which the copy
  // below would overrun.
  static_assert(sizeof numbers == sizeof state.numbers);
  std::copy(std::begin(numbers), std::end(numbers), state.numbers);
  const ColorRecord* colours[] = {&m_settings.GetBackgroundColor(), &m_settings.GetPageColor(),
                                  &m_settings.GetFrameColor(), &m_settings.GetContextColor()};
  for (size_t i = 0; i < 4; ++i) std::copy(colours[i]->data, colours[i]->data + 3, state.colours[i]);
  return state;
}

// True when the finished picture can be kept and just m_strips drawn; after a move by (0, 0) that
// list is empty. False asks for a whole pass and leaves no strips.
bool CViewer::MoveLayer() {
  m_strips.clear();
  m_stripAt = 0;
  if (!m_layerFinished || !m_layerMoveOnly || !m_pageLayer) return false;
  // A thumbnail selection frames its pages without a layout change.
  if (CViewerThumbs* thumbs = m_canvas.GetThumbs(); thumbs && thumbs->GetSelectedCount() > 0) return false;
  if (!(CurrentLayerState() == m_layerState)) return false;
  const tq_point origin = m_canvas.GetViewOrigin();
  // The view origin is the opposite of a scroll position: when it grows by mx, the picture moves
  // right by mx.
  const double mx = origin.x - m_layerOrigin.x, my = origin.y - m_layerOrigin.y;
  const int64_t w = m_viewWidth, h = m_viewHeight;
  // A fraction of a pixel would need resampling, and a move by a full side leaves no pixel to
  // keep. The negated comparisons also turn away values that are not numbers.
  if (mx != std::floor(mx) || my != std::floor(my) || !(std::abs(mx) < double(w)) ||
      !(std::abs(my) < double(h)))
    return false;
  IWICBitmap* pixels = OwnPixels(m_pageLayer.Get(), m_viewWidth, m_viewHeight);
  if (!pixels) return false;
  const int32_t dx = static_cast<int32_t>(mx), dy = static_cast<int32_t>(my);
  // Drawing is closed first, so that everything drawn has reached the bitmap before its pixels are
  // read or moved.
  if (m_pageLayer->IsDrawing()) m_pageLayer->EndDraw();
  if (!m_tool) {
    // The pixels stay where they are: the view's corner moves over them.
    m_layerShiftX = static_cast<int32_t>(((m_layerShiftX - dx) % w + w) % w);
    m_layerShiftY = static_cast<int32_t>(((m_layerShiftY - dy) % h + h) % h);
  } else if (m_layerShiftX != 0 || m_layerShiftY != 0 ||
             ((dx != 0 || dy != 0) && !MovePixels(pixels, dx, dy))) {
    // What a tool draws on the pages goes in at view positions: the pixels move with the view.
    return false;
  }
  // The rows the move uncovered across the view, then the columns beside the rest.
  if (dy != 0) m_strips.push_back({0, dy < 0 ? double(h + dy) : 0, double(w), double(std::abs(dy))});
  // The columns leave out the rows already listed, so nothing is drawn twice. In an 800 x 600
  // view, a move by (10, -20) gives the rows 580 to 599 in full width, and columns 0 to 9 for the
  // rows 0 to 579.
  const int64_t top = dy > 0 ? dy : 0, bottom = dy < 0 ? h + dy : h;
  if (dx != 0)
    m_strips.push_back(
        {dx < 0 ? double(w + dx) : 0, double(top), double(std::abs(dx)), double(bottom - top)});
  return true;
}

// Draws each strip into a small bitmap of its own and copies it into the layer. True means that
// work is left. False means either that all strips are done or that one failed; the caller tells
// them apart by whether m_stripAt has reached the end of the list.
bool CViewer::DrawStrips() {
  while (m_stripAt < m_strips.size()) {
    // A copy, not a reference: DropPass may clear the list while the pages are being drawn.
    const tq_rect strip = m_strips[m_stripAt];
    bool more;
    if (!m_pass) {
      auto* layer = dynamic_cast<Graphics::IDrawingContextEx*>(m_pageLayer.Get());
      ISmartPtr<Graphics::ID2DContext> made =
          layer ? layer->CreateCompatibleContext(uint32_t(strip.width), uint32_t(strip.height), nullptr)
                : nullptr;
      // The strip's pixels are copied by hand later, so a context without an accessible bitmap of
      // exactly this size is of no use.
      if (!made || !OwnPixels(made.Get(), uint32_t(strip.width), uint32_t(strip.height))) return false;
      m_stripLayer = ISmartPtr<Graphics::IDrawingContext>(made.Get());
      ApplyRenderOptions(m_stripLayer.Get());
      m_pass =
          std::make_unique<CPagePass>(&m_canvas, &m_settings, m_controller.Get(), m_document.Get(),
                                      tq_rect{0, 0, strip.width, strip.height}, tq_point{strip.x, strip.y});
      more = m_pass->StartPass(m_stripLayer.Get());
    } else {
      ApplyRenderOptions(m_stripLayer.Get());
      more = m_pass->DrawPages(m_stripLayer.Get());
    }
    // An event sent during the drawing can drop the pass and its layer. The strip then counts as
    // unfinished, and nothing is copied.
    if (!m_pass || !m_stripLayer) return true;
    if (more) return true;
    if (m_stripLayer->IsDrawing()) m_stripLayer->EndDraw();
    IWICBitmap* from = OwnPixels(m_stripLayer.Get(), uint32_t(strip.width), uint32_t(strip.height));
    IWICBitmap* to = OwnPixels(m_pageLayer.Get(), m_viewWidth, m_viewHeight);
    WrappedPart parts[4];
    const size_t count = WrappedParts(m_viewWidth, m_viewHeight, m_layerShiftX, m_layerShiftY, parts);
    for (size_t i = 0; i < count; ++i) {
      // A strip may cross the seam of the wrapped layer and is then copied in pieces. After a move
      // by 30 in a view 100 wide the shift is 70, and the strip of columns 0 to 29 goes to layer
      // columns 70 to 99, which held what left the view.
      const tq_rect piece = strip.GetOverlap(parts[i].view);
      if (piece.width <= 0 || piece.height <= 0) continue;
      if (!CopyPixels(from, uint32_t(piece.x - strip.x), uint32_t(piece.y - strip.y), uint32_t(piece.width),
                      uint32_t(piece.height), to, uint32_t(int64_t(piece.x) + parts[i].offsetX),
                      uint32_t(int64_t(piece.y) + parts[i].offsetY)))
        return false;
    }
    // The next turn of the loop, or the next call, takes the missing pass as the sign to begin a
    // new strip.
    m_pass.reset();
    m_stripLayer.Reset();
    ++m_stripAt;
  }
  return false;
}

void CViewer::DrawHighlight(Graphics::IDrawingContext* target) {
  // The current object's outline in the focus colour, when it is a region on a visible page;
  // search results and text selections bring their own regions with their code.
  const int32_t page = m_canvas.GetCurrentObjectPage();
  IRefObject* object = m_canvas.GetCurrentObject();
  if (page < 0 || !object) return;
  ISmartPtr<Graphics::IRegion> region;
  if (object->GetType() == kRegionKind) {
    region = ISmartPtr<Graphics::IRegion>(dynamic_cast<Graphics::IRegion*>(object));
  } else if (object->GetType() == kTextSelectKind) {
    if (auto* selection = dynamic_cast<IToolTextSelectEx*>(object)) region = selection->GetSelectionRegion();
  }
  if (!region) return;
  // Page matrices are of use only for pages in view; an object on another page is not outlined.
  const std::vector<int32_t>& visible = m_canvas.GetVisiblePages();
  if (std::find(visible.begin(), visible.end(), page) == visible.end()) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!region || !drawing) return;
  tq_matrix matrix;
  m_canvas.GetPageMatrix(page, matrix);
  const tq_point origin = m_canvas.GetViewOrigin();
  // The page matrix leads to surface coordinates, and adding the view origin turns these into
  // positions in the view.
  matrix.Translate(origin.x, origin.y, true);
  const double inflation = 0;
  drawing->DrawQuads(region.Get(), m_settings.GetFocusColor(), matrix, 1, 1, inflation);
}

void CViewer::DrawFinished(Graphics::IDrawingContext* target, Graphics::IDrawingContext* layer) {
  // DrawPages has set the options on the layer alone, so a separate target needs them before
  // anything is drawn on it.
  if (target != layer) {
    target->SetFontMode(static_cast<int32_t>(m_settings.GetRenderOptionB()));
    target->SetTextAntialias(static_cast<int32_t>(m_settings.GetRenderOptionC()));
    target->SetFilterKind(static_cast<int32_t>(m_settings.GetRenderOptionD()));
    target->SetQualityLevel(static_cast<int32_t>(m_settings.GetRenderOptionA()));
  }
  // These go on the target, not on the layer: the layer keeps the plain pages, which can be moved
  // and shown again without old outlines. The tool's overlay comes last and covers the others.
  DrawHighlight(target);
  if (m_controller) m_controller->DrawLiveLayer(target);
  if (m_tool) m_tool->DrawOverlay(target);
  DropPass();
}

// Returns true while the picture is unfinished; the caller repeats the call without restart until
// it gets false. An invalidation in between drops the pass, and a new restart is then needed.
bool CViewer::Draw(Graphics::IDrawingContext* target, bool restart, const tq_rect* clip) {
  CheckThread();
  // The entry holds what a handler called from inside it might release.
  ISmartPtr<IViewerDocController> controller = m_controller;
  ISmartPtr<ITool> tool = m_tool;
  ISmartPtr<IViewer> self(this);
  // Without a layer the pages go straight to the target. A missing target asks for one too, as the
  // viewer then draws into a bitmap of its own.
  const bool useLayer = m_settings.GetPageLayer() || (tool && tool->UsesPageLayer()) ||
                        m_settings.GetPDFConfig()->GetEditMode() != 0 ||
                        m_settings.GetPDFConfig()->GetWidgetSwitch() || !target;
  ISmartPtr<Graphics::IDrawingContext> own;
  if (!target) {
    if (!m_ownTarget && m_viewWidth != 0 && m_viewHeight != 0) {
      ISmartPtr<Graphics::CD2DBitmapContext> bitmap =
          Graphics2D()->CreateBitmapContext(m_viewWidth, m_viewHeight, 96.0, 96.0, false);
      m_ownTarget = ISmartPtr<Graphics::IDrawingContext>(bitmap.Get());
    }
    // Without a given target, a view with no width or height has nothing to draw into and counts
    // as finished.
    if (!m_ownTarget) return false;
    own = m_ownTarget;
    target = own.Get();
  }
  auto* targetEx = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (targetEx) targetEx->SetResolution(double(m_settings.GetResolution()));
  Graphics::IDrawingContext* layer = target;
  bool result = false;
  if (useLayer) {
    if (!m_pageLayer && targetEx) {
      ISmartPtr<Graphics::ID2DContext> compatible =
          targetEx->CreateCompatibleContext(m_viewWidth, m_viewHeight, nullptr);
      m_pageLayer = ISmartPtr<Graphics::IDrawingContext>(compatible.Get());
      // A new layer holds no picture, so a call meant to continue a pass must begin one. If no
      // layer can be made, the pages are drawn straight to the target.
      restart = true;
      m_layerDirty = true;
      m_layerFinished = false;
    }
    if (m_pageLayer) layer = m_pageLayer.Get();
  }
  // A clean layer skips the page drawing altogether: result stays false, and the call just copies
  // the layer and draws the outlines and overlays anew.
  if (layer == target || m_layerDirty) {
    const bool wasDirty = m_layerDirty || layer == target;
    if (layer == target) {
      // The clip applies to direct drawing alone. A layer is drawn for the whole view, since later
      // calls show it in full.
      result = DrawPages(layer, restart, clip);
    } else {
      // When only the view moved since the layer's picture was finished, the picture moves with
      // it and only the strips the move uncovered are drawn.
      bool strips = !restart && !m_strips.empty();
      // A tool that came during the strips' pass draws on the pages at view positions, which the
      // shifted layer does not keep: the view is drawn whole.
      if (strips && tool && (m_layerShiftX != 0 || m_layerShiftY != 0)) {
        DropPass();
        strips = false;
        restart = true;
      }
      if (restart) {
        // MoveLayer compares the view with the origin, state and flags of the last finished
        // picture, so it must run before the lines below overwrite them.
        strips = MoveLayer();
        m_layerFinished = false;
        // Stays true until OnEvent sees a layout change, or an invalidation that no move of the
        // view preceded.
        m_layerMoveOnly = true;
        m_layerOrigin = m_canvas.GetViewOrigin();
        m_layerState = CurrentLayerState();
        if (strips) ++m_movedRedraws;
      }
      // A whole pass draws the view as it is.
      if (restart && !strips) m_layerShiftX = m_layerShiftY = 0;
      result = strips ? DrawStrips() : DrawPages(layer, restart, nullptr);
      if (strips && !result && m_stripAt < m_strips.size()) {
        // A strip that could not be drawn apart: the whole picture is drawn instead.
        m_strips.clear();
        m_pass.reset();
        m_stripLayer.Reset();
        strips = false;
        m_layerShiftX = m_layerShiftY = 0;
        // The failed attempt may have left the layer partly updated, so a fresh pass covers all of
        // it with the shift back at 0.
        result = DrawPages(layer, true, nullptr);
      }
      if (!result && tool && wasDirty) {
        auto* layerEx = dynamic_cast<Graphics::IDrawingContextEx*>(layer);
        if (!strips) {
          // Drawn once, when the pages are complete, so that it lies above them and becomes part
          // of the layer.
          tool->DrawOnPages(layer);
        } else if (layerEx) {
          // What the tool draws on the pages is kept where it moved with them.
          for (const tq_rect& strip : m_strips) {
            const bool opened = layer->BeginDraw();
            // Clipped to the strip, because outside it the tool's marks have already moved with
            // the pixels and would be drawn a second time. With a tool the shift is 0, so view and
            // layer positions agree.
            layerEx->PushClip(&strip);
            tool->DrawOnPages(layer);
            layerEx->PushClip(nullptr);
            if (opened) layer->EndDraw();
          }
        }
      }
      // An unfinished layer stays dirty, which makes the next call enter this block again and
      // continue the pass.
      m_layerDirty = result;
      if (!result) m_layerFinished = true;
    }
  }
  if (layer != target) {
    // The layer's drawing is closed before it serves as the source of the copy; an unfinished pass
    // opens it again on the next call.
    if (layer->IsDrawing()) layer->EndDraw();
    if (!target->IsDrawing()) target->BeginDraw();
    if (auto* layerEx = dynamic_cast<Graphics::IDrawingContextEx*>(layer)) {
      if (m_layerShiftX == 0 && m_layerShiftY == 0) {
        layerEx->DrawToContext(target, nullptr, false, 0, 0);
      } else if (targetEx) {
        // Each part is clipped to its place in the view, and the whole layer is drawn displaced by
        // the opposite of its offset: with an offset of 30, layer column 30 appears at view column
        // 0.
        WrappedPart parts[4];
        const size_t count = WrappedParts(m_viewWidth, m_viewHeight, m_layerShiftX, m_layerShiftY, parts);
        for (size_t i = 0; i < count; ++i) {
          targetEx->PushClip(&parts[i].view);
          layerEx->DrawToContext(target, nullptr, false, double(-parts[i].offsetX),
                                 double(-parts[i].offsetY));
          targetEx->PushClip(nullptr);
        }
      }
    }
  }
  // An unfinished picture is shown as it stands, without outlines and overlays, which wait for the
  // last call.
  if (!result) DrawFinished(target, layer);
  if (target->IsDrawing()) target->EndDraw();
  return result;
}

void CViewer::ShowPage(int32_t page, bool keepPosition) {
  CheckThread();
  StopAutoScroll();
  // The tool gets the controller before the layout, whose events can already reach the tool
  // through OnEvent.
  ToolGetsController();
  m_canvas.ShowDocument(m_document.Get(), page, keepPosition);
  if (m_controller) m_controller->SetToolMode(ToolActiveFlag(), m_tool.Get());
  if (CViewerThumbs* thumbs = m_canvas.GetThumbs()) thumbs->ClearSelection();
}

void CViewer::Refresh(bool clearCache, bool reloadController) {
  CheckThread();
  if (clearCache && m_tool) m_tool->OnLayoutChanged();
  if (reloadController && m_controller) m_controller->Refresh(ToolActiveFlag(), m_tool.Get());
  // Comes back through OnEvent, which marks the layer dirty and drops a running pass.
  m_canvas.SendCode(viewer_event_invalidate);
}

void CViewer::SetToolMode(uint32_t mode) {
  CheckThread();
  // Mode 0 stays allowed in view mode 2, since OnEvent uses it to remove the tool when that view
  // mode is switched on.
  if (m_settings.GetViewMode() == 2 && mode != 0) ThrowEngineError(ErrorInvalidUse);
  StopAutoScroll();
  if (mode == m_toolMode) return;
  if (m_tool) m_tool->SetController(nullptr);
  if (m_controller) m_controller->SetToolMode(ToolActiveFlag(), m_tool.Get());
  // The old tool is still the current one here, so the focus events of this call reach it before
  // it is replaced.
  m_canvas.SetCurrentObject(nullptr, -1);
  switch (mode) {
    case tool_mode_none:
    // The custom mode has no tool object, but its mode number is not 0: the tool counts as active
    // while input still goes to the controller.
    case tool_mode_custom:
      m_tool.Reset();
      break;
    case tool_mode_tracker:
      // The new pointer takes its own reference while the temporary from MakeRef is still alive,
      // that is, until the end of the statement. The cases below do the same.
      m_tool = ISmartPtr<ITool>(MakeRef<CToolTracker>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_select_text:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolTextSelect>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_annot:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolAnnot>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_ink:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolInk>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_eraser:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolEraser>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_shape:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolShape>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_free_text:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolFreeText>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_page_content:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolPageContent>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_text_box:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolTextBox>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_cropper:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolCropper>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_snapshot:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolSnapshot>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_lens:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolLens>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_rect_mark:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolRectMark>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    case tool_mode_stylus:
      m_tool = ISmartPtr<ITool>(MakeRef<CToolStylus>(&m_canvas, &m_settings, m_controller.Get()).Get());
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  // Faces of the tool that went, and of its editor, close now; the old tool's last reports
  // reached them open.
  BumpPartGeneration(ViewerPart::Tool);
  BumpPartGeneration(ViewerPart::Editor);
  // Set before the event below, so a handler that asks for the mode gets the new one.
  m_toolMode = mode;
  // Lives on the stack and stands in when no tool offers a state; a handler must not keep the
  // pointer past the event.
  CNoToolState none(mode, this);
  IToolState* state = &none;
  if (m_tool) {
    m_tool->Attach(&m_scroller, this);
    if (auto* own = dynamic_cast<IToolState*>(m_tool.Get())) state = own;
  }
  // A handler may change the tool again, which would free the object that `state` points into.
  ISmartPtr<ITool> keep = m_tool;
  CEvent_ToolActivity event(state);
  m_canvas.SendEvent(&event);
  // Reads the mode and the tool anew, so if a handler changed them, the controller hears of the
  // later choice.
  if (m_controller) m_controller->SetToolMode(ToolActiveFlag(), m_tool.Get());
}

void CViewer::SetFocused(bool active) {
  CheckThread();
  if (m_controller) m_controller->SetViewFocus(active);
  if (m_tool) m_tool->SetFocused(active);
}

bool CViewer::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  CheckThread();
  ISmartPtr<IViewerDocController> controller = m_controller;
  ISmartPtr<ITool> tool = m_tool;
  ISmartPtr<IViewer> self(this);
  const uint32_t action = flags & PointerActionMask;
  const bool touch = m_settings.GetTouchMode();
  // In touch mode no move precedes a press, so one is made up at the same place. The inner call
  // carries the move action and therefore does not repeat this.
  if (action == PointerPress && touch) OnPointer(x, y, (flags & ~PointerActionMask) | PointerMove);
  int32_t page = -1;
  if (action == PointerPress || action == PointerHold) {
    const tq_point origin = m_canvas.GetViewOrigin();
    // Turns the view position into a surface position: with an origin of -500, y = 20 becomes 520.
    // The subtraction is done in 64 bits, and a result outside the canvas's 32-bit range leaves
    // the page at -1.
    const int64_t sx = int64_t{x} - static_cast<int64_t>(origin.x),
                  sy = int64_t{y} - static_cast<int64_t>(origin.y);
    if (sx >= 0 && sy >= 0 && sx <= UINT32_MAX && sy <= UINT32_MAX)
      page = m_canvas.PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
  }
  CEvent_MouseActivity event(x, y, flags);
  // The host hears the input first, but its answer does not keep the input from a tool; it decides
  // below whether the controller gets it.
  const bool handled = m_canvas.SendEvent(&event);
  if (action == PointerReportOnly) return handled;
  const bool pressOrHold = action == PointerPress || action == PointerHold;
  bool result;
  // While the controller is editing, the input passes by the tool and goes on to the controller.
  if (m_toolMode != 0 && tool && (!controller || !controller->IsEditing())) {
    if (pressOrHold && page >= 0 && page != m_canvas.GetCurrentPage()) m_canvas.SetCurrentPage(page, false);
    // The tool's own state may ask for Control and Shift on every input.
    uint32_t toolFlags = flags;
    if (auto* state = dynamic_cast<IToolState*>(tool.Get())) {
      if (state->GetCtrlFlag()) toolFlags |= PointerControl;
      if (state->GetShiftFlag()) toolFlags |= PointerShift;
    }
    if (tool->OnPointer(x, y, toolFlags)) return true;
    // A press or release ends here even if the tool made no use of it; other actions that it
    // declines go on to the controller.
    if (action == PointerPress || action == PointerRelease) return true;
  }
  if (!handled) {
    if (pressOrHold && page >= 0 && page != m_canvas.GetCurrentPage()) m_canvas.SetCurrentPage(page, false);
    CViewerThumbs* thumbs = m_canvas.GetThumbs();
    if (pressOrHold && page >= 0 && thumbs && thumbs->GetSelectOnTap()) {
      thumbs->OnPageTap(static_cast<uint32_t>(page), flags & PointerModifierMask);
      result = true;
    } else {
      result = controller ? controller->OnPointer(x, y, flags) : false;
    }
  } else {
    result = true;
  }
  // After the release, a move to the largest coordinates takes the pointer away from whatever lay
  // under the finger.
  if (action == PointerRelease && touch)
    OnPointer(0x7FFFFFFF, 0x7FFFFFFF, (flags & ~PointerActionMask) | PointerMove);
  return result;
}

bool CViewer::OnKey(uint32_t key, uint32_t flags) {
  CheckThread();
  ISmartPtr<IViewerDocController> controller = m_controller;
  ISmartPtr<ITool> tool = m_tool;
  ISmartPtr<IViewer> self(this);
  // The host gets the key as it came in; the tool and the controller get it translated by the key
  // scheme.
  CEvent_KeyboardActivity event(key, flags);
  const bool handled = m_canvas.SendEvent(&event);
  const uint32_t scheme = m_settings.GetKeyScheme();
  if (m_toolMode != 0 && tool && (!controller || !controller->IsEditing())) {
    if (tool->OnKey(TranslateKey(scheme, key), flags)) return true;
  }
  if (handled) return true;
  return controller ? controller->OnKey(TranslateKey(scheme, key), flags) : false;
}

bool CViewer::OpenPopup(uint32_t page, IRefObject* annotation, bool show) {
  CheckThread();
  if (!annotation) ThrowEngineError(ErrorInvalidParam);
  if (page >= m_canvas.GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  const int32_t editMode = m_settings.GetPDFConfig()->GetEditMode();
  if (m_controller && editMode != 0) {
    // Any edit mode but 0 will do while no tool is set. With a tool, edit mode 3 and one of these
    // three tool modes are required, and every other case raises ErrorInvalidUse.
    if (m_toolMode == 0 || (editMode == 3 && (m_toolMode == 2 || m_toolMode == 5 || m_toolMode == 64)))
      return m_controller->OpenPopup(page, annotation, show);
  }
  ThrowEngineError(ErrorInvalidUse);
}

bool CViewer::ActivateMedia(Media::IPlayer* player, int32_t page, const tq_rect* rect) {
  CheckThread();
  if (player && (page < 0 || static_cast<uint32_t>(page) >= m_canvas.GetPageCount()))
    ThrowEngineError(ErrorOutOfRange);
  // Compared before the canvas takes the new player. Activating the same one again, as with
  // another rectangle, keeps the generation.
  if (player != m_canvas.GetMediaPlayer().GetPlayer().Get()) BumpPartGeneration(ViewerPart::Player);
  m_canvas.ActivateMedia(player, page, rect);
  return true;
}

ISmartPtr<Graphics::IBitmapDataEx> CViewer::RenderPage(uint32_t page, uint32_t width, uint32_t height) {
  CheckThread();
  if (!m_document || page >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // A side past the bitmap maximum would ask for gigabytes before drawing anything.
  if (width == 0 || height == 0 || width > kMaxRenderSide || height > kMaxRenderSide)
    ThrowEngineError(ErrorInvalidParam);
  if (!m_controller) return nullptr;
  double boxW = 0, boxH = 0;
  m_document->GetPageBox(page, boxW, boxH);
  const bool turned = m_canvas.GetRotation() % 180 != 0;
  double w = width, h = height;
  if (turned) std::swap(w, h);
  // The smaller ratio keeps the whole page inside the requested size: a 600 x 800 page in 300 x
  // 300 gives a scale of 0.375 and a bitmap of 225 x 300. For a quarter turn the request is
  // swapped first and the result swapped back.
  const double scale = (h / boxH <= w / boxW) ? h / boxH : w / boxW;
  uint32_t bw = std::max<uint32_t>(1, static_cast<uint32_t>(boxW * scale + 0.5));
  uint32_t bh = std::max<uint32_t>(1, static_cast<uint32_t>(boxH * scale + 0.5));
  if (turned) std::swap(bw, bh);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      Graphics2D()->CreateBitmapContext(bw, bh, 96.0, 96.0, false);
  if (!context) return nullptr;
  const double resolution = m_document->GetResolution();
  tq_matrix scaled;
  m_document->GetPageMatrix(page, scaled, static_cast<int32_t>(m_canvas.GetRotation()), resolution * scale, 1,
                            0, 0);
  tq_matrix unit;
  m_document->GetPageMatrix(page, unit, 0, resolution, 1, 0, 0);
  // Inverting the plain page matrix and combining it with the turned and scaled one gives DrawPage
  // the step from the page at its own resolution to the bitmap.
  unit.Invert();
  unit.Multiply(scaled, true);
  ISmartPtr<IViewerDocController> controller = m_controller;
  context->BeginDraw();
  context->Clear(m_settings.GetPageColor(), true, 1);
  controller->DrawPage(context.Get(), page, unit, true);
  context->EndDraw();
  return ISmartPtr<Graphics::IBitmapDataEx>(context->CreateStreamBitmap(false).Get());
}

void CViewer::SetEventSink(IViewerEvents* sink) {
  CheckThread();
  // Bit 0 of the flags given to SetHostSink reserves the sink: while it is set, this method
  // refuses to replace it, whereas SetHostSink still can.
  if (m_hostFlags & 1) ThrowEngineError(ErrorInvalidUse);
  m_hostSink = sink;
}

void CViewer::SetHostSink(IViewerEvents* sink, uint32_t flags) {
  CheckThread();
  m_hostSink = sink;
  m_hostFlags = flags;
}

Viewer::ICacheData* CViewer::GetOwnTargetCache() {
  CheckThread();
  return dynamic_cast<Viewer::ICacheData*>(m_ownTarget.Get());
}

bool CViewer::Forward(IViewerEvent* event) {
  if (!m_hostSink) return true;
  // The guard lowers the depth on an exception too; otherwise one failing handler would block
  // every later change of document.
  CDepthGuard guard(m_sendDepth);
  m_hostSink->OnEvent(event);
  return true;
}

bool CViewer::OnEvent(IViewerEvent* event) {
  // Only an invalidation that comes straight after a move of the view, with no other event
  // between them, leaves the layer's picture usable.
  const bool viewMoved = m_viewMoved;
  // Cleared for every event and set again by a move of the view alone, so it says whether the
  // event directly before this one was such a move.
  m_viewMoved = false;
  // An editor belongs to the control that has the focus: it goes when it is deactivated or when
  // the focus moves off its control.
  if (auto* editing = dynamic_cast<IViewerEvent_TextEditorActivate*>(event); editing && !editing->GetEditor())
    BumpPartGeneration(ViewerPart::Editor);
  if (event->GetType() == viewer_event_focus_changing) BumpPartGeneration(ViewerPart::Editor);
  switch (event->GetType()) {
    case viewer_event_invalidate:
      if (!viewMoved) m_layerMoveOnly = false;
      m_layerDirty = true;
      // A pass begun before the invalidation would go on drawing an outdated picture; the next
      // draw has to restart.
      DropPass();
      break;
    case viewer_event_view:
      m_viewMoved = true;
      break;
    case viewer_event_layout:
      m_layerMoveOnly = false;
      break;
    case viewer_event_active_page:
      if (m_tool) m_tool->OnActivePageChanged();
      break;
    case viewer_event_page_visibility: {
      Forward(event);
      // Called after the host has heard the event, through a reference of its own that holds the
      // controller during the call.
      if (ISmartPtr<IViewerDocController> controller = m_controller) controller->OnPageEvent(event);
      return true;
    }
    case viewer_event_config_changed:
      if (m_toolMode != 0) {
        if (m_settings.GetViewMode() == 2) {
          // View mode 2 allows no tool, so switching to it removes the current one before the
          // layout is renewed.
          SetToolMode(0);
        } else {
          ToolGetsController();
        }
      }
      m_canvas.UpdateLayout(true);
      if (m_controller) m_controller->SetToolMode(ToolActiveFlag(), m_tool.Get());
      break;
    case viewer_event_focus_changed:
      if (auto* state = dynamic_cast<IToolState*>(m_tool.Get())) state->Reset();
      if (m_controller)
        m_controller->OnFocusChange(m_canvas.GetCurrentObject(), m_canvas.GetCurrentObjectPage(), false);
      break;
    case viewer_event_thumbs_invalidate:
      // Sends a second event through this method. It finds no move of the view before it, so the
      // layer's picture is not reused.
      m_canvas.SendCode(viewer_event_invalidate);
      break;
    case viewer_event_redraw: {
      // The host is asked to draw again, but the layer is not marked dirty: a finished layer is
      // copied as it is and just what lies above it is drawn anew.
      CViewerGenericEvent redraw(viewer_event_invalidate);
      Forward(&redraw);
      return true;
    }
    case viewer_event_navigate: {
      if (ISmartPtr<IViewerDocController> controller = m_controller) {
        auto* navigate = static_cast<IViewerEvent_Navigate*>(event);
        ISmartPtr<IRefObject> target = navigate->GetTarget();
        // Page -1 stands for a target without a page of its own. The event is dealt with here and
        // does not reach the host.
        if (navigate->GetPage() == -1) {
          controller->Navigate(target.Get());
        } else {
          controller->ActivateTarget(target.Get(), navigate->GetPage());
        }
      }
      return true;
    }
    case viewer_event_focus_changing:
      // The last argument tells the controller that the focus is about to move; the call for the
      // completed change passes false. The host hears just of the completed change.
      if (m_controller)
        m_controller->OnFocusChange(m_canvas.GetCurrentObject(), m_canvas.GetCurrentObjectPage(), true);
      return true;
    case viewer_event_object_region: {
      auto* query = static_cast<CViewerEvent_ObjectRegion*>(event);
      if (m_controller) {
        ISmartPtr<IRefObject> region = m_controller->GetTargetRegion(query->GetQuery(), query->GetPage());
        // The answer travels back inside the event to whoever sent it. Without a controller the
        // event keeps the region it came with.
        query->SetRegion(region.Get());
      }
      return true;
    }
    default:
      break;
  }
  Forward(event);
  return true;
}

}  // namespace TQ::Viewer
