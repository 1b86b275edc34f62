/*
 * Replays the operators of a PDF content stream as elements on an XPS canvas. Run passes the
 * operators in order to Dispatch, which changes the top graphics state, extends the current path
 * or adds path elements to the current canvas. Clips and soft masks open nested canvases, and the
 * state that opened them lists them, so that restoring an earlier state also goes back to the
 * canvas it drew on. Patterns, forms and masks are drawn by a second importer inside a visual
 * brush. Brushes and images already made are found again through the import cache.
 */
#include "engine/xps/import/page_importer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/gradient_stops.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/import/import_cache.h"
#include "engine/xps/import/markup_text.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS::Import {

using namespace ::TQ::PDF::Content;
using ::TQ::PDF::IArray;
using ::TQ::PDF::IDictionary;
using ::TQ::PDF::IObject;
using ::TQ::PDF::PDFStateRecord;

namespace {

// Image part kinds of the resource store.
constexpr int32_t kJpegPart = 2;
constexpr int32_t kPngPart = 3;
constexpr int32_t kTiffPart = 4;
// Samples taken of a shading's function where its shape is not known.
constexpr uint32_t kShadingSamples = 20;

std::string_view TextOf(const PDF::COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
    LogLine(log) << "TQ: PDF2XPS: " << what << " left out\n";
}

// A missing array, an entry that is not a number and a value that is not finite all give the
// fallback, so callers need no checks of their own.
double RealAt(IArray* array, uint32_t index, double fallback) {
  PDF::INumeric* number = array ? array->GetNumericAt(index) : nullptr;
  if (!number) return fallback;
  const double value = number->GetReal();
  return std::isfinite(value) ? value : fallback;
}

int32_t IntOf(IDictionary* dictionary, std::string_view key, int32_t fallback) {
  PDF::INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  return number ? number->GetInt() : fallback;
}

// A missing or short array gives the default matrix. A single bad entry only takes the identity's
// value at its place: [2 0 0 x 5 5] reads as 2 0 0 1 5 5.
tq_matrix MatrixOf(IDictionary* dictionary) {
  IArray* array = dictionary ? dictionary->GetArray("Matrix") : nullptr;
  if (!array || array->GetCount() < 6) return tq_matrix();
  const tq_matrix m(RealAt(array, 0, 1), RealAt(array, 1, 0), RealAt(array, 2, 0), RealAt(array, 3, 1),
                    RealAt(array, 4, 0), RealAt(array, 5, 0));
  return IsFinite(m) ? m : tq_matrix();
}

// A rectangle array, normalised; false without four numbers.
bool RectOf(IArray* array, tq_rect& rect) {
  // Only a short array fails, and `rect` is then left as it was; an entry that is not a number
  // counts as 0.
  if (!array || array->GetCount() < 4) return false;
  const double x0 = RealAt(array, 0, 0), y0 = RealAt(array, 1, 0), x1 = RealAt(array, 2, 0),
               y1 = RealAt(array, 3, 0);
  // The array may name any two opposite corners: [10 20 0 5] gives x 0, y 5, width 10 and height
  // 15.
  rect = tq_rect(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
  return true;
}

// A matrix that is singular or not finite gives the default matrix, so the result can be
// multiplied without a check.
tq_matrix SafeInverse(const tq_matrix& matrix) {
  tq_matrix inverse;
  if (!IsFinite(matrix) || !matrix.GetInverse(inverse) || !IsFinite(inverse)) return tq_matrix();
  return inverse;
}

// RelativeColorimetric and names that are not known both end as 2.
int32_t IntentOf(std::string_view name) {
  return name == "AbsoluteColorimetric" ? 4 : name == "Perceptual" ? 1 : name == "Saturation" ? 3 : 2;
}

// The RGB of a colour state in 0..1.
void RecordRGB(const PDFStateRecord& record, double (&rgb)[3]) {
  ColorRecord out{};
  ColorToRGB(out, &record.rgb);
  // A colour that is float RGB already is read directly, which keeps its precision; others are
  // read from the converted record.
  const ColorRecord& source = record.rgb.tag == ColorTagRGBFloat ? record.rgb : out;
  for (int i = 0; i < 3; ++i) {
    const double v = source.tag == ColorTagRGBFloat ? source.GetFloat(i) : source.data[i] / 255.0;
    // std::clamp would let NaN through, so the finite test comes first.
    rgb[i] = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  }
}

// Records the parts that a keyed brush's content needs, and passes them to the page.
class CRecordingRels final : public IRels {
 public:
  CRecordingRels(IRels* page, tq_vector<WString>& parts) : m_page(page), m_parts(parts) {}
  // The page is told of a part each time, while the list keeps it once, since it is replayed for
  // later users of the key.
  void AddRelationship(const char16_t* partName) override {
    if (!partName || !*partName) return;
    if (m_page) m_page->AddRelationship(partName);
    const WString name(partName);
    if (std::find(m_parts.begin(), m_parts.end(), name) == m_parts.end()) m_parts.push_back(name);
  }

 private:
  IRels* m_page;
  // Owned by the caller and has to outlive this object; for a keyed brush it is the cache's own
  // list for that key.
  tq_vector<WString>& m_parts;
};

// The mask of an image as an image of black whose alpha is the mask's coverage (or its
// inverse).
ISmartPtr<Graphics::IBitmapDataEx> AlphaMaskOf(Graphics::IBitmapDataEx* mask, bool invert) {
  ISmartPtr<Graphics::IBitmapDataEx> grey = mask->GetFormat() == Graphics::BitmapGray8
                                                ? ISmartPtr<Graphics::IBitmapDataEx>(mask)
                                                : mask->ConvertTo(Graphics::BitmapGray8);
  const uint32_t width = grey->GetWidth(), height = grey->GetHeight();
  auto made = Graphics::CStreamBitmap::CreateEmpty(width, height, Graphics::BitmapBGRA);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = grey->GetRow(static_cast<int32_t>(y));
    uint8_t* out = made->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) {
      out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
      // With `invert` a sample of 0 becomes alpha 255, fully opaque, and a sample of 255 becomes
      // alpha 0.
      out[4 * x + 3] = invert ? static_cast<uint8_t>(255 - in[x]) : in[x];
    }
    made->PutRow(y);
  }
  made->SetResolutionExact(72);
  return ISmartPtr<Graphics::IBitmapDataEx>(made.Get());
}

}  // namespace

// --- states ---

CPDFState::CPDFState() {
  PDF::InitPDFStateRecord(fill);
  PDF::InitPDFStateRecord(stroke);
}

