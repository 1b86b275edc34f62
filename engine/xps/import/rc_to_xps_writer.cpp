/*
 * Turns a tree of rich content objects into fixed page markup below a canvas. WriteContent walks
 * the root collection, and WriteObject sends an object by its type to a method that adds a canvas,
 * path or glyphs element. Brushes, clips and masks go through shared helpers, and a visual brush
 * opens a nested writer on a canvas of its own, so the walk is recursive. Writers of one run share
 * a Commit: the nesting depth, the page canvas, the key prefix, the named forms already written
 * and whether the page links the shared dictionary. Images and fonts become package parts before
 * the markup refers to them.
 */
#include "engine/xps/import/rc_to_xps_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/font_part.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/xps_font.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

using namespace ::TQ::Content;

namespace {

// The type word of an engine bitmap.
constexpr int32_t kBitmapType = 6;
// The image-type code of PNG for new image parts.
constexpr int32_t kImagePNG = 3;

// Writes one line per skipped thing and goes on, so a bad object costs a log entry and no
// exception. Without a log, or with level 3 off, nothing is written.
void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: rich content to XPS: " << what << "\n";
}

// Markup numbers cannot spell NaN or infinity, so points and rectangles are tested with these two
// before they reach a writer.
bool Finite(const tq_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// A colour record of N float components, as the brush writer takes colours. Four components
// make it write the last three as RGB with the opacity as alpha.
ColorRecord FloatColor(const ColorRecord& color, bool withAlpha) {
  // The source colour is first brought to three RGB bytes, whatever its own colour space, and only
  // then spread over floats.
  ColorRecord rgb{};
  ColorToRGBBytes(rgb, &color);
  ColorRecord out{};
  out.tag = ColorTagN;
  out.count = withAlpha ? 4 : 3;
  // Byte 128 becomes 128.5 / 255, about 0.5039, and times 255 that truncates to 128 again; a plain
  // 128 / 255 could land just under and give 127. With alpha the colours sit in slots 1 to 3 and
  // slot 0 stays 0, because the writer takes the opacity from a separate argument.
  float values[4] = {0, 0, 0, 0};
  // Half a step up, so that the writer's truncation to bytes gives the byte back.
  for (int i = 0; i < 3; ++i) values[(withAlpha ? 1 : 0) + i] = (rgb.data[i] + 0.5f) / 255.0f;
  std::memcpy(out.data, values, sizeof(float) * out.count);
  return out;
}

// A named form's key in the shared dictionary: names the importer gives ("tqvisual:key") carry
// characters a resource key may not hold.
WString DictionaryKey(const char16_t* name) {
  // "tqvisual:key" gives "tqvisual_key", and "12" gives "_12", since a key may not begin with a
  // digit. Characters above 0x7F pass unchanged, and an empty name gives an empty key.
  WString key;
  for (const char16_t* c = name; *c; ++c) {
    const bool plain = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') ||
                       (*c >= u'0' && *c <= u'9') || *c == u'_' || *c > 0x7F;
    key.push_back(plain ? *c : u'_');
  }
  if (!key.empty() && key[0] >= u'0' && key[0] <= u'9') key.insert(key.begin(), u'_');
  return key;
}

// The placement of a composite's content in the composite's own space, which its element's
// RenderTransform already maps onto the page: the content matrix without the object's total
// matrix.
bool PlacedContentMatrix(IRichCompositeEx* composite, tq_matrix& matrix) {
  // With a content matrix that moves by 30 and a total matrix that moves by 20, the result moves
  // by 10, and the element's own transform adds the other 20. A total matrix without an inverse,
  // or a result that is not finite, gives false; the callers then use the identity.
  tq_matrix content, total, inverse;
  composite->GetContentMatrix(content);
  composite->GetTotalMatrix(total);
  if (!total.GetInverse(inverse)) return false;
  matrix = content.Multiplied(inverse);
  return IsFinite(matrix);
}

// Finds the picture behind an image brush: the state's image object wins, and a shared bitmap is
// asked for its bitmap only when there is none. A null result is not handled here; StoreImage
// answers it with ErrorInvalidFormat.
ISmartPtr<IRefObject> ImageOf(IBrush* brush) {
  IBrushEx* view = GetBrushEx(brush);
  if (!view) return nullptr;
  BrushState& state = view->GetState();
  if (state.image) return state.image;
  if (auto* shared = dynamic_cast<ISharedBitmap*>(state.bitmap.Get()))
    return ISmartPtr<IRefObject>(shared->GetBitmap());
  return nullptr;
}

}  // namespace

