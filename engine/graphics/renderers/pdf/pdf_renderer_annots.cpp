// The PDF renderer's annotation half: the queue of annotation appearances drawn after the page
// content (widgets last), the visibility rules of screen and print, the placement of an
// appearance on its rectangle (NoZoom, NoRotate) and the text rectangles of the text-background
// modes.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/annot_placement.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

using D2D1::IsFinite;
using D2D1::Multiply;

namespace {

// Annotations go through two stages here. QueueAnnotations sorts a page's array into m_annotQueue;
// later StartAnnotation takes one dictionary, applies the visibility rules, places the appearance
// and pushes a render context for its stream, without running the operators itself. Starting an
// appearance also records m_annotBox and m_annotCtm, against which IsBackgroundFill measures
// fills. SetTextRegions fills m_textRects, in the device space of the current matrix, and
// MeetsTextRects tests fills against that list. Except in QueueAnnotations and
// QueuedAnnotationsUseBlendModes, a current graphics state is needed: the tests and
// StartAnnotation answer false without one.
bool IsEmptyBox(const tq_rect& r) {
  // Written as !(x > 0) so that a NaN size counts as empty along with zero and negative ones.
  return !(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
         !std::isfinite(r.x) || !std::isfinite(r.y);
}

// The rectangle grown on every side by one device unit in the space of `ctm`.
tq_rect GrownByDeviceUnit(const tq_rect& r, const D2D1_MATRIX_3X2_F& ctm) {
  // The inverse matrix takes a device length back to the space of `ctm`. Under a uniform scale of
  // 2, d is 0.5 and a 10 x 10 rectangle at the origin becomes 11 x 11 at (-0.5, -0.5). A matrix
  // without an inverse leaves d at 0 and the rectangle as it was.
  tq_matrix inverse = D2DMatrixToDoubles(ctm);
  double d = 0;
  if (inverse.Invert()) d = inverse.ScaleLength(1.0);
  if (!std::isfinite(d)) d = 0;
  return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
}

// The normal appearance stream named by "AP" without building anything, for the transparency
// test of Begin.
PDF::IDictionary* StoredNormalAppearance(PDF::IDictionary* annotation) {
  PDF::IDictionary* ap = annotation ? annotation->GetDictionary("AP") : nullptr;
  if (!ap) return nullptr;
  PDF::IObject* normal = ap->GetResolved("N");
  // A stream object is a dictionary too, so this test has to come before the next one; otherwise a
  // plain appearance stream would be searched as a table of states.
  if (auto* stream = dynamic_cast<PDF::IStreamObject*>(normal)) return stream;
  auto* states = dynamic_cast<PDF::IDictionary*>(normal);
  if (!states) return nullptr;
  // With several states, "AS" names the one in force. Without it no state is picked and the result
  // is null.
  PDF::IName* state = annotation->GetName("AS");
  if (!state) return nullptr;
  return states->GetStream(state->GetValue().c_str());
}

}  // namespace

// Appends to the queue without clearing it, so the widgets-last order holds within one call: a
// second call puts its other kinds after the widgets of the first.
void CD2DRendererPDF::QueueAnnotations(PDF::IArray* annotations, uint32_t mask) {
  if (!annotations || mask == 0) return;
  std::vector<PDF::IDictionary*> widgets;
  // The count is read again each round: building an appearance may not change the array, but a
  // damaged file's array is read as it stands.
  for (uint32_t i = 0; i < annotations->GetCount(); ++i) {
    PDF::IDictionary* dictionary = nullptr;
    uint32_t kind = 0;
    try {
      dictionary = annotations->GetDictionaryAt(i);
      kind = dictionary ? PDF::AnnotSubtypeCode(dictionary) : 0;
    } catch (const CException&) {
      // An element that cannot be read is no annotation; the others are drawn.
      continue;
    }
    // A null entry has kind 0, which shares no bit with any mask, so it is dropped here as well.
    if ((kind & mask) == 0) continue;
    if (kind == PDF::AnnotKindWidget)
      widgets.push_back(dictionary);
    else
      m_annotQueue.push_back(dictionary);
  }
  m_annotQueue.insert(m_annotQueue.end(), widgets.begin(), widgets.end());
}

// Looks only at stored appearances and applies no visibility rule, so a queued annotation that is
// later refused can still make this true.
bool CD2DRendererPDF::QueuedAnnotationsUseBlendModes() {
  if (!m_pageResources) return false;
  for (PDF::IDictionary* annotation : m_annotQueue) {
    try {
      PDF::IDictionary* appearance = StoredNormalAppearance(annotation);
      PDF::IDictionary* resources = appearance ? appearance->GetDictionary("Resources") : nullptr;
      if (resources && m_pageResources->UsesBlendModes(resources)) return true;
    } catch (const CException&) {
      // An appearance that cannot be read is left out here and skipped when it is started.
    }
  }
  return false;
}

// Replaces the earlier list. A region takes precedence over `rect`, and with neither the list just
// ends up empty. The matrix is applied now, so later changes to it do not move the stored boxes.
void CD2DRendererPDF::SetTextRegions(IRegion* region, const tq_rect* rect) {
  m_textRects.clear();
  if (!m_states.current) return;
  if (region) {
    const tq_matrix ctm = D2DMatrixToDoubles(m_states.current->ctm);
    ISmartPtr<IRegion> device = ISmartPtr<IRegion>::Adopt(region->Clone(&ctm, false));
    if (!device) return;
    // Neighbouring glyphs become line boxes: a few rectangles to test each fill against.
    device->Merge(0.8);
    const uint32_t count = device->GetCount();
    m_textRects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      tq_quad quad;
      device->GetAt(i, quad);
      // A quad turned on the device is kept as its upright bounding box, which covers more than
      // the text itself.
      m_textRects.push_back(quad.GetBounds());
    }
    return;
  }
  if (!rect) return;
  m_textRects.push_back(TransformRectToBounds(*rect, m_states.current->ctm, false));
}

