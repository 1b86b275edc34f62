/*
 * Turns a viewable document into printed sheets or preview images. The page selection gives a
 * cached list of sheets, where a sheet is an index into the list and its entry is a zero-based
 * page index. PlacePage fits a page to the paper in units of 1/96 inch, and both the preview and
 * the printing draw through it. Prepare stores the target, paper and resolution, and Start then
 * runs the whole job and lets go of the target, so each job needs its own Prepare. Rendered
 * bitmaps are held to a pixel budget shared by all providers.
 */
#include "engine/graphics/d2d/print_provider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/d2d/print_control.h"
#include "engine/graphics/page_ranges.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {

namespace {

using Graphics::LogD2D;
using Graphics::LogD2DNumber;

// Added to m_renderFlags when a page is drawn: the first for printed sheets, directly or as a
// bitmap, the second for previews.
constexpr uint32_t kRenderFlagPrint = 0x4000000;
constexpr uint32_t kRenderFlagPrintAndView = 0x8000000;
constexpr int32_t kEventPrintStarts = 8;
constexpr int32_t kEventPrintEnds = 9;
// The longest sheet list.
constexpr uint32_t kMaxSheets = 1u << 20;

// Standard sizes in millimetres, portrait, in the order they are searched.
struct PaperMillimetres {
  uint16_t width, height;
};
// The order matters: SnapToPaperSize returns the first entry within tolerance, and on equal waste
// the earlier entry stays. Rows keep width below height, because the search tries the turned sheet
// by itself.
constexpr PaperMillimetres kStandardPaperSizes[] = {
    // A4; 4A0, 2A0, A0 to A3, A5 to A10.
    {210, 297},
    {1682, 2378},
    {1189, 1682},
    {841, 1189},
    {594, 841},
    {420, 594},
    {297, 420},
    {148, 210},
    {105, 148},
    {74, 105},
    {52, 74},
    {37, 52},
    {26, 37},
    // 4B0, 2B0, B0 to B10.
    {2000, 2828},
    {1414, 2000},
    {1000, 1414},
    {707, 1000},
    {500, 707},
    {353, 500},
    {250, 353},
    {176, 250},
    {125, 176},
    {88, 125},
    {62, 88},
    {44, 62},
    {31, 44},
    // JIS B0 to B10.
    {1030, 1456},
    {728, 1030},
    {515, 728},
    {364, 515},
    {257, 364},
    {182, 257},
    {128, 182},
    {91, 128},
    {64, 91},
    {45, 64},
    {32, 45},
    // C0 to C10.
    {917, 1297},
    {648, 917},
    {458, 648},
    {324, 458},
    {229, 324},
    {162, 229},
    {114, 162},
    {81, 114},
    {57, 81},
    {40, 57},
    {28, 40},
    // North American sizes.
    {216, 279},
    {279, 432},
    {432, 559},
    {559, 864},
    {864, 1118},
    {216, 356},
    {127, 203},
    {184, 267},
    {229, 305},
    {305, 457},
    {457, 610},
    {610, 914},
    {914, 1219},
    {762, 1067},
    {660, 965},
    {686, 991}};
static_assert(sizeof kStandardPaperSizes / sizeof kStandardPaperSizes[0] == 64);

// 96 pixels to the inch and 25.4 mm to the inch: 210 mm gives about 793.7.
double MillimetresToPixels(double mm) { return mm * 96.0 / 25.4; }

// A table size within this much (1/96 inch, 1 mm) of a page on each side is the page's size.
constexpr double kSnapTolerance = 96.0 / 25.4;

// The most pixels one preview or sheet bitmap may have, 134,217,728 at the start. It is atomic
// because all providers share it without a lock.
std::atomic<uint64_t> g_printPixelBudget{uint64_t{1} << 27};

// Also false for NaN, so this one test catches the results of dividing by a zero resolution or
// paper size.
bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

// Print mode 2, which Start prints through a bitmap, shares font mode 1 with all values other than
// 1 and 3.
int32_t FontModeOf(int32_t printMode) { return printMode == 1 ? 0 : printMode == 3 ? 2 : 1; }

// Used both for a page's own context and for the bitmap of PrintAsBitmap, so the two ways of
// printing draw with the same settings.
void SetPrintSettings(Graphics::IDrawingContext* context, int32_t printMode) {
  context->SetQualityLevel(0);
  context->SetTextAntialias(0);
  context->SetFilterKind(3);
  context->SetFontMode(FontModeOf(printMode));
}

ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord colour{};
  colour.tag = ColorTagRGB8;
  colour.data[0] = r;
  colour.data[1] = g;
  colour.data[2] = b;
  return colour;
}