// Index 0 writes into the given canvas itself; index n means its n-th direct child element named
// Canvas, counted from 1 in document order. Other children are not counted, and canvases deeper
// down are not searched. The commit's page remains the given canvas even when a child is the
// target, because the resource dictionary is linked there. Fewer than n such children throw
// ErrorOutOfRange.
RCToXPSWriter::RCToXPSWriter(Import::ICanvas* canvas, uint32_t childIndex) : m_commit(&m_own) {
  if (!canvas) ThrowEngineError(ErrorInvalidParam);
  m_own.page = canvas;
  if (childIndex == 0) {
    m_canvas.Assign(canvas);
    return;
  }
  uint32_t seen = 0;
  for (XML::Node* child = canvas->GetElement()->GetFirstChild(); child; child = child->GetNextSibling()) {
    const char16_t* name = child->GetName();
    if (child->GetType() != XML::XmlElement || !name || std::u16string_view(name) != u"Canvas") continue;
    if (++seen == childIndex) {
      // The child shares the relationships and resources of the outer canvas, so parts added
      // through it belong to the same page.
      m_canvas = MakeRef<Import::CCanvas>(child, canvas->GetRels(), canvas->GetResources());
      return;
    }
  }
  ThrowEngineError(ErrorOutOfRange);
}

// The nested form used by WriteVisualBrush. It borrows the outer writer's commit, which therefore
// has to outlive it, so that depth and written forms keep counting across the nesting.
RCToXPSWriter::RCToXPSWriter(Commit* commit, Import::ICanvas* canvas) : m_commit(commit) {
  m_canvas.Assign(canvas);
}

RCToXPSWriter::~RCToXPSWriter() = default;

// Null content is a caller's error and throws, while a null collection further down counts as
// empty.
void RCToXPSWriter::WriteContent(IRichContentEx* content) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
  WriteCollection(content->GetRootCollection());
}

void RCToXPSWriter::WriteCollection(IRichCollectionEx* collection) {
  if (!collection) return;
  const uint32_t count = collection->GetCount();
  for (uint32_t i = 0; i < count; ++i) WriteObject(collection->GetAt(i));
}

// The matrix is tested here once for all object types, so WriteCommonProperties can set it as the
// render transform without a test of its own. Null objects and types without a case write nothing.
void RCToXPSWriter::WriteObject(IRichObject* object) {
  if (!object) return;
  tq_matrix matrix;
  object->GetMatrix(matrix);
  if (!IsFinite(matrix)) {
    // One object placed nowhere costs itself, not the page.
    LogSkipped("an object whose matrix is not finite is skipped");
    return;
  }
  switch (object->GetType()) {
    case RichObjectGroup:
      WriteGroup(object);
      break;
    case RichObjectVector:
      WriteVector(object);
      break;
    case RichObjectRaster:
      WriteRaster(object);
      break;
    case RichObjectText:
      WriteText(object);
      break;
    case RichObjectComposite:
      WriteComposite(object);
      break;
    default:
      break;
  }
}

// A group becomes a child canvas that is the target while its children are written. Groups and
// visual brushes count against the same depth limit, so mixing the two cannot nest deeper than
// either alone.
void RCToXPSWriter::WriteGroup(IRichObject* group) {
  if (m_commit->depth >= PDF::Content::kMaxContentNesting) {
    LogSkipped("groups nested too deep are skipped");
    return;
  }
  ISmartPtr<Import::ICanvas> child = m_canvas->AddCanvas();
  // The group's transform, clip and mask are written while m_canvas is still the outer canvas;
  // only the children go into the new one.
  WriteCommonProperties(child.Get(), group);
  child->SetOpacity(group->GetOpacity());
  ISmartPtr<Import::ICanvas> outer = m_canvas;
  m_canvas = child;
  ++m_commit->depth;
  // The destructor puts back the depth and the outer canvas on an exception too. Otherwise a
  // caller that catches it, and the objects after this group, would go on in the wrong canvas with
  // a depth that is too high.
  struct Back {
    RCToXPSWriter& self;
    ISmartPtr<Import::ICanvas> outer;
    ~Back() {
      --self.m_commit->depth;
      self.m_canvas = outer;
    }
  } back{*this, outer};
  WriteCollection(static_cast<IRichGroupEx*>(group)->GetChildren());
}

