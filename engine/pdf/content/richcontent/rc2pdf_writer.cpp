#include "engine/pdf/content/richcontent/rc2pdf_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/number_text.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/gradient_stops.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_text.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

using ::TQ::Content::IBrush;
using ::TQ::Content::IBrushEx;
using ::TQ::Content::IMarkInfoEx;
using ::TQ::Content::IMarkPropertiesEx;
using ::TQ::Content::IPath;
using ::TQ::Content::IRichCollectionEx;
using ::TQ::Content::IRichCompositeEx;
using ::TQ::Content::IRichContent;
using ::TQ::Content::IRichContentEx;
using ::TQ::Content::IRichContentProvider;
using ::TQ::Content::IRichGroupEx;
using ::TQ::Content::IRichObject;
using ::TQ::Content::IRichObjectEx;
using ::TQ::Content::IRichRasterEx;
using ::TQ::Content::IRichVectorEx;
using ::TQ::Content::ISharedBitmap;

namespace {

constexpr uint32_t kFormatWriteTransform = 0x08;
constexpr uint32_t kInlineImageFlag = 0x00400000;
constexpr uint32_t kRemovedFlag = 0x00010000;
constexpr uint32_t kPathFillNonZero = 0x01000000;
constexpr int32_t kBitmapType = 6;
// The key under which a run keeps its pattern colour space over RGB.
const char kUncolouredSpaceKey = 0;

void LogWriter(const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(6)) return;
  LogLine(log) << "TQ: " << text << "\n";
}

int32_t ProviderKind(IRichContentProvider* provider) { return provider ? provider->GetType() : 0; }

// The form XObject a content of kind 1 was made from; null for a page's content.
IXOFormEx* ProviderForm(IRichContentProvider* provider) {
  if (ProviderKind(provider) != ::TQ::Content::ProviderPDF) return nullptr;
  IRefObject* backing = provider->GetBackingObject();
  return backing ? dynamic_cast<IXOFormEx*>(backing) : nullptr;
}

bool IsGeneratedKind(int32_t kind) {
  return kind == ::TQ::Content::ProviderGenerated || kind == ::TQ::Content::ProviderGeneratedForm;
}

double Clamp01(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0; }

