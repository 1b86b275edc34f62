/*
 * Turns XPS markup into the engine's rich content objects. A provider owns a content, and its Load
 * runs a CXPStoRC over a page or visual; the walker then calls back for canvases, paths and
 * glyphs. A stack of states mirrors the open canvases and gives new objects their collection and
 * matrix, so pushes and pops must stay paired. Visual brushes repeat the process through a nested
 * provider, sharing the set of brushes in use so that recursion ends. m_pendingVisual and
 * m_imageClip hand results from one brush step to the next and are short-lived.
 */
#include "engine/xps/convert/xps_to_rich.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/geometry/path_saver.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/geometry_reader.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/xps_font.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

using namespace ::TQ::Content;

namespace {

// Import goes on after such a message, so it is the one trace a dropped brush, glyph run or path
// leaves. Without a log instance, or below level 3, nothing is written.
void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: XPS to rich content: " << what << "\n";
}

// A null text, as from a missing attribute, compares unequal to everything, so callers pass
// GetAttribute results without a check.
bool Is(const char16_t* text, std::u16string_view value) {
  return text && std::u16string_view(text) == value;
}

// Missing, empty and non-finite values give the fallback, so callers get a finite number as long
// as their fallback is one.
double Number(XML::Node* element, const char16_t* name, double fallback) {
  const char16_t* text = element->GetAttribute(name);
  if (!text || !*text) return fallback;
  const double value = ParseNumber(text);
  return std::isfinite(value) ? value : fallback;
}

// Two numbers of a point attribute; false when the attribute does not give them.
bool ReadPoint(XML::Node* element, const char16_t* name, tq_point& point) {
  double values[2];
  if (ParseNumberList(element->GetAttribute(name), values, 2) != 2) return false;
  point = tq_point{values[0], values[1]};
  return std::isfinite(point.x) && std::isfinite(point.y);
}

// A missing attribute leaves the box at zero size, which BoxToPort and GetPageBox treat as no box
// at all.
tq_rect ReadBox(XML::Node* element, const char16_t* name) {
  tq_rect box(0, 0, 0, 0);
  if (const char16_t* text = element->GetAttribute(name)) ParseFourNumbers(text, box);
  return box;
}

// A matrix that cannot be inverted yields the all-zero matrix, so whatever is multiplied by it
// collapses to a point instead of taking undefined values.
tq_matrix Inverse(const tq_matrix& m) {
  tq_matrix inverse;
  if (!m.GetInverse(inverse)) return tq_matrix(0, 0, 0, 0, 0, 0);
  return inverse;
}

// Viewbox to Viewport: translate by minus the box origin, scale the box onto the port, translate
// by the port origin. A box without size maps nothing.
tq_matrix BoxToPort(const tq_rect& box, const tq_rect& port) {
  // The negated comparison also catches NaN. Worked case: box (10, 20, 100, 50) onto port (0, 0,
  // 200, 200) gives sx 2, sy 4 and offsets -20 and -80, so the corner (10, 20) lands on (0, 0) and
  // (110, 70) on (200, 200).
  if (!(box.width > 0) || !(box.height > 0)) return tq_matrix(0, 0, 0, 0, 0, 0);
  const double sx = port.width / box.width, sy = port.height / box.height;
  return tq_matrix(sx, 0, 0, sy, port.x - box.x * sx, port.y - box.y * sy);
}

WString ToWide(const AString& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.c_str(), static_cast<int32_t>(text.size()), 0);
}

// The colour as the model keeps it (RGB bytes), its alpha apart; false for text that is no colour.
bool ReadColor(const ResourceScope& scope, const char16_t* text, ColorRecord& color, double& alpha) {
  // The outputs are set at the very end, so a false return leaves the caller's colour and alpha as
  // they were.
  MarkupColor markup;
  if (!text || !ParseColor(&scope, text, markup) || markup.color.count == 0) return false;
  // Markup colours come as N float components: RGB for "#" and "sc#", the profile's channels
  // for a ContextColor, which its profile turns into RGB.
  double rgb[3] = {0, 0, 0};
  // A profiled colour has no usable RGB until its transformer has run. If the package, the
  // transformer or the transformation is missing or fails, the colour counts as unreadable rather
  // than being replaced by a guess.
  if (!markup.profile.empty()) {
    CPackage* package = scope.GetPackage();
    CColorTansformer* transformer =
        package ? package->GetResources()->GetColorTransformer(markup.profile.c_str()) : nullptr;
    float components[ColorRecord::kMaxComponents] = {};
    const uint32_t count = std::min<uint32_t>(markup.color.count, ColorRecord::kMaxComponents);
    for (uint32_t i = 0; i < count; ++i) components[i] = markup.color.GetFloat(static_cast<int>(i));
    if (!transformer || !transformer->Transform(components, count, rgb)) return false;
  } else if (markup.color.count >= 3) {
    for (int i = 0; i < 3; ++i) rgb[i] = markup.color.GetFloat(i);
  }
  ColorRecord floats{};
  floats.tag = ColorTagRGBFloat;
  // Components outside 0 to 1 are cut here, before the conversion to bytes; a component of 1.5
  // becomes 1.
  for (int i = 0; i < 3; ++i) floats.SetFloat(i, static_cast<float>(std::clamp(rgb[i], 0.0, 1.0)));
  ColorToRGBBytes(color, &floats);
  alpha = std::clamp(markup.alpha, 0.0, 1.0);
  return true;
}

// A fresh name per form: forms of every import in the process never share one.
WString NewFormName() {
  // The counter is atomic because imports on several threads may ask for names at once. The digits
  // are plain ASCII, so widening them character by character is enough: the first name is
  // "tqform1".
  static std::atomic<uint64_t> counter{0};
  const std::string name = "tqform" + std::to_string(++counter);
  return WString(name.begin(), name.end());
}