// canvasKinds is not copied. A state made by q starts without canvases of its own, so the matching
// Q closes only those opened since and leaves the ones of the state below open.
CPDFState::CPDFState(const CPDFState& other)
    : CRefCounter(other),
      fill(other.fill),
      stroke(other.stroke),
      lineWidth(other.lineWidth),
      dashPhase(other.dashPhase),
      dash(other.dash),
      lineJoin(other.lineJoin),
      lineCap(other.lineCap),
      miterLimit(other.miterLimit),
      ctm(other.ctm),
      space(other.space),
      text(other.text) {}

// --- the importer ---

CPDFPageImporter::CPDFPageImporter(IContentStream* content, PDF::IResources* resources, CImportCache* cache,
                                   bool inlineBrushes)
    : m_content(content), m_resources(resources), m_cache(cache), m_inline(inlineBrushes) {
  // The cache is required, while content and resources may be null: Run then draws nothing.
  if (!cache) ThrowEngineError(ErrorInvalidParam);
  // The base state, which PopState never removes, so State() has an entry from here on.
  m_states.push_back(MakeRef<CPDFState>());
}

CPDFPageImporter::~CPDFPageImporter() = default;

void CPDFPageImporter::Run(ICanvas* canvas) {
  if (!canvas) ThrowEngineError(ErrorInvalidParam);
  m_canvas.Assign(canvas);
  tq_array<IOperator*>* operators = m_content ? m_content->GetOperators() : nullptr;
  if (!operators || !m_resources) return;
  for (IOperator* op : *operators) {
    // What an operator changed before it threw is not undone; the next one goes on from there.
    try {
      Dispatch(op);
    } catch (const CException& e) {
      // A damaged resource or operand costs its operator, not the page.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
        LogLine(log) << "TQ: PDF2XPS: an operator could not be converted ("
                     << static_cast<int32_t>(e.GetCode()) << ")\n";
    }
  }
}

// Gives the matrix an element needs inside the current canvas. `space` is the part of the
// transform that the enclosing canvases apply already, so it is divided out: under a space of
// scale 2, a user matrix of scale 6 is written as scale 3.
tq_matrix CPDFPageImporter::ElementTransform(const tq_matrix& userToRoot) const {
  const CPDFState& state = *m_states.back();
  tq_matrix inverse;
  // A canvas of a singular space shows nothing; what is drawn in it keeps its own matrix.
  if (!state.space.GetInverse(inverse) || !IsFinite(inverse)) return userToRoot;
  return userToRoot.Multiplied(inverse);
}

void CPDFPageImporter::PushState() { m_states.push_back(MakeRef<CPDFState>(State())); }

void CPDFPageImporter::PopState() {
  // An extra Q is ignored: the base state stays, and with it the canvas the content began on.
  if (m_states.size() <= 1) return;
  CPDFState& state = State();
  // Each kind listed stands for one level of m_canvasStack. Taking one from both in each round
  // brings m_canvas back to what it was at the matching q.
  while (!state.canvasKinds.empty()) {
    state.canvasKinds.pop_back();
    CloseCanvas();
  }
  m_states.pop_back();
}

void CPDFPageImporter::OpenCanvas(int32_t kind) {
  // Made before anything is pushed, so that a throw here leaves the canvas stack and the list of
  // kinds in step.
  ISmartPtr<ICanvas> child = m_canvas->AddCanvas();
  m_canvasStack.push_back(m_canvas);
  m_canvas = child;
  State().canvasKinds.push_back(kind);
}

// Restores the parent canvas only. The entry in canvasKinds is the caller's to remove, as PopState
// and SoftMask do just before the call.
void CPDFPageImporter::CloseCanvas() {
  if (m_canvasStack.empty()) return;
  m_canvas = m_canvasStack.back();
  m_canvasStack.pop_back();
}

void CPDFPageImporter::LinkDictionary() {
  if (m_dictionaryLinked || m_inline) return;
  // The bottom of the stack is the canvas that Run was given, or m_canvas itself while nothing is
  // open. A dictionary set there is in scope for the canvases nested in it. Inline importers never
  // get here, as they use no keys.
  ICanvas* outer = m_canvasStack.empty() ? m_canvas.Get() : m_canvasStack.front().Get();
  outer->SetResourceDictionary(CPackageResources::kDictionaryPartName,
                               outer->GetResources()->GetDictionaryPartName().c_str());
  m_dictionaryLinked = true;
}

void CPDFPageImporter::RelateOnce(const AString& part) {
  // insert reports false for a part already in the set, so a part is related at most once through
  // this method.
  if (part.empty() || !m_relatedParts.insert(part).second) return;
  m_canvas->AddRelationship(OPC::OpcWide(part.c_str()).c_str());
}

void CPDFPageImporter::PushClip(IPath* clip) {
  CPDFState& state = State();
  // The points of the clip are in user space. If that differs from the space of the current
  // canvas, a canvas with the difference as its transform is put around the clip first.
  const tq_matrix relative = ElementTransform(state.ctm);
  if (!relative.IsIdentity()) {
    OpenCanvas(CPDFState::CanvasTransform);
    m_canvas->SetRenderTransform(relative);
    // The new canvas now applies the whole ctm, so elements drawn next are written relative to it.
    // Without this line their matrices would be applied twice.
    state.space = state.ctm;
  }
  OpenCanvas(CPDFState::CanvasClip);
  m_canvas->SetClip(clip);
}

// --- paths ---

IPath* CPDFPageImporter::Path() {
  // Made with the first construction operator after a paint, because PaintPath takes the previous
  // geometry away.
  if (!m_path) m_path = m_canvas->NewGeometry();
  return m_path.Get();
}