// Draws the page and runs the renderer to its end.
void DrawWhole(Viewer::IViewableDocument* document, uint32_t page, Graphics::IDrawingContext* context,
               const tq_matrix& matrix, uint32_t flags, uint32_t kinds) {
  // When DrawPage answers true there is rendering left to do. It is stepped to its end here, since
  // the caller ends the page or uses the bitmap straight after.
  if (document->DrawPage(page, context, matrix, flags, kinds)) {
    while (context->RenderStep(false)) {
    }
  }
}

}  // namespace

CPrintProvider::CPrintProvider(Viewer::IViewableDocument* document, IBaseDocEvents* events)
    : m_printLibrary(OS::CSystemTools::Instance()->GetPrintLibrary()),
      m_document(document),
      m_events(events) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  // Read once: the sheet list, the blank-sheet test and the page ranges all work from this count
  // for the life of the provider.
  m_pageCount = document->GetPageCount();
}

CPrintProvider::~CPrintProvider() {
  LogD2D(4, "Release Print Provider");
  ReleaseTarget();
}

CPrintProvider* CPrintProvider::CreateFor(IBaseDocument* document, IBaseDocEvents* events) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  // A document without pages is refused here, before a provider exists.
  if (!viewable || viewable->GetPageCount() == 0) ThrowEngineError(ErrorInvalidUse);
  // Detach hands the one reference to the caller, who must release it.
  return MakeRef<CPrintProvider>(viewable.Get(), events).Detach();
}

uint64_t CPrintProvider::GetPrintPixelBudget() { return g_printPixelBudget.load(); }
void CPrintProvider::SetPrintPixelBudget(uint64_t pixels) {
  // At least 1, so PrintAsBitmap does not take a scale of zero from the budget.
  g_printPixelBudget.store(std::max<uint64_t>(pixels, 1));
}

void CPrintProvider::ReleaseTarget() { m_target.Reset(); }

// Selection.

void CPrintProvider::SetPageSelection(Print::PrintPageSelection selection) {
  m_selection = selection;
  // The list depends on the selection, the range text and the direction, so each of the three
  // setters drops it and Sheets builds it again on the next use.
  EmptySheets();
}

IStr* CPrintProvider::GetPageRangeText() {
  // The text is kept when another selection is chosen, but it is reported only while the range
  // selection is active.
  if (m_selection != Print::PageSelectionRange) return nullptr;
  return CRefString::CreateFromWide(m_rangeText).Detach();
}

void CPrintProvider::SetPageRangeText(const char16_t* text) {
  // The range selection has to be set first; the text does not switch to it.
  if (m_selection != Print::PageSelectionRange) ThrowEngineError(ErrorInvalidUse);
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  m_rangeText = text;
  EmptySheets();
}

void CPrintProvider::SetReverseOrder(bool reverse) {
  m_reverse = reverse;
  EmptySheets();
}

const tq_vector<uint32_t>& CPrintProvider::Sheets() {
  // An empty list means "not built yet". A selection that matches nothing, such as the even pages
  // of a one-page document, is therefore worked out again on each call and stays empty.
  if (!m_sheets.empty() || m_pageCount == 0) return m_sheets;
  const uint32_t n = m_pageCount;
  switch (m_selection) {
    case Print::PageSelectionOdd:
      // Indices start at 0, so odd page numbers are the even indices: 5 pages give 0, 2, 4, and
      // the even selection gives 1, 3.
      for (uint32_t i = 0; i < n; i += 2) m_sheets.push_back(i);
      break;
    case Print::PageSelectionEven:
      for (uint32_t i = 1; i < n; i += 2) m_sheets.push_back(i);
      break;
    case Print::PageSelectionRange:
      m_sheets = Graphics::ParsePageRanges(m_rangeText.c_str(), n, kMaxSheets);
      break;
    case Print::PageSelectionFronts:
      // The front sides for printing on both sides by hand, one for each piece of paper: 5 pages
      // give 0, 2, 4. The early return leaves m_reverse out, because the order must match that of
      // the backs.
      for (uint32_t i = 0; i < (n + 1) / 2; ++i) m_sheets.push_back(2 * i);
      return m_sheets;
    case Print::PageSelectionBacks: {
      const uint32_t count = (n + 1) / 2;
      // The backs run from the last piece of paper to the first: 6 pages give 5, 3, 1.
      for (uint32_t i = 0; i < count; ++i) m_sheets.push_back(2 * (count - i) - 1);
      // With an odd count the last front has no back: 5 pages first give 5, 3, 1, and 5 is past
      // the end. It becomes 4 so that the index stays valid, and IsBlankSheet keeps that page from
      // being drawn.
      if (!m_sheets.empty() && m_sheets[0] >= n) m_sheets[0] = n - 1;
      return m_sheets;
    }
    default:
      for (uint32_t i = 0; i < n; ++i) m_sheets.push_back(i);
      break;
  }
  if (m_reverse) std::reverse(m_sheets.begin(), m_sheets.end());
  return m_sheets;
}