std::string Number(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  std::string text(buffer);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string WrittenNumberText(double value) {
  char text[kNumberTextSize];
  return std::string(text, FormatNumber(Content::WrittenOperand(value), text));
}

IDictionary* DictionaryOf(IRefObject* object) {
  auto* docObject = dynamic_cast<IDocObject*>(object);
  return docObject ? docObject->GetDictionary() : nullptr;
}

IObjectFactory* FactoryOf(RC2PDFContext& context) {
  IObjectFactory* factory = context.graphics->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  return factory;
}

CDocProps* CatalogOf(IDOMService* dom) {
  auto* catalog = dom ? dynamic_cast<CDocProps*>(dom->GetDocCollections()) : nullptr;
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
  return catalog;
}

void WriteCollection(RC2PDFContext& context, IRichCollectionEx* collection, double ancestorsOpacity);


// ---- rectangles and paths ----

bool IsLine(::TQ::Content::ISegment* segment) {
  return segment && segment->GetKind() == ::TQ::Content::SegmentLine;
}

tq_point LineEnd(::TQ::Content::ISegment* segment) {
  ::TQ::Content::SegmentData data;
  segment->GetData(data);
  return data.p[0];
}

// Equal but for what a transformed coordinate picks up below the digits a written number keeps.
bool SameCoordinate(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// The operands of `re` for `rect` as a reader finds them.
tq_rect WrittenRect(const tq_rect& rect) {
  return tq_rect(Content::WrittenOperand(rect.x), Content::WrittenOperand(rect.y),
                 Content::WrittenOperand(rect.width), Content::WrittenOperand(rect.height));
}

bool SameRect(const tq_rect& a, const tq_rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The rectangle found in the figure a reader makes of `re` for `rect`, the corners kept in the
// figure's floats.
tq_rect ReadBackRect(const tq_rect& rect) {
  const tq_rect read = WrittenRect(rect);
  // The corners are added in float, as the figure holds them: GCC at -O3 drops the narrowing of a
  // double sum of two floats (a float(double + double) came out unrounded), which turns a tie
  // at the float's last digit the other way.
  const float x0 = static_cast<float>(read.x), y0 = static_cast<float>(read.y);
  const float x1 = x0 + static_cast<float>(read.width), y1 = y0 + static_cast<float>(read.height);
  return tq_rect(x0, y0, static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
}

// An axis-parallel rectangle that starts along x. A figure that is one only within rounding
// would read back, once written, as an exact one. The rectangle is the one whose `re` reads back
// as itself: the corners of a figure are floats, and a corner the written width does not reach
// exactly would give another width at the next write; a figure without such a rectangle nearby
// is no rectangle.
bool FigureAsRect(::TQ::Content::IFigure* figure, tq_rect& rect) {
  const uint32_t count = figure->GetSegmentCount();
  if (count != 3 && count != 4) return false;
  if (count == 3 && !figure->IsClosed()) return false;
  ::TQ::Content::ISegment* s1 = figure->GetSegment(0);
  ::TQ::Content::ISegment* s2 = figure->GetSegment(1);
  ::TQ::Content::ISegment* s3 = figure->GetSegment(2);
  if (!IsLine(s1) || !IsLine(s2) || !IsLine(s3)) return false;
  tq_point p0;
  figure->GetStartPoint(p0);
  const tq_point p1 = LineEnd(s1), p2 = LineEnd(s2), p3 = LineEnd(s3);
  if (count == 4) {
    ::TQ::Content::ISegment* s4 = figure->GetSegment(3);
    if (!IsLine(s4)) return false;
    const tq_point p4 = LineEnd(s4);
    if (!SameCoordinate(p4.x, p0.x) || !SameCoordinate(p4.y, p0.y)) return false;
  }
  if (!(SameCoordinate(p0.y, p1.y) && !SameCoordinate(p0.x, p1.x) && SameCoordinate(p1.x, p2.x) &&
        !SameCoordinate(p1.y, p2.y) && SameCoordinate(p2.y, p3.y) && SameCoordinate(p1.x - p0.x, p2.x - p3.x)))
    return false;
  tq_rect candidate(p0.x, p0.y, p1.x - p0.x, p2.y - p1.y);
  for (int i = 0; i < 4; ++i) {
    const tq_rect written = WrittenRect(candidate);
    if (written.width == 0 || written.height == 0) return false;
    const tq_rect back = ReadBackRect(candidate);
    // Read back, a rectangle too thin to tell from a line is no rectangle.
    if (SameCoordinate(back.x, back.x + back.width) || SameCoordinate(back.y, back.y + back.height))
      return false;
    if (SameRect(WrittenRect(back), written)) {
      rect = candidate;
      return true;
    }
    candidate = back;
  }
  return false;
}

// ---- colours ----

bool IsDeviceCount(uint8_t count) { return count == 1 || count == 3 || count == 4; }

void WriteSolid(RC2PDFContext& context, ::TQ::Content::ISolidBrush* solid, bool stroke) {
  // A colour read in a colour space of the resources goes back in that space.
  if (::TQ::Content::COriginalColor* original = solid->GetOriginalColor()) {
    IObject* space = original->GetColorSpaceObject();
    IObject* pattern = original->GetPatternObject();
    ColorRecord operands{};
    original->GetColor(operands);
    if (operands.tag != ColorTagN) {
      ColorRecord components{};
      ColorToComponentsFloat(components, &operands);
      operands = components;
    }
    // A colour of no components in a space that needs them (a pattern space without its
    // pattern) would be an operator short of operands: it goes the device way below.
    if (!pattern && operands.count == 0) space = nullptr;
    if (space || pattern) {
      // A pattern space over a base (an uncoloured pattern) is named with the pattern; the plain
      // pattern space needs no resource.
      IArray* array = space ? dynamic_cast<IArray*>(ResolveObject(space)) : nullptr;
      IName* family = array && array->GetCount() > 1 ? array->GetNameAt(0) : nullptr;
      const bool baseSpace = family && std::string_view(family->GetValue()) == "Pattern";
      context.graphics->SetColor(operands, stroke, pattern && !baseSpace ? nullptr : space, pattern);
      return;
    }
  }
  ColorRecord color = solid->GetColor();
  ColorRecord components{};
  if (color.tag == ColorTagN) {
    components = color;
  } else {
    ColorToComponentsFloat(components, &color);
  }
  // A colour that no device family holds (the model keeps at most six components of it) is
  // written as its RGB equivalent rather than as a colour short of operands.
  if (!IsDeviceCount(components.count)) {
    ColorRecord rgb{};
    const ColorRecord& display = solid->GetDisplayColor();
    ColorToRGB(rgb, &display);
    if (display.tag == ColorTagNone) {
      rgb = ColorRecord{};
      rgb.tag = ColorTagRGBFloat;
    }
    color = rgb;
  }
  context.graphics->SetColor(color, stroke, nullptr, nullptr);
}

IArray* NumberArray(IObjectFactory* factory, const double* values, uint32_t count);

// A new shading pattern painting `shading` under the brush's matrix.
IObject* ShadingPattern(RC2PDFContext& context, IBrush* brush, IObject* shading) {
  IObjectFactory* factory = FactoryOf(context);
  IDictionary* pattern = factory->CreateDictionary(nullptr, false);
  pattern->Set("Type", factory->CreateName("Pattern", true, false));
  pattern->Set("PatternType", factory->CreateNumeric(2, true, false));
  pattern->Set("Shading",
               shading->GetObjNum() ? static_cast<IObject*>(factory->CreateReference(shading)) : shading);
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (!matrix.IsIdentity()) {
    double v[6];
    matrix.GetValues(v);
    pattern->Set("Matrix", NumberArray(factory, v, 6));
  }
  return pattern;
}

// What a brush read from PDF is written as: its pattern again, or a pattern over its shading.
IObject* SourcePattern(RC2PDFContext& context, IBrush* brush) {
  IBrushEx* ex = ::TQ::Content::GetBrushEx(brush);
  if (!ex) return nullptr;
  const ::TQ::Content::BrushState& state = ex->GetState();
  IDOMService* dom = context.graphics->GetDOM();
  auto sameDocument = [dom](IObject* object) {
    auto* dictionary = object ? dynamic_cast<IDictionary*>(ResolveObject(object)) : nullptr;
    return dictionary && dictionary->GetDOM() == dom ? dictionary : nullptr;
  };
  if (IDictionary* source = sameDocument(state.source)) {
    if (source->Get("PatternType")) return source;
    if (source->Get("ShadingType")) return ShadingPattern(context, brush, source);
  }
  if (IDictionary* shading = sameDocument(state.shading)) return ShadingPattern(context, brush, shading);
  return nullptr;
}

// An uncoloured tiling pattern read from PDF, painted in the tint's colour through a pattern
// colour space over RGB; false when the brush has no such pattern.
bool WriteUncolouredPattern(RC2PDFContext& context, IBrush* brush, ::TQ::Content::ISolidBrush* tint,
                            bool stroke) {
  IObject* pattern = SourcePattern(context, brush);
  auto* dictionary = pattern ? dynamic_cast<IDictionary*>(pattern) : nullptr;
  INumeric* paintType = dictionary ? dictionary->GetNumeric("PaintType") : nullptr;
  if (!paintType || paintType->GetInt() != 2) return false;
  IObjectFactory* factory = FactoryOf(context);
  IObject*& space = context.objectCache[&kUncolouredSpaceKey];
  if (!space) {
    IArray* array = factory->CreateArray(false);
    array->Add(factory->CreateName("Pattern", true, false));
    array->Add(factory->CreateName("DeviceRGB", true, false));
    space = array;
  }
  const ColorRecord& color = tint->GetColor();
  ColorRecord rgb{};
  ColorToRGB(rgb, &color);
  ColorRecord components{};
  components.tag = ColorTagN;
  for (int i = 0; i < 3; ++i) components.SetFloat(components.count++, rgb.GetFloat(i));
  context.graphics->SetColor(components, stroke, space, pattern);
  return true;
}

IObject* WriteGradient(RC2PDFContext& context, IBrush* brush, int32_t kind) {
  if (IObject* source = SourcePattern(context, brush)) return source;
  auto* gradient = static_cast<::TQ::Content::IGradientBrushEx*>(brush);
  ::TQ::Content::IColorStops* stops = gradient->GetColorStops();
  GradientStops list;
  if (stops) {
    for (uint32_t i = 0; i < stops->GetCount(); ++i) {
      GradientStop stop;
      const ColorRecord* color = stops->GetStopColor(i);
      if (color) ColorToRGB(stop.color, color);
      stop.color.tag = ColorTagRGBFloat;
      stop.position = static_cast<float>(stops->GetStopOffset(i));
      list.push_back(stop);
    }
  }
  // A gradient of one stop is that colour everywhere.
  if (list.size() == 1) list.push_back(GradientStop{list[0].color, 1.0f});
  if (list.empty()) return nullptr;
  IObjectFactory* factory = FactoryOf(context);
  IDictionary* function = CreateStitchingFunction(list, factory);
  if (!function) return nullptr;
  const bool extend = gradient->GetSpreadMode() == ::TQ::Content::SpreadPad;
  IDictionary* pattern =
      CreateGradientShading(kind == ::TQ::Content::BrushLinear ? 2 : 3, function, 1.0f, extend);
  if (!pattern) return nullptr;
  IDictionary* shading = pattern->GetDictionary("Shading");
  if (shading) {
    IArray* coords = factory->CreateArray(false);
    auto add = [&](double v) { coords->Add(factory->CreateNumeric(std::isfinite(v) ? v : 0, true, false)); };
    if (kind == ::TQ::Content::BrushLinear) {
      auto* linear = static_cast<::TQ::Content::ILinearGradientBrushEx*>(brush);
      tq_point start, end;
      linear->GetStartPoint(start);
      linear->GetEndPoint(end);
      add(start.x), add(start.y), add(end.x), add(end.y);
    } else {
      auto* radial = static_cast<::TQ::Content::IRadialGradientBrushEx*>(brush);
      tq_point start, end;
      double r0 = 0, r1 = 0;
      radial->GetStartCircle(start, r0);
      radial->GetEndCircle(end, r1);
      add(start.x), add(start.y), add(std::fabs(r0)), add(end.x), add(end.y), add(std::fabs(r1));
    }
    shading->Set("Coords", coords);
  }
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (!matrix.IsIdentity()) {
    double v[6];
    matrix.GetValues(v);
    IArray* array = factory->CreateArray(false);
    for (double value : v) array->Add(factory->CreateNumeric(std::isfinite(value) ? value : 0, true, false));
    pattern->Set("Matrix", array);
  }
  return pattern;
}

IArray* NumberArray(IObjectFactory* factory, const double* values, uint32_t count) {
  IArray* array = factory->CreateArray(false);
  for (uint32_t i = 0; i < count; ++i)
    array->Add(factory->CreateNumeric(std::isfinite(values[i]) ? values[i] : 0, true, false));
  return array;
}

// The form a pattern cell is drawn from: the cell's own pattern stream, brought up to date, or a
// new stream drawn from the cell's content.
IObject* WriteTilingPattern(RC2PDFContext& context, ::TQ::Content::IPatternBrushEx* brush) {
  if (IObject* source = SourcePattern(context, brush)) return source;
  ISmartPtr<IRichContentEx> cell = brush->GetPatternContent();
  if (!cell) return nullptr;
  CRichInUseScope guard(cell.Get());
  if (!guard.entered) return nullptr;
  IDOMService* dom = context.graphics->GetDOM();
  IObjectFactory* factory = FactoryOf(context);
  IRichContentProvider* provider = cell->GetProvider();
  IXOFormEx* source = ProviderForm(provider);
  IDictionary* stream = nullptr;
  if (source && source->GetDictionary()->GetDOM() == dom &&
      source->GetDictionary()->GetNumeric("PatternType")) {
    source->CommitRichContent(0);
    static_cast<CXOForm*>(source)->Flush();
    return source->GetDictionary();
  }
  ISmartPtr<IXOFormEx> form = RichObjectToFormXObject(dom, cell.Get());
  stream = form->GetDictionary();
  stream->Remove("Subtype");
  SetDictionaryType(stream, "Pattern", true);
  stream->Set("PatternType", factory->CreateNumeric(1, true, false));
  stream->Set("PaintType", factory->CreateNumeric(1, true, false));
  stream->Set("TilingType", factory->CreateNumeric(1, true, false));
  tq_rect box{};
  cell->GetPageBox(box);
  tq_point step{0, 0};
  brush->GetStep(step);
  // A cell without a step is shown once: a step of -1 would make viewers repeat it every unit.
  const double xStep = step.x != 0 && std::isfinite(step.x) ? step.x : RC2PDFSingleCellStep(box.width);
  const double yStep = step.y != 0 && std::isfinite(step.y) ? step.y : RC2PDFSingleCellStep(box.height);
  stream->Set("XStep", factory->CreateNumeric(xStep, true, false));
  stream->Set("YStep", factory->CreateNumeric(yStep, true, false));
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  if (ProviderKind(provider) == ::TQ::Content::ProviderGenerated)
    matrix = tq_matrix::MakeTranslate(0, box.height + 2 * box.y).Multiplied(matrix);
  double v[6];
  matrix.GetValues(v);
  stream->Set("Matrix", NumberArray(factory, v, 6));
  return stream;
}

// ---- shared images ----

IObject* LookUpName(IDOMService* dom, const AString& key) {
  tq_map<AString, uint32_t>* names = dom ? dom->GetNameMap() : nullptr;
  if (!names) return nullptr;
  auto found = names->find(key);
  if (found == names->end()) return nullptr;
  IObjectFactory* factory = dom->GetObjectStorage();
  IObject* object = ResolveObject(factory->CreateReferenceByNumber(found->second, 0));
  return object && object->GetType() == ObjectStream ? object : nullptr;
}

void StoreName(IDOMService* dom, const AString& key, IObject* object) {
  tq_map<AString, uint32_t>* names = dom ? dom->GetNameMap() : nullptr;
  if (!names || !object) return;
  // The number is given when the object becomes indirect.
  IObjectFactory* factory = dom->GetObjectStorage();
  factory->CreateReference(object);
  if (object->GetObjNum() != 0) (*names)[key] = object->GetObjNum();
}

IRefObject* WriteSharedImage(RC2PDFContext& context, ISharedBitmap* bitmap, ISharedBitmap* mask) {
  if (!bitmap || bitmap->GetName().empty()) return nullptr;
  IDOMService* dom = context.graphics->GetDOM();
  if (IObject* found = LookUpName(dom, bitmap->GetName()))
    return GetXObject(static_cast<IStreamObject*>(found));
  CDocProps* catalog = CatalogOf(dom);
  ISmartPtr<IRefObject> image;
  if (IStream* encoded = bitmap->GetEncodedData()) {
    encoded->Rewind();
    image = catalog->CreateImageFromStream(encoded);
  } else {
    auto* pixels = dynamic_cast<Graphics::IBitmapDataEx*>(bitmap->GetBitmap());
    if (!pixels) return nullptr;
    image = catalog->CreateImage(pixels, 255, 50);
  }
  IDictionary* dictionary = DictionaryOf(image.Get());
  if (!dictionary) return nullptr;
  if (mask && mask != bitmap) {
    if (IRefObject* soft = WriteSharedImage(context, mask, nullptr)) {
      if (IDictionary* softDictionary = DictionaryOf(soft))
        dictionary->Set("SMask", dom->GetObjectStorage()->CreateReference(softDictionary));
    }
  }
  StoreName(dom, bitmap->GetName(), dictionary);
  return image.Get();
}

// The image XObject the raster came from, or null.
IXOImage* SourceImage(IRichObject* raster) {
  auto* data = dynamic_cast<::TQ::Content::IDataEx*>(raster);
  IRefObject* source = data ? data->GetData() : nullptr;
  return source ? dynamic_cast<IXOImage*>(source) : nullptr;
}

Graphics::IBitmapDataEx* RasterBitmap(IRichObject* raster) {
  if (!raster || raster->GetType() != ::TQ::Content::RichObjectRaster) return nullptr;
  return dynamic_cast<Graphics::IBitmapDataEx*>(static_cast<IRichRasterEx*>(raster)->GetBitmap());
}

// A copy of an image without its masks, for a raster drawn without them: the image itself may be
// drawn with its mask elsewhere.
IRefObject* UnmaskedCopy(RC2PDFContext& context, IXOImage* image) {
  IDictionary* dictionary = DictionaryOf(image);
  if (!dictionary || (!dictionary->Get("SMask") && !dictionary->Get("Mask"))) return image;
  auto cached = context.objectCache.find(dictionary);
  if (cached != context.objectCache.end()) return GetXObject(static_cast<IStreamObject*>(cached->second));
  IObjectFactory* factory = FactoryOf(context);
  IObject* copy = ResolveObject(dictionary->Clone(factory, nullptr));
  if (!copy || copy->GetType() != ObjectStream) return image;
  auto* stream = static_cast<IStreamObject*>(copy);
  stream->Remove("SMask");
  stream->Remove("Mask");
  context.objectCache[dictionary] = stream;
  return GetXObject(stream);
}

// The coverage of a grey stencil as the one-bit samples of an image mask; null for a bitmap that
// is too large to copy.
ISmartPtr<Graphics::IBitmapDataEx> StencilBits(Graphics::IBitmapDataEx* bitmap) {
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width == 0 || height == 0 || uint64_t{width} * height > (uint64_t{1} << 28)) return nullptr;
  ISmartPtr<Graphics::CStreamBitmap> grey =
      Graphics::CStreamBitmap::CreateEmpty(width, height, Graphics::BitmapGray8);
  std::vector<uint8_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    bitmap->ReadGray(0, y, width, 1, row.data(), 1);
    uint8_t* out = grey->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) out[x] = row[x] >= 128 ? 0 : 255;
    grey->PutRow(y);
  }
  return grey->ConvertTo(Graphics::BitmapGray1);
}

void WriteRaster(RC2PDFContext& context, IRichObject* object, double opacity) {
  auto* raster = static_cast<IRichRasterEx*>(object);
  Content::IPDFGraphics* graphics = context.graphics;
  // Every raster sets its alpha: one left by an earlier object without a saved state must not
  // reach it.
  graphics->SetTransparency(static_cast<float>(opacity), -1, context.softMask);
  IBrush* stencil = raster->GetMaskBrush();
  if (stencil) RC2PDFWriteBrush(context, stencil, false);
  IRichObject* mask = object->GetMask();
  auto* maskRaster = mask && mask->GetType() == ::TQ::Content::RichObjectRaster
                         ? static_cast<IRichRasterEx*>(mask)
                         : nullptr;

  if (ISharedBitmap* shared = raster->GetSharedBitmapPtr()) {
    if (IRefObject* image =
            WriteSharedImage(context, shared, maskRaster ? maskRaster->GetSharedBitmapPtr() : nullptr)) {
      graphics->DrawXObject(image, nullptr, nullptr, false);
      return;
    }
  }
  if (IXOImage* source = SourceImage(object)) {
    IXOImage* maskSource = maskRaster ? SourceImage(maskRaster) : nullptr;
    if (!maskRaster) {
      graphics->DrawXObject(UnmaskedCopy(context, source), nullptr, nullptr, false);
      return;
    }
    IRasterImage* own = source->GetMaskImage();
    ISmartPtr<IRasterImage> soft = own ? ISmartPtr<IRasterImage>() : source->GetSoftMask();
    if (!own) own = soft.Get();
    if (maskSource && own && DictionaryOf(maskSource) == DictionaryOf(own)) {
      graphics->DrawXObject(source, nullptr, nullptr, false);
      return;
    }
  }
  Graphics::IBitmapDataEx* bitmap = RasterBitmap(object);
  if (!bitmap) {
    // A raster from a PDF image whose mask is a bitmap: the image is drawn with its own mask
    // rather than lost.
    if (IXOImage* source = SourceImage(object)) graphics->DrawXObject(source, nullptr, nullptr, false);
    return;
  }
  if (stencil) RC2PDFWriteBrush(context, stencil, false);
  // A stencil holds coverage (255 paints); an image mask paints its 0 samples, one bit each.
  ISmartPtr<Graphics::IBitmapDataEx> stencilBits;
  if (stencil && bitmap->GetFormat() != Graphics::BitmapGray1) {
    stencilBits = StencilBits(bitmap);
    if (stencilBits) bitmap = stencilBits.Get();
  }
  Graphics::IBitmapDataEx* maskBitmap = RasterBitmap(maskRaster);
  if (!maskBitmap) {
    auto cached = context.objectCache.find(bitmap);
    if (cached != context.objectCache.end()) {
      graphics->DrawXObject(GetXObject(static_cast<IStreamObject*>(cached->second)), nullptr, nullptr, false);
      return;
    }
  }
  IRichObjectEx* ex = ::TQ::Content::ToRichObjectEx(object);
  const bool inlineImage = ex && (ex->GetInternalFlags() & kInlineImageFlag);
  const uint64_t pixels = uint64_t{bitmap->GetWidth()} * bitmap->GetHeight();
  const uint32_t limit = inlineImage ? static_cast<uint32_t>(std::min<uint64_t>(pixels, 0xFFFFFFFFu)) : 0;
  IRefObject* written = graphics->DrawImage(bitmap, maskBitmap, stencil != nullptr, limit);
  if (written && !maskBitmap) {
    if (IDictionary* dictionary = DictionaryOf(written)) context.objectCache[bitmap] = dictionary;
  }
}

// ---- vectors ----

void WritePen(RC2PDFContext& context, ::TQ::Content::IPen* pen);
}  // namespace