// The geometry is built before AddPath, so a path that is refused leaves no empty element in the
// markup. An object with neither fill nor stroke is dropped for the same reason, and the pen
// counts only when there is a stroke brush.
void RCToXPSWriter::WriteVector(IRichObject* object) {
  auto* vector = static_cast<IRichVectorEx*>(object);
  IBrush* fill = vector->GetFillBrush();
  IBrush* stroke = vector->GetStrokeBrush();
  IPath* path = vector->GetPath();
  if ((!fill && !stroke) || !path) return;
  ISmartPtr<Import::IPath> data = m_canvas->NewGeometry();
  if (!WriteGeometry(data.Get(), path)) return;
  Import::IPathItem* item = m_canvas->AddPath();
  item->SetData(data.Get());
  if (fill) WriteBrush(fill, item->GetFillBrush());
  if (stroke) {
    WriteBrush(stroke, item->GetStrokeBrush());
    if (IPen* pen = vector->GetPen()) WritePen(pen, item);
  }
  WriteCommonProperties(item, object);
}

namespace {

// Whether every point of the path is a number: markup has no spelling for the others.
bool IsFinitePath(IPath* path) {
  const uint32_t figures = path->GetFigureCount();
  for (uint32_t f = 0; f < figures; ++f) {
    IFigure* figure = path->GetFigure(f);
    if (!figure) continue;
    tq_point start;
    figure->GetStartPoint(start);
    if (!Finite(start)) return false;
    const uint32_t segments = figure->GetSegmentCount();
    for (uint32_t s = 0; s < segments; ++s) {
      ISegment* segment = figure->GetSegment(s);
      if (!segment) continue;
      SegmentData d;
      segment->GetData(d);
      // The count of valid entries in d.p for the kind: three for a cubic, two for a smooth cubic
      // or a quadratic, one for the rest. An arc keeps its end point in p[0] and has radii and
      // angle to test besides.
      const uint32_t points =
          segment->GetKind() == SegmentCubic                                                   ? 3
          : segment->GetKind() == SegmentSmoothCubic || segment->GetKind() == SegmentQuadratic ? 2
                                                                                               : 1;
      for (uint32_t k = 0; k < points; ++k)
        if (!Finite(d.p[k])) return false;
      if (segment->GetKind() == SegmentArc && (!Finite(d.radii) || !std::isfinite(d.angle))) return false;
    }
  }
  return true;
}

}  // namespace

// Copies the figures into the builder and tells whether there was at least one with segments. On
// false the caller chooses: a vector is not drawn, a raster takes its whole image and a composite
// its page box.
bool RCToXPSWriter::WriteGeometry(Import::IPath* builder, IPath* path) {
  if (!path) return false;
  // The whole path is tested before the first MoveTo, so one bad point refuses all of it and the
  // builder never holds half a path.
  if (!IsFinitePath(path)) {
    LogSkipped("a path with coordinates that are no numbers is left out");
    return false;
  }
  bool any = false;
  const uint32_t figures = path->GetFigureCount();
  for (uint32_t f = 0; f < figures; ++f) {
    IFigure* figure = path->GetFigure(f);
    const uint32_t segments = figure ? figure->GetSegmentCount() : 0;
    // A figure without segments draws nothing. It is passed over before MoveTo and does not count
    // for the result, so a path of nothing but such figures gives false.
    if (segments == 0) continue;
    tq_point start;
    figure->GetStartPoint(start);
    builder->MoveTo(start);
    for (uint32_t s = 0; s < segments; ++s) {
      ISegment* segment = figure->GetSegment(s);
      if (!segment) continue;
      SegmentData d;
      segment->GetData(d);
      switch (segment->GetKind()) {
        case SegmentLine:
          builder->LineTo(d.p, 1);
          break;
        case SegmentSmoothCubic:
          builder->SmoothCurveTo(d.p, 2);
          break;
        case SegmentCubic:
          builder->CubicTo(d.p, 3);
          break;
        case SegmentQuadratic:
          builder->QuadTo(d.p, 2);
          break;
        case SegmentArc:
          builder->ArcTo(d.radii, d.angle, d.p[0], d.largeArc, d.sweep);
          break;
        default:
          break;
      }
    }
    if (figure->IsClosed()) builder->ClosePath(true);
    any = true;
  }
  // The model marks the non-zero rule with a flag; a path without that flag is filled even-odd.
  builder->SetEvenOdd((path->GetFlags() & PathFillNonZero) == 0);
  return any;
}