uint32_t CPrintProvider::GetSheetCount() { return static_cast<uint32_t>(Sheets().size()); }

bool CPrintProvider::IsBlankSheet(uint32_t sheet) {
  // Only the first back can be blank, and only with an odd page count. The sheet is still sent, so
  // the later backs land on the right pieces of paper.
  return sheet == 0 && m_selection == Print::PageSelectionBacks && (m_pageCount & 1) != 0;
}

// Placement.

bool CPrintProvider::PlacePage(uint32_t page, tq_matrix& matrix, tq_rect& placed) {
  double width = 0, height = 0;
  m_document->GetPageBox(page, width, height);
  const double resolution = m_document->GetResolution();
  // From document units to 1/96 inch: a page 612 wide at resolution 72 becomes 816.
  width = width * 96 / resolution;
  height = height * 96 / resolution;
  if (!PositiveFinite(width) || !PositiveFinite(height)) {
    LogD2D(2, "Print page has no size");
    return false;
  }
  int32_t rotation = 0;
  // Turns the page when paper and page differ in orientation; a square counts as not portrait. The
  // sizes are swapped at once, so that the scale and the centring below work on the page as it
  // will lie on the paper.
  if (m_autoRotate && (m_paperWidth < m_paperHeight) != (width < height)) {
    rotation = 90;
    std::swap(width, height);
  }
  const bool printable =
      m_scaling == Print::ScalingFitPrintable || m_scaling == Print::ScalingShrinkPrintable;
  const double areaWidth = printable ? m_printable.width : m_paperWidth;
  const double areaHeight = printable ? m_printable.height : m_paperHeight;
  // Matters for the two shrink modes only: they leave a page that fits at scale 1, while the fit
  // modes also enlarge.
  const bool fits = width <= areaWidth && height <= areaHeight;
  double scale = 1;
  if (m_scaling == Print::ScalingFitPrintable || m_scaling == Print::ScalingFitPaper ||
      ((m_scaling == Print::ScalingShrinkPrintable || m_scaling == Print::ScalingShrinkPaper) && !fits))
    scale = std::min(areaWidth / width, areaHeight / height);
  if (!PositiveFinite(scale)) {
    LogD2D(2, "Print page has no scale");
    return false;
  }
  double x = printable ? m_printable.x : 0, y = printable ? m_printable.y : 0;
  if (m_center) {
    // Shares the free space equally. In the example above the height becomes about 1027.1, so y
    // moves down by about 47.7. An unscaled page larger than the area gets a negative shift and
    // loses the same amount on both sides.
    x += (areaWidth - width * scale) / 2;
    y += (areaHeight - height * scale) / 2;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  m_document->GetPageMatrix(page, matrix, rotation, 96, scale, x, y);
  // The area the page covers on the paper, in 1/96 inch and before any preview scale;
  // RenderPreviewSheet makes its clip from it.
  placed = tq_rect(x, y, width * scale, height * scale);
  return true;
}

// Finds a standard paper for a page size in 1/96 inch. A size within 1 mm on both sides wins at
// once; otherwise it is the paper that holds the page with the least waste, or the page's own size
// when none is large enough. With m_autoRotate the paper stays portrait, since PlacePage will turn
// the page; without it the paper is turned and landscape is set.
Print::PaperSize CPrintProvider::SnapToPaperSize(double width, double height, bool& landscape) const {
  landscape = false;
  Print::PaperSize best{width, height};
  bool found = false, bestLandscape = false;
  double bestWaste = HUGE_VAL;
  for (const PaperMillimetres& size : kStandardPaperSizes) {
    const double w = MillimetresToPixels(size.width), h = MillimetresToPixels(size.height);
    // A page of 816 x 1056 matches the 216 x 279 mm entry (816.4 x 1054.5), as the differences of
    // 0.4 and 1.5 are within 3.78.
    if (std::fabs(w - width) <= kSnapTolerance && std::fabs(h - height) <= kSnapTolerance) return {w, h};
    if (std::fabs(h - width) <= kSnapTolerance && std::fabs(w - height) <= kSnapTolerance) {
      if (m_autoRotate) return {w, h};
      landscape = true;
      return {h, w};
    }
    if (w >= width && h >= height) {
      // The product of the unused shares of width and height. For a page of 200 x 280 mm, A4 gives
      // 10/210 * 17/297, about 0.003, and 229 x 305 mm gives about 0.010, so A4 is kept.
      const double waste = ((w - width) / w) * ((h - height) / h);
      if (waste < bestWaste) {
        bestWaste = waste;
        best = {w, h};
        bestLandscape = false;
        found = true;
      }
    }
    // The same test with the paper turned. Both tests run for each entry, because a large sheet
    // can hold the page either way.
    if (h >= width && w >= height) {
      const double waste = ((h - width) / h) * ((w - height) / w);
      if (waste < bestWaste) {
        bestWaste = waste;
        best = m_autoRotate ? Print::PaperSize{w, h} : Print::PaperSize{h, w};
        bestLandscape = !m_autoRotate;
        found = true;
      }
    }
  }
  if (!found) return {width, height};
  landscape = bestLandscape;
  return best;
}

// Preview.

void CPrintProvider::RenderPreviewSheet(Graphics::ID2DContext* context, uint32_t sheet, double width,
                                        double height) {
  // One factor for both directions, so the paper keeps its proportions inside the given width and
  // height.
  const double s = std::min(width / m_paperWidth, height / m_paperHeight);
  tq_matrix matrix;
  tq_rect clip{0, 0, 0, 0};
  // The order of the tests matters: the sheet number is checked before it is used as an index, and
  // PlacePage runs only with a usable scale.
  bool placed = PositiveFinite(s) && sheet < Sheets().size() && PlacePage(Sheets()[sheet], matrix, clip);
  if (placed) {
    clip.width = std::min(clip.width, m_printable.width);
    clip.height = std::min(clip.height, m_printable.height);
    // These three modes place the page against the whole paper, so it can start in the margin the
    // printer can't reach. The clip is moved in to the printable corner to show that margin empty.
    if (m_scaling == Print::ScalingNone || m_scaling == Print::ScalingFitPaper ||
        m_scaling == Print::ScalingShrinkPaper) {
      clip.x = std::max(clip.x, m_printable.x);
      clip.y = std::max(clip.y, m_printable.y);
    }
    matrix.Scale(s, s, true);
    // The clip gets the same factor as the matrix, so both stay in the units of the preview.
    clip = tq_rect(clip.x * s, clip.y * s, clip.width * s, clip.height * s);
  }
  // A context without this interface gets no drawing at all, only the BeginDraw and EndDraw calls.
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  const bool began = context->BeginDraw();
  try {
    if (drawing) drawing->Clear(Rgb(192, 192, 192), true, 1.0);
    if (placed && drawing) {
      // White paper on the grey ground. It is drawn before the blank-sheet test, so an empty back
      // shows as a white area.
      drawing->DrawRectangle(clip, Rgb(255, 255, 255), false, 0, 1.0, 1, nullptr, false);
      if (!IsBlankSheet(sheet)) {
        drawing->PushClip(&clip);
        try {
          DrawWhole(m_document.Get(), Sheets()[sheet], context, matrix,
                    m_renderFlags | kRenderFlagPrintAndView, m_annotationKinds);
        } catch (...) {
          // The clip is ended on the failing path too, before the exception goes on to the outer
          // handler that ends the drawing.
          drawing->PushClip(nullptr);
          throw;
        }
        drawing->PushClip(nullptr);
      }
    }
  } catch (...) {
    // EndDraw answers only a BeginDraw that returned true; otherwise the drawing is not this
    // method's to end.
    if (began) context->EndDraw();
    throw;
  }
  if (began) context->EndDraw();
}

// Works out the pixel size of a preview that fits the given limits. Paper of 816 x 1056 within
// 1000 x 528 gets the scale 0.5 and 408 x 528 pixels. The width and height are written only on
// success, the scale in either case.
bool CPrintProvider::PreviewSize(double maxWidth, double maxHeight, uint32_t& width, uint32_t& height,
                                 double& scale) const {
  scale = std::min(maxWidth / m_paperWidth, maxHeight / m_paperHeight);
  const double w = std::ceil(m_paperWidth * scale), h = std::ceil(m_paperHeight * scale);
  // All of this is tested before the casts, as converting a double that is too large or not a
  // number to uint32_t is undefined. Paper without a size gives an infinite scale and is refused
  // here too.
  if (!PositiveFinite(scale) || !PositiveFinite(w) || !PositiveFinite(h) || w > 16384 || h > 16384 ||
      w * h > static_cast<double>(GetPrintPixelBudget())) {
    LogD2D(2, "Print preview has no size");
    return false;
  }
  width = static_cast<uint32_t>(w);
  height = static_cast<uint32_t>(h);
  return true;
}

Graphics::IBitmapData* CPrintProvider::RenderPreviewBitmap(uint32_t sheet, double maxWidth,
                                                           double maxHeight) {
  // A wrong sheet number gives null and no error, as does a preview size that PreviewSize refuses.
  if (sheet >= GetSheetCount()) return nullptr;
  uint32_t width = 0, height = 0;
  double scale = 0;
  if (!PreviewSize(maxWidth, maxHeight, width, height, scale)) return nullptr;
  OS::ISystemTools* tools = OS::CSystemTools::Instance();
  // At 96 dpi one drawing unit is one pixel, so the pixel sizes can be passed on as the drawing
  // area.
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      tools->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  RenderPreviewSheet(context.Get(), sheet, width, height);
  IWICBitmap* bitmap = context->GetWICBitmap();
  if (!bitmap) return nullptr;
  ISmartPtr<Graphics::IBitmapDataEx> result = tools->GetWICLibrary()->BitmapFromSource(bitmap, nullptr);
  return result.Detach();
}

IDXGISurface* CPrintProvider::RenderPreviewSurface(uint32_t sheet, double maxWidth, double maxHeight) {
  if (sheet >= GetSheetCount()) return nullptr;
  uint32_t width = 0, height = 0;
  double scale = 0;
  if (!PreviewSize(maxWidth, maxHeight, width, height, scale)) return nullptr;
  OS::ID2DLibrary* library = OS::CSystemTools::Instance()->GetD2DLibrary();
  TComPtr<ID2D1Device> device;
  TComPtr<IDXGISurface> surface = library->CreateTextureSurface(width, height, 0, device, nullptr, false);
  if (!surface) return nullptr;
  ISmartPtr<OS::CD2DContext> context = library->CreateSurfaceContext(surface.Get(), device.Get(), m_dpi);
  if (!context) return nullptr;
  context->SetQualityLevel(0);
  context->SetTextAntialias(2);
  context->SetFilterKind(4);
  context->SetFontMode(1);
  RenderPreviewSheet(context.Get(), sheet, width, height);
  // The caller gets the surface's reference; the context and device held here are released on
  // return.
  return surface.Detach();
}

// Printing.

void CPrintProvider::PrepareStream(const char16_t* jobName, const char16_t* printerName, bool asStream) {
  // This call does not return normally: a missing or empty name raises ErrorInvalidParam, and good
  // names are logged before ErrorPathNotFound is raised.
  if (!jobName || !*jobName || !printerName || !*printerName) ThrowEngineError(ErrorInvalidParam);
  const std::string line = "Prepare print of [" + Utf16ToUtf8(jobName) + "] to [" + Utf16ToUtf8(printerName) +
                           (asStream ? "] as a stream" : "]");
  LogD2D(3, line.c_str());
  // The system services offer no printer service.
  ThrowEngineError(ErrorPathNotFound);
}

void CPrintProvider::Prepare(IUnknown* target, const Print::PaperSize& paperSize,
                             const tq_rect& printableArea, uint32_t dpi) {
  if (!target) {
    LogD2D(2, "Invalid PrintDocPackageTarget");
  } else {
    LogD2D(3, "Prepare print");
    if (!m_printLibrary) {
      LogD2D(2, "PrintLib is not available");
    } else {
      ReleaseTarget();
      m_target = target;
    }
  }
  // Paper, printable area and resolution are stored even when no target was taken, because the
  // preview places its pages by them as well.
  m_paperWidth = paperSize.width;
  m_paperHeight = paperSize.height;
  m_printable = printableArea;
  m_dpi = dpi;
  m_landscape = false;
}

void CPrintProvider::RenderPrintSheet(Graphics::ID2DContext* context, uint32_t sheet) {
  // Returning without drawing leaves the page empty, but Start still ends it, so the blank back
  // takes its place in the job.
  if (IsBlankSheet(sheet)) return;
  tq_matrix matrix;
  tq_rect placed;
  if (!PlacePage(Sheets()[sheet], matrix, placed)) return;
  DrawWhole(m_document.Get(), Sheets()[sheet], context, matrix, m_renderFlags | kRenderFlagPrint,
            m_annotationKinds);
}

void CPrintProvider::PrintAsBitmap(Graphics::ID2DContext* page, uint32_t sheet) {
  LogD2D(4, "Print as bitmap");
  double dpi = m_dpi;
  // Paper is measured in 1/96 inch, so 816 x 1056 at 600 dpi gives 5100 x 6600 pixels.
  double width = std::trunc(dpi * m_paperWidth / 96), height = std::trunc(dpi * m_paperHeight / 96);
  if (!PositiveFinite(width) || !PositiveFinite(height)) {
    LogD2D(2, "Print bitmap has no size");
    return;
  }
  // Past the budget (or the largest bitmap edge) the sheet is made at the highest resolution that
  // fits.
  const double budget = static_cast<double>(GetPrintPixelBudget());
  if (width * height > budget || width > 16384 || height > 16384) {
    // The square root is there because pixels grow with the square of the resolution. At 1200 dpi
    // the same paper needs 10200 x 13200 = 134,640,000 pixels, just past the starting budget, and
    // the factor 0.9984 brings it to about 1198 dpi. The other two terms hold each edge to 16384.
    double fit = std::min({std::sqrt(budget / (width * height)), 16384 / width, 16384 / height});
    dpi *= fit;
    width = std::trunc(dpi * m_paperWidth / 96);
    height = std::trunc(dpi * m_paperHeight / 96);
    // Rounding can leave the size slightly past the budget, so the resolution goes down by 0.1
    // percent at a time. Both edges are worked out again from it, which keeps them in step with
    // the dpi given to the bitmap.
    while (width * height > budget && dpi > 1) {
      dpi *= 0.999;
      width = std::trunc(dpi * m_paperWidth / 96);
      height = std::trunc(dpi * m_paperHeight / 96);
    }
    LogD2DNumber(2, "Print bitmap past the pixel budget, DPI ", static_cast<int64_t>(dpi));
    if (!PositiveFinite(width) || !PositiveFinite(height)) return;
  }
  // The bitmap's own resolution maps the sheet's 1/96 inch onto its pixels, and back onto the
  // page: one image a sheet.
  ISmartPtr<Graphics::CD2DBitmapContext> bitmap;
  try {
    bitmap = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), dpi, dpi, false);
  } catch (...) {
    // A thrown failure and a null result are brought together here, so both raise ErrorSystem
    // below.
    bitmap.Reset();
  }
  if (!bitmap) ThrowEngineError(ErrorSystem);
  SetPrintSettings(bitmap.Get(), m_printMode);
  bitmap->BeginDraw();
  // The white ground is laid for blank sheets too; they reach the page as an empty white image.
  bitmap->Clear(Rgb(255, 255, 255), true, 1.0);
  bitmap->EndDraw();
  if (!IsBlankSheet(sheet)) {
    tq_matrix matrix;
    tq_rect placed;
    if (PlacePage(Sheets()[sheet], matrix, placed))
      DrawWhole(m_document.Get(), Sheets()[sheet], bitmap.Get(), matrix, m_renderFlags | kRenderFlagPrint,
                m_annotationKinds);
  }
  bitmap->DrawToContext(page, nullptr, false, 0, 0);
}