void RC2PDFWritePen(RC2PDFContext& context, ::TQ::Content::IPen* pen) {
  if (pen) WritePen(context, pen);
}

namespace {

void WritePen(RC2PDFContext& context, ::TQ::Content::IPen* pen) {
  Content::IPDFGraphics* graphics = context.graphics;
  std::vector<float> dash;
  float phase = 0;
  if (::TQ::Content::IDashStyle* style = pen->GetDashStyle()) {
    for (uint32_t i = 0; i < style->GetCount(); ++i) {
      const double length = style->GetDash(i);
      dash.push_back(std::isfinite(length) ? static_cast<float>(std::fabs(length)) : 0.0f);
    }
    const double offset = style->GetPhase();
    phase = std::isfinite(offset) ? static_cast<float>(offset) : 0.0f;
  }
  // Lengths that are all zero dash nothing: the line is solid. So are lengths that the digits
  // written spell as zero, which a reader would take for a dash of zeros.
  if (std::all_of(dash.begin(), dash.end(), [](float v) { return Content::WrittenOperand(v) == 0; })) {
    dash.clear();
    phase = 0;
  }
  graphics->SetDash(dash, phase);
  const double width = pen->GetWidth();
  graphics->SetLineWidth(std::isfinite(width) ? static_cast<float>(std::fabs(width)) : 1.0f);
  graphics->SetLineCap(std::clamp(pen->GetLineCap(), 0, 2));
  graphics->SetLineJoin(std::clamp(pen->GetLineJoin(), 0, 2));
  const double limit = pen->GetMiterLimit();
  graphics->SetMiterLimit(std::isfinite(limit) && limit >= 1 ? static_cast<float>(limit) : 1.0f);
}

// Whether the path has a segment to write: figures of a point alone are not written.
bool HasSegments(IPath* path) {
  for (uint32_t f = 0, figures = path ? path->GetFigureCount() : 0; f < figures; ++f) {
    ::TQ::Content::IFigure* figure = path->GetFigure(f);
    if (figure && figure->GetSegmentCount() > 0) return true;
  }
  return false;
}

// An object without a mark that draws nothing (a path without segments, a group holding only
// such objects) writes nothing at all: its colours, saved state and clip would read back as no
// object.
bool WritesNothing(IRichObject* object, uint32_t depth = 0);

// Whether every object of the group writes nothing.
bool ChildrenWriteNothing(IRichObject* group, uint32_t depth) {
  if (depth > 64) return false;
  IRichCollectionEx* children = static_cast<IRichGroupEx*>(group)->GetChildren();
  for (uint32_t i = 0, count = children ? children->GetCount() : 0; i < count; ++i) {
    IRichObject* child = children->GetAt(i);
    IRichObjectEx* ex = child ? ::TQ::Content::ToRichObjectEx(child) : nullptr;
    if (!child || (ex && (ex->GetInternalFlags() & kRemovedFlag))) continue;
    if (!WritesNothing(child, depth + 1)) return false;
  }
  return true;
}

bool WritesNothing(IRichObject* object, uint32_t depth) {
  if (object->GetMarkInfo() || depth > 64) return false;
  if (object->GetType() == ::TQ::Content::RichObjectVector)
    return !HasSegments(static_cast<IRichVectorEx*>(object)->GetPath());
  return object->GetType() == ::TQ::Content::RichObjectGroup && ChildrenWriteNothing(object, depth);
}

// Whether the object paints nothing, marks aside: a marked point, a path without segments, or a
// group holding only such objects, marked or not.
bool DrawsNothing(IRichObject* object, uint32_t depth = 0) {
  if (depth > 64) return false;
  if (object->GetType() == ::TQ::Content::RichObjectBase) return true;
  if (object->GetType() == ::TQ::Content::RichObjectVector)
    return !HasSegments(static_cast<IRichVectorEx*>(object)->GetPath());
  if (object->GetType() != ::TQ::Content::RichObjectGroup) return false;
  IRichCollectionEx* children = static_cast<IRichGroupEx*>(object)->GetChildren();
  for (uint32_t i = 0, count = children ? children->GetCount() : 0; i < count; ++i) {
    IRichObject* child = children->GetAt(i);
    IRichObjectEx* ex = child ? ::TQ::Content::ToRichObjectEx(child) : nullptr;
    if (!child || (ex && (ex->GetInternalFlags() & kRemovedFlag))) continue;
    if (!DrawsNothing(child, depth + 1)) return false;
  }
  return true;
}

void WriteVector(RC2PDFContext& context, IRichObject* object, double opacity) {
  auto* vector = static_cast<IRichVectorEx*>(object);
  IPath* path = vector->GetPath();
  // Nothing of a path without segments is written, not even its colours.
  if (!HasSegments(path)) return;
  IBrush* fill = vector->GetFillBrush();
  IBrush* stroke = vector->GetStrokeBrush();
  if (fill) RC2PDFWriteBrush(context, fill, false);
  if (stroke) RC2PDFWriteBrush(context, stroke, true);
  if (::TQ::Content::IPen* pen = vector->GetPen()) WritePen(context, pen);
  const float fillAlpha = fill ? static_cast<float>(Clamp01(fill->GetOpacity()) * opacity) : -1.0f;
  const float strokeAlpha = stroke ? static_cast<float>(Clamp01(stroke->GetOpacity()) * opacity) : -1.0f;
  context.graphics->SetTransparency(fillAlpha, strokeAlpha, context.softMask);
  int32_t paint = 0;
  if (fill && stroke) {
    paint = 5;
  } else if (fill) {
    paint = 4;
  } else if (stroke) {
    paint = 3;
  }
  if (paint == 0) return;
  const bool evenOdd = (path->GetFlags() & kPathFillNonZero) == 0;
  // Figures made hollow are not filled, as they are drawn on screen: a fill goes over the filled
  // figures alone, and a stroke then over all of them.
  bool allFilled = true;
  for (uint32_t f = 0, figures = path->GetFigureCount(); f < figures && allFilled; ++f) {
    ::TQ::Content::IFigure* figure = path->GetFigure(f);
    if (figure && figure->GetSegmentCount() > 0 && !figure->IsFilled()) allFilled = false;
  }
  if (paint == 3 || allFilled) {
    if (!RC2PDFWritePath(context, path)) return;
    context.graphics->SetEvenOdd(evenOdd);
    context.graphics->EndPath(paint);
    return;
  }
  if (RC2PDFWritePath(context, path, true)) {
    context.graphics->SetEvenOdd(evenOdd);
    context.graphics->EndPath(4);
  }
  if (paint == 5 && RC2PDFWritePath(context, path)) context.graphics->EndPath(3);
}

// ---- composites ----

// The form XObject of the composite's content, or null.
ISmartPtr<IXOFormEx> CompositeForm(RC2PDFContext& context, IRichObject* object, bool& commit) {
  commit = false;
  auto* data = dynamic_cast<::TQ::Content::IDataEx*>(object);
  IRefObject* placed = data ? data->GetData() : nullptr;
  // A form that was never opened as rich content is drawn as it is.
  if (auto* form = placed ? dynamic_cast<IXOFormEx*>(placed) : nullptr) {
    commit = true;
    return ISmartPtr<IXOFormEx>(form);
  }
  IRichContentEx* content = static_cast<IRichCompositeEx*>(object)->PeekContent();
  if (!content) return nullptr;
  IRichContentProvider* provider = content->GetProvider();
  const int32_t kind = ProviderKind(provider);
  if (IXOFormEx* form = ProviderForm(provider)) {
    commit = true;
    return ISmartPtr<IXOFormEx>(form);
  }
  if (kind == ::TQ::Content::ProviderGeneratedForm) {
    provider->Commit(0);
    return ISmartPtr<IXOFormEx>(dynamic_cast<IXOFormEx*>(provider->GetBackingObject()));
  }
  if (IsGeneratedKind(kind) && context.documentCache) {
    auto found = context.documentCache->find(provider);
    if (found != context.documentCache->end())
      return ISmartPtr<IXOFormEx>(dynamic_cast<IXOFormEx*>(found->second.Get()));
    CRichInUseScope guard(content);
    if (!guard.entered) return nullptr;
    IDOMService* dom = context.graphics->GetDOM();
    tq_rect box{};
    content->GetPageBox(box);
    CXOForm* made = CreateFormXObject(dom, box);
    IDictionary* stream = made->GetDictionary();
    IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", true, {});
    ISmartPtr<Content::CPDFGraphics> graphics =
        MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
    RC2PDFContext nested;
    InitRC2PDFContext(nested, graphics.Get(), context.documentCache, context.fontSet);
    RC2PDFWriteObject(nested, content, tq_matrix(), 0, true);
    ISmartPtr<IStream> bytes = graphics->WriteTo();
    CreateFlateStream(dom, bytes.Get(), static_cast<IStreamObject*>(stream));
    ISmartPtr<IXOFormEx> form(made);
    (*context.documentCache)[provider] = ISmartPtr<IRefObject>(static_cast<IRefObject*>(made->AsRefObject()));
    return form;
  }
  return nullptr;
}

// The names a content stream's data holds: every name token, whatever operator it is given to.
// A name in a string or a comment is passed over; one in an inline image's data may be taken,
// which costs at most an entry copied that is not drawn.
void CollectContentNames(IStream* data, tq_set<AString, std::less<>>& names) {
  constexpr uint64_t kMaxScanned = uint64_t{64} << 20;
  if (!data || data->GetSize() == 0 || data->GetSize() > kMaxScanned) return;
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  bytes.resize(data->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  auto regular = [](unsigned char c) { return c > 32 && c < 127 && !std::strchr("()<>[]{}/%", c); };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '%') {
      while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    } else if (c == '(') {
      for (int depth = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\') {
          ++i;
        } else if (bytes[i] == '(') {
          ++depth;
        } else if (bytes[i] == ')' && --depth == 0) {
          break;
        }
      }
    } else if (c == '/') {
      AString name;
      for (++i; i < bytes.size() && regular(static_cast<unsigned char>(bytes[i])); ++i) {
        const auto hex = [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; };
        if (bytes[i] == '#' && i + 2 < bytes.size() && hex(bytes[i + 1]) && hex(bytes[i + 2])) {
          name += static_cast<char>(std::stoi(bytes.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          name += bytes[i];
        }
      }
      --i;
      if (!name.empty()) names.insert(std::move(name));
    }
  }
}

// A form drawn as it is without resources of its own draws with those of the content it was read
// in, whose names the writer gives anew: it gets its own, made of the entries of those it names,
// so that its fonts, images and states still resolve. Forms it draws that lack resources as well
// name entries of the same set, which are taken with it.
void GiveSourceResources(RC2PDFContext& context, IXOFormEx* form) {
  IDictionary* source = context.sourceResources;
  IDictionary* dictionary = form ? form->GetDictionary() : nullptr;
  if (!source || !dictionary || dictionary->Get("Resources")) return;
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory || factory != source->GetObjectFactory()) return;
  static constexpr std::string_view kCategories[] = {"ExtGState", "ColorSpace", "Pattern",   "Shading",
                                                     "XObject",   "Font",       "Properties"};
  constexpr uint32_t kMaxForms = 64;
  tq_set<AString, std::less<>> names;
  std::vector<IObject*> pending{dictionary};
  std::set<IObject*> seen{dictionary};
  while (!pending.empty() && seen.size() <= kMaxForms) {
    IObject* next = pending.back();
    pending.pop_back();
    const size_t before = names.size();
    CollectContentNames(Content::OpenContentsData(next).Get(), names);
    if (names.size() == before) continue;
    IDictionary* xobjects = source->GetDictionary("XObject");
    for (const AString& name : names) {
      IObject* placed = xobjects ? ResolveObject(xobjects->Get(name)) : nullptr;
      if (!placed || placed->GetType() != ObjectStream || !seen.insert(placed).second) continue;
      auto* stream = static_cast<IStreamObject*>(placed);
      IName* subtype = stream->GetName("Subtype");
      if (subtype && std::string_view(subtype->GetValue()) == "Form" && !stream->Get("Resources"))
        pending.push_back(placed);
    }
  }
  IDictionary* resources = factory->CreateDictionary(nullptr, false);
  for (std::string_view category : kCategories) {
    IDictionary* entries = source->GetDictionary(category);
    if (!entries) continue;
    IDictionary* taken = nullptr;
    for (const AString& name : names) {
      IObject* value = entries->Get(name);
      if (!value) continue;
      if (!taken) taken = factory->CreateDictionary(nullptr, false);
      taken->Set(name, value->Clone(factory, nullptr));
    }
    if (taken) resources->Set(category, taken);
  }
  if (IObject* procSet = source->Get("ProcSet")) resources->Set("ProcSet", procSet->Clone(factory, nullptr));
  dictionary->Set("Resources", resources);
}