// Sets what canvases, paths and glyphs have in common: transform, clip and opacity mask. The mask
// brush is asked for only when the object has a mask. A mask may itself be a composite, and then
// this leads back into WriteVisualBrush and the recursion.
void RCToXPSWriter::WriteCommonProperties(Import::IDrawItem* item, IRichObject* object) {
  tq_matrix matrix;
  object->GetMatrix(matrix);
  item->SetRenderTransform(matrix);
  if (IPath* clip = object->GetClip()) {
    ISmartPtr<Import::IPath> geometry = m_canvas->NewGeometry();
    if (WriteGeometry(geometry.Get(), clip)) item->SetClip(geometry.Get());
  }
  if (IRichObject* mask = object->GetMask()) WriteOpacityMask(mask, item->GetOpacityMaskBrush());
}

// Carries one brush over to the markup writer by its kind. A matrix that is not finite falls back
// to the identity, and opacity is held within 0 to 1. Image and pattern brushes read both again in
// their own methods.
void RCToXPSWriter::WriteBrush(IBrush* brush, Import::IBrush* writer) {
  if (!brush || !writer) return;
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (!IsFinite(matrix)) matrix = tq_matrix();
  const double opacity = std::clamp(brush->GetOpacity(), 0.0, 1.0);
  switch (brush->GetKind()) {
    case BrushSolid: {
      // Opacity 0.5 asks FloatColor for four components and so for a colour with alpha; opacity 1
      // asks for three and gives a plain RGB colour.
      const bool translucent = opacity < 1;
      writer->SetColor(FloatColor(static_cast<ISolidBrush*>(brush)->GetColor(), translucent), nullptr,
                       opacity);
      break;
    }
    case BrushLinear:
    case BrushRadial: {
      auto* gradient = static_cast<IGradientBrushEx*>(brush);
      if (brush->GetKind() == BrushLinear) {
        auto* linear = static_cast<ILinearGradientBrushEx*>(brush);
        tq_point start, end;
        linear->GetStartPoint(start);
        linear->GetEndPoint(end);
        if (!Finite(start) || !Finite(end)) return;
        writer->SetLinearGradient(start, end);
      } else {
        auto* radial = static_cast<IRadialGradientBrushEx*>(brush);
        // Of the start circle only the centre is used, as the gradient origin; the radius written
        // is that of the end circle.
        tq_point origin, centre;
        double r0 = 0, r1 = 0;
        radial->GetStartCircle(origin, r0);
        radial->GetEndCircle(centre, r1);
        if (!Finite(origin) || !Finite(centre) || !std::isfinite(r1)) return;
        writer->SetRadialGradient(centre, origin, r1);
      }
      writer->SetSpreadMethod(gradient->GetSpreadMode());
      tq_vector<Import::GradientStopRecord> records;
      if (IColorStops* stops = gradient->GetColorStops()) {
        for (uint32_t i = 0; i < stops->GetCount(); ++i) {
          const ColorRecord* color = stops->GetStopColor(i);
          ColorRecord rgb{};
          ColorToRGBBytes(rgb, color);
          Import::GradientStopRecord record;
          // The same half step as in FloatColor keeps the bytes exact when the writer truncates
          // them.
          record.red = (rgb.data[0] + 0.5f) / 255.0f;
          record.green = (rgb.data[1] + 0.5f) / 255.0f;
          record.blue = (rgb.data[2] + 0.5f) / 255.0f;
          record.offset = static_cast<float>(std::clamp(stops->GetStopOffset(i), 0.0, 1.0));
          const double alpha = stops->GetStopValue(i);
          // A stop whose alpha is not finite counts as opaque; other values are held within 0 to
          // 1.
          record.alpha = static_cast<float>(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0);
          records.push_back(record);
        }
      }
      writer->SetGradientStops(records.data(), static_cast<uint32_t>(records.size()));
      writer->SetTransform(matrix);
      writer->SetOpacity(opacity);
      break;
    }
    case BrushImage:
      WriteImageBrush(brush, writer);
      break;
    case BrushPattern:
      WritePatternBrush(brush, writer);
      break;
    default:
      break;
  }
}