// Keys of the providers a content keeps alive for its forms.
constexpr uint64_t kProviderKeyTag = 0x5850535643000000ull;

uint64_t ProviderKey() {
  static std::atomic<uint64_t> counter{0};
  // The tag's low 24 bits are zero, so the masked counter fits below it and never alters the tag.
  return kProviderKeyTag | (++counter & 0xFFFFFFull);
}

// Path geometry of markup into a rich path: points as read, the geometry's transform recorded.
class CPathParserRC final : public CRefCounter<Graphics::IPathSaver> {
 public:
  // The target creates the path, and the parser keeps plain pointers to it and its figures. That
  // lets ReadPath return the path after the parser has been released.
  explicit CPathParserRC(IRichContentEx* target) : m_target(target) {}

  IPath* GetPath() const { return m_path; }
  const tq_matrix& GetTransform() const { return m_transform; }

  // The matrix is just noted here; ReadPath applies it to the finished path once, so the points
  // added below must stay untransformed.
  void SetTransform(const tq_matrix& matrix) override { m_transform = matrix; }
  void SetEvenOdd(bool evenOdd) override {
    // The flag lives on the path, which exists from the first MoveTo on; a call before that has no
    // effect.
    if (!m_path) return;
    const uint32_t flags = m_path->GetFlags();
    m_path->SetFlags(evenOdd ? flags & ~static_cast<uint32_t>(PathFillNonZero) : flags | PathFillNonZero);
  }
  void EndPath(int32_t) override {}
  void MoveTo(const tq_point& point) override {
    // The path is made with the first figure, so geometry without a figure leaves GetPath null.
    // Callers rely on that to tell missing geometry from a real path.
    if (!m_path) {
      m_path = m_target->CreatePath();
      // Markup fills even-odd unless it says otherwise.
      m_path->SetFlags(m_path->GetFlags() & ~static_cast<uint32_t>(PathFillNonZero));
    }
    m_figure = m_path->InsertFigure(m_path->GetFigureCount());
    m_figure->SetStartPoint(point);
  }
  void ClosePath(bool close) override {
    if (m_figure && close) m_figure->SetClosed(true);
  }
  // A rectangle becomes a start point, three lines and a close, the closing edge standing for the
  // fourth side. It goes through MoveTo, so it also works as the very first call on a fresh
  // parser.
  void AddRect(const tq_rect& rect) override {
    MoveTo(tq_point{rect.x, rect.y});
    const tq_point corners[3] = {{rect.x + rect.width, rect.y},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x, rect.y + rect.height}};
    LineTo(corners, 3);
    ClosePath(true);
  }
  void LineTo(const tq_point* points, uint32_t count) override { Add(SegmentLine, points, count, 1); }
  void CurveTo(const tq_point* points, uint32_t count) override { Add(SegmentCubic, points, count, 3); }
  void QuadTo(const tq_point* points, uint32_t count) override { Add(SegmentQuadratic, points, count, 2); }
  void SmoothCurveTo(const tq_point* points, uint32_t count) override {
    Add(SegmentSmoothCubic, points, count, 2);
  }
  void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
             bool sweep) override {
    if (!m_figure) return;
    SegmentData data;
    // The arc runs from the current point, so its end point is all that is stored, beside the
    // radii and flags. The segment keeps the arc form instead of being flattened to curves.
    data.p[0] = end;
    data.radii = radii;
    data.angle = rotation;
    data.largeArc = largeArc;
    data.sweep = sweep;
    m_figure->InsertSegments(SegmentArc, m_figure->GetSegmentCount(), 1)->SetData(data);
  }

 private:
  ~CPathParserRC() override = default;

  void Add(int32_t kind, const tq_point* points, uint32_t count, uint32_t per) {
    if (!m_figure || !points) return;
    // Points are taken in groups of per, and an incomplete last group is dropped. Seven points for
    // a cubic give segments from points 0 to 2 and 3 to 5; point 6 is ignored.
    for (uint32_t i = 0; i + per <= count; i += per) {
      SegmentData data;
      for (uint32_t k = 0; k < per; ++k) data.p[k] = points[i + k];
      m_figure->InsertSegments(kind, m_figure->GetSegmentCount(), 1)->SetData(data);
    }
  }

  IRichContentEx* m_target;
  // Null until the first MoveTo; the drawing calls test the figure and do nothing without one.
  IPath* m_path = nullptr;
  IFigure* m_figure = nullptr;
  tq_matrix m_transform;
};

// The element name + "." + property child's first element, or null.
XML::Node* PropertyChild(XML::Node* element, const char16_t* property) {
  // Index 0 asks for the first such property element. A holder with no element inside also ends in
  // null, so callers cannot tell it from a missing property.
  XML::Node* holder = FindPropertyElement(element, property, 0);
  return holder ? XML::XmlFirstChildElement(holder) : nullptr;
}

}  // namespace

// Admits a brush to the list while its visual is being imported. A true result obliges the caller
// to call Leave with the same node, also on failure; a false one means nothing was added.
bool CVisualsInUse::Enter(const XML::Node* brush) {
  // A visual can reach its own brush through a resource key. Finding the node already on the list
  // breaks that loop, where recursion would otherwise not end.
  if (std::find(m_brushes.begin(), m_brushes.end(), brush) != m_brushes.end()) {
    LogSkipped("a visual brush that draws itself is skipped");
    return false;
  }
  if (m_brushes.size() >= PDF::Content::kMaxContentNesting) {
    LogSkipped("visual brushes nested too deep are skipped");
    return false;
  }
  m_brushes.push_back(brush);
  return true;
}