void CPDFPageImporter::PathOperator(IOperator* op) {
  switch (op->GetType()) {
    case OpId_m: {
      auto* o = static_cast<Operator_m*>(op);
      m_currentPoint = {o->x, o->y};
      Path()->MoveTo(m_currentPoint);
      break;
    }
    case OpId_l: {
      auto* o = static_cast<Operator_l*>(op);
      m_currentPoint = {o->x, o->y};
      Path()->LineTo(&m_currentPoint, 1);
      break;
    }
    case OpId_c: {
      auto* o = static_cast<Operator_c*>(op);
      const tq_point points[3] = {{o->x1, o->y1}, {o->x2, o->y2}, {o->x3, o->y3}};
      Path()->CubicTo(points, 3);
      m_currentPoint = points[2];
      break;
    }
    case OpId_v: {
      auto* o = static_cast<Operator_v*>(op);
      // v has no first control point of its own and uses the current point, which is why
      // m_currentPoint is kept alongside the geometry.
      const tq_point points[3] = {m_currentPoint, {o->x2, o->y2}, {o->x3, o->y3}};
      Path()->CubicTo(points, 3);
      m_currentPoint = points[2];
      break;
    }
    case OpId_y: {
      auto* o = static_cast<Operator_y*>(op);
      // y uses its end point as the second control point too.
      const tq_point points[3] = {{o->x1, o->y1}, {o->x3, o->y3}, {o->x3, o->y3}};
      Path()->CubicTo(points, 3);
      m_currentPoint = points[2];
      break;
    }
    case OpId_h:
      Path()->ClosePath(true);
      break;
    case OpId_re: {
      auto* o = static_cast<Operator_re*>(op);
      // The figure turns as the operands say, which the winding rule shows.
      const tq_point start{o->x, o->y};
      const tq_point rest[3] = {
          {o->x + o->width, o->y}, {o->x + o->width, o->y + o->height}, {o->x, o->y + o->height}};
      IPath* path = Path();
      path->MoveTo(start);
      path->LineTo(rest, 3);
      path->ClosePath(true);
      break;
    }
    default:
      break;
  }
}

void CPDFPageImporter::ApplyStrokeStyle(IPathItem* item) {
  CPDFState& state = State();
  const double width = state.lineWidth;
  // XPS dashes are multiples of the stroke thickness; a hairline keeps its PDF lengths.
  const double factor = width > 1e-6 ? 1 / width : 1;
  // With a width of 4 the factor is 0.25, so a PDF dash of 8 units comes to 2 stroke thicknesses.
  if (!state.dash.empty())
    item->SetDash(state.dash.data(), static_cast<uint32_t>(state.dash.size()), state.dashPhase, factor);
  // A miter is never shorter than the line is wide, so a limit below 1 is raised to 1. NaN gives 1
  // as well, since std::max keeps its first argument when the comparison fails.
  item->SetMiterLimit(std::max(1.0, state.miterLimit));
  item->SetStrokeThickness(width);
  // Code 0 is passed as null, as Flat caps and Miter joins are the defaults of XPS. Codes outside
  // 0 to 2 name those same shapes.
  const char16_t* cap = state.lineCap == 0   ? nullptr
                        : state.lineCap == 1 ? u"Round"
                        : state.lineCap == 2 ? u"Square"
                                             : u"Flat";
  const char16_t* join = state.lineJoin == 0   ? nullptr
                         : state.lineJoin == 1 ? u"Round"
                         : state.lineJoin == 2 ? u"Bevel"
                                               : u"Miter";
  // XPS has separate caps for the start, the end and the dashes of a line; PDF has one for all
  // three.
  item->SetLineStyle(cap, cap, cap, join);
}

void CPDFPageImporter::PaintPath(int32_t id) {
  // The path and the pending clip are taken before any work is done. Whatever happens below, even
  // a throw, the next path starts empty and without an old clip.
  ISmartPtr<IPath> path = std::move(m_path);
  const int32_t clip = m_pendingClip;
  m_pendingClip = 0;
  // A W or W* with no path before the painting operator is dropped here.
  if (!path) return;
  // b, b* and s close the last figure before they paint; the other operators leave it open.
  const bool close = id == OpId_b || id == OpId_b_a || id == OpId_s;
  if (close) path->ClosePath(true);
  const bool fill = id == OpId_f || id == OpId_F || id == OpId_f_a || id == OpId_B || id == OpId_B_a ||
                    id == OpId_b || id == OpId_b_a;
  const bool stroke =
      id == OpId_S || id == OpId_s || id == OpId_B || id == OpId_B_a || id == OpId_b || id == OpId_b_a;
  const bool evenOdd = id == OpId_f_a || id == OpId_B_a || id == OpId_b_a;
  CPDFState& state = State();
  // n comes through here too: it paints nothing, but its path may still become the clip below.
  if ((fill || stroke) && !path->IsEmpty()) {
    path->SetEvenOdd(evenOdd);
    IPathItem* item = m_canvas->AddPath();
    item->SetData(path.Get());
    // A plain colour leaves these at 1; PaintBrush lowers them only for patterns.
    double fillOpacity = 1, strokeOpacity = 1;
    if (fill) PaintBrush(item->GetFillBrush(), state.fill, fillOpacity);
    if (stroke) {
      PaintBrush(item->GetStrokeBrush(), state.stroke, strokeOpacity);
      ApplyStrokeStyle(item);
    }
    item->SetRenderTransform(ElementTransform(state.ctm));
    // Colours carry their alpha; a pattern's alpha goes on the element.
    item->SetOpacity(std::min(fillOpacity, strokeOpacity));
  }
  // The clip follows the painting, because in PDF a new clip acts only on what is drawn after the
  // operator that ends the path.
  if (clip) {
    // The clip's rule comes from W or W*, not from the painting operator.
    path->SetEvenOdd(clip == 2);
    PushClip(path.Get());
  }
}

// --- paint ---

bool CPDFPageImporter::PaintBrush(IBrush* brush, PDFStateRecord& record, double& opacity) {
  const double alpha = std::clamp(static_cast<double>(record.alpha), 0.0, 1.0);
  // A shading pattern is a plain dictionary and a tiling pattern a stream; both are read as a
  // dictionary from here on.
  if (IDictionary* pattern = PDF::AsDictionary(record.pattern) ? PDF::AsDictionary(record.pattern)
                                                               : PDF::AsStream(record.pattern)) {
    opacity = alpha;
    const int32_t type = IntOf(pattern, "PatternType", 0);
    if (type == 1) return TilingBrush(brush, pattern);
    if (type == 2) {
      IDictionary* shading = PDF::AsDictionary(pattern->GetResolved("Shading"));
      if (!shading) shading = PDF::AsStream(pattern->GetResolved("Shading"));
      // The painted element applies the ctm itself, so the inverse takes it out of the pattern's
      // matrix: a pattern of scale 2 under a ctm of scale 4 gets a brush transform of scale 0.5.
      const tq_matrix transform = MatrixOf(pattern).Multiplied(SafeInverse(State().ctm));
      return shading && ShadingBrush(brush, shading, pattern, record, transform);
    }
    return false;
  }
  double rgb[3];
  RecordRGB(record, rgb);
  ColorRecord color{};
  color.tag = ColorTagN;
  // An alpha of 0.999 or more counts as opaque and is left out of the colour.
  if (alpha >= 0.999) {
    color.count = 3;
    for (int i = 0; i < 3; ++i) color.SetFloat(i, static_cast<float>(rgb[i]));
  } else {
    // Four components write #AARRGGBB: the alpha from the opacity, the colour from the last three.
    color.count = 4;
    for (int i = 0; i < 3; ++i) color.SetFloat(i + 1, static_cast<float>(rgb[i]));
  }
  brush->SetColor(color, nullptr, alpha);
  return true;
}