// Gives the part name of an image. One that already is a CImage keeps its name and is not encoded
// again, while an engine bitmap is added to the package as a PNG. Anything else, null included,
// throws ErrorInvalidFormat, as does a canvas without resources.
AString RCToXPSWriter::StoreImage(IRefObject* image) {
  if (image && image->GetType() == CImage::kKind) return AString(static_cast<CImage*>(image)->GetName());
  auto* bitmap =
      image && image->GetType() == kBitmapType ? dynamic_cast<Graphics::IBitmapDataEx*>(image) : nullptr;
  CPackageResources* resources = m_canvas->GetResources();
  if (!bitmap || !resources) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<CImage> stored = resources->AddBitmap(bitmap, kImagePNG, nullptr);
  return AString(stored->GetName());
}

void RCToXPSWriter::WriteImageBrush(IBrush* brush, Import::IBrush* writer) {
  auto* image = static_cast<IImageBrushEx*>(brush);
  const AString part = StoreImage(ImageOf(brush).Get());
  tq_rect viewbox, viewport;
  image->GetViewbox(viewbox);
  image->GetViewport(viewport);
  // A brush cannot be written without both rectangles, so a bad one throws, whereas a bad matrix
  // only leaves the transform unset.
  if (!Finite(viewbox) || !Finite(viewport)) ThrowEngineError(ErrorInvalidFormat);
  writer->SetImageBrush(part.c_str(), viewbox, viewport, nullptr);
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (IsFinite(matrix)) writer->SetTransform(matrix);
  writer->SetOpacity(std::clamp(brush->GetOpacity(), 0.0, 1.0));
  writer->SetTileMode(image->GetTileMode());
}

// Fills a brush with a form's content, either through a keyed entry in the shared dictionary or as
// a visual of this brush alone. False means that no content was written: there is no form, its box
// is not finite, the nesting is too deep or the writer gave no visual node.
bool RCToXPSWriter::WriteVisualBrush(IRichContentEx* form, Import::IBrush* writer, const tq_rect& box,
                                     const tq_matrix& transform, int32_t tileMode, double opacity) {
  if (!form || !Finite(box)) return false;
  if (m_commit->depth >= PDF::Content::kMaxContentNesting) {
    LogSkipped("forms nested too deep are skipped");
    return false;
  }
  const char16_t* name = form->GetName();
  XML::Node* visual = nullptr;
  // A keyed brush carries its transform, tiling and opacity for every use: a use that needs
  // others than the entry has gets a brush of its own.
  WString use;
  // The text compares two uses of a form. Opacity 0.5, an identity matrix moved by 10 and 20, and
  // tile mode 1 read as "0.5,1,0,0,1,10,20,1". The box is not part of it, since it is handed over
  // anew with every reference.
  AppendMarkupNumber(use, opacity);
  const double values[] = {transform.a,
                           transform.b,
                           transform.c,
                           transform.d,
                           transform.e,
                           transform.f,
                           static_cast<double>(tileMode)};
  for (const double value : values) {
    use += u',';
    AppendMarkupNumber(use, value);
  }
  const WString key = name && *name ? DictionaryKey((m_commit->keyPrefix + name).c_str()) : WString();
  // An unnamed form has an empty key and gets a brush of its own. A named one is keyed on its
  // first use and again when the text matches; with another transform, tiling or opacity it takes
  // the unkeyed branch, and the stored entry stays as it is.
  const auto known = key.empty() ? m_commit->formsWritten.end() : m_commit->formsWritten.find(key);
  if (!key.empty() && (known == m_commit->formsWritten.end() || known->second == use)) {
    // The page canvas, not the current one, links the dictionary, once per commit and before the
    // first reference to a key.
    if (!m_commit->dictionaryLinked) {
      CPackageResources* resources = m_commit->page->GetResources();
      if (!resources) ThrowEngineError(ErrorInvalidUse);
      m_commit->page->SetResourceDictionary(CPackageResources::kDictionaryPartName,
                                            resources->GetDictionaryPartName().c_str());
      m_commit->dictionaryLinked = true;
    }
    // One fill per name and commit: later uses only refer to the entry.
    const bool fill = known == m_commit->formsWritten.end();
    visual = writer->SetVisualBrushResource(key.c_str(), fill, box);
    if (!fill) return true;
    // Noted before the content is written, so an equal use met from here on refers to the entry
    // and does not fill it a second time.
    m_commit->formsWritten.emplace(key, use);
  } else {
    visual = writer->SetVisualBrush(box);
  }
  writer->SetTransform(transform);
  writer->SetTileMode(tileMode);
  writer->SetOpacity(opacity);
  if (!visual) return false;
  XML::Node* element = visual->AppendChild(u"Canvas", XML::XmlElement);
  ISmartPtr<Import::ICanvas> canvas =
      MakeRef<Import::CCanvas>(element, m_canvas->GetRels(), m_canvas->GetResources());
  // The nested writer draws into the canvas just made under the visual but shares the commit, so
  // forms it writes are known to the outer writer afterwards.
  RCToXPSWriter nested(m_commit, canvas.Get());
  ++m_commit->depth;
  // Takes the depth back on an exception as well, since the commit lives on after this call.
  struct Back {
    Commit* commit;
    ~Back() { --commit->depth; }
  } back{m_commit};
  nested.WriteCollection(form->GetRootCollection());
  return true;
}