void WriteComposite(RC2PDFContext& context, IRichObject* object, double opacity) {
  bool commit = false;
  ISmartPtr<IXOFormEx> form = CompositeForm(context, object, commit);
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  IDOMService* dom = context.graphics->GetDOM();
  IXOFormEx* drawn = form.Get();
  ISmartPtr<IXOFormEx> copy;
  if (form->GetDictionary()->GetDOM() != dom) {
    if (!context.documentCache) ThrowEngineError(ErrorInvalidFormat);
    auto found = context.documentCache->find(form.Get());
    if (found != context.documentCache->end()) {
      drawn = dynamic_cast<IXOFormEx*>(found->second.Get());
    } else {
      copy = ISmartPtr<IXOFormEx>(form->CopyTo(dom, false));
      if (!copy) ThrowEngineError(ErrorInvalidFormat);
      (*context.documentCache)[form.Get()] = ISmartPtr<IRefObject>(static_cast<IRefObject*>(copy.Get()));
      drawn = copy.Get();
    }
    commit = false;
  }
  if (!drawn) ThrowEngineError(ErrorInvalidFormat);
  const float alpha = static_cast<float>(opacity);
  context.graphics->SetTransparency(alpha, alpha, context.softMask);
  // A form that draws itself is written once: its own commit is the one running.
  CRichInUseScope guard(drawn->GetDictionary());
  if (commit && guard.entered) drawn->CommitRichContent(0);
  // Only a form of the document being written draws with the resources it was read in.
  if (drawn == form.Get()) GiveSourceResources(context, drawn);
  context.graphics->DrawXObject(drawn, nullptr, nullptr, false);
}