void CVisualsInUse::Leave(const XML::Node* brush) {
  // The search runs from the back, so the latest entry goes first. A reverse iterator's base
  // points one element further on; stepping once more before base gives the element found. With A,
  // B, C and C found, next gives B and its base is C.
  auto it = std::find(m_brushes.rbegin(), m_brushes.rend(), brush);
  if (it != m_brushes.rend()) m_brushes.erase(std::next(it).base());
}

// The walker base gets the part's folder, with its trailing slash: "/Pages/1.fpage" gives
// "/Pages/", and a name without a slash gives "/". Bases are initialised before members, so
// partName is still intact here and is moved from afterwards.
CXPStoRC::CXPStoRC(XML::Node* root, CPackage* package, AString partName)
    : CContentWalker(root, package,
                     [&] {
                       const size_t slash = partName.rfind('/');
                       return slash == AString::npos ? AString("/") : partName.substr(0, slash + 1);
                     }()),
      m_partName(std::move(partName)),
      m_inUse(MakeRef<CVisualsInUse>()) {
  m_package.Assign(package);
}

// Replaces the importer's own empty set with the one of the enclosing import. Null is ignored, so
// m_inUse never becomes null and CreateVisualBrush can use it unchecked.
void CXPStoRC::SetVisualsInUse(CVisualsInUse* inUse) {
  if (inUse) m_inUse.Assign(inUse);
}

// A null target is an error, while a missing root imports nothing. The target is borrowed for this
// one call.
void CXPStoRC::Import(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = GetRoot();
  if (!root) return;
  m_target = target;
  m_states.clear();
  // The bottom state already has the root collection, which is where the recursion of
  // EnsureCollection ends. It stays on the stack throughout the walk, so FinishState always finds
  // a parent below the state it pops.
  CRCImportState base;
  base.collection = target->GetRootCollection();
  m_states.push_back(base);
  // The destructor clears target and states on an exception too, so the importer keeps no pointer
  // into a content whose import has failed.
  struct Reset {
    CXPStoRC& self;
    ~Reset() {
      self.m_target = nullptr;
      self.m_states.clear();
    }
  } reset{*this};
  // A page is walked as a whole; the root of a visual may itself be a drawable element and is
  // therefore handled as one.
  if (Is(root->GetName(), u"FixedPage"))
    Walk(true);
  else
    WalkElement(root);
}

void CXPStoRC::OnTransformChanged(const tq_matrix*) {
  // The walker keeps the current matrix; every object reads it when it is made.
}

// Groups are made when the first object needs them. A canvas that draws nothing thus leaves no
// group, and a missing outer group is created before the inner one.
IRichCollectionEx* CXPStoRC::EnsureCollection(size_t level) {
  CRCImportState& state = m_states[level];
  if (state.collection) return state.collection;
  IRichCollectionEx* outer = EnsureCollection(level - 1);
  state.group = outer->CreateObjectAt(outer->GetCount(), RichObjectGroup);
  state.collection = static_cast<IRichGroupEx*>(state.group)->GetChildren();
  return state.collection;
}

IRichObject* CXPStoRC::AddObject(int32_t kind) {
  const size_t level = m_states.size() - 1;
  IRichCollectionEx* collection = EnsureCollection(level);
  IRichObject* object = collection->CreateObjectAt(collection->GetCount(), kind);
  // GetMatrix maps the object to the page, and the inverse takes the result back into the space of
  // the enclosing canvas, since the group applies the canvas matrix itself. With the canvas
  // shifted by 100 and the object by 130 in all, the object keeps 30.
  const tq_matrix relative = GetMatrix().Multiplied(Inverse(m_states[level].canvasMatrix));
  object->GetExtended()->GetCommonFields()->matrix =
      IsFinite(relative) ? relative : tq_matrix(0, 0, 0, 0, 0, 0);
  return object;
}

// Closes the innermost canvas once its children are done. The state is copied before the pop
// because the vector slot is gone afterwards and the parent's state is needed as back().
void CXPStoRC::FinishState(double opacity) {
  CRCImportState state = m_states.back();
  m_states.pop_back();
  // No group means no child made an object, so clip and mask have nothing to act on and are
  // dropped.
  if (!state.group) return;
  const tq_matrix toParent = state.canvasMatrix.Multiplied(Inverse(m_states.back().canvasMatrix));
  IRichCollectionEx* children = state.collection;
  if (children->GetCount() == 1 && (state.clip || state.mask)) {
    IRichObject* only = children->GetAt(0);
    RichObjectFields* fields = only->GetExtended()->GetCommonFields();
    // An object holds one clip and one mask. If the child has either of its own, the group stays,
    // so that the canvas's values do not overwrite the child's.
    if (!fields->clip && !fields->mask) {
      // The one object takes the canvas's place; the clip, held in the canvas's space, goes
      // into the object's own.
      if (state.clip) state.clip->Transform(Inverse(fields->matrix));
      fields->matrix = fields->matrix.Multiplied(toParent);
      fields->clip = state.clip;
      fields->mask = state.mask;
      children->RemoveAt(0);
      IRichCollectionEx* outer = m_states.back().collection;
      const uint32_t at = outer->IndexOf(state.group);
      // The group is the last object of the outer collection, as nothing was added beside it while
      // its children were walked. Attaching the child at the end therefore keeps the paint order.
      if (at != kRichNotFound) outer->RemoveAt(at);
      outer->Attach(only);
      return;
    }
  }
  RichObjectFields* fields = state.group->GetExtended()->GetCommonFields();
  fields->matrix = toParent;
  fields->clip = state.clip;
  fields->mask = state.mask;
  fields->opacity = std::clamp(opacity, 0.0, 1.0);
}