// The pattern's form becomes a visual brush with tile mode 1. A form without a provider or a page
// box gives no tile to repeat, and the brush is left unset.
void RCToXPSWriter::WritePatternBrush(IBrush* brush, Import::IBrush* writer) {
  auto* pattern = static_cast<IPatternBrushEx*>(brush);
  ISmartPtr<IRichContentEx> form = pattern->GetPatternContent();
  if (!form) return;
  tq_rect box(0, 0, 0, 0);
  if (!form->GetProvider() || !form->GetPageBox(box)) return;
  // The brush matrix already maps the form's box onto the page; the form's own matrix is that
  // same mapping, so it is not applied a second time.
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (!IsFinite(matrix)) matrix = tq_matrix();
  // The model's pattern repeats everywhere; where it shows once its object carries the clip.
  WriteVisualBrush(form.Get(), writer, box, matrix, 1, std::clamp(brush->GetOpacity(), 0.0, 1.0));
}

// The mask's type decides how it becomes a brush: a vector lends its fill, a raster its whole
// image, a composite its placed content with tile mode 0. Other types leave the mask brush unset.
void RCToXPSWriter::WriteOpacityMask(IRichObject* mask, Import::IBrush* writer) {
  switch (mask->GetType()) {
    case RichObjectVector:
      WriteBrush(static_cast<IRichVectorEx*>(mask)->GetFillBrush(), writer);
      break;
    case RichObjectRaster: {
      auto* raster = static_cast<IRichRasterEx*>(mask);
      const AString part = StoreImage(raster->GetBitmap());
      writer->SetImageBrushFromPart(part.c_str(), nullptr);
      writer->SetOpacity(std::clamp(mask->GetOpacity(), 0.0, 1.0));
      break;
    }
    case RichObjectComposite: {
      auto* composite = static_cast<IRichCompositeEx*>(mask);
      ISmartPtr<IRichContentEx> content = composite->GetPlacedContent();
      tq_rect box(0, 0, 0, 0);
      if (!content || !content->GetProvider() || !content->GetPageBox(box)) return;
      tq_matrix matrix;
      if (!PlacedContentMatrix(composite, matrix)) matrix = tq_matrix();
      WriteVisualBrush(content.Get(), writer, box, matrix, 0, std::clamp(mask->GetOpacity(), 0.0, 1.0));
      break;
    }
    default:
      break;
  }
}

void RCToXPSWriter::WritePen(IPen* pen, Import::IPathItem* item) {
  if (IDashStyle* dashes = pen->GetDashStyle()) {
    const uint32_t count = dashes->GetCount();
    if (count > 0) {
      tq_vector<double> values;
      for (uint32_t i = 0; i < count; ++i) {
        const double value = dashes->GetDash(i);
        // Dash lengths that are negative or not finite become 0, so the list keeps its length and
        // the later dashes their places.
        values.push_back(std::isfinite(value) ? std::max(0.0, value) : 0.0);
      }
      // An odd list reads as twice itself; markup wants the pairs spelled out.
      if (count % 2 == 1) values.push_back(values.back());
      const double offset = dashes->GetPhase();
      item->SetDash(values.data(), static_cast<uint32_t>(values.size()), std::isfinite(offset) ? offset : 0,
                    1);
    }
  }
  const double width = pen->GetWidth();
  item->SetStrokeThickness(std::isfinite(width) ? std::max(0.0, width) : 0);
  const int32_t join = pen->GetLineJoin();
  // Join 1 is Round, 2 is Bevel and other codes but 0 are Miter; code 0 passes null instead of a
  // name. Caps work alike, and the pen's single cap code serves all three cap arguments.
  const char16_t* joinText = join == 0 ? nullptr : join == 1 ? u"Round" : join == 2 ? u"Bevel" : u"Miter";
  const int32_t cap = pen->GetLineCap();
  const char16_t* capText = cap == 0 ? nullptr : cap == 1 ? u"Round" : cap == 2 ? u"Square" : u"Flat";
  item->SetLineStyle(capText, capText, capText, joinText);
  const double miter = pen->GetMiterLimit();
  if (std::isfinite(miter)) item->SetMiterLimit(miter);
}