void WriteGroup(RC2PDFContext& context, IRichObject* object, double opacity) {
  if (opacity < 1.0) {
    const float alpha = static_cast<float>(opacity);
    context.graphics->SetTransparency(alpha, alpha, context.softMask);
  }
  if (context.matrixStack.size() > kMaxRichGroupDepth) ThrowEngineError(ErrorInvalidFormat);
  context.matrixStack.push_back(context.graphics->GetCTM());
  try {
    WriteCollection(context, static_cast<IRichGroupEx*>(object)->GetChildren(), opacity);
  } catch (...) {
    context.matrixStack.pop_back();
    throw;
  }
  context.matrixStack.pop_back();
}

bool IsAutoTextMark(RC2PDFContext& context, IRichObject* object) {
  if (!(context.flags & kFlagSkipAutoTextMarks) || object->GetType() != ::TQ::Content::RichObjectText)
    return false;
  IMarkInfoEx* mark = object->GetMarkInfo();
  const char16_t* tag = mark ? mark->GetTagRaw() : nullptr;
  return tag && std::u16string_view(tag) == u"tqautotext";
}

void WriteTransformBlock(RC2PDFContext& context, IRichObject* object, bool& opened) {
  opened = false;
  const double opacity = object->GetOpacity();
  tq_matrix matrix;
  object->GetMatrix(matrix);
  const int32_t kind = object->GetType();
  // A matrix within the digits a written number keeps of the identity is none: read back from
  // the rounded operators of the content, a group's matrix comes out so.
  const bool group = kind == ::TQ::Content::RichObjectGroup && !SameWrittenMatrix(matrix, tq_matrix());
  const bool translucent = opacity < 1.0;
  if (!group && !translucent) return;
  std::string text = "<<";
  if (group) {
    double v[6];
    matrix.GetValues(v);
    static const char* const kKeys[6] = {"m11", "m12", "m21", "m22", "dx", "dy"};
    for (int i = 0; i < 6; ++i) {
      text += "/";
      text += kKeys[i];
      text += " ";
      // Spelt as the `cm` that brings the group's space spells it, so that both read back as one
      // matrix.
      text += WrittenNumberText(v[i]);
    }
  }
  if (translucent) {
    text += "/op ";
    text += Number(Clamp01(opacity));
  }
  text += ">>";
  context.graphics->BeginMarkedContentInline(kRCTransformTag, text);
  opened = true;
}