// Draws content into a brush. Outside an inline importer, and with an identity transform, the
// drawing becomes a keyed dictionary entry that later uses refer to; otherwise it is written into
// the brush itself. Returns false if there is nothing to draw or the content cannot be entered.
bool CPDFPageImporter::VisualBrush(IBrush* brush, const void* object, IContentStream* content,
                                   PDF::IResources* resources, const tq_rect& box, const tq_matrix& transform,
                                   bool tile, const PDFStateRecord* paint) {
  // The negated tests refuse NaN along with empty boxes. The sum finds the rest, as one value that
  // is not finite makes the whole sum so.
  if (!(box.width > 0) || !(box.height > 0) || !std::isfinite(box.width + box.height + box.x + box.y))
    return false;
  // The transform is written with the brush, so only the identity suits every user of a key. An
  // inline importer links no dictionary and can therefore refer to none.
  const bool shared = !m_inline && transform.IsIdentity();
  // Content drawn in a colour of the caller's is keyed with that colour.
  uint64_t variant = 0;
  if (paint) {
    double rgb[3];
    RecordRGB(*paint, rgb);
    // One byte each for red, green, blue and alpha. The added 1 keeps transparent black apart from
    // 0, which stands for content without a colour of the caller's: opaque red gives 0xFF0000FF +
    // 1 = 0xFF000100.
    variant = (uint64_t{UnitToByte(rgb[0])} << 24 | uint64_t{UnitToByte(rgb[1])} << 16 |
               uint64_t{UnitToByte(rgb[2])} << 8 | UnitToByte(paint->alpha)) +
              1;
  }
  if (shared) {
    if (const AString* key = m_cache->Find(object, variant)) {
      // An empty key records that the content was tried before and had nothing to draw.
      if (key->empty()) return false;
      LinkDictionary();
      brush->SetVisualBrushResource(OPC::OpcWide(key->c_str()).c_str(), false, box);
      // The content is not drawn again for this use, so the parts noted when the entry was made
      // are related to this canvas now.
      for (const WString& part : m_cache->PartsOf(*key)) m_canvas->AddRelationship(part.c_str());
      return true;
    }
  }
  tq_array<IOperator*>* operators = content ? content->GetOperators() : nullptr;
  if (!operators || operators->Count() == 0) {
    // Remembers the empty result, so that the next use ends at the lookup above.
    if (shared) m_cache->Store(object, AString(), variant);
    return false;
  }
  // Refused for content that is being drawn already. Without this a form that draws itself would
  // recurse without end.
  if (!m_cache->Enter(object)) {
    LogSkipped("content that draws itself, or nested too deep,");
    return false;
  }
  // Leaves on every way out, including an exception; otherwise the object would stay entered and
  // later uses would be refused.
  struct Leave {
    CImportCache* cache;
    const void* object;
    ~Leave() { cache->Leave(object); }
  } leave{m_cache, object};
  const AString key = shared ? m_cache->NewBrushKey() : AString();
  XML::Node* visual = nullptr;
  if (shared) {
    LinkDictionary();
    visual = brush->SetVisualBrushResource(OPC::OpcWide(key.c_str()).c_str(), true, box);
  } else {
    visual = brush->SetVisualBrush(box);
  }
  brush->SetTransform(transform);
  if (tile) brush->SetTileMode(1);
  if (!visual) return false;
  XML::Node* element = visual->AppendChild(u"Canvas", XML::XmlElement);
  // The content of a keyed brush is drawn wherever the key is used: the parts it needs are kept
  // with the key, so that every page using it gets the relationships.
  tq_vector<WString> unused;
  CRecordingRels recording(m_canvas->GetRels(), shared ? m_cache->PartsOf(key) : unused);
  IRels* rels = shared ? static_cast<IRels*>(&recording) : m_canvas->GetRels();
  auto canvas = MakeRef<CCanvas>(element, rels, m_canvas->GetResources());
  // The nested importer is inline, so the brushes it needs are written in place and not keyed. It
  // starts from a fresh state: nothing of the caller's ctm, line style or canvases reaches the
  // content.
  CPDFPageImporter nested(content, resources ? resources : m_resources, m_cache, true);
  // The box takes the place of the page, as the area that a shading without a BBox fills.
  nested.SetPageRect(box);
  // Content without colours of its own starts with the caller's fill.
  if (paint) nested.State().fill = *paint;
  nested.Run(canvas.Get());
  // Stored after Run has returned, so that a lookup never finds a key whose content is only partly
  // written.
  if (shared) m_cache->Store(object, key, variant);
  return true;
}

bool CPDFPageImporter::GlyphBrush(IBrush* brush, PDF::IStreamObject* procedure, PDF::IResources* resources,
                                  const tq_rect& box) {
  // The current fill both colours the glyph and becomes part of its key, so one glyph in red and
  // in blue makes two entries. The identity transform lets them be shared.
  return VisualBrush(brush, procedure, m_cache->ParseContent(procedure), resources, box, tq_matrix(), false,
                     &State().fill);
}

bool CPDFPageImporter::TilingBrush(IBrush* brush, IDictionary* pattern) {
  tq_rect box;
  // Without a usable BBox there is no cell to draw, and the pattern fails.
  if (!RectOf(pattern->GetArray("BBox"), box)) return false;
  // One tile is one step of the pattern; its cell is cut to the step.
  PDF::INumeric* xs = pattern->GetNumeric("XStep");
  PDF::INumeric* ys = pattern->GetNumeric("YStep");
  const double stepX = xs ? std::fabs(xs->GetReal()) : box.width;
  const double stepY = ys ? std::fabs(ys->GetReal()) : box.height;
  // A BBox 10 wide with a step of 12 gives tiles 12 wide, the last 2 empty; with a step of 8 the
  // cell is cut to 8. A step of zero or one that is not finite leaves the size of the BBox.
  if (std::isfinite(stepX) && stepX > 0) box.width = stepX;
  if (std::isfinite(stepY) && stepY > 0) box.height = stepY;
  // Null unless the pattern has its own dictionary; VisualBrush then uses the resources of this
  // content.
  PDF::IResources* resources = nullptr;
  if (IDictionary* own = pattern->GetDictionary("Resources"))
    resources = PDF::CContentResources::FromDictionary(own, pattern);
  // Pattern space is the space of the content that the pattern belongs to, not the one it is
  // painted in.
  const tq_matrix transform = MatrixOf(pattern).Multiplied(SafeInverse(State().ctm));
  return VisualBrush(brush, pattern, m_cache->ParseContent(pattern), resources, box, transform, true);
}