// Draws a raster as a path filled with its image. The outline is in the image's own units, and the
// object's matrix, set as the render transform, puts it on the page.
void RCToXPSWriter::WriteRaster(IRichObject* object) {
  auto* raster = static_cast<IRichRasterEx*>(object);
  AString part;
  try {
    part = StoreImage(raster->GetBitmap());
  } catch (const CException& e) {
    // Only an image that cannot be stored is forgiven and skipped; other errors go on to the
    // caller.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    LogSkipped("a raster without an image that can be stored is skipped");
    return;
  }
  CPackageResources* resources = m_canvas->GetResources();
  // The stored image is looked up again by its part name, because its width and height are needed
  // for the outline. Without it nothing is added to the canvas.
  CImage* image = resources ? resources->FindImage(OPC::OpcWide(part.c_str()).c_str()) : nullptr;
  if (!image) return;
  const tq_rect whole(0, 0, image->GetWidth(), image->GetHeight());
  ISmartPtr<Import::IPath> data = m_canvas->NewGeometry();
  tq_rect source = whole;
  // With a usable crop path the object names the part of the image to show; without one, the
  // outline and the source are both the whole image. A source rectangle that is not finite falls
  // back to the whole image too.
  if (IPath* crop = raster->GetPath(); crop && WriteGeometry(data.Get(), crop)) {
    raster->GetImageRect(source);
    if (!Finite(source)) source = whole;
  } else {
    data->Clear();
    data->AddRectFigure(whole);
  }
  Import::IPathItem* item = m_canvas->AddPath();
  item->SetData(data.Get());
  Import::IBrush* fill = item->GetFillBrush();
  fill->SetImageBrushFromPart(part.c_str(), &source);
  fill->SetOpacity(std::clamp(object->GetOpacity(), 0.0, 1.0));
  WriteCommonProperties(item, object);
}

// Draws a placed form as a path filled with a visual brush. The outline is the placement path, or
// the form's page box if that path gives no figure; the form's content hangs in the brush with
// tile mode 0.
void RCToXPSWriter::WriteComposite(IRichObject* object) {
  auto* composite = static_cast<IRichCompositeEx*>(object);
  ISmartPtr<IRichContentEx> content = composite->GetPlacedContent();
  tq_rect box(0, 0, 0, 0);
  if (!content || !content->GetProvider() || !content->GetPageBox(box) || !Finite(box)) return;
  ISmartPtr<Import::IPath> data = m_canvas->NewGeometry();
  if (!WriteGeometry(data.Get(), composite->GetPlacementPath())) {
    data->Clear();
    data->AddRectFigure(box);
  }
  Import::IPathItem* item = m_canvas->AddPath();
  item->SetData(data.Get());
  tq_matrix matrix;
  if (!PlacedContentMatrix(composite, matrix)) matrix = tq_matrix();
  WriteVisualBrush(content.Get(), item->GetFillBrush(), box, matrix, 0, 1);
  WriteCommonProperties(item, object);
}