RC2PDFTextFonts& TextFontsOf(RC2PDFContext& context) {
  if (!context.textFonts) context.textFonts = std::make_shared<RC2PDFTextFonts>(context.graphics->GetDOM());
  return *context.textFonts;
}

// A text object that clips: its glyphs join the clip under its own transform, which is undone
// after it so that the group's space stays as it was.
bool WriteTextClip(RC2PDFContext& context, IRichObject* mask, bool saved) {
  // The text was drawn just before with its glyphs added to the clip.
  if (context.clipInForce == mask) {
    context.clipInForce = nullptr;
    return false;
  }
  IRichCollectionEx* owner = mask->GetCollection();
  const bool inserted = owner && owner->IndexOf(mask) < owner->GetCount();
  tq_matrix absolute;
  mask->GetMatrix(absolute);
  // A text that is drawn as well lives beside the group; a clip-only text was placed absolutely.
  if (inserted && !context.matrixStack.empty()) absolute = absolute.Multiplied(context.matrixStack.back());
  tq_matrix inverse;
  const tq_matrix ctm = context.graphics->GetCTM();
  if (!ctm.GetInverse(inverse)) return false;
  const tq_matrix relative = absolute.Multiplied(inverse);
  tq_matrix back;
  if (!relative.GetInverse(back)) return false;
  if (!saved) context.graphics->SaveState();
  if (!relative.IsIdentity()) context.graphics->Concat(relative);
  RC2PDFWriteText(context, mask, 1.0, RC2PDFTextClipOnly, TextFontsOf(context));
  if (!relative.IsIdentity()) context.graphics->Concat(back);
  return true;
}

// In the digits it is written with: a coefficient beyond the range of a float is written as 0.
bool EnormousMatrix(IRichObject* object) {
  tq_matrix m;
  object->GetMatrix(m);
  return RC2PDFEnormousMatrix(Content::WrittenMatrix(m));
}

void WriteCollection(RC2PDFContext& context, IRichCollectionEx* collection, double ancestorsOpacity) {
  if (!collection) return;
  // Objects before the last one of an enormous matrix keep their matrices in saved states.
  uint32_t lastEnormous = 0;
  for (uint32_t i = 0, count = collection->GetCount(); i < count; ++i) {
    IRichObject* object = collection->GetAt(i);
    if (!object || WritesNothing(object)) continue;
    IRichObjectEx* ex = ::TQ::Content::ToRichObjectEx(object);
    if (ex && (ex->GetInternalFlags() & kRemovedFlag)) continue;
    if (EnormousMatrix(object)) lastEnormous = i;
  }
  // A text that clips the object after it holds its clip in a saved state of the pair.
  uint32_t restoreAfter = UINT32_MAX;
  IObject* pairMask = nullptr;
  tq_matrix pairMaskMatrix;
  Content::IPDFExtState* pairState = nullptr;
  for (uint32_t i = 0, count = collection->GetCount(); i < count; ++i) {
    IRichObject* object = collection->GetAt(i);
    if (!object) continue;
    IRichObjectEx* ex = ::TQ::Content::ToRichObjectEx(object);
    if (ex && (ex->GetInternalFlags() & kRemovedFlag)) continue;
    const int32_t kind = object->GetType();
    if (WritesNothing(object)) continue;
    if (kind == ::TQ::Content::RichObjectGroup && !object->GetMarkInfo() && DrawsNothing(object)) {
      // A group that paints nothing but holds marked sequences is those sequences alone: its
      // saved state and clip would read back as no group.
      WriteCollection(context, static_cast<IRichGroupEx*>(object)->GetChildren(), ancestorsOpacity);
      continue;
    }
    if (kind == ::TQ::Content::RichObjectGroup && object->GetMarkInfo() && DrawsNothing(object)) {
      // A marked group that draws nothing is its marked sequence around the sequences it holds:
      // a clip or saved state of it would read back as a clip of the sequence inside.
      RC2PDFWriteMarkedContentBegin(context, object);
      WriteCollection(context, static_cast<IRichGroupEx*>(object)->GetChildren(), ancestorsOpacity);
      if (!IsAutoTextMark(context, object)) context.graphics->EndMarkedContent();
      continue;
    }
    IRichObject* next = i + 1 < count ? collection->GetAt(i + 1) : nullptr;
    const bool clipsNext = kind == ::TQ::Content::RichObjectText && next && next->GetMask() == object &&
                           restoreAfter == UINT32_MAX;
    if (clipsNext) {
      context.graphics->SaveState();
      restoreAfter = i + 1;
      pairMask = context.softMask;
      pairMaskMatrix = context.softMaskMatrix;
      pairState = context.extStateInForce;
    }
    bool block = false;
    if (context.formatFlags & kFormatWriteTransform) WriteTransformBlock(context, object, block);
    // A soft mask set by the object holds inside its saved state only.
    IObject* outerMask = context.softMask;
    const tq_matrix outerMaskMatrix = context.softMaskMatrix;
    Content::IPDFExtState* outerState = context.extStateInForce;
    context.keepMatrixSaved = i < lastEnormous;
    const bool saved = RC2PDFWriteObjectBody(context, object);
    context.keepMatrixSaved = false;
    // A state saved inside the object's marked sequence ends before the sequence does, so that
    // the two nest.
    const bool restoreInsideMark = saved && context.savedInsideMark;
    const double opacity = Clamp01(object->GetOpacity()) * ancestorsOpacity;
    switch (kind) {
      case ::TQ::Content::RichObjectGroup:
        WriteGroup(context, object, opacity);
        break;
      case ::TQ::Content::RichObjectVector:
        WriteVector(context, object, opacity);
        break;
      case ::TQ::Content::RichObjectRaster:
        WriteRaster(context, object, opacity);
        break;
      case ::TQ::Content::RichObjectComposite:
        WriteComposite(context, object, opacity);
        break;
      case ::TQ::Content::RichObjectText: {
        // A text that clips what follows it (the next object is masked by it) adds its glyphs to
        // the clip as it is drawn, unless a saved state of its own would end that clip.
        const bool clips = clipsNext && !saved;
        RC2PDFWriteText(context, object, opacity, clips ? RC2PDFTextPaintedAndClip : RC2PDFTextPainted,
                        TextFontsOf(context));
        if (clips) context.clipInForce = object;
        break;
      }
      default:
        break;
    }
    if (restoreInsideMark) context.graphics->RestoreState();
    if (kind != ::TQ::Content::RichObjectBase && object->GetMarkInfo() && !IsAutoTextMark(context, object))
      context.graphics->EndMarkedContent();
    if (saved && !restoreInsideMark) context.graphics->RestoreState();
    context.softMask = outerMask;
    context.softMaskMatrix = outerMaskMatrix;
    // A state written without a saved state of its own stays in force.
    if (saved) context.extStateInForce = outerState;
    if (block) context.graphics->EndMarkedContent();
    if (i == restoreAfter) {
      context.graphics->RestoreState();
      context.softMask = pairMask;
      context.softMaskMatrix = pairMaskMatrix;
      context.extStateInForce = pairState;
      context.clipInForce = nullptr;
      restoreAfter = UINT32_MAX;
    }
  }
  if (restoreAfter != UINT32_MAX) context.graphics->RestoreState();
}

}  // namespace