void CD2DRendererPDF::PrepareTextBackground() {
  RenderContext& context = *m_contexts.back();
  if (!context.content) return;
  ISmartPtr<IRegionEx> region = CApp::Instance()->GetFactory()->CreateRegion();
  PDF::Content::CTextGeometryExtractor extractor(PDF::Content::TextSkipInvisible);
  try {
    // The extractor gets a default matrix because SetTextRegions applies the current one
    // afterwards. This must therefore run while the current matrix is still the one the context's
    // operators start from.
    extractor.BeginPage(region.Get(), context.content->GetOperators(), context.resources, tq_matrix());
  } catch (const CException& error) {
    // Text that cannot be measured leaves its background drawn; the glyphs found so far count.
    LogD2DCode(2, "Text regions incomplete", static_cast<int32_t>(error.GetCode()));
  }
  SetTextRegions(region.Get(), nullptr);
}

bool CD2DRendererPDF::MeetsTextRects(ID2D1Geometry* geometry) const {
  if (m_textRects.empty() || !geometry || !m_states.current) return false;
  D2D1_RECT_F bounds = {};
  if (FAILED(geometry->GetBounds(nullptr, &bounds))) return false;
  const tq_rect user = {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
  const tq_rect box = TransformRectToBounds(user, m_states.current->ctm, false);
  for (const tq_rect& text : m_textRects) {
    // The comparisons are strict, so boxes that only touch do not meet: a fill spanning x 0 to 10
    // misses text spanning 10 to 20, since 10 < 10 is false.
    if (box.x < text.x + text.width && text.x < box.x + box.width && box.y < text.y + text.height &&
        text.y < box.y + box.height)
      return true;
  }
  return false;
}

// Tells whether a fill covers more than 70% of the appearance's box in both width and height. The
// empty-box test comes first because both sizes are divisors below.
bool CD2DRendererPDF::IsBackgroundFill(ID2D1Geometry* geometry) const {
  if (IsEmptyBox(m_annotBox) || !geometry || !m_states.current) return false;
  D2D1_RECT_F bounds = {};
  if (FAILED(geometry->GetBounds(nullptr, &bounds))) return false;
  const tq_rect user = {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
  D2D1_MATRIX_3X2_F inverse = m_annotCtm;
  if (!D2D1::InvertMatrix(&inverse)) return false;
  // Multiplying by the inverse of the starting matrix cancels the placement on the page, leaving
  // the fill in the form space of m_annotBox, whatever the zoom or rotation.
  const tq_rect box = TransformRectToBounds(user, Multiply(m_states.current->ctm, inverse), false);
  // The overlap is cut to the box, so an oversized fill counts as full cover, and it turns
  // negative when the two lie apart. For a 100 x 20 box, a fill of 80 x 20 inside it gives 0.8 and
  // 1.0 and passes; one of 60 x 20 gives 0.6 and fails.
  const double w =
      std::min(box.x + box.width, m_annotBox.x + m_annotBox.width) - std::max(box.x, m_annotBox.x);
  const double h =
      std::min(box.y + box.height, m_annotBox.y + m_annotBox.height) - std::max(box.y, m_annotBox.y);
  return w / m_annotBox.width > 0.7 && h / m_annotBox.height > 0.7;
}

// True means that a context was pushed and its content is ready to run; false means there is
// nothing to run for this annotation.
bool CD2DRendererPDF::StartAnnotation(PDF::IDictionary* annotation) {
  if (!annotation || !m_states.current) return false;
  try {
    return StartAnnotationAppearance(annotation);
  } catch (const CException& error) {
    // One annotation that cannot be drawn leaves the page and the others drawn.
    LogD2DCode(2, "Annotation skipped", static_cast<int32_t>(error.GetCode()));
    return false;
  }
}

// Every refusal comes before Save, so a false result leaves the state stack, the transform and the
// contexts untouched. Keep new checks that can fail above that point.
bool CD2DRendererPDF::StartAnnotationAppearance(PDF::IDictionary* annotation) {
  // The annotation a viewer tool is editing is drawn by the tool.
  if (annotation->GetFlags() & PDF::FlagEditing) return false;
  PDF::AnnotInfo info;
  PDF::AnnotInfoInit(info, annotation);
  if (PDF::IObject* oc = annotation->GetResolved("OC"); oc && !IsContentVisible(oc)) return false;

  const bool printable = PDF::AnnotInfoIsPrintable(info);
  // The Invisible flag hides only annotations of unknown kind; known kinds ignore it.
  const bool viewable = !(info.flags & PDF::AnnotFlagHidden) &&
                        !((info.flags & PDF::AnnotFlagInvisible) && info.kind == PDF::AnnotKindUnknown) &&
                        !(info.flags & PDF::AnnotFlagNoView);
  // Plain printing ignores the viewing flags, so a printable annotation marked NoView is still
  // printed. The combined mode asks for both, and the print flag wins if both are set.
  if (m_flags & RenderFlagPrint) {
    if (!printable) return false;
  } else if (m_flags & RenderFlagPrintAndView) {
    if (!printable || !viewable) return false;
  } else if (!viewable) {
    return false;
  }

  PDF::IStreamObject* const stored = PDF::AnnotInfoStoredAppearance(info, PDF::AppearanceNormal);
  ISmartPtr<PDF::IXOForm> form = PDF::AnnotInfoGetAppearance(info, true, PDF::AppearanceNormal,
                                                             (m_flags & RenderFlagRefreshAutoText) != 0);
  if (!form) return false;
  tq_rect pageBox = m_pageClip.hasRect ? m_pageClip.rect : tq_rect{0, 0, 0, 0};
  PDF::AnnotPlacementRequest request;
  PDF::AnnotInfoGetRect(info, request.rect, pageBox, (m_flags & RenderFlagPrint) != 0);
  tq_rect bbox;
  if (!form->GetBBox(bbox)) return false;
  request.bbox = bbox;
  form->GetMatrix(request.formMatrix);
  // A form whose dictionary is not the stored stream was built for this drawing. With no stored
  // stream, any form counts as built.
  const bool built = form->GetDictionary() != stored;
  request.inPageSpace = built && PDF::AnnotKindBuildsInPageSpace(info.kind);
  // Where the page's "up" points on the device.
  const double vx = m_patternBase._21, vy = m_patternBase._22;
  if (info.flags & PDF::AnnotFlagNoRotate) request.turn = PDF::AnnotUprightTurn(vx, vy);
  if ((info.flags & PDF::AnnotFlagNoZoom) && !(m_flags & RenderFlagPrint)) {
    const double reference = m_settings.referenceResolution > 0 ? m_settings.referenceResolution : 96.0;
    // s is the length of the page's up vector on the device, relative to 72 units per inch at the
    // reference resolution. At 96, a length of 4/3 gives s = 1 and no change, while 8/3 gives s =
    // 2 and a shrink of 0.5. Zooming out never enlarges the appearance.
    const double s = std::sqrt(vx * vx + vy * vy) * 72.0 / reference;
    if (s > 1) request.shrink = 1 / s;
  }
  PDF::AnnotPlacement placed;
  if (!PDF::PlaceAnnotAppearance(request, placed)) return false;
  const tq_rect rect = placed.clip;
  const D2D1_MATRIX_3X2_F placement = MatrixToD2D(placed.full);
  // The product is tested too, since two finite matrices can still overflow when multiplied.
  if (!IsFinite(placement) || !IsFinite(Multiply(placement, m_patternBase))) return false;

  PDF::Content::IContentStream* content = form->GetContentStream();
  if (!content) return false;
  // An empty stream draws nothing and is not an error by itself; only one that is also invalid is
  // reported in the status.
  if (content->GetOperators()->Count() == 0) {
    if (!content->IsValid()) AddStatus(DrawStatusContent);
    return false;
  }
  PDF::IResources* resources = form->GetResources(false);
  if (!resources) resources = m_pageResources;
  PDF::IDictionary* key = form->GetDictionary();
  // An appearance already being drawn is refused, which stops a form that leads back to itself
  // from recursing without end. The depth limit bounds long chains of distinct forms.
  if (m_inUse->Contains(key) || m_inUse->GetDepth() >= PDF::Content::kMaxContentNesting) return false;

  // Nothing below raises: the state saved here is restored when the context ends.
  Save();
  // The transform goes back to the page's base before the new state is made from this device
  // context.
  m_deviceContext->SetTransform(m_patternBase);
  m_states.current = MakeRef<PDFGraphicsState>(m_deviceContext.Get(), resources, nullptr);
  PDFGraphicsState& state = *m_states.current;
  if (m_flags & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground))
    SetTextRegions(nullptr, &rect);

  // This clip is in page space, so it and the text rectangle above must be set before Concat moves
  // the state into form space. The second clip, from the form's own box, belongs after it.
  const tq_rect outer = GrownByDeviceUnit(rect, state.ctm);
  state.AddClip(m_deviceContext.Get(),
                ClipEntry::FromRect(RectToD2D(outer), state.ctm, D2D1_ANTIALIAS_MODE_ALIASED));
  state.Concat(m_deviceContext.Get(), placement);
  const tq_rect inner = GrownByDeviceUnit(bbox, state.ctm);
  if (D2DMatrixToDoubles(state.ctm).IsRightAngleRotation()) {
    state.AddClip(m_deviceContext.Get(),
                  ClipEntry::FromRect(RectToD2D(inner), state.ctm, D2D1_ANTIALIAS_MODE_ALIASED));
  } else {
    // A box turned by another angle is no upright rectangle on the device, so it is clipped as a
    // geometry.
    D2DPath path;
    path.Init(false);
    path.NewGeometry(m_factory.Get());
    path.RectangleFromRecord({static_cast<float>(inner.x), static_cast<float>(inner.y),
                              static_cast<float>(inner.width), static_cast<float>(inner.height)});
    path.End(false, false);
    state.AddClip(m_deviceContext.Get(), ClipEntry::FromGeometry(path.geometry.Get(), state.ctm));
  }
  // With no blending available an opaque highlight would hide the text under it, so it is painted
  // at half opacity.
  if (!m_blender.IsActive() && !m_vectorBlend) state.fill.halfOpacity = info.kind == PDF::AnnotKindHighlight;

  m_annotBox = bbox;
  m_annotCtm = state.ctm;
  m_inUse->Enter(key);
  IRefObject* owner = dynamic_cast<IRefObject*>(form.Get());
  // The local `form` lets go of its reference on return, while the content runs later; this extra
  // reference is handed to the context.
  SafeAddRef(owner);
  ISmartPtr<RenderContext> context = MakeRef<RenderContext>(content, resources, m_patternBase,
                                                            static_cast<int32_t>(m_states.Depth()), owner);
  context->releaseContent = built;
  PushContext(std::move(context), key);
  // Replaced only after the context has been given the old base. From here on the base is the
  // form's own space.
  m_patternBase = state.ctm;
  m_annotationContent = true;
  return true;
}

}  // namespace TQ::Graphics