// Fills a brush with an axial or radial gradient. `cacheObject` is what the entry is kept under:
// the pattern for a shading pattern, the shading itself for sh. Returns false if no gradient can
// be made, and the caller then decides what becomes of its element.
bool CPDFPageImporter::ShadingBrush(IBrush* brush, IDictionary* shading, const void* cacheObject,
                                    PDFStateRecord& record, const tq_matrix& transform) {
  const int32_t type = IntOf(shading, "ShadingType", 0);
  if (type != 2 && type != 3) return false;
  IArray* coords = shading->GetArray("Coords");
  // Axial shadings give two points, x0 y0 x1 y1; radial ones two circles, x0 y0 r0 x1 y1 r1.
  if (!coords || coords->GetCount() < (type == 2 ? 4u : 6u)) return false;
  const bool radial = type == 3;
  const bool shared = !m_inline && transform.IsIdentity();
  if (shared) {
    if (const AString* key = m_cache->Find(cacheObject)) {
      if (key->empty()) return false;
      LinkDictionary();
      brush->SetStaticResource(OPC::OpcWide(key->c_str()).c_str(), false, radial);
      return true;
    }
  }
  ISmartPtr<PDF::ICSTransformer> space;
  if (IObject* named = shading->GetResolved("ColorSpace")) space = m_resources->GetColorSpace(named);
  // A shading whose ColorSpace is missing or cannot be loaded is read in the space of the current
  // colour.
  if (!space) space = record.transformer;
  PDF::ShadingStopList list;
  PDF::ReadShadingFunctions(list, shading, space.Get(), record.intent, kShadingSamples);
  // No stops means no gradient. The code below relies on at least one, as it takes the front and
  // back of the list.
  if (list.stops.empty()) {
    if (shared) m_cache->Store(cacheObject, AString());
    return false;
  }
  tq_vector<GradientStopRecord> stops;
  for (const PDF::GradientStop& stop : list.stops) {
    ColorRecord rgb{};
    ColorToRGB(rgb, &stop.color);
    GradientStopRecord out;
    // As in RecordRGB, float RGB is taken directly and other colours from the converted bytes.
    const bool floats = stop.color.tag == ColorTagRGBFloat;
    out.red = floats ? stop.color.GetFloat(0) : rgb.data[0] / 255.0f;
    out.green = floats ? stop.color.GetFloat(1) : rgb.data[1] / 255.0f;
    out.blue = floats ? stop.color.GetFloat(2) : rgb.data[2] / 255.0f;
    out.offset = std::clamp(stop.position, 0.0f, 1.0f);
    stops.push_back(out);
  }
  // Past an end that the shading does not extend nothing is painted: a transparent stop there
  // takes the brush's padding.
  IArray* extend = shading->GetArray("Extend");
  // A missing Extend or an entry that is not a boolean counts as false, which is also PDF's
  // default.
  const auto extended = [&](uint32_t i) {
    PDF::IBoolean* flag = extend ? extend->GetBooleanAt(i) : nullptr;
    return flag && flag->GetValue();
  };
  if (!extended(0)) {
    // The copy keeps the offset and colour of the end stop, so the edge is sharp and does not fade
    // through another colour: red at 0 and blue at 1 become clear red 0, red 0, blue 1, clear blue
    // 1.
    GradientStopRecord clear = stops.front();
    clear.alpha = 0;
    stops.insert(stops.begin(), clear);
  }
  if (!extended(1)) {
    GradientStopRecord clear = stops.back();
    clear.alpha = 0;
    stops.push_back(clear);
  }
  if (shared) {
    const AString key = m_cache->NewBrushKey();
    LinkDictionary();
    // Here the entry is new, so the geometry, stops and transform are still set below. The lookup
    // above returns without them, since an existing entry has them.
    brush->SetStaticResource(OPC::OpcWide(key.c_str()).c_str(), true, radial);
    m_cache->Store(cacheObject, key);
  }
  if (radial) {
    // XPS describes a radial gradient by a centre, a radius and an origin: the end circle gives
    // the first two, the centre of the start circle the last.
    const double r1 = std::fabs(RealAt(coords, 5, 0));
    brush->SetRadialGradient({RealAt(coords, 3, 0), RealAt(coords, 4, 0)},
                             {RealAt(coords, 0, 0), RealAt(coords, 1, 0)}, r1);
  } else {
    brush->SetLinearGradient({RealAt(coords, 0, 0), RealAt(coords, 1, 0)},
                             {RealAt(coords, 2, 0), RealAt(coords, 3, 0)});
  }
  brush->SetGradientStops(stops.data(), static_cast<uint32_t>(stops.size()));
  brush->SetTransform(transform);
  return true;
}

void CPDFPageImporter::PaintShading(std::string_view name) {
  IDictionary* shading = PDF::AsDictionary(m_resources->GetResource(PDF::ResourceShading, name));
  // Only dictionaries: mesh shadings (streams) are not drawn.
  if (!shading || PDF::AsStream(shading)) return;
  CPDFState& state = State();
  // The page rectangle is in the root space. Without a BBox it is brought into user space, where
  // the path is drawn: a page of 600 by 800 under a ctm of scale 2 gives an area of 300 by 400.
  tq_rect area = m_pageRect;
  tq_rect box;
  if (RectOf(shading->GetArray("BBox"), box)) {
    area = box;
  } else {
    area.Transform(SafeInverse(state.ctm));
  }
  auto geometry = m_canvas->NewGeometry();
  geometry->AddRectFigure(area);
  IPathItem* item = m_canvas->AddPath();
  item->SetData(geometry.Get());
  // Path and gradient are both in user space, so the brush needs no transform and can be shared by
  // key.
  if (!ShadingBrush(item->GetFillBrush(), shading, shading, state.fill, tq_matrix())) {
    // Nothing to fill with: the path is dropped again.
    XML::Node* element = item->GetElement();
    element->GetParent()->RemoveChild(element);
    return;
  }
  // The brush comes from the shading alone and does not hold the state's alpha, so it goes on the
  // element.
  item->SetRenderTransform(ElementTransform(state.ctm));
  item->SetOpacity(state.fill.alpha);
}

// --- colours ---

