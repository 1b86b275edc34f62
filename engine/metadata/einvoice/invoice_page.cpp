/*
 * Draws text, lines and raster images on one rich content page. The Create methods return style
 * and image handles tied to the page's content, and the Draw methods accept a handle only if it
 * belongs to that same content. Arguments are checked before an object is added to the root
 * collection. New objects go in at the index GetCount, so they follow those already drawn.
 */
#include "engine/metadata/einvoice/invoice_page.h"

#include <cmath>
#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/stream.h"
#include "engine/xhtml/layout/layout_images.h"

namespace TQ::EInvoice {
namespace {

// Value initialisation sets the colour components to zero, so only the tag has to be filled in.
ColorRecord Black() {
  ColorRecord black{};
  black.tag = ColorTagRGB8;
  return black;
}

// Range tests alone would let NaN through, since a comparison such as size <= 0 is false for it.
// The callers therefore run this first.
void RequireFinite(std::initializer_list<double> values) {
  for (double value : values)
    if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
}

// The object made on `content`: a style or image of another page is refused.
template <class Object, class Interface>
Object& OfContent(Interface* handle, Content::IRichContentEx* content) {
  // The cast gives null both for a null handle and for another implementation of the interface, so
  // one test refuses these cases.
  auto* object = dynamic_cast<Object*>(handle);
  if (!object || object->GetContent() != content) ThrowEngineError(ErrorInvalidParam);
  return *object;
}

}  // namespace

// The size is kept beside the style because DrawText needs it to place the baseline.
CTextStyle::CTextStyle(Content::IRichContentEx* content, Content::ITextStyle* style, double size)
    : m_content(content), m_style(style), m_size(size) {}
CTextStyle::~CTextStyle() = default;

CLineStyle::CLineStyle(Content::IRichContentEx* content, Content::IBrush* brush, Content::IPen* pen)
    : m_content(content), m_brush(brush), m_pen(pen) {}
CLineStyle::~CLineStyle() = default;

CRasterImage::CRasterImage(Content::IRichContentEx* content, Content::ISharedBitmap* bitmap)
    : m_content(content), m_bitmap(bitmap) {}
CRasterImage::~CRasterImage() = default;

// The draw and create methods use m_content without testing it, so a null content is refused here.
CPage::CPage(Content::IRichContentEx* content) : m_content(content) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
}
CPage::~CPage() = default;

// Size must be finite and above zero. Weight is handed on unchecked, and any non-zero italic value
// means italic.
ISmartPtr<ITextStyle> CPage::CreateTextStyle(const ColorRecord& color, const char16_t* family, int32_t weight,
                                             double size, uint8_t italic) {
  if (!family) ThrowEngineError(ErrorInvalidParam);
  RequireFinite({size});
  if (size <= 0) ThrowEngineError(ErrorInvalidParam);
  Content::ITextStyle* style = m_content->CreateTextStyle(nullptr);
  if (!style) ThrowEngineError(ErrorOutOfMemory);
  // Width 5 is the normal stretch.
  style->SetFontByName(family, size, weight, italic != 0, 5);
  style->SetFillColor(color);
  return MakeRef<CTextStyle>(m_content.Get(), style, size);
}

ISmartPtr<ITextStyle> CPage::CreateBlackTextStyle(const char16_t* family, int32_t weight, uint8_t italic,
                                                  double size) {
  // The two methods take their arguments in different orders: here italic comes before size, in
  // CreateTextStyle it comes last.
  return CreateTextStyle(Black(), family, weight, size, italic);
}

ISmartPtr<ILineStyle> CPage::CreateLineStyle(const ColorRecord& color, double width) {
  RequireFinite({width});
  // A width of 0 is accepted and passed to the pen; only negative and non-finite widths are
  // refused.
  if (width < 0) ThrowEngineError(ErrorInvalidParam);
  Content::IBrush* brush = m_content->CreateSolidBrush(color);
  Content::IPen* pen = m_content->CreatePen(width);
  if (!brush || !pen) ThrowEngineError(ErrorOutOfMemory);
  return MakeRef<CLineStyle>(m_content.Get(), brush, pen);
}

ISmartPtr<ILineStyle> CPage::CreateBlackLineStyle(double width) { return CreateLineStyle(Black(), width); }

ISmartPtr<IRasterImage> CPage::CreateRasterImage(IRefObject* stream) {
  // The parameter is a general reference object, so the stream interface has to be looked up at
  // run time; null or an object that is no stream is refused.
  auto* source = dynamic_cast<IStream*>(stream);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  // Any raster format the imaging reads, held to the pixel budget.
  ISmartPtr<Content::ISharedBitmap> bitmap = XHTML::DecodeSharedBitmap(source);
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  uint32_t width = 0, height = 0;
  bitmap->GetSize(width, height);
  // A bitmap without pixels is refused early, because PlaceImage divides by both dimensions when
  // it scales.
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  return MakeRef<CRasterImage>(m_content.Get(), bitmap.Get());
}