bool CXPStoRC::WalkChildren(XML::Node* element) {
  // The page adds no group: its children go straight into the base state's root collection.
  if (element == GetRoot() && Is(element->GetName(), u"FixedPage"))
    return CContentWalker::WalkChildren(element);
  CRCImportState state;
  // Clip and mask are read before the push, while the canvas's parent is still the innermost
  // state. They are held in the canvas's own space, and FinishState places them.
  state.clip = ReadPath(element, u"Clip", nullptr, nullptr, nullptr);
  state.canvasMatrix = GetMatrix();
  const double opacity = Number(element, u"Opacity", 1);
  state.mask = ImportOpacityMask(element);
  m_states.push_back(state);
  bool walked = false;
  try {
    walked = CContentWalker::WalkChildren(element);
  } catch (...) {
    // Dropping the state here keeps the stack in step for the enclosing canvases, which unwind
    // through this same handler.
    m_states.pop_back();
    throw;
  }
  FinishState(opacity);
  return walked;
}

// Reads the geometry named by property and returns null when it holds no figure. The last three
// arguments are optional outputs; with bounds and rectangle the reader's own findings are passed
// on.
IPath* CXPStoRC::ReadPath(XML::Node* element, const char16_t* property, tq_rect* bounds, bool* rectangle,
                          tq_matrix* geometryTransform) {
  ISmartPtr<CPathParserRC> parser = MakeRef<CPathParserRC>(m_target);
  GeometryReader reader(&GetScope(), parser.Get());
  reader.ReadGeometry(element, tq_matrix(), property, 4);
  if (bounds) *bounds = reader.GetBounds();
  if (rectangle) *rectangle = reader.IsRectangle();
  if (geometryTransform) *geometryTransform = parser->GetTransform();
  IPath* path = parser->GetPath();
  // The parser noted the geometry's transform without applying it, so the path is brought into the
  // element's space here, once.
  if (path && !parser->GetTransform().IsIdentity()) path->Transform(parser->GetTransform());
  return path;
}

bool CXPStoRC::OnGlyphs(XML::Node* element) {
  CPackageResources* resources = m_package ? m_package->GetResources() : nullptr;
  const char16_t* fontUri = element->GetAttribute(u"FontUri");
  if (!resources || !fontUri || !*fontUri) return true;
  std::u16string_view uri(fontUri);
  uint32_t face = 0;
  if (const size_t hash = uri.find(u'#'); hash != std::u16string_view::npos) {
    // Leading digits after "#" select the face: "#2" gives 2, "#12x" gives 12, and no digits leave
    // 0. The cap at 0xFFFF after each digit keeps the next multiplication by ten within 32 bits.
    for (char16_t c : uri.substr(hash + 1)) {
      if (c < u'0' || c > u'9') break;
      face = std::min<uint32_t>(face * 10 + (c - u'0'), 0xFFFF);
    }
    uri = uri.substr(0, hash);
  }
  const AString narrow =
      OS::CSystemTools::Instance()->WideToMultiByte(uri.data(), static_cast<int32_t>(uri.size()), 0);
  AString partName;
  // The URI may be relative, so it is resolved against the part that holds the markup before the
  // font is looked up.
  CXPSFont* font = resources->Resolve(m_partName.c_str(), narrow.c_str(), partName)
                       ? resources->GetFont(partName.c_str(), face)
                       : nullptr;
  if (!font) {
    LogSkipped("Glyphs without a font are skipped");
    return true;
  }

  const char16_t* unicode = element->GetAttribute(u"UnicodeString");
  std::u16string_view text = unicode ? std::u16string_view(unicode) : std::u16string_view();
  // In XPS markup a leading "{}" escapes text that starts with a brace and is not part of the
  // text, so it is removed once, from the front.
  if (text.substr(0, 2) == u"{}") text.remove_prefix(2);
  const char16_t* indices = element->GetAttribute(u"Indices");
  const AString codes = indices ? OS::CSystemTools::Instance()->WideToMultiByte(
                                      indices, static_cast<int32_t>(std::u16string_view(indices).size()), 0)
                                : AString();
  const char16_t* simulationText = element->GetAttribute(u"StyleSimulations");
  // Bold counts 1 and italic 2, so both together make 3; a missing or other value means no
  // simulation.
  const uint8_t simulations = Is(simulationText, u"BoldSimulation")         ? 1
                              : Is(simulationText, u"ItalicSimulation")     ? 2
                              : Is(simulationText, u"BoldItalicSimulation") ? 3
                                                                            : 0;

  auto* style = new (m_target->GetArena()) CTextStyle(m_target);
  // The style comes from the content's arena, and the release list hands its lifetime to the
  // content. The style is registered before the calls below, so it is already owned if one of them
  // throws.
  m_target->AddToReleaseList(style);
  style->AttachFontData(font);
  style->SetSideways(Is(element->GetAttribute(u"IsSideways"), u"true"));
  style->SetBidiLevel(static_cast<uint16_t>(std::clamp(Number(element, u"BidiLevel", 0), 0.0, 61.0)));
  style->SetSimulations(simulations);
  style->SetFontSize(Number(element, u"FontRenderingEmSize", 0));
  if (IBrush* fill = GetBrush(element, u"Fill")) style->SetFillBrush(fill);

  // Clip and mask are read before the object is added, so an exception while reading them leaves
  // no half-filled text object in the collection.
  IPath* clip = ReadPath(element, u"Clip", nullptr, nullptr, nullptr);
  IRichObject* mask = ImportOpacityMask(element);
  IRichObject* object = AddObject(RichObjectText);
  // The origin is a plain shift within the element's space; the object's matrix from AddObject
  // brings in the element's and canvas's transforms.
  const tq_matrix placement(1, 0, 0, 1, Number(element, u"OriginX", 0), Number(element, u"OriginY", 0));
  static_cast<IRichTextEx*>(object)->AppendCodesAndText(style, reinterpret_cast<const uint8_t*>(codes.data()),
                                                        static_cast<uint32_t>(codes.size()), text.data(),
                                                        static_cast<uint32_t>(text.size()), &placement);
  RichObjectFields* fields = object->GetExtended()->GetCommonFields();
  fields->clip = clip;
  fields->mask = mask;
  return true;
}