void SetDictionaryType(IDictionary* dictionary, std::string_view name, bool force) {
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  if (!force) {
    IName* type = dictionary->GetName("Type");
    if (type && std::string_view(type->GetValue()) == name) return;
  }
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  dictionary->Set("Type", factory->CreateName(name, true, false));
}

IDictionary* GetOrCreateSubDictionary(IDictionary* dictionary, std::string_view key, bool indirect,
                                      std::string_view typeName) {
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  if (IDictionary* found = dictionary->GetDictionary(key)) return found;
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  if (!typeName.empty()) made->Set("Type", factory->CreateName(typeName, true, false));
  dictionary->Set(key, indirect ? static_cast<IObject*>(factory->CreateReference(made)) : made);
  return made;
}

bool RC2PDFObjectAdjustment(RC2PDFContext& context, IRichObject* object, tq_matrix& adjustment) {
  adjustment = tq_matrix();
  const int32_t kind = object->GetType();
  if (kind == ::TQ::Content::RichObjectRaster) {
    adjustment = ::TQ::Content::RasterUnitSquare(object);
    if (context.flipSource) adjustment = tq_matrix(1, 0, 0, -1, 0, 1).Multiplied(adjustment);
    return true;
  }
  if (kind == ::TQ::Content::RichObjectText && context.flipSource) {
    adjustment = tq_matrix::MakeScale(1, -1);
    return true;
  }
  return false;
}

bool RC2PDFWritePath(RC2PDFContext& context, IPath* path, bool filledOnly) {
  if (!path || path->GetFigureCount() == 0) return false;
  Content::IPDFGraphics* graphics = context.graphics;
  graphics->SetTransform(tq_matrix());
  bool written = false;
  for (uint32_t f = 0, figures = path->GetFigureCount(); f < figures; ++f) {
    ::TQ::Content::IFigure* figure = path->GetFigure(f);
    if (!figure || figure->GetSegmentCount() == 0) continue;
    if (filledOnly && !figure->IsFilled()) continue;
    tq_rect rect;
    if (FigureAsRect(figure, rect)) {
      graphics->AddRect(rect);
      written = true;
      continue;
    }
    tq_point start;
    figure->GetStartPoint(start);
    graphics->MoveTo(start);
    for (uint32_t s = 0, segments = figure->GetSegmentCount(); s < segments; ++s) {
      ::TQ::Content::ISegment* segment = figure->GetSegment(s);
      if (!segment) continue;
      ::TQ::Content::SegmentData data;
      segment->GetData(data);
      switch (segment->GetKind()) {
        case ::TQ::Content::SegmentLine:
          graphics->LineTo(data.p, 1);
          break;
        case ::TQ::Content::SegmentSmoothCubic:
          graphics->SmoothCurveTo(data.p, 2);
          break;
        case ::TQ::Content::SegmentCubic:
          graphics->CurveTo(data.p, 3);
          break;
        case ::TQ::Content::SegmentQuadratic:
          graphics->QuadTo(data.p, 2);
          break;
        case ::TQ::Content::SegmentArc:
          graphics->ArcTo(data.radii, data.angle, data.p[0], data.largeArc, data.sweep);
          break;
        default:
          break;
      }
    }
    graphics->ClosePath(figure->IsClosed());
    written = true;
  }
  return written;
}

void RC2PDFWriteMarkedContentBegin(RC2PDFContext& context, IRichObject* object) {
  IMarkInfoEx* mark = object->GetMarkInfo();
  if (!mark) return;
  if (IsAutoTextMark(context, object)) return;
  const char16_t* tagText = mark->GetTagRaw();
  // Tags are names, read as UTF-8: written as UTF-8 they read back as the same tag.
  const AString tag = WideToUtf8(WString(tagText ? tagText : u""));
  const bool point = object->GetType() == ::TQ::Content::RichObjectBase;
  Content::IPDFGraphics* graphics = context.graphics;
  IMarkPropertiesEx* properties = mark->GetPropertiesRaw();
  IObject* dictionary = properties ? properties->GetDictionary() : nullptr;
  if (!dictionary && properties) {
    if (auto* layer = properties->GetOptionalContent()) dictionary = DictionaryOf(layer);
  }
  const COperandDict* inlineDictionary = properties ? properties->GetInlineDictionary() : nullptr;
  Content::CContentStream* stream = graphics->GetContentStream();
  if (inlineDictionary && stream) {
    if (point) {
      stream->AddOp_DP(std::string_view(tag), inlineDictionary);
    } else {
      stream->AddOp_BDC(std::string_view(tag), inlineDictionary);
    }
    return;
  }
  if (point) {
    graphics->MarkPoint(std::string_view(tag), dictionary);
  } else {
    graphics->BeginMarkedContent(std::string_view(tag), dictionary);
  }
}

ISmartPtr<IRefObject> RC2PDFImageForBrush(RC2PDFContext& context, IBrush* brush) {
  if (!brush || brush->GetKind() != ::TQ::Content::BrushImage) return nullptr;
  auto* image = static_cast<::TQ::Content::IImageBrushEx*>(brush);
  ISmartPtr<IRefObject> shared = image->GetSharedBitmap();
  if (auto* bitmap = dynamic_cast<ISharedBitmap*>(shared.Get())) {
    if (IRefObject* written = WriteSharedImage(context, bitmap, nullptr))
      return ISmartPtr<IRefObject>(written);
  }
  ISmartPtr<IRefObject> source = image->GetImage();
  auto* bitmap = source && source->GetType() == kBitmapType
                     ? dynamic_cast<Graphics::IBitmapDataEx*>(source.Get())
                     : nullptr;
  if (!bitmap) return nullptr;
  if (context.documentCache) {
    auto found = context.documentCache->find(bitmap);
    if (found != context.documentCache->end()) return found->second;
  } else if (auto found = context.objectCache.find(bitmap); found != context.objectCache.end()) {
    return ISmartPtr<IRefObject>(GetXObject(static_cast<IStreamObject*>(found->second)));
  }
  ISmartPtr<IRefObject> made = CatalogOf(context.graphics->GetDOM())->CreateImage(bitmap, 255, 50);
  if (context.documentCache) {
    (*context.documentCache)[bitmap] = made;
  } else if (IDictionary* dictionary = DictionaryOf(made.Get())) {
    context.objectCache[bitmap] = dictionary;
  }
  return made;
}

