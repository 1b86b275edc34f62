#include "engine/documents/image_document.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/document/combine/image_combiner.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/xps/convert/image_to_xps_combiner.h"
#include "engine/xps/documents.h"

namespace TQ {

namespace {

// A frame whose resolution is unknown (none, or not a number) is taken at the resolution screens
// assume.
constexpr double kDefaultResolution = 96;

double FrameResolution(Graphics::IBitmapData* frame) {
  const double dpi = frame->GetResolution();
  return std::isfinite(dpi) && dpi > 0 ? dpi : kDefaultResolution;
}

// Whole dots per inch, truncated; a resolution beyond 32 bits keeps the largest.
uint32_t WholeResolution(double dpi) {
  if (!(dpi >= 1)) return 0;
  return dpi >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(dpi);
}

}  // namespace

// --- CImageDocument ---

CImageDocument::~CImageDocument() = default;

Viewer::IViewableDocument* CImageDocument::CreateViewable() {
  if (!m_image) ThrowEngineError(ErrorInvalidUse);
  return new CViewableImage(this, m_image.Get());
}

CSearchProvider* CImageDocument::CreateSearchProvider() {
  if (!m_image) ThrowEngineError(ErrorInvalidUse);
  return CSearchProvider::CreateFor(this);
}

CPrintProvider* CImageDocument::CreatePrintProvider() {
  if (!m_image) ThrowEngineError(ErrorInvalidUse);
  return CPrintProvider::CreateFor(this, nullptr);
}

ISmartPtr<Graphics::IBitmapDataEx> CImageDocument::GetImage() { return m_image; }

void CImageDocument::SetImage(Graphics::IBitmapDataEx* image, uint32_t resolution) {
  if (!image || resolution < 16 || resolution > 65536) ThrowEngineError(ErrorInvalidParam);
  // Each frame once: attachments that lead back into the chain end it there.
  std::unordered_set<Graphics::IBitmapDataEx*> seen;
  for (ISmartPtr<Graphics::IBitmapDataEx> frame(image); frame && seen.insert(frame.Get()).second;) {
    ISmartPtr<Graphics::IBitmapDataEx> next = frame->GetNextFrame();
    if (!next) {
      ISmartPtr<IRefObject> attached = frame->GetAttachment();
      auto* decoded = dynamic_cast<Graphics::IBitmapDataEx*>(attached.Get());
      if (decoded && !seen.count(decoded)) {
        frame->SetNextFrame(decoded);
        next = ISmartPtr<Graphics::IBitmapDataEx>(decoded);
      }
    }
    frame = next;
  }
  m_image = ISmartPtr<Graphics::IBitmapDataEx>(image);
  // Exact: the frames' own setter leaves resolutions of 20 dpi or less as they were.
  for (Graphics::IBitmapDataEx* frame : seen) frame->SetResolutionExact(resolution);
}

// --- CViewableImage ---

CViewableImage::CViewableImage(IImageDocument* document, Graphics::IBitmapDataEx* image)
    : m_document(document) {
  if (!document || !image) ThrowEngineError(ErrorInvalidParam);
  uint32_t largest = 0;
  std::unordered_set<Graphics::IBitmapDataEx*> seen;
  for (ISmartPtr<Graphics::IBitmapDataEx> frame(image); frame && seen.insert(frame.Get()).second;
       frame = frame->GetNextFrame()) {
    largest = std::max(largest, WholeResolution(frame->GetResolution()));
    m_frames.push_back(frame);
  }
  m_resolution = largest ? largest : static_cast<uint32_t>(kDefaultResolution);
}

// The viewer goes before the document it shows.
CViewableImage::~CViewableImage() { m_observer.Reset(); }

Graphics::IBitmapDataEx* CViewableImage::GetFrame(uint32_t index) {
  if (index >= m_frames.size()) ThrowEngineError(ErrorOutOfRange);
  return m_frames[index].Get();
}

void CViewableImage::GetPageBox(uint32_t index, double& width, double& height) {
  Graphics::IBitmapDataEx* frame = GetFrame(index);
  width = frame->GetWidth();
  height = frame->GetHeight();
}

bool CViewableImage::DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context,
                                     const tq_matrix& matrix, uint32_t flags) {
  return DrawPage(index, context, matrix, flags, 0);
}

IBaseDocument* CViewableImage::GetDocument() {
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewableImage::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CViewableImage::GetPageLabel(WString& label, uint32_t index) {
  GetFrame(index);
  const std::string digits = std::to_string(uint64_t{index} + 1);
  label.assign(digits.begin(), digits.end());
}

void CViewableImage::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                   double zoom, double offsetX, double offsetY) {
  Graphics::IBitmapDataEx* frame = GetFrame(index);
  const double w = frame->GetWidth(), h = frame->GetHeight();
  const double scale = resolution / FrameResolution(frame) * zoom;
  matrix.SetIdentity();
  matrix.Translate(-w / 2, -h / 2, true);
  matrix.Scale(scale, scale, true);
  matrix.Rotate(rotation, true);
  double halfWidth = scale * w / 2, halfHeight = scale * h / 2;
  if (rotation % 180 != 0) std::swap(halfWidth, halfHeight);
  matrix.Translate(halfWidth + offsetX, halfHeight + offsetY, true);
}

bool CViewableImage::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                              uint32_t flags, uint32_t) {
  Graphics::IBitmapDataEx* frame = GetFrame(index);
  if (!context) ThrowEngineError(ErrorInvalidParam);
  // Drawing reads the frame's pixels whole, whatever part of it shows.
  if (uint64_t{frame->GetWidth()} * frame->GetHeight() > Filters::GetPixelLimit())
    ThrowEngineError(ErrorOutOfMemory);
  const bool began = !context->IsDrawing() && context->BeginDraw();
  if (context->IsDrawing()) {
    auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
    try {
      // A printed frame goes to the printer at its own pixel size: the printer scales it.
      if (drawing)
        drawing->DrawBitmap(frame, &matrix, nullptr, 1.0, (flags & Graphics::RenderFlagPrint) != 0);
    } catch (...) {
      if (began) context->EndDraw();
      throw;
    }
  }
  if (began) context->EndDraw();
  return false;
}

void CViewableImage::GetPageText(WString& text, uint32_t index, uint32_t) {
  GetFrame(index);
  text.clear();
}

IRefObject* CViewableImage::GetTextRegions(uint32_t index, uint32_t) {
  GetFrame(index);
  return nullptr;
}

bool CViewableImage::ExtractText(uint32_t index, uint32_t, uint32_t, WString& output) {
  GetFrame(index);
  output.clear();
  return false;
}

IRefObject* CViewableImage::HitTestLink(double, double, uint32_t index, IRefObject*) {
  GetFrame(index);
  return nullptr;
}

PDF::ICombiner* CViewableImage::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  auto combiner = MakeRef<PDF::CImageCombiner>(this, target->GetDOMService());
  return combiner.Detach();
}

IRefObject* CViewableImage::CreateXpsConverter(IRefObject* target, uint32_t) {
  auto* document = dynamic_cast<XPS::CDocument*>(target);
  if (!document) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<XPS::CImageToXPSCombiner>(GetFrame(0), document).Detach();
}

bool CViewableImage::ReplaceText(uint32_t index, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) {
  GetFrame(index);
  return false;
}

bool CViewableImage::CompactPage(uint32_t index) {
  GetFrame(index);
  return false;
}

}  // namespace TQ