bool CXPStoRC::OnPath(XML::Node* element) {
  try {
    ImportPath(element);
  } catch (const CException& e) {
    // A brush or geometry that does not read costs its Path, not the page.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    LogSkipped("a Path whose brush or geometry does not read is skipped");
  }
  return true;
}

void CXPStoRC::ImportPath(XML::Node* element) {
  IBrush* stroke = GetBrush(element, u"Stroke");
  // The stroke brush may have left a clip behind. It is cleared so that what is found after
  // reading Fill belongs to the fill alone.
  m_imageClip = nullptr;
  IBrush* fill = GetBrush(element, u"Fill");
  IPath* imageClip = m_imageClip;
  // The clip is kept in a local and the member cleared, because the mask's brush is read later.
  // CreateBrush applies a brush's Transform to whatever m_imageClip points to and would otherwise
  // move this fill's clip.
  m_imageClip = nullptr;
  tq_rect bounds;
  IPath* path = ReadPath(element, u"Data", &bounds, nullptr, nullptr);
  // Without geometry, or with neither a fill nor a stroke, nothing is added to the collection.
  if (!path || (!fill && !stroke)) return;
  IPath* clip = ReadPath(element, u"Clip", nullptr, nullptr, nullptr);
  // The fill's port clip is used when the object has no stroke, since the clip belongs to the
  // whole object and would cut the stroke as well. An explicit Clip takes precedence.
  if (!clip && !stroke) clip = imageClip;
  IRichObject* mask = ImportOpacityMask(element);
  IRichObject* object = AddObject(RichObjectVector);
  auto* vector = static_cast<IRichVectorEx*>(object);
  vector->AttachPath(path);
  if (fill) vector->SetFillBrush(fill);
  if (stroke) {
    vector->SetStrokeBrush(stroke);
    if (IPen* pen = CreatePen(element)) vector->SetPen(pen);
  }
  RichObjectFields* fields = object->GetExtended()->GetCommonFields();
  fields->clip = clip;
  fields->mask = mask;
}

// Reads a brush from an attribute, as a resource key or a colour, or else from a property element.
// Null means there is nothing to paint with; brushes whose markup is malformed may throw
// ErrorInvalidFormat instead.
IBrush* CXPStoRC::GetBrush(XML::Node* element, const char16_t* property) {
  const double opacity = Number(element, u"Opacity", 1);
  XML::Node* node = nullptr;
  WString key;
  if (const char16_t* text = element->GetAttribute(property)) {
    if (ParseStaticResource(text, key)) {
      node = GetScope().FindResource(key.c_str());
      if (!node) {
        LogSkipped("a brush of a missing resource key is skipped");
        return nullptr;
      }
    } else {
      ColorRecord color{};
      double alpha = 1;
      if (!ReadColor(GetScope(), text, color, alpha)) return nullptr;
      IBrush* brush = m_target->CreateSolidBrush(color);
      // Colour alpha and element opacity multiply: an alpha of 0.5 under an Opacity of 0.5 gives
      // 0.25.
      brush->SetOpacity(std::clamp(alpha * opacity, 0.0, 1.0));
      return brush;
    }
  } else {
    node = PropertyChild(element, property);
  }
  if (!node) return nullptr;
  const char16_t* name = node->GetName();
  // A visual brush takes two steps: CreateVisualBrush builds the form under its key and leaves the
  // brush in m_pendingVisual, then CreateBrush collects it and adds opacity and transform. The key
  // is empty for an inline brush.
  if (name && name[0] == u'V') return CreateVisualBrush(node, key) ? CreateBrush(node, opacity) : nullptr;
  return CreateBrush(node, opacity);
}

IBrush* CXPStoRC::CreateBrush(XML::Node* node, double opacity) {
  const char16_t* name = node->GetName();
  IBrush* brush = nullptr;
  if (Is(name, u"SolidColorBrush")) {
    ColorRecord color{};
    double alpha = 1;
    if (!ReadColor(GetScope(), node->GetAttribute(u"Color"), color, alpha)) return nullptr;
    brush = m_target->CreateSolidBrush(color);
    // Three factors meet in the end: element, colour alpha and the brush's own Opacity. With 0.5,
    // 0.5 and 0.8 the brush gets 0.2.
    opacity *= alpha;
  } else if (Is(name, u"LinearGradientBrush") || Is(name, u"RadialGradientBrush")) {
    brush = CreateGradient(node, name[0] == u'R');
  } else if (Is(name, u"ImageBrush")) {
    brush = CreateImageBrush(node);
  } else if (Is(name, u"VisualBrush")) {
    brush = m_pendingVisual;
    // Cleared on taking, so a brush left from one element cannot be handed out to another.
    m_pendingVisual = nullptr;
  }
  if (!brush) return nullptr;
  opacity *= Number(node, u"Opacity", 1);
  brush->SetOpacity(std::clamp(opacity, 0.0, 1.0));
  tq_matrix transform;
  if (ReadTransformProperty(&GetScope(), node, transform, u"Transform") && !transform.IsIdentity()) {
    // The clip made from the Viewport lies in the brush's untransformed space and has to move with
    // the brush, or it would cut the wrong area.
    if (m_imageClip) m_imageClip->Transform(transform);
    tq_matrix matrix;
    brush->GetMatrix(matrix);
    // The brush's existing matrix, such as the one from Viewbox to Viewport, applies first and the
    // markup's Transform after it.
    brush->SetMatrix(matrix.Multiplied(transform));
  }
  return brush;
}