void RC2PDFWriteBrush(RC2PDFContext& context, IBrush* brush, bool stroke) {
  if (!brush) return;
  Content::IPDFGraphics* graphics = context.graphics;
  auto cached = context.objectCache.find(brush);
  if (cached != context.objectCache.end()) {
    graphics->SetPattern(cached->second, stroke);
    return;
  }
  IObject* pattern = nullptr;
  const int32_t kind = brush->GetKind();
  switch (kind) {
    case ::TQ::Content::BrushSolid:
      WriteSolid(context, static_cast<::TQ::Content::ISolidBrush*>(brush), stroke);
      return;
    case ::TQ::Content::BrushLinear:
    case ::TQ::Content::BrushRadial:
      pattern = WriteGradient(context, brush, kind);
      break;
    case ::TQ::Content::BrushImage:
      pattern = RC2PDFWritePatternBrush(context, static_cast<::TQ::Content::IImageBrushEx*>(brush));
      break;
    case ::TQ::Content::BrushPattern: {
      auto* tiling = static_cast<::TQ::Content::IPatternBrushEx*>(brush);
      if (IBrush* tint = tiling->GetPaintBrush(); tint && tint != brush) {
        if (tint->GetKind() == ::TQ::Content::BrushSolid) {
          // An uncoloured pattern is its cell in the tint's colour: the cell stays.
          if (WriteUncolouredPattern(context, brush, static_cast<::TQ::Content::ISolidBrush*>(tint), stroke))
            return;
          WriteSolid(context, static_cast<::TQ::Content::ISolidBrush*>(tint), stroke);
          return;
        }
      }
      pattern = WriteTilingPattern(context, tiling);
      break;
    }
    default:
      break;
  }
  if (!pattern) return;
  graphics->SetPattern(pattern, stroke);
  context.objectCache[brush] = pattern;
}

bool RC2PDFWriteMask(RC2PDFContext& context, IRichObject* object, bool saved) {
  IRichObject* mask = object->GetMask();
  if (mask && mask->GetType() == ::TQ::Content::RichObjectText) return WriteTextClip(context, mask, saved);
  if (!mask || mask->GetType() != ::TQ::Content::RichObjectComposite) return false;
  bool commit = false;
  ISmartPtr<IXOFormEx> form = CompositeForm(context, mask, commit);
  if (!form || form->GetDictionary()->GetDOM() != context.graphics->GetDOM()) return false;
  CRichInUseScope guard(form->GetDictionary());
  if (!guard.entered) return false;
  if (commit) form->CommitRichContent(0);
  IObjectFactory* factory = FactoryOf(context);
  IDictionary* stream = form->GetDictionary();
  // The soft mask read from PDF is written again as it was (luminosity or alpha, backdrop).
  if (IObject* kept = static_cast<IRichCompositeEx*>(mask)->GetSoftMaskDictionary()) {
    auto* dictionary = dynamic_cast<IDictionary*>(ResolveObject(kept));
    if (dictionary && dictionary->GetDOM() == context.graphics->GetDOM()) {
      // The mask of an enclosing group is in force already, unless it was placed in another
      // space.
      const tq_matrix ctm = context.graphics->GetCTM();
      if (dictionary == context.softMask && SameWrittenMatrix(ctm, context.softMaskMatrix)) return false;
      if (!saved) context.graphics->SaveState();
      context.graphics->PlaceSoftMask(dictionary);
      context.softMask = dictionary;
      context.softMaskMatrix = ctm;
      return true;
    }
  }
  if (!stream->GetDictionary("Group")) {
    IDictionary* group = factory->CreateDictionary(nullptr, false);
    group->Set("CS", factory->CreateName("DeviceRGB", true, false));
    group->Set("B", factory->CreateBoolean(false, true, false));
    group->Set("K", factory->CreateBoolean(false, true, false));
    group->Set("S", factory->CreateName("Transparency", true, false));
    group->Set("Type", factory->CreateName("Group", true, false));
    stream->Set("Group", group);
  }
  IDictionary* soft = factory->CreateDictionary(nullptr, false);
  soft->Set("Type", factory->CreateName("Mask", true, false));
  soft->Set("S", factory->CreateName("Alpha", true, false));
  soft->Set("G", factory->CreateReference(stream));
  factory->CreateReference(soft);
  if (!saved) context.graphics->SaveState();
  context.graphics->SetTransparency(-1, -1, soft);
  context.softMask = soft;
  context.softMaskMatrix = context.graphics->GetCTM();
  return true;
}

void RC2PDFWriteObject(RC2PDFContext& context, IRichContentEx* content, const tq_matrix& matrix,
                       uint32_t flags, bool markContent) {
  if (!content || !context.graphics) ThrowEngineError(ErrorInvalidParam);
  CRichInUseScope guard(content);
  if (!guard.entered) return;
  context.flags = flags;
  context.formatFlags = content->GetFormatFlags();
  context.flipSource = ProviderKind(content->GetProvider()) == ::TQ::Content::ProviderGenerated;
  tq_rect box{};
  if (content->GetPageBox(box)) context.pageBox = box;
  context.matrixStack.push_back(matrix);
  LogWriter("RC2PDF >");
  if (markContent) context.graphics->MarkPoint(kRCContentMark, nullptr);
  try {
    WriteCollection(context, content->GetRootCollection(), 1.0);
  } catch (...) {
    context.matrixStack.pop_back();
    throw;
  }
  context.graphics->EndText();
  context.matrixStack.pop_back();
  LogWriter("RC2PDF <");
}

bool ImportRichObject(RC2PDFContext& context, IRichObject* group, const tq_matrix& matrix) {
  if (!group || !context.graphics) ThrowEngineError(ErrorInvalidParam);
  if (group->GetType() != ::TQ::Content::RichObjectGroup) return false;
  IRichObjectEx* ex = ::TQ::Content::ToRichObjectEx(group);
  IRichContentEx* content = ex ? ex->GetContent() : nullptr;
  if (!content) ThrowEngineError(ErrorInvalidParam);
  CRichInUseScope guard(group);
  if (!guard.entered) return false;
  // The group is written as its content writes it: the same options, source and page box.
  context.flags = 0;
  context.formatFlags = content->GetFormatFlags();
  context.flipSource = ProviderKind(content->GetProvider()) == ::TQ::Content::ProviderGenerated;
  tq_rect box{};
  if (content->GetPageBox(box)) context.pageBox = box;
  context.matrixStack.push_back(matrix);
  try {
    IObject* outerMask = context.softMask;
    const bool saved = RC2PDFWriteObjectBody(context, group);
    const bool restoreInsideMark = saved && context.savedInsideMark;
    WriteGroup(context, group, Clamp01(group->GetOpacity()));
    if (restoreInsideMark) context.graphics->RestoreState();
    if (group->GetMarkInfo() && !IsAutoTextMark(context, group)) context.graphics->EndMarkedContent();
    if (saved && !restoreInsideMark) context.graphics->RestoreState();
    context.softMask = outerMask;
  } catch (...) {
    context.matrixStack.pop_back();
    throw;
  }
  context.graphics->EndText();
  context.matrixStack.pop_back();
  return true;
}

ISmartPtr<IXOFormEx> RichObjectToFormXObject(IDOMService* document, IRichContent* content, uint32_t flags) {
  auto* rich = dynamic_cast<IRichContentEx*>(content);
  if (!document || !rich) ThrowEngineError(ErrorInvalidParam);
  tq_rect box{};
  if (!rich->GetPageBox(box)) box = tq_rect(0, 0, 0, 0);
  CXOForm* form = CreateFormXObject(document, box);
  IDictionary* stream = form->GetDictionary();
  SetDictionaryType(stream, "XObject", true);
  IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", false, {});
  tq_matrix matrix;
  if (ProviderKind(rich->GetProvider()) == ::TQ::Content::ProviderGenerated)
    matrix = tq_matrix(1, 0, 0, -1, 0, 2 * box.y + box.height);
  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
  RC2PDFContext context;
  InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
  RC2PDFWriteObject(context, rich, matrix, flags, true);
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  CreateFlateStream(document, bytes.Get(), static_cast<IStreamObject*>(stream));
  DestroyRC2PDFContext(context);
  return ISmartPtr<IXOFormEx>(form);
}

}  // namespace PDF
}  // namespace TQ