void CPrintProvider::Start(Print::IPrintCallback* callback) {
  // Start lets go of the target when it ends or fails, so a second Start without a new Prepare
  // stops here. This check and the next run before the try block: the target is left as it was and
  // no event is fired.
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  const uint32_t count = GetSheetCount();
  if (count == 0) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Print::CD2DPrintControl> control;
  try {
    control = ISmartPtr<Print::CD2DPrintControl>::Adopt(
        OS::CSystemTools::Instance()->GetD2DLibrary()->NewPrintControl(m_target.Get(),
                                                                       static_cast<float>(m_dpi)));
    if (!control) {
      LogD2D(2, "Invalid print control");
    } else {
      char line[64];
      std::snprintf(line, sizeof line, "Start print %u sheet(s)", count);
      LogD2D(3, line);
      if (m_events) m_events->FireCodeEvent(kEventPrintStarts);
      control->SetPageSize(static_cast<float>(m_paperWidth), static_cast<float>(m_paperHeight), m_landscape,
                           nullptr, nullptr);
      // With paper chosen for each page the printable area is the whole paper, here for the first
      // size and below after each change.
      if (m_perPagePaper) m_printable = tq_rect(0, 0, m_paperWidth, m_paperHeight);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t page = Sheets()[i];
        // The callback gets the page index, the sheet number and the total, and false cancels. The
        // loop ends but the job is still closed below, so sheets already added stay in it and the
        // end event is fired.
        if (callback && !callback->OnSheet(page, i, count)) {
          LogD2D(2, "Print canceled");
          break;
        }
        LogD2DNumber(4, "Print sheet #", i);
        if (m_perPagePaper) {
          double width = 0, height = 0;
          m_document->GetPageBox(page, width, height);
          const double resolution = m_document->GetResolution();
          width = width * 96 / resolution;
          height = height * 96 / resolution;
          bool landscape = false;
          const Print::PaperSize snapped = SnapToPaperSize(width, height, landscape);
          // Whole units are compared, so a difference in the fraction alone does not set a new
          // size. A page without a usable size keeps the paper of the sheet before.
          if (PositiveFinite(snapped.width) && PositiveFinite(snapped.height) &&
              (std::trunc(snapped.width) != std::trunc(m_paperWidth) ||
               std::trunc(snapped.height) != std::trunc(m_paperHeight))) {
            m_paperWidth = snapped.width;
            m_paperHeight = snapped.height;
            m_landscape = landscape;
            m_printable = tq_rect(0, 0, m_paperWidth, m_paperHeight);
            // This must come before StartPage, which gives the new page its extent from the size
            // set here.
            control->SetPageSize(static_cast<float>(m_paperWidth), static_cast<float>(m_paperHeight),
                                 m_landscape, nullptr, nullptr);
          }
        }
        ISmartPtr<Graphics::ID2DContext> context =
            ISmartPtr<Graphics::ID2DContext>::Adopt(control->StartPage());
        // A sheet whose page can't be started is passed over, and the job goes on with the next
        // one.
        if (!context) continue;
        try {
          SetPrintSettings(context.Get(), m_printMode);
          if (m_printMode == 2) {
            PrintAsBitmap(context.Get(), i);
          } else {
            RenderPrintSheet(context.Get(), i);
          }
        } catch (...) {
          // One failed sheet does not stop the job: the page is still ended below and goes out
          // with whatever was drawn on it.
          LogD2D(2, "Page printing failed");
        }
        try {
          control->EndPage();
        } catch (...) {
          LogD2D(2, "Ending of page print failed");
        }
      }
      if (m_events) m_events->FireCodeEvent(kEventPrintEnds);
      // The job is complete only once the file is: a failure to finish it is a failed print.
      const HRESULT closed = control->Close();
      if (FAILED(closed)) {
        Graphics::LogD2DCode(2, "Print job not finished: ", closed);
        // Raised inside the try block, so the handler below also runs: it logs the failure,
        // releases the control and the target, and raises the same error again.
        ThrowEngineError(ErrorBreakProcessing);
      }
    }
    control.Reset();
    LogD2D(4, "Print ended");
    ReleaseTarget();
  } catch (...) {
    LogD2D(2, "Print failed");
    // Releasing the control also closes a job that was broken off. It goes before the target it
    // was made for.
    control.Reset();
    ReleaseTarget();
    ThrowEngineError(ErrorBreakProcessing);
  }
}

}  // namespace TQ