void CPDFPageImporter::ColorOperator(IOperator* op) {
  CPDFState& state = State();
  const int32_t id = op->GetType();
  // PDF writes the stroking colour operators in capitals; the others set the fill.
  const bool stroke =
      id == OpId_CS || id == OpId_SC || id == OpId_SCN || id == OpId_G || id == OpId_K || id == OpId_RG;
  PDFStateRecord& record = stroke ? state.stroke : state.fill;
  auto device = [&](int32_t family, uint8_t tag, std::initializer_list<float> values) {
    // A transformer already of the right family is kept, which saves the lookup for runs of the
    // same operator.
    if (!record.transformer || record.transformer->GetFamily() != family)
      record.transformer = m_resources->GetDefaultColorSpace(family);
    record.colorSpace = nullptr;
    ColorRecord color{};
    color.tag = tag;
    int i = 0;
    for (float v : values) color.SetFloat(i++, v);
    record.SetColor(color);
  };
  switch (id) {
    case OpId_CS:
    case OpId_cs: {
      const std::string_view name =
          TextOf(id == OpId_CS ? static_cast<Operator_CS*>(op)->name : static_cast<Operator_cs*>(op)->name);
      record.transformer = m_resources->GetColorSpaceByName(name);
      // A new colour space ends the use of the old pattern; a later SCN or scn has to name the
      // next one.
      record.pattern = nullptr;
      break;
    }
    case OpId_G:
      device(PDF::FamilyDeviceGray, ColorTagGrayFloat, {static_cast<Operator_G*>(op)->gray});
      break;
    case OpId_g:
      device(PDF::FamilyDeviceGray, ColorTagGrayFloat, {static_cast<Operator_g*>(op)->gray});
      break;
    case OpId_RG: {
      auto* o = static_cast<Operator_RG*>(op);
      device(PDF::FamilyDeviceRGB, ColorTagRGBFloat, {o->r, o->g, o->b});
      break;
    }
    case OpId_rg: {
      auto* o = static_cast<Operator_rg*>(op);
      device(PDF::FamilyDeviceRGB, ColorTagRGBFloat, {o->r, o->g, o->b});
      break;
    }
    case OpId_K: {
      auto* o = static_cast<Operator_K*>(op);
      device(PDF::FamilyDeviceCMYK, ColorTagCMYKFloat, {o->c, o->m, o->y, o->k});
      break;
    }
    case OpId_k: {
      auto* o = static_cast<Operator_k*>(op);
      device(PDF::FamilyDeviceCMYK, ColorTagCMYKFloat, {o->c, o->m, o->y, o->k});
      break;
    }
    case OpId_SC:
    case OpId_SCN:
    case OpId_scn: {
      // A generic lambda, because the three operators are separate types that offer the same
      // members.
      auto set = [&](const auto& o) {
        ColorRecord color{};
        color.tag = ColorTagN;
        // The count comes from the content, so it is held to what a colour record has room for.
        const int32_t count = std::clamp(o.count, 0, static_cast<int32_t>(ColorRecord::kMaxComponents));
        for (int32_t i = 0; i < count; ++i) color.SetFloat(i, o.GetComponent(i));
        color.count = static_cast<uint8_t>(count);
        // In a Pattern space the operand that matters is the name, so numbers given with it are
        // not stored as the colour.
        const bool patternSpace = record.transformer && record.transformer->GetFamily() == PDF::FamilyPattern;
        if (count > 0 && !patternSpace) record.SetColor(color);
        // Outside a Pattern space this clears the pattern, and PaintBrush goes back to the plain
        // colour.
        record.pattern = patternSpace && o.pattern.bytes
                             ? m_resources->GetResource(PDF::ResourcePattern, TextOf(o.pattern))
                             : nullptr;
      };
      if (id == OpId_SC)
        set(*static_cast<Operator_SC*>(op));
      else if (id == OpId_SCN)
        set(*static_cast<Operator_SCN*>(op));
      else
        set(*static_cast<Operator_scn*>(op));
      break;
    }
    default:
      break;
  }
}

// --- graphics-state dictionaries ---

void CPDFPageImporter::ExtGState(std::string_view name) {
  IDictionary* gs = PDF::AsDictionary(m_resources->GetResource(PDF::ResourceExtGState, name));
  if (!gs) return;
  CPDFState& state = State();
  // A missing key leaves the state as it is, and so does a value that is not finite.
  auto number = [&](std::string_view key, auto apply) {
    if (PDF::INumeric* value = gs->GetNumeric(key)) {
      const double v = value->GetReal();
      if (std::isfinite(v)) apply(v);
    }
  };
  number("LW", [&](double v) { state.lineWidth = v; });
  number("LC", [&](double v) { state.lineCap = static_cast<int32_t>(v); });
  number("LJ", [&](double v) { state.lineJoin = static_cast<int32_t>(v); });
  number("ML", [&](double v) { state.miterLimit = v; });
  number("CA", [&](double v) { state.stroke.alpha = static_cast<float>(std::clamp(v, 0.0, 1.0)); });
  number("ca", [&](double v) { state.fill.alpha = static_cast<float>(std::clamp(v, 0.0, 1.0)); });
  if (PDF::IName* intent = gs->GetName("RI"))
    state.fill.intent = state.stroke.intent = IntentOf(intent->GetValue());
  if (IArray* dash = gs->GetArray("D"); dash && dash->GetCount() >= 2) {
    state.dash.clear();
    // An empty or missing list of lengths leaves no dashes, which means a solid line.
    if (IArray* lengths = dash->GetArrayAt(0))
      for (uint32_t i = 0; i < lengths->GetCount(); ++i)
        state.dash.push_back(std::max(0.0, RealAt(lengths, i, 0)));
    // XPS reads dashes as pairs of dash and gap, so an odd list gets its last length once more:
    // [3] becomes [3 3].
    if (state.dash.size() % 2) state.dash.push_back(state.dash.back());
    state.dashPhase = RealAt(dash, 1, 0);
  }
  if (IArray* font = gs->GetArray("Font"); font && font->GetCount() >= 1)
    state.text.SetFont(PDF::CFont::FromDictionary(font->GetDictionaryAt(0)), RealAt(font, 1, 1));
  // /None arrives here as well: it is a name and not a dictionary, which SoftMask takes as the end
  // of the current mask.
  if (IObject* mask = gs->GetResolved("SMask")) SoftMask(mask);
}