IBrush* CXPStoRC::CreateGradient(XML::Node* node, bool radial) {
  const char16_t* spread = node->GetAttribute(u"SpreadMethod");
  const int32_t mode = Is(spread, u"Reflect")  ? SpreadReflect
                       : Is(spread, u"Repeat") ? SpreadRepeat
                                               : SpreadPad;
  IColorStops* stops = m_target->CreateColorStops();
  const std::u16string property =
      std::u16string(radial ? u"RadialGradientBrush" : u"LinearGradientBrush") + u".GradientStops";
  if (XML::Node* holder = node->FindChild(property.c_str(), static_cast<uint32_t>(-1))) {
    for (XML::Node* stop = XML::XmlFirstChildElement(holder); stop; stop = XML::XmlNextSiblingElement(stop)) {
      ColorRecord color{};
      double alpha = 1;
      // A stop whose colour does not read is left out, and the gradient is built from the
      // remaining ones.
      if (!ReadColor(GetScope(), stop->GetAttribute(u"Color"), color, alpha)) continue;
      stops->AddStopFull(std::clamp(Number(stop, u"Offset", 0), 0.0, 1.0), color, alpha);
    }
  }
  if (!radial) {
    tq_point start, end;
    // A gradient without its points has no fallback. The exception ends in OnPath when the brush
    // belongs to a Path, which is then skipped.
    if (!ReadPoint(node, u"StartPoint", start) || !ReadPoint(node, u"EndPoint", end))
      ThrowEngineError(ErrorInvalidFormat);
    auto* brush = static_cast<ILinearGradientBrushEx*>(m_target->CreateBrush(BrushLinear));
    brush->SetStartPoint(start);
    brush->SetEndPoint(end);
    brush->SetColorStops(stops);
    brush->SetSpreadMode(mode);
    return brush;
  }
  tq_point centre, origin;
  if (!ReadPoint(node, u"Center", centre) || !ReadPoint(node, u"GradientOrigin", origin))
    ThrowEngineError(ErrorInvalidFormat);
  const double rx = Number(node, u"RadiusX", 1), ry = Number(node, u"RadiusY", 1);
  auto* brush = static_cast<IRadialGradientBrushEx*>(m_target->CreateBrush(BrushRadial));
  brush->SetStartCircle(origin, 0);
  brush->SetEndCircle(centre, rx);
  brush->SetColorStops(stops);
  brush->SetSpreadMode(mode);
  // The ellipse is the circle of RadiusX scaled in y about the centre.
  const double ratio = std::max(std::fabs(ry), 0.0001) / std::max(std::fabs(rx), 0.0001);
  brush->SetMatrix(tq_matrix(1, 0, 0, ratio, 0, centre.y - centre.y * ratio));
  return brush;
}

bool CXPStoRC::CreateVisualBrush(XML::Node* node, const WString& key) {
  m_pendingVisual = nullptr;
  // A keyed brush is made once per content and serves every later use of the key.
  const WString name = key.empty() ? WString() : u"tqvisual:" + key;
  // A null content with a name asks the target for a form already registered under it. An inline
  // brush has no name and gets a form of its own.
  IRichContentEx* form = name.empty() ? nullptr : m_target->RegisterContent(nullptr, name.c_str());
  if (!form) {
    // Enter comes before any building, as importing the visual can lead back to this very node. A
    // refusal makes GetBrush return null.
    if (!m_inUse->Enter(node)) return false;
    ISmartPtr<CVisualBrushProvider> provider;
    try {
      provider = MakeRef<CVisualBrushProvider>(m_package.Get(), m_partName, GetScope(), m_inUse.Get());
      provider->BuildContent(node, m_target->GetFormatFlags());
      // The form is filled now, while the brushes around it are still known to be in use.
      provider->GetContent()->GetRootCollection();
    } catch (...) {
      // The list is shared with the enclosing imports, so a brush left on it after a failure would
      // be refused wherever it is used again.
      m_inUse->Leave(node);
      throw;
    }
    m_inUse->Leave(node);
    form = provider->GetContent();
    // The target now holds the provider, which would otherwise be destroyed at the end of this
    // block and detach itself from the form.
    m_target->KeyedObject(ProviderKey(), provider.Get());
    if (!name.empty()) form->SetName(name.c_str());
    m_target->RegisterContent(form, nullptr);
  }
  auto* brush = static_cast<IPatternBrushEx*>(m_target->CreateBrush(BrushPattern));
  brush->SetPatternContent(form);
  tq_matrix matrix;
  // The matrix is asked of the form's provider, so a form found by its key needs no second reading
  // of the boxes.
  form->GetProvider()->GetMatrix(matrix);
  brush->SetMatrix(matrix);
  m_pendingVisual = brush;
  if (ReadTileMode(node) == 0) {
    // An untiled Visual shows once, in its port; the model's pattern repeats everywhere.
    ISmartPtr<CPathParserRC> rectangle = MakeRef<CPathParserRC>(m_target);
    rectangle->AddRect(ReadBox(node, u"Viewport"));
    m_imageClip = rectangle->GetPath();
  }
  return true;
}