// Writes the runs one after another and keeps a pen position between them. A run with a finite
// placement sets the pen and the line start; one without goes on where the last run ended. A line
// feed cuts a run into pieces with a Glyphs element each, and empty pieces write none.
void RCToXPSWriter::WriteText(IRichObject* object) {
  auto* text = static_cast<IRichTextEx*>(object);
  CPackageResources* resources = m_canvas->GetResources();
  if (!resources) ThrowEngineError(ErrorInvalidUse);
  // Made at the first text object and kept for the later ones.
  if (!m_measure) m_measure = MakeRef<Graphics::XPSGlyphsMeasure>(resources, "/");
  double penX = 0, penY = 0, lineStart = 0;
  for (ISubText* run = text->GetFirstRun(); run; run = run->GetNext()) {
    CTextStyle* style = run->GetTextStyle();
    if (!style) continue;
    tq_matrix placement;
    if (run->GetPlacement(placement) && std::isfinite(placement.e) && std::isfinite(placement.f)) {
      penX = lineStart = placement.e;
      penY = placement.f;
    }
    const tq_array<char16_t>& characters = run->GetCharacters(true);
    std::u16string_view all(characters.Data(), characters.Count());
    // Tested only after the placement was read, so an empty run still moves the pen for the runs
    // behind it.
    if (all.empty()) continue;

    // 1. The font part.
    WString uri;
    IRefObject* data = style->GetFontData();
    if (data && data->GetType() == CXPSFont::kKind) {
      uri = static_cast<CXPSFont*>(data)->GetFontUri();
    } else {
      ISmartPtr<IStr> family = style->GetFamilyName();
      if (!family || !family->GetText() || !*family->GetText()) {
        LogSkipped("a text run without a font is skipped");
        continue;
      }
      ISmartPtr<CFontPart> part =
          resources->AddSystemFont(family->GetText(), static_cast<uint32_t>(std::max(0, style->GetWeight())),
                                   static_cast<uint32_t>(std::max(0, style->GetStyle())),
                                   static_cast<uint32_t>(std::max(0, style->GetStretch())), nullptr);
      uri = part->GetFontUri();
    }
    if (const size_t hash = uri.find(u'#'); hash != WString::npos) uri.resize(hash);
    m_canvas->AddRelationship(uri.c_str());

    // Indices map the run's own characters; a piece cut out of it keeps them only when it is
    // the whole run.
    const bool whole = all.find(u'\n') == std::u16string_view::npos;
    WString indices;
    if (whole && data && data->GetType() == CXPSFont::kKind) {
      const tq_array<uint8_t>& codes = run->GetCodes();
      // The codes are bytes and the markup text is UTF-16, so each byte is widened to one
      // character.
      indices.assign(codes.Data(), codes.Data() + codes.Count());
    }
    const double size = style->GetFontSize();
    double advance = 0;
    size_t from = 0;
    // For "ab\ncd" the pieces are "ab" and "cd". The test allows from to equal the size: "ab\n"
    // then takes one more turn with an empty piece, which resets advance to 0, and the next run
    // starts at the beginning of the new line.
    while (from <= all.size()) {
      const size_t feed = all.find(u'\n', from);
      const std::u16string_view piece =
          all.substr(from, feed == std::u16string_view::npos ? all.npos : feed - from);
      advance = 0;
      if (!piece.empty() && std::isfinite(penX) && std::isfinite(penY)) {
        // 2. One Glyphs element per piece.
        const WString pieceText(piece);
        Import::IGlyphsItem* glyphs = m_canvas->AddGlyphs();
        // The measurer works on the XML node, so the element just added is taken as the last
        // child. Origin, font and text have to be set before it is measured below.
        XML::Node* element = m_canvas->GetElement()->GetLastChild();
        WriteCommonProperties(glyphs, object);
        if (IBrush* fill = style->GetFillBrush()) WriteBrush(fill, glyphs->GetFillBrush());
        glyphs->SetOrigin(penX, penY);
        glyphs->SetFont(uri.c_str(), std::isfinite(size) ? std::max(0.0, size) : 0, style->GetBidiLevel(),
                        style->IsSideways(), style->GetSimulations());
        glyphs->SetText(pieceText.c_str(), indices.empty() ? nullptr : indices.c_str());
        // 3. The pen moves on by the measured advance of the piece.
        tq_vector<Graphics::GlyphClusterBox> boxes;
        try {
          m_measure->MeasureElement(element, boxes, nullptr);
        } catch (const CException&) {
          // If measuring fails, the text stays in the markup and the piece counts as having no
          // width.
          boxes.clear();
        }
        // The furthest right edge counts, not the sum of widths: with the pen at 100 and boxes
        // that end at 108 and 115, the advance is 15. Starting from penX keeps it from going
        // negative.
        double right = penX;
        for (const auto& box : boxes)
          if (std::isfinite(box.x + box.width)) right = std::max(right, box.x + box.width);
        advance = right - penX;
      }
      if (feed == std::u16string_view::npos) break;
      penX = lineStart;
      const double height = style->GetLineHeight();
      penY += std::isfinite(height) ? height : size;
      from = feed + 1;
    }
    // Only the last piece's advance is left here, because a line feed has already set the pen back
    // to the line start.
    penX += advance;
  }
}

}  // namespace TQ::XPS