// A soft mask is a canvas with an opacity mask, in which everything drawn later lands until the
// mask is replaced or the state is popped.
void CPDFPageImporter::SoftMask(IObject* entry) {
  CPDFState& state = State();
  // Only the innermost canvas of this state can be closed here. A mask that lies under a later
  // clip, or was set before a q, stays until its own state is popped.
  if (!state.canvasKinds.empty() && state.canvasKinds.back() == CPDFState::CanvasSoftMask) {
    state.canvasKinds.pop_back();
    CloseCanvas();
  }
  IDictionary* mask = PDF::AsDictionary(entry);
  if (!mask) return;
  PDF::IStreamObject* group = mask->GetStream("G");
  PDF::CXOForm* form = group ? PDF::CXOForm::FromStream(group) : nullptr;
  if (!form) return;
  OpenCanvas(CPDFState::CanvasSoftMask);
  PDF::IName* subtype = mask->GetName("S");
  // An XPS opacity mask uses alpha alone, so a mask by luminosity or with a transfer function is
  // not written. The canvas opened above then stays without a mask.
  if ((subtype && subtype->GetValue() == "Luminosity") || mask->Get("TR")) return;
  tq_rect box;
  if (!form->GetBBox(box)) return;
  tq_matrix matrix;
  form->GetMatrix(matrix);
  // The group is drawn in the space of the content that set the mask; the canvas itself stays in
  // the space it was opened in, which what follows keeps drawing in.
  VisualBrush(m_canvas->GetOpacityMaskBrush(), form, form->GetContentStream(), form->GetResources(false), box,
              matrix.Multiplied(ElementTransform(state.ctm)), false);
}

// --- XObjects ---

void CPDFPageImporter::XObject(std::string_view name) {
  IObject* object = m_resources->GetResource(PDF::ResourceXObject, name);
  PDF::IStreamObject* stream = PDF::AsStream(object);
  if (!stream) return;
  PDF::IName* subtype = stream->GetName("Subtype");
  if (subtype && subtype->GetValue() == "Form") {
    DrawForm(stream);
    return;
  }
  // A stream that is not a form is drawn only if the resources make an image of it; anything else
  // is skipped.
  auto* image = dynamic_cast<PDF::IXOImage*>(m_resources->FindXObject(name));
  if (image) DrawImage(image);
}

// Draws a form as one rectangle, the size of its BBox, filled with a brush that holds the form's
// content. The rectangle also clips the content to the BBox.
void CPDFPageImporter::DrawForm(IObject* object) {
  PDF::CXOForm* form = PDF::CXOForm::FromStream(PDF::AsStream(object));
  if (!form) return;
  tq_rect box;
  if (!form->GetBBox(box)) return;
  tq_matrix matrix;
  form->GetMatrix(matrix);
  CPDFState& state = State();
  auto geometry = m_canvas->NewGeometry();
  geometry->AddRectFigure(box);
  IPathItem* item = m_canvas->AddPath();
  item->SetData(geometry.Get());
  // The path is drawn in form space, so that its box is the form's BBox where the form shows it.
  item->SetRenderTransform(ElementTransform(matrix.Multiplied(state.ctm)));
  // The alpha applies to the form as a whole, because its content is drawn from a fresh state that
  // knows nothing of it.
  item->SetOpacity(state.fill.alpha);
  // The form's matrix sits on the path and not on the brush, so a form drawn ten times in page
  // content can use one entry ten times.
  VisualBrush(item->GetFillBrush(), form, form->GetContentStream(), form->GetResources(false), box,
              tq_matrix(), false);
}

bool CPDFPageImporter::JpegPart(PDF::IXOImage* image, AString& part) {
  auto* object = dynamic_cast<PDF::CXOImage*>(image);
  PDF::IStreamObject* stream = object ? PDF::AsStream(object->GetDictionary()) : nullptr;
  // A Decode array or a mask changes what the samples show: such images are decoded.
  if (!stream || !image->IsDCTEncoded() || image->IsImageMask() || image->GetMaskImage() ||
      stream->Get("Decode"))
    return false;
  ISmartPtr<IStream> raw;
  Filters::JpegInfo info;
  try {
    stream->GetRawData(raw);
    // Data whose header cannot be read is left to the decoder, by returning false.
    if (!raw || !Filters::JpegCodec::GetInfo(raw.Get(), info, false)) return false;
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return false;
  }
  // Grey and three-component files are kept; others, such as CMYK with four components, are
  // decoded first.
  if (info.Components != 1 && info.Components != 3) return false;
  // GetInfo has read from the stream, and the part needs the file from its first byte.
  raw->Rewind();
  part = m_canvas->GetResources()->AddImage(raw.Get(), kJpegPart, nullptr);
  return true;
}

AString CPDFPageImporter::ImagePart(PDF::IXOImage* image, double& resolution) {
  const void* key = image;
  // The name found may be empty, for an image that gave no raster before; DrawImage then draws
  // nothing.
  if (const AString* found = m_cache->Find(key)) {
    resolution = m_cache->GetResolution(*found);
    return *found;
  }
  CPackageResources* resources = m_canvas->GetResources();
  AString part;
  if (JpegPart(image, part)) {
    // Kept as it is.
  } else if (image->IsImageMask()) {
    ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRaster();
    if (raster) {
      // Inverted, so that samples of 0 become the opaque ones, through which the fill shows.
      ISmartPtr<Graphics::IBitmapDataEx> alpha = AlphaMaskOf(raster.Get(), true);
      part = resources->AddBitmap(alpha.Get(), kPngPart, nullptr)->GetName();
    }
  } else if (image->GetMaskImage()) {
    // The mask ends up in the alpha channel, and the image needs no opacity mask of its own.
    ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRasterWithAlpha();
    if (raster) part = resources->AddBitmap(raster.Get(), kPngPart, nullptr)->GetName();
  } else {
    ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRaster();
    if (raster) {
      // Only these three formats go to the store as they are; others are converted to BGRA.
      if (raster->GetFormat() != Graphics::BitmapBGRA && raster->GetFormat() != Graphics::BitmapRGB &&
          raster->GetFormat() != Graphics::BitmapGray8)
        raster = raster->ConvertTo(Graphics::BitmapBGRA);
      part = resources->AddBitmap(raster.Get(), kTiffPart, nullptr)->GetName();
    }
  }
  // The image's box is in the units its readers give it: its pixels at the resolution its file
  // states (96 when it states none), as the package's own reader finds it.
  resolution = 96;
  if (!part.empty())
    if (CImage* stored = resources->FindImage(OPC::OpcWide(part.c_str()).c_str()))
      resolution = stored->GetResolution();
  // An empty name is stored as well, so that an image that failed is not decoded again.
  m_cache->Store(key, part);
  if (!part.empty()) m_cache->SetResolution(part, resolution);
  return part;
}

void CPDFPageImporter::DrawImage(PDF::IXOImage* image) {
  const uint32_t width = image->GetWidth(), height = image->GetHeight();
  // An image without pixels would leave PlaceImage an empty box to show.
  if (!width || !height) return;
  double resolution = 72;
  const AString part = ImagePart(image, resolution);
  if (!part.empty()) PlaceImage(part, width, height, resolution, image->IsImageMask());
}