// Without an ImageSource there is simply no brush, and a stroke can still be drawn. A source that
// names no loadable image throws, which costs the whole Path.
IBrush* CXPStoRC::CreateImageBrush(XML::Node* node) {
  CPackageResources* resources = m_package ? m_package->GetResources() : nullptr;
  const char16_t* text = node->GetAttribute(u"ImageSource");
  if (!resources || !text) return nullptr;
  const std::u16string_view uri = ImageSourceReference(text);
  const AString narrow =
      OS::CSystemTools::Instance()->WideToMultiByte(uri.data(), static_cast<int32_t>(uri.size()), 0);
  AString partName;
  CImage* image = resources->Resolve(m_partName.c_str(), narrow.c_str(), partName)
                      ? resources->GetImage(partName.c_str())
                      : nullptr;
  if (!image) ThrowEngineError(ErrorInvalidFormat);
  auto* brush = static_cast<IImageBrushEx*>(m_target->CreateBrush(BrushImage));
  brush->SetImageSource(image);
  // The Viewbox is in page units at the image's resolution, as the model keeps it.
  double resolution = image->GetResolution();
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = CImage::kDefaultResolution;
  // Pixels become units of 1/96 inch: 600 pixels at a resolution of 300 make 192 units. An
  // unusable resolution was replaced above, so the division is defined.
  const double imageWidth = image->GetWidth() * 96 / resolution,
               imageHeight = image->GetHeight() * 96 / resolution;
  tq_rect box = ReadBox(node, u"Viewbox");
  tq_rect port = ReadBox(node, u"Viewport");
  const int32_t tiles = ReadTileMode(node);
  if (tiles == 0 && box.width > 0 && box.height > 0) {
    // A box reaching past the image shows nothing there: the box is cut to the image and the
    // port with it, so that the image keeps its place and size.
    const double x0 = std::clamp(box.x, 0.0, imageWidth), y0 = std::clamp(box.y, 0.0, imageHeight);
    // Example with an image 100 units wide, a box from -50 of width 200 and a port from 0 of width
    // 400: the box is cut to 0 to 100, sx is 2, and the port becomes 100 to 300. The scale of 2 is
    // unchanged.
    const double x1 = std::clamp(box.x + box.width, 0.0, imageWidth);
    const double y1 = std::clamp(box.y + box.height, 0.0, imageHeight);
    const double sx = port.width / box.width, sy = port.height / box.height;
    port = tq_rect(port.x + (x0 - box.x) * sx, port.y + (y0 - box.y) * sy, (x1 - x0) * sx, (y1 - y0) * sy);
    box = tq_rect(x0, y0, x1 - x0, y1 - y0);
    // Past its edges the image is not drawn, where the model's brush would extend its edge pixels.
    ISmartPtr<CPathParserRC> rectangle = MakeRef<CPathParserRC>(m_target);
    rectangle->AddRect(port);
    m_imageClip = rectangle->GetPath();
  }
  brush->SetViewbox(box);
  brush->SetViewport(port);
  brush->SetTileMode(tiles);
  return brush;
}

// The first letter decides cap and join, and other or missing values fall back to 0. Thickness is
// kept from going negative and the miter limit from falling below 1.
IPen* CXPStoRC::CreatePen(XML::Node* element) {
  IPen* pen = m_target->CreatePen(std::max(0.0, Number(element, u"StrokeThickness", 1)));
  const char16_t* cap = element->GetAttribute(u"StrokeEndLineCap");
  pen->SetLineCap(cap && cap[0] == u'R' ? 1 : cap && cap[0] == u'S' ? 2 : 0);
  const char16_t* join = element->GetAttribute(u"StrokeLineJoin");
  pen->SetLineJoin(join && join[0] == u'B' ? 2 : join && join[0] == u'R' ? 1 : 0);
  pen->SetMiterLimit(std::max(1.0, Number(element, u"StrokeMiterLimit", 10)));
  if (const char16_t* dashes = element->GetAttribute(u"StrokeDashArray")) {
    // At most 64 dash values are taken. An empty or unreadable list leaves the pen without a dash
    // style, so the line is solid, and negative lengths become 0.
    double values[64];
    const uint32_t count = ParseNumberList(dashes, values, 64);
    if (count) {
      IDashStyle* style = m_target->CreateDashStyle();
      for (uint32_t i = 0; i < count; ++i) style->AddDash(std::max(0.0, values[i]));
      style->SetPhase(Number(element, u"StrokeDashOffset", 0));
      pen->SetDashStyle(style);
    }
  }
  return pen;
}

// Returns null when the element has no mask and also when its brush yields nothing, in which case
// the element is drawn without one. The check up front avoids reading a brush for the many
// elements that have no mask.
IRichObject* CXPStoRC::ImportOpacityMask(XML::Node* element) {
  if (!element->GetAttribute(u"OpacityMask") && !FindPropertyElement(element, u"OpacityMask", 0))
    return nullptr;
  IBrush* brush = GetBrush(element, u"OpacityMask");
  if (!brush) return nullptr;
  // The mask is the element's own area painted with the brush; it belongs to no collection.
  IRichObject* mask = m_target->CreateRichObject(RichObjectVector, nullptr);
  auto* vector = static_cast<IRichVectorEx*>(mask);
  IPath* path = ReadPath(element, u"Data", nullptr, nullptr, nullptr);
  vector->AttachPath(path ? path : m_target->CreatePath());
  vector->SetFillBrush(brush);
  return mask;
}