// Empty text is refused like null. The meaning of x depends on align: it is the left edge, the
// centre or the right edge of the text.
void CPage::DrawText(const char16_t* text, ITextStyle* style, uint32_t align, double x, double y) {
  if (!text || !*text || !style) ThrowEngineError(ErrorInvalidParam);
  RequireFinite({x, y});
  CTextStyle& format = OfContent<CTextStyle>(style, m_content.Get());
  const size_t length = std::char_traits<char16_t>::length(text);
  if (length > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);

  Content::IRichCollectionEx* root = m_content->GetRootCollection();
  Content::CRichText* object =
      Content::AsRichText(root->CreateObject(root->GetCount(), Content::RichObjectText));
  if (!object) ThrowEngineError(ErrorOutOfMemory);
  // The text must be in the object before GetBounds is called, or there would be no width to align
  // by.
  object->AppendText(format.GetStyle(), text, static_cast<uint32_t>(length), 0, nullptr);
  double shift = 0;
  if (align & (AlignCenter | AlignRight)) {
    tq_rect bounds{};
    object->GetBounds(tq_matrix(), bounds);
    // Right alignment wins if both bits are set. For a text 80 wide at x = 200, right alignment
    // starts it at 120 and centring at 160. With y = 100 and size 12 the baseline lies at 112.
    shift = (align & AlignRight) ? bounds.width : bounds.width / 2;
  }
  // y is the top of the line: the baseline lies one font size below it.
  object->SetMatrix(tq_matrix(1, 0, 0, 1, x - shift, y + format.GetSize()));
}

void CPage::DrawLine(ILineStyle* style, double x1, double y1, double x2, double y2) {
  if (!style) ThrowEngineError(ErrorInvalidParam);
  RequireFinite({x1, y1, x2, y2});
  CLineStyle& line = OfContent<CLineStyle>(style, m_content.Get());
  Content::IPath* path = m_content->CreatePath();
  if (!path) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({x1, y1});
  builder->LineTo({x2, y2});
  // The figure stays open, and the vector gets a stroke brush and a pen but no fill.
  builder->EndFigure(false);
  Content::IRichCollectionEx* root = m_content->GetRootCollection();
  auto* vector =
      dynamic_cast<Content::IRichVectorEx*>(root->CreateObject(root->GetCount(), Content::RichObjectVector));
  if (!vector) ThrowEngineError(ErrorOutOfMemory);
  vector->SetPath(path);
  vector->SetStrokeBrush(line.GetBrush());
  vector->SetPen(line.GetPen());
}

void CPage::DrawImage(IRasterImage* image, double x, double y, double width, double height) {
  // The negated comparisons also refuse NaN. An infinite size passes this test and is caught by
  // RequireFinite in PlaceImage.
  if (!image || !(width >= 1.0) || !(height >= 1.0)) ThrowEngineError(ErrorInvalidParam);
  PlaceImage(image, x, y, width, height, true);
}

void CPage::DrawImageAt(IRasterImage* image, double x, double y) {
  if (!image) ThrowEngineError(ErrorInvalidParam);
  // The zero sizes are placeholders: with scaled false they are not used, and one bitmap pixel
  // covers one page unit.
  PlaceImage(image, x, y, 0, 0, false);
}

void CPage::PlaceImage(IRasterImage* image, double x, double y, double width, double height, bool scaled) {
  RequireFinite({x, y, width, height});
  CRasterImage& raster = OfContent<CRasterImage>(image, m_content.Get());
  uint32_t pixelWidth = 0, pixelHeight = 0;
  raster.GetBitmap()->GetSize(pixelWidth, pixelHeight);
  // The size is read again from the bitmap itself, which guards the divisions below.
  if (pixelWidth == 0 || pixelHeight == 0) ThrowEngineError(ErrorInvalidFormat);
  Content::IRichCollectionEx* root = m_content->GetRootCollection();
  auto* object =
      dynamic_cast<Content::IRichRasterEx*>(root->CreateObject(root->GetCount(), Content::RichObjectRaster));
  if (!object) ThrowEngineError(ErrorOutOfMemory);
  object->SetSharedBitmap(raster.GetBitmap());
  // The raster's own space is its pixel grid: scaled, the bitmap fills the rectangle.
  const double sx = scaled ? width / pixelWidth : 1;
  const double sy = scaled ? height / pixelHeight : 1;
  // A bitmap of 400 by 200 pixels drawn 100 wide and 50 high gets the factor 0.25 on both axes.
  // Its far corner then lands at x + 100, y + 50. The axes scale separately, so a rectangle of
  // other proportions stretches the image.
  object->SetMatrix(tq_matrix(sx, 0, 0, sy, x, y));
}

}  // namespace TQ::EInvoice