void CPDFPageImporter::InlineImage(IOperator* op) {
  PDF::InlineImageInfo info;
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      PDF::DecodeInlineBitmap(*static_cast<Operator_BI*>(op), m_resources, info);
  CPackageResources* resources = m_canvas->GetResources();
  AString part;
  if (info.isMask) {
    // Not inverted, unlike the masks in ImagePart: here samples of 255 become the opaque ones.
    part = resources->AddBitmap(AlphaMaskOf(bitmap.Get(), false).Get(), kPngPart, nullptr)->GetName();
  } else {
    part = resources->AddBitmap(bitmap.Get(), kTiffPart, nullptr)->GetName();
  }
  CImage* stored = resources->FindImage(OPC::OpcWide(part.c_str()).c_str());
  PlaceImage(part, info.width, info.height, stored ? stored->GetResolution() : 96, info.isMask);
}

void CPDFPageImporter::PlaceImage(const AString& part, uint32_t width, uint32_t height, double resolution,
                                  bool stencil) {
  CPDFState& state = State();
  // XPS measures the box in units of 1/96 inch: 300 pixels at 150 per inch give 300 * 96 / 150 =
  // 192.
  const tq_rect box(0, 0, width * 96.0 / resolution, height * 96.0 / resolution);
  const tq_rect unit(0, 0, 1, 1);
  auto geometry = m_canvas->NewGeometry();
  geometry->AddRectFigure(unit);
  IPathItem* item = m_canvas->AddPath();
  item->SetData(geometry.Get());
  // The image's first row lies at the top of the unit square.
  item->SetRenderTransform(ElementTransform(tq_matrix(1, 0, 0, -1, 0, 1).Multiplied(state.ctm)));
  // A stencil has no colours of its own: the image becomes the opacity mask, and the current fill,
  // colour or pattern, shows where it is opaque.
  if (stencil) {
    item->GetOpacityMaskBrush()->SetImageBrush(part.c_str(), box, unit, nullptr);
    double opacity = 1;
    PaintBrush(item->GetFillBrush(), state.fill, opacity);
    item->SetOpacity(opacity);
    return;
  }
  item->GetFillBrush()->SetImageBrush(part.c_str(), box, unit, nullptr);
  item->SetOpacity(state.fill.alpha);
}

// --- dispatch ---

void CPDFPageImporter::Dispatch(IOperator* op) {
  if (m_states.empty()) ThrowEngineError(ErrorInvalidFormat);
  // Belongs to the state on top at this moment; after q or Q the next operator has to fetch it
  // anew.
  CPDFState& state = State();
  switch (op->GetType()) {
    case OpId_m:
    case OpId_l:
    case OpId_c:
    case OpId_v:
    case OpId_y:
    case OpId_h:
    case OpId_re:
      PathOperator(op);
      break;
    case OpId_b:
    case OpId_B:
    case OpId_b_a:
    case OpId_B_a:
    case OpId_f:
    case OpId_F:
    case OpId_f_a:
    case OpId_s:
    case OpId_S:
    case OpId_n:
      PaintPath(op->GetType());
      break;
    case OpId_W:
      // Only noted here: PaintPath applies the clip when the path ends, as PDF asks.
      m_pendingClip = 1;
      break;
    case OpId_W_a:
      m_pendingClip = 2;
      break;
    case OpId_q:
      PushState();
      break;
    case OpId_Q:
      PopState();
      break;
    case OpId_cm: {
      auto* cm = static_cast<Operator_cm*>(op);
      // The new matrix acts first and the old ctm after it: scale 2 inside a shift of 10 takes x =
      // 1 to 2 and then to 12.
      const tq_matrix product = tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f).Multiplied(state.ctm);
      // A product that overflows becomes the zero matrix, which shrinks what follows to a point
      // and keeps infinities out of the markup.
      state.ctm = IsFinite(product) ? product : tq_matrix(0, 0, 0, 0, 0, 0);
      break;
    }
    case OpId_w:
      state.lineWidth = static_cast<Operator_w*>(op)->lineWidth;
      break;
    case OpId_M:
      state.miterLimit = static_cast<Operator_M*>(op)->miterLimit;
      break;
    case OpId_j:
      state.lineJoin = static_cast<Operator_j*>(op)->lineJoin;
      break;
    case OpId_J:
      state.lineCap = static_cast<Operator_J*>(op)->lineCap;
      break;
    case OpId_d: {
      auto* d = static_cast<Operator_d*>(op);
      // Cleared first, so that an operator with an empty or missing array turns dashes off.
      state.dash.clear();
      if (d->array)
        for (const PDF::COperandValue value : *d->array)
          if (value.kind == PDF::OperandNumber && std::isfinite(value.number))
            state.dash.push_back(std::max(0.0f, value.number));
      // The same pairing of dash and gap as for D in ExtGState.
      if (state.dash.size() % 2) state.dash.push_back(state.dash.back());
      state.dashPhase = std::isfinite(d->phase) ? d->phase : 0;
      break;
    }
    case OpId_ri:
      state.fill.intent = state.stroke.intent = IntentOf(TextOf(static_cast<Operator_ri*>(op)->name));
      break;
    case OpId_gs:
      ExtGState(TextOf(static_cast<Operator_gs*>(op)->name));
      break;
    case OpId_CS:
    case OpId_cs:
    case OpId_G:
    case OpId_g:
    case OpId_RG:
    case OpId_rg:
    case OpId_K:
    case OpId_k:
    case OpId_SC:
    case OpId_SCN:
    case OpId_scn:
      ColorOperator(op);
      break;
    case OpId_BT:
    case OpId_Tc:
    case OpId_Tw:
    case OpId_TL:
    case OpId_Ts:
    case OpId_Tr:
    case OpId_Tz:
    case OpId_Tf:
    case OpId_Td:
    case OpId_TD:
    case OpId_Tm:
    case OpId_T_a:
    case OpId_Tj:
    case OpId_TJ:
    case OpId_q_1:
    case OpId_q_2:
      // The text state is part of the graphics state, so q and Q save and restore it too. It
      // receives the importer because showing text draws on the current canvas.
      state.text.Operator(*this, op);
      break;
    case OpId_Do:
      XObject(TextOf(static_cast<Operator_Do*>(op)->name));
      break;
    case OpId_BI:
      InlineImage(op);
      break;
    case OpId_sh:
      PaintShading(TextOf(static_cast<Operator_sh*>(op)->name));
      break;
    default:
      break;
  }
}

}  // namespace TQ::XPS::Import