CVisualBrushProvider::CVisualBrushProvider(CPackage* owner, AString partName, const ResourceScope& scope,
                                           CVisualsInUse* inUse)
    : m_box(0, 0, 0, 0), m_owner(owner), m_partName(std::move(partName)), m_scope(scope) {
  // With no set of brushes, or one that holds the package, the provider takes a counted reference;
  // in other cases it relies on the plain m_owner pointer, and the package has to outlive it.
  if (!inUse || inUse->HoldsPackage()) m_ownerHold.Assign(owner);
  m_inUse.Assign(inUse);
}

CVisualBrushProvider::~CVisualBrushProvider() {
  // The content can outlive its provider if someone else still holds it. Clearing the back pointer
  // keeps it from calling into a destroyed object.
  if (m_content) m_content->SetProvider(nullptr, 96);
}

void CVisualBrushProvider::SetVisual(XML::Node* visual) { m_visual = visual; }

// With a brush, visual, box and matrix are read from its markup. With null they stay as they are,
// so callers set the page box themselves and may supply the visual separately.
void CVisualBrushProvider::BuildContent(XML::Node* brush, uint32_t formatFlags) {
  if (brush) {
    m_visual = PropertyChild(brush, u"Visual");
    m_box = ReadBox(brush, u"Viewbox");
    m_matrix = BoxToPort(m_box, ReadBox(brush, u"Viewport"));
  }
  // An earlier content may still be referenced elsewhere, so it is detached before it is replaced,
  // just as in the destructor.
  if (m_content) m_content->SetProvider(nullptr, 96);
  m_content =
      ISmartPtr<IRichContentEx>::Adopt(new CRichContent(formatFlags | RichFormatNoMarkedContent, nullptr));
  m_content->SetProvider(this, 96);
}

bool CVisualBrushProvider::GetPageBox(tq_rect& box) {
  // The box is written even when the result is false, which marks it as having no area.
  box = m_box;
  return m_box.width > 0 && m_box.height > 0;
}

int32_t CVisualBrushProvider::ReleaseNotice() {
  // The content lives as long as its provider: forms are kept by the content that placed them.
  return 0;
}

// Fills the content from the visual; without a visual, as in a form from AddForm, it stays empty.
void CVisualBrushProvider::Load(IRichContentEx* content) {
  if (!m_visual || !content) return;
  CXPStoRC importer(m_visual, m_owner, m_partName);
  // The scope captured with the brush goes along, so resource keys inside the visual resolve as
  // they did where the brush stood.
  importer.SetScope(m_scope);
  // The same set is passed down, so brushes inside the visual see those around them. For a page it
  // is null, and the importer keeps its own fresh set.
  importer.SetVisualsInUse(m_inUse.Get());
  importer.Import(content);
}

bool CVisualBrushProvider::Accepts(IRichContentProvider* other) {
  // Providers match when both are of the XPS type and refer to the same package object.
  return other && other->GetType() == ProviderXPS && other->GetDocument() == GetDocument();
}

IRefObject* CVisualBrushProvider::GetDocument() { return m_owner; }

ISmartPtr<IRefObject> CVisualBrushProvider::AddPageFrom(IRefObject*, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<IRefObject> CVisualBrushProvider::AddPage(double width, double height, uint32_t formatFlags) {
  return AddForm(m_content.Get(), m_owner, m_partName, m_scope, m_inUse.Get(), width, height, formatFlags);
}

// Creates an empty form of the given size that belongs to content. A size that is zero, negative
// or NaN returns null before content is looked at; a null content with a good size throws.
ISmartPtr<IRefObject> AddForm(IRichContentEx* content, CPackage* package, const AString& partName,
                              const ResourceScope& scope, CVisualsInUse* inUse, double width, double height,
                              uint32_t formatFlags) {
  if (!(width > 0) || !(height > 0)) return nullptr;
  if (!content) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CVisualBrushProvider> provider = MakeRef<CVisualBrushProvider>(package, partName, scope, inUse);
  // The box is set by hand because BuildContent gets no brush to read one from.
  provider->SetPageBox(tq_rect(0, 0, width, height));
  provider->BuildContent(nullptr, formatFlags);
  IRichContentEx* form = provider->GetContent();
  // The form starts empty and has no visual to import, so it is marked as loaded and can be filled
  // directly.
  form->SetLoaded(true);
  form->SetName(NewFormName().c_str());
  // Keeps the provider alive with the content. Without this the local reference would be the last
  // one, and the form would lose its provider on return.
  content->KeyedObject(ProviderKey(), provider.Get());
  content->RegisterContent(form, nullptr);
  return ISmartPtr<IRefObject>(form);
}

// Prepares a page without walking it; the markup is read when Load is called. The provider is
// handed to no content here, so the caller has to hold it while the page content is in use.
ISmartPtr<CVisualBrushProvider> CreatePageRichContent(CPackage* package, XML::Node* fixedPage,
                                                      const char* partName, double width, double height,
                                                      uint32_t formatFlags) {
  if (!fixedPage || !(width > 0) || !(height > 0)) ThrowEngineError(ErrorInvalidParam);
  ResourceScope scope(package, AString("/"));
  ISmartPtr<CVisualBrushProvider> provider =
      MakeRef<CVisualBrushProvider>(package, AString(partName ? partName : "/"), scope, nullptr);
  provider->SetPageBox(tq_rect(0, 0, width, height));
  provider->BuildContent(nullptr, formatFlags);
  // The visual comes after BuildContent, which leaves it alone when given no brush. It must be set
  // before the content is loaded, because Load without a visual adds nothing.
  provider->SetVisual(fixedPage);
  return provider;
}

}  // namespace TQ::XPS
