/*
 * Draws a tree of rich content objects (groups, vectors, rasters, text and placed composites) onto
 * a Direct2D device context. Begin must run before Next: it sets the base transform, clip and
 * flags, and may swap the device context for the blender's drawing target. Next then walks the
 * tree through DrawCollection and DrawObject, which call each other for nested content. An object
 * is drawn inside a CRenderObjectHelper, which pushes its transform, clip and mask and undoes them
 * in its destructor. These scopes are also listed in the renderer, so that a blend flush can
 * unwind them all and put them back. Opacity, inherited blend mode, nesting depth and edge rule
 * are shared renderer state, changed on the way down and restored on the way up.
 */
#include "engine/graphics/renderers/rich/rich_content_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/model/mark_properties.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "engine/graphics/renderers/rich/rich_text.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

// Blending draws into offscreen bitmaps of at most this side, unless the device allows less.
constexpr uint32_t kBlendLimit = 2048;

// Rounds to the nearest whole pixel: 892.5 gives 893, 892.4 gives 892. Zero, negative, NaN and
// infinite sides give 0, and Begin sets up no blender when a side is 0.
uint32_t PixelSide(double side) {
  return side > 0 && std::isfinite(side) ? static_cast<uint32_t>(side + 0.5) : 0;
}

struct BlendName {
  const char* name;
  int32_t mode;
};

// A name that is not in this table falls back to Normal when it stands alone, but is passed over
// when it is an element of an array, so that a later known name can win.
constexpr BlendName kBlendModes[] = {
    {"Multiply", 0},   {"Screen", 1},   {"Darken", 2},      {"Lighten", 3},    {"ColorBurn", 5},
    {"ColorDodge", 9}, {"Overlay", 11}, {"SoftLight", 12},  {"HardLight", 13}, {"Difference", 18},
    {"Exclusion", 19}, {"Hue", 20},     {"Saturation", 21}, {"Color", 22},     {"Luminosity", 23},
};

// The Direct2D mode of a blend mode name; Normal for "Normal", "Compatible" and names the
// platform does not blend with.
int32_t BlendModeOf(const char16_t* name) {
  if (!name) return Blender::kNormal;
  // Names longer than 31 characters are cut to fit. A cut name cannot match by accident, since the
  // longest names in the table have 10 characters.
  char narrow[32];
  size_t n = 0;
  for (; name[n] && n + 1 < sizeof narrow; ++n) {
    // The table is plain ASCII, so a name with any other character cannot match; leaving here also
    // keeps the narrowing cast below lossless.
    if (name[n] > 0x7F) return Blender::kNormal;
    narrow[n] = static_cast<char>(name[n]);
  }
  narrow[n] = 0;
  for (const BlendName& entry : kBlendModes)
    if (std::strcmp(entry.name, narrow) == 0) return entry.mode;
  return Blender::kNormal;
}

// Whether an object names a blend mode of its own (an empty name names none). Of an array of
// names read from PDF the first one known is used.
bool HasBlendName(Content::IRichObject* object, int32_t& mode) {
  // The object's own mode text wins. The extended state is consulted only when that text is null
  // or empty.
  ISmartPtr<IStr> name = object->GetBlendMode();
  if (name && name->GetText() && *name->GetText()) {
    mode = BlendModeOf(name->GetText());
    return true;
  }
  Content::IRichObjectEx* extended = Content::ToRichObjectEx(object);
  PDF::Content::IPDFExtState* state = extended ? extended->GetExtState() : nullptr;
  const PDF::Content::ExtStateEntry* entry = state ? state->Get("BM") : nullptr;
  // Returning false leaves mode untouched. CheckBlend relies on this: it fills mode with the
  // inherited value first and lets this function overwrite it only when a name is found.
  if (!entry || !entry->object || entry->object->GetType() != PDF::ObjectArray) return false;
  auto* names = static_cast<PDF::IArray*>(entry->object);
  // Looks at no more than the first 16 names, so an overlong array costs a bounded amount of work.
  const uint32_t count = std::min<uint32_t>(names->GetCount(), 16);
  for (uint32_t i = 0; i < count; ++i) {
    PDF::IName* element = names->GetNameAt(i);
    if (!element) continue;
    const std::string_view text = element->GetValue();
    if (text == "Normal" || text == "Compatible") {
      mode = Blender::kNormal;
      return true;
    }
    for (const BlendName& known : kBlendModes) {
      if (text == known.name) {
        mode = known.mode;
        return true;
      }
    }
  }
  // An array without a known name still counts as naming a mode, so the object composes as Normal
  // instead of taking the mode of the group that holds it.
  mode = Blender::kNormal;
  return true;
}

// Tests the determinant, worked out in double to lose less precision. A scale of 0.001 both ways
// gives 1e-6 and passes; a scale of 1e-7 both ways gives 1e-14 and is refused, as is a matrix that
// flattens everything onto a line.
bool UsableMatrix(const D2D1_MATRIX_3X2_F& m) {
  return D2D1::IsFinite(m) && std::fabs(double(m._11) * m._22 - double(m._12) * m._21) > 1e-12;
}

int32_t ProviderKindOf(Content::IRichContent* content) {
  auto* extended = dynamic_cast<Content::IRichContentEx*>(content);
  Content::IRichContentProvider* provider = extended ? extended->GetProvider() : nullptr;
  // Zero stands for content that has no provider or does not offer the extended interface.
  return provider ? provider->GetType() : 0;
}

// Sets the mode inherited by the objects of a group or placed content for a scope.
struct InheritScope {
  // The old mode is saved before the new one is set and returns when the scope closes, also when
  // drawing throws, so the next sibling does not compose with the mode of this object's children.
  InheritScope(int32_t& slot, int32_t mode) : slot(slot), saved(slot) { slot = mode; }
  ~InheritScope() { slot = saved; }
  int32_t& slot;
  int32_t saved;
};

// The placement of a content in the space of the composite that shows it (a form's Matrix).
D2D1_MATRIX_3X2_F ContentMatrix(Content::IRichContentEx* content) {
  tq_matrix matrix;
  try {
    content->GetProviderMatrix(matrix);
  } catch (const IException&) {
    // A content without a provider has no matrix of its own.
    return D2DIdentity();
  }
  const D2D1_MATRIX_3X2_F m = ToD2DMatrix(matrix);
  // An unusable matrix counts as identity here, so the placed content is still drawn. An object's
  // own matrix is treated otherwise: DrawObject skips the object.
  return UsableMatrix(m) ? m : D2DIdentity();
}

// False for an object whose optional content (a marked-content group's OC properties, a placed
// form's OC entry) is hidden in the document's current configuration.
bool IsShown(Content::IRichObject* object) {
  PDF::IDictionary* layer = nullptr;
  // The marked-content tag is asked first; a composite's form is looked at only when the mark gave
  // no dictionary. An object with neither is shown.
  if (Content::IMarkInfoEx* mark = object->GetMarkInfo()) {
    const char16_t* tag = mark->GetTagRaw();
    if (tag && std::u16string_view(tag) == u"OC") {
      Content::IMarkPropertiesEx* properties = mark->GetPropertiesRaw();
      layer = properties ? properties->GetDictionary() : nullptr;
    }
  }
  if (!layer && object->GetType() == Content::RichObjectComposite) {
    ISmartPtr<IRefObject> source = static_cast<Content::IRichCompositeEx*>(object)->GetSourceForm();
    auto* form = dynamic_cast<PDF::IXOForm*>(source.Get());
    PDF::IDictionary* dictionary = form ? form->GetDictionary() : nullptr;
    PDF::IObject* oc = dictionary ? dictionary->GetResolved("OC") : nullptr;
    if (oc && (oc->GetType() == PDF::ObjectDictionary || oc->GetType() == PDF::ObjectStream))
      layer = static_cast<PDF::IDictionary*>(oc);
  }
  if (!layer) return true;
  PDF::IDOMService* dom = layer->GetDOM();
  try {
    // Without a document service there is no configuration to ask, and the object counts as shown.
    return !dom || PDF::IsOptionalContentVisible(dom, layer);
  } catch (const CException& e) {
    // A property list that cannot be read hides nothing.
    if (e.GetCode() == ErrorNotImplemented || e.GetCode() == ErrorOutOfMemory) throw;
    return true;
  }
}

}  // namespace

// What a composite places as it holds it: a rich content, or the document form it is read from
// on first use.
const void* PlacedData(Content::IRichCompositeEx* composite) {
  // The pointer serves as an identity: UsesBlendModes keeps it in its set of seen contents and
  // DrawComposite marks it as in use. Null means the composite does not expose its data.
  auto* data = dynamic_cast<Content::IDataEx*>(composite);
  return data ? data->GetData() : nullptr;
}

// --- object scopes ---

CRenderObjectHelper::CRenderObjectHelper(ID2D1DeviceContext* deviceContext, const tq_rect& rect,
                                         const tq_matrix& matrix, CD2DRendererRichContent* renderer)
    : m_deviceContext(deviceContext), m_renderer(renderer) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // Transform and opacity are recorded before anything is changed, because the destructor and
  // Suspend return to them.
  deviceContext->GetTransform(&m_saved);
  m_transform = m_saved;
  m_savedOpacity = renderer->m_opacity;
  Register();
  const D2D1_MATRIX_3X2_F m = ToD2DMatrix(matrix);
  if (!matrix.IsIdentity() && UsableMatrix(m)) {
    // The matrix applies first and the enclosing transform after it. With a scale of 2 inside a
    // shift of 10, the point 3 goes to 6 and then to 16; the other order would give 26.
    m_transform = D2D1::Multiply(m, m_saved);
    deviceContext->SetTransform(m_transform);
  }
  D2D1_RECT_F box = RectToD2D(rect);
  // A box with a NaN or infinite edge pushes no clip. The slot stays null, so there is nothing to
  // pop later.
  if (!D2D1::IsFinite(box)) return;
  // The page's box clips as any clip on the page does: every pixel it touches, whole.
  if (D2DMatrixToDoubles(m_transform).IsRightAngleRotation()) m_renderer->SnapClip(box, m_transform);
  // The clip is recorded with the transform that already includes the matrix, so the box is read
  // in the space of the placed content and not in that of its parent.
  PushEntry(m_clip, ClipEntry::FromRect(box, m_transform));
}

CRenderObjectHelper::CRenderObjectHelper(ID2D1DeviceContext* deviceContext, Content::IRichObject* object,
                                         CD2DRendererRichContent* renderer, Content::IRichContent* content)
    : m_deviceContext(deviceContext), m_renderer(renderer) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  deviceContext->GetTransform(&m_saved);
  m_transform = m_saved;
  m_savedOpacity = renderer->m_opacity;
  Register();
  tq_matrix matrix;
  // The matrix has to be in place before clip and mask are applied, since both are given in the
  // object's own space.
  object->GetMatrix(matrix);
  if (!matrix.IsIdentity()) {
    const D2D1_MATRIX_3X2_F m = ToD2DMatrix(matrix);
    // A singular or broken matrix draws the object nowhere; the device keeps a usable transform.
    m_transform = UsableMatrix(m) ? D2D1::Multiply(m, m_saved) : D2D1_MATRIX_3X2_F{0, 0, 0, 0, 0, 0};
    if (UsableMatrix(m)) deviceContext->SetTransform(m_transform);
  }
  // The clip goes in before the mask because Suspend and the destructor pop the mask first. A new
  // step that pushes something must be popped at the mirrored place in both of them.
  ApplyClip(object, content);
  ApplyMask(object, content);
}

void CRenderObjectHelper::Register() {
  m_renderer->PushScope(this);
  m_registered = true;
}

void CRenderObjectHelper::PushEntry(std::unique_ptr<ClipEntry>& slot, ClipEntry entry) {
  // The entry is kept after the push so that Suspend and Resume can pop and push the same one
  // again. A slot may be filled once per scope: a second entry would replace the first, whose push
  // would then never be popped.
  slot = std::make_unique<ClipEntry>(std::move(entry));
  slot->Push(m_deviceContext.Get());
  // Push sets the entry's transform; the scope's own stays current.
  m_deviceContext->SetTransform(m_transform);
}

void CRenderObjectHelper::ApplyClip(Content::IRichObject* object, Content::IRichContent* content) {
  // No clip path at all means no clipping, whereas a path that yields no geometry hides the object
  // completely.
  Content::IPath* clip = object->GetClip();
  if (!clip) return;
  int32_t shape = D2DPath::ShapeOther;
  D2D1_RECT_F rect{};
  TComPtr<ID2D1Geometry> geometry = CreateRichPathGeometry(clip, m_renderer->m_factory.Get(), &shape, &rect);
  bool rectangle = shape == D2DPath::ShapeRectangle;
  if (!geometry) {
    // A clip of no figures shows nothing.
    PushEntry(m_clip, ClipEntry::FromRect({0, 0, 0, 0}, m_transform));
    return;
  }
  if (Content::RasterClipOnUnitSquare(object, content)) {
    // Images are drawn in pixel units: their clip is given on the unit square.
    const tq_matrix unit = Content::RasterUnitSquare(object);
    const D2D1_MATRIX_3X2_F scale = ToD2DMatrix(unit);
    TComPtr<ID2D1TransformedGeometry> scaled;
    m_renderer->m_factory->CreateTransformedGeometry(geometry.Get(), &scale, scaled.ReleaseAndGetAddressOf());
    if (scaled) geometry = scaled;
    rectangle = rectangle && scaled;
    const auto w = static_cast<float>(unit.a), h = static_cast<float>(unit.d);
    rect = {rect.left * w, rect.top * h, rect.right * w, rect.bottom * h};
  }
  // Only a rectangle that stays parallel to the device axes can be moved to pixel edges. Under a
  // slanted transform, or for another shape, the geometry itself becomes the clip.
  if (rectangle && D2DMatrixToDoubles(m_transform).IsRightAngleRotation()) {
    m_renderer->SnapClip(rect, m_transform);
    PushEntry(m_clip, ClipEntry::FromRect(rect, m_transform));
  } else {
    PushEntry(m_clip, ClipEntry::FromGeometry(geometry.Get(), m_transform));
  }
}

void CRenderObjectHelper::ApplyMask(Content::IRichObject* object, Content::IRichContent* content) {
  // A raster mask becomes an opacity brush on a layer, a text mask becomes a geometric clip, and a
  // composite mask becomes the layer entry that ApplySoftMask builds. Objects of other types mask
  // nothing.
  Content::IRichObject* mask = object->GetMask();
  if (!mask) return;
  switch (mask->GetType()) {
    case Content::RichObjectRaster: {
      float dpiX = 96, dpiY = 96;
      m_deviceContext->GetDpi(&dpiX, &dpiY);
      // A mask over an image is decoded for the device size of that image, which it stretches over.
      D2D1_MATRIX_3X2_F maskDevice = m_transform;
      if (object->GetType() == Content::RichObjectRaster) {
        uint32_t iw = 0, ih = 0, mw = 0, mh = 0;
        RasterSize(object, iw, ih);
        RasterSize(mask, mw, mh);
        // For an image 400 wide and a mask 100 wide the scale is 4, so the mask is asked for at
        // the size it has once stretched over the image. A side of zero skips this and keeps the
        // plain transform, which avoids a division by zero.
        if (iw && ih && mw && mh)
          maskDevice = D2D1::Multiply(
              D2D1::ScaleMatrix(static_cast<float>(double(iw) / mw), static_cast<float>(double(ih) / mh)),
              m_transform);
      }
      RasterPixels pixels =
          GetRasterPixels(mask, maskDevice, dpiX, dpiY, m_renderer->GetSettings().filterKind);
      if (!pixels.bitmap) return;
      // Makes up for a bitmap held at another size than the reported one: a width of 800 in a
      // bitmap 200 wide gives a factor of 4.
      double sx = double(pixels.width) / pixels.bitmap->GetWidth();
      double sy = double(pixels.height) / pixels.bitmap->GetHeight();
      if (object->GetType() == Content::RichObjectRaster) {
        // A mask stretches over the image it masks, whatever its own size, placed as that image is.
        RasterPixels masked =
            GetRasterPixels(object, m_transform, dpiX, dpiY, m_renderer->GetSettings().filterKind);
        if (masked.bitmap) {
          const uint32_t bw = masked.bitmap->GetWidth(), bh = masked.bitmap->GetHeight();
          // In this space one unit is one pixel of the masked image's bitmap, so the image covers
          // 0 to bw by 0 to bh. Brush, bounding clip and layer below are all given in it.
          const D2D1_MATRIX_3X2_F space = D2D1::Multiply(
              ToD2DMatrix(RichRasterPlacement(m_renderer, bw, bh, masked.width, masked.height, m_transform)),
              m_transform);
          const D2D1_MATRIX_3X2_F saved = m_transform;
          m_deviceContext->SetTransform(space);
          // The mask is stretched to the image's bitmap: one 250 wide over a bitmap 1000 wide is
          // scaled by 4. The brush is made while space is the current transform, and the scope's
          // own transform returns before the null test, so both ways out leave it set.
          TComPtr<ID2D1Brush> brush =
              m_renderer->MakeMaskBrushFor(pixels.bitmap.Get(), double(bw) / pixels.bitmap->GetWidth(),
                                           double(bh) / pixels.bitmap->GetHeight());
          m_deviceContext->SetTransform(saved);
          if (!brush) break;
          // The mask's layer is bounded by the image's box and two device pixels around it, as
          // the page renderer bounds the masks of its images.
          const double a = space._11 * bw * dpiX / 96, b = space._12 * bw * dpiY / 96;
          const double c = space._21 * bh * dpiX / 96, d = space._22 * bh * dpiY / 96;
          const double margin = 2 / std::min(std::fabs(a) + std::fabs(c), std::fabs(b) + std::fabs(d));
          // An image with no extent gives an infinite margin, and a nearly flat one a huge margin.
          // The mask layer is then pushed without the bounding clip.
          if (std::isfinite(margin) && margin < 1e6) {
            const float mx = static_cast<float>(margin * bw), my = static_cast<float>(margin * bh);
            PushEntry(m_maskClip,
                      ClipEntry::FromRect({-mx, -my, bw + mx, bh + my}, space, D2D1_ANTIALIAS_MODE_ALIASED));
          }
          // The layer goes inside the bounding clip, the order in which Resume pushes them again
          // and the reverse of how the destructor pops them.
          PushEntry(m_maskLayer, ClipEntry::FromOpacityBrush(brush.Get(), space));
          break;
        }
      }
      // Reached when the masked object is not an image, or is one without a bitmap. The mask is
      // then laid out in the object's own space.
      TComPtr<ID2D1Brush> brush = m_renderer->MakeMaskBrushFor(pixels.bitmap.Get(), sx, sy);
      if (brush) PushEntry(m_maskLayer, ClipEntry::FromOpacityBrush(brush.Get(), m_transform));
      break;
    }
    case Content::RichObjectText: {
      CRCText text(m_deviceContext.Get(), m_renderer, content, true);
      text.DrawText(mask, false);
      // The geometry is gathered by the DrawText call before it, so the two calls cannot change
      // places. Text that yields no geometry adds no clip.
      TComPtr<ID2D1Geometry> clip = text.CombineClipGeometry();
      if (clip) PushEntry(m_maskClip, ClipEntry::FromGeometry(clip.Get(), m_transform));
      break;
    }
    case Content::RichObjectComposite: {
      // ApplySoftMask hands back a finished entry, so PushEntry is not used. Its two steps are
      // repeated here: push the entry, then make the scope's transform current again.
      m_maskLayer = m_renderer->ApplySoftMask(static_cast<Content::IRichCompositeEx*>(mask));
      if (m_maskLayer) {
        m_maskLayer->Push(m_deviceContext.Get());
        m_deviceContext->SetTransform(m_transform);
      }
      break;
    }
    default:
      break;
  }
}

namespace {

// The default parameters set no geometry and no opacity brush, so the layer does nothing but fade
// what is drawn in it as a whole. PushOpacityLayer and Resume share this function, so a resumed
// layer matches the first one.
void PushGroupLayer(ID2D1RenderTarget* target, float opacity) {
  D2D1_LAYER_PARAMETERS parameters = D2D1::LayerParameters();
  parameters.opacity = opacity;
  target->PushLayer(parameters, nullptr);
}

}  // namespace

void CRenderObjectHelper::PushOpacityLayer(float opacity) {
  // A negative m_layerOpacity means that no layer is open. Further calls are ignored because one
  // layer is popped at the end, and the clamp keeps the stored value from going negative and
  // hiding an open layer from that pop.
  if (m_layerOpacity >= 0) return;
  m_layerOpacity = std::clamp(opacity, 0.0f, 1.0f);
  PushGroupLayer(m_deviceContext.Get(), m_layerOpacity);
}

void CRenderObjectHelper::Suspend() {
  // Direct2D wants clips and layers closed in the reverse order of opening, so the innermost goes
  // first. The entries and the opacity value are kept, as Resume rebuilds the stack from them.
  if (m_layerOpacity >= 0) m_deviceContext->PopLayer();
  if (m_maskLayer) m_maskLayer->Pop(m_deviceContext.Get());
  if (m_maskClip) m_maskClip->Pop(m_deviceContext.Get());
  if (m_clip) m_clip->Pop(m_deviceContext.Get());
  m_deviceContext->SetTransform(m_saved);
}

void CRenderObjectHelper::Resume() {
  // Pushes in the order of construction, outermost first. The transform is set after the entries
  // because a push changes it, and before the opacity layer, which was also opened under the
  // scope's transform.
  if (m_clip) m_clip->Push(m_deviceContext.Get());
  if (m_maskClip) m_maskClip->Push(m_deviceContext.Get());
  if (m_maskLayer) m_maskLayer->Push(m_deviceContext.Get());
  m_deviceContext->SetTransform(m_transform);
  if (m_layerOpacity >= 0) PushGroupLayer(m_deviceContext.Get(), m_layerOpacity);
}

CRenderObjectHelper::~CRenderObjectHelper() {
  // Drawing code multiplies m_opacity in place and never divides it back. This line undoes that,
  // so a sibling starts from the opacity its parent had.
  m_renderer->m_opacity = m_savedOpacity;
  if (m_layerOpacity >= 0) m_deviceContext->PopLayer();
  if (m_maskLayer) m_maskLayer->Pop(m_deviceContext.Get());
  if (m_maskClip) m_maskClip->Pop(m_deviceContext.Get());
  if (m_clip) m_clip->Pop(m_deviceContext.Get());
  if (m_registered) m_renderer->PopScope(this);
  m_deviceContext->SetTransform(m_saved);
}

// --- renderer ---

CD2DRendererRichContent::CD2DRendererRichContent(ID2D1DeviceContext* deviceContext,
                                                 Content::IRichContent* content,
                                                 const RenderSettings& settings)
    : CPDFFonts(settings.fontMode), m_content(content), m_settings(settings) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // Half of the largest bitmap side the device allows, and at least 1: a device limit of 16384
  // gives 8192.
  m_tileLimit = std::max<uint32_t>(1, deviceContext->GetMaximumBitmapSize() / 2);
  m_deviceContext = deviceContext;
  deviceContext->GetFactory(m_factory.ReleaseAndGetAddressOf());
  if (!m_factory) ThrowPlatformError(E_POINTER);
  SetFactory(m_factory.Get());
  m_resampler = std::make_unique<CResizeEngine>(settings.filterKind);
  deviceContext->GetTransform(&m_initialTransform);
  if (content) m_providerKind = ProviderKindOf(content);
  m_inUse = MakeRef<CContentInUse>();
  m_inUse->SetWorkBudget(settings.workBudget);
  m_factory->CreateDrawingStateBlock(nullptr, nullptr, m_savedDrawingState.ReleaseAndGetAddressOf());
  // Must come before the text antialias mode is changed on the next line, or the destructor would
  // hand the caller's context back with the changed mode.
  if (m_savedDrawingState) deviceContext->SaveDrawingState(m_savedDrawingState.Get());
  deviceContext->SetTextAntialiasMode(TextAntialiasModeOf(settings.textAntialias));
}

CD2DRendererRichContent::~CD2DRendererRichContent() {
  // Begin may have replaced m_deviceContext with the blender's target. The state was saved from
  // the caller's context and has to go back to that one.
  ID2D1DeviceContext* original = m_blender.destination ? m_blender.destination.Get() : m_deviceContext.Get();
  if (original && m_savedDrawingState) original->RestoreDrawingState(m_savedDrawingState.Get());
  // Also returns the transform when no state block could be created.
  if (original) original->SetTransform(m_initialTransform);
}

void CD2DRendererRichContent::SetContentInUse(CContentInUse* inUse) {
  // Null keeps the record made in the constructor. Renderers given the same record see each
  // other's open contents, so a content being drawn by one is refused by the other.
  if (inUse) m_inUse.Assign(inUse);
}

RenderSettings CD2DRendererRichContent::NestedSettings() const {
  RenderSettings settings = m_settings;
  if (settings.textAntialias == 1 || settings.textAntialias == 3) settings.textAntialias = 2;
  return settings;
}

D2D1_MATRIX_3X2_F CD2DRendererRichContent::GetPageMatrix() const {
  // While a placed content is drawn this is the transform DrawComposite pushed for it, with the
  // content's own matrix included. Otherwise it is the base matrix.
  return m_matrixStack.empty() ? m_baseMatrix : m_matrixStack.back();
}

void CD2DRendererRichContent::PopScope(CRenderObjectHelper* scope) {
  // Searches from the back, where the innermost scope sits, so the usual case ends at once. The
  // base of the next reverse iterator is the forward iterator to the same element. A scope that is
  // not listed is ignored.
  auto it = std::find(m_scopes.rbegin(), m_scopes.rend(), scope);
  if (it != m_scopes.rend()) m_scopes.erase(std::next(it).base());
}

ID2D1Brush* CD2DRendererRichContent::GetTextColorBrush() {
  // Made on first use and kept. If creation fails the result is null, and the next call tries
  // again. The brush is opaque whatever the setting holds, as its alpha is fixed at 1.
  if (!m_textColorBrush) {
    ColorRecord rgb{};
    ColorToRGBBytes(rgb, &m_settings.textColor);
    const D2D1_COLOR_F colour = {rgb.data[0] / 255.0f, rgb.data[1] / 255.0f, rgb.data[2] / 255.0f, 1};
    TComPtr<ID2D1SolidColorBrush> brush;
    m_deviceContext->CreateSolidColorBrush(colour, nullptr, brush.ReleaseAndGetAddressOf());
    m_textColorBrush = brush;
  }
  return m_textColorBrush.Get();
}

bool CD2DRendererRichContent::UsesBlendModes(Content::IRichCollectionEx* collection, uint32_t depth,
                                             std::set<const void*>& seen) {
  // Stops at the same nesting limit as drawing does, so modes in levels that are not drawn have no
  // say. The walk ends at the first mode other than Normal, since one is enough to need the
  // blender.
  if (!collection || depth >= Content::kMaxRichNesting) return false;
  const uint32_t count = collection->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    Content::IRichObject* object = collection->GetAt(i);
    if (!object) continue;
    int32_t mode = Blender::kNormal;
    if (HasBlendName(object, mode) && mode != Blender::kNormal) return true;
    if (object->GetType() == Content::RichObjectGroup &&
        UsesBlendModes(static_cast<Content::IRichGroupEx*>(object)->GetChildren(), depth + 1, seen))
      return true;
    if (object->GetType() == Content::RichObjectComposite) {
      // Each placed content is looked through once, however often it is placed; a form is not
      // read again inside itself.
      auto* composite = static_cast<Content::IRichCompositeEx*>(object);
      if (!seen.insert(PlacedData(composite)).second) continue;
      ISmartPtr<Content::IRichContentEx> placed;
      try {
        placed = composite->GetPlacedContent();
      } catch (const IException&) {
        placed = nullptr;
      }
      if (placed && seen.insert(placed.Get()).second &&
          UsesBlendModes(placed->GetRootCollection(), depth + 1, seen))
        return true;
    }
  }
  return false;
}

void CD2DRendererRichContent::Begin(int32_t, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) {
  if (matrix) {
    // For print, strokes need to know how much the page is enlarged: DrawVector passes this factor
    // on when it builds a stroke style.
    if (flags & RenderFlagPrint) m_hairlineFactor = matrix->GetMaxScale();
    const D2D1_MATRIX_3X2_F m = ToD2DMatrix(*matrix);
    // An unusable matrix is ignored and the base matrix stays as it was, but it is still set on
    // the device and pushed as the bottom of the stack.
    if (UsableMatrix(m)) m_baseMatrix = D2D1::Multiply(m_baseMatrix, m);
    m_deviceContext->SetTransform(m_baseMatrix);
    m_matrixStack.push_back(m_baseMatrix);
  }
  m_hasClip = clip != nullptr;
  if (clip) m_clip = *clip;
  m_flags = flags;

  // Starts with the page's own content, so a page that places itself is not looked through a
  // second time.
  std::set<const void*> seen{m_content};
  bool blends = false;
  if ((m_flags & RenderFlagBlend) && m_content) {
    try {
      blends = UsesBlendModes(m_content->GetRootCollection(), 0, seen);
    } catch (const IException& e) {
      // Content that cannot be read is reported by Next.
      if (e.GetCode() == ErrorBreakProcessing) throw;
    }
  }
  if (blends) {
    D2D1_SIZE_U pixels = m_deviceContext->GetPixelSize();
    D2D1_SIZE_F size = m_deviceContext->GetSize();
    // A target that reports no pixel size takes its size from the clip, as placed by the base
    // matrix. Bounds 595 wide at 144 dpi give 595 * 144 / 96 = 892.5, rounded to 893 pixels.
    if ((pixels.width == 0 || pixels.height == 0) && m_hasClip) {
      float dpiX = 96, dpiY = 96;
      m_deviceContext->GetDpi(&dpiX, &dpiY);
      const tq_rect bounds = TransformRectToBounds(m_clip, m_baseMatrix, false);
      pixels = {PixelSide(bounds.width * dpiX / 96), PixelSide(bounds.height * dpiY / 96)};
      size = {static_cast<float>(bounds.width), static_cast<float>(bounds.height)};
    }
    const uint32_t limit = std::min(kBlendLimit, m_deviceContext->GetMaximumBitmapSize());
    if (pixels.width > limit || pixels.height > limit) {
      if (m_flags & RenderFlagForceBlend) {
        // Both sides shrink by the same factor, so the proportions hold: with a limit of 2048, a
        // target of 4096 by 1024 gives ratios 2 and 1, s is 0.5, and the bitmap is 2048 by 512.
        // The size in units is left alone, so drawing coordinates do not change.
        const double sx = double(pixels.width) / std::min(pixels.width, limit);
        const double sy = double(pixels.height) / std::min(pixels.height, limit);
        const double s = 1 / std::max(sx, sy);
        pixels = {PixelSide(pixels.width * s), PixelSide(pixels.height * s)};
      } else {
        // Clearing the flag turns blending off for the whole run, and the objects are then drawn
        // straight onto the device.
        m_flags &= ~static_cast<uint32_t>(RenderFlagBlend);
      }
    }
    if ((m_flags & RenderFlagBlend) && pixels.width > 0 && pixels.height > 0) {
      LogD2D(5, "Blender is active");
      m_blender.Setup(m_deviceContext.Get(), pixels, size);
      if (m_blender.IsActive()) {
        // From here on drawing goes to the blender's target. It is another context, so the base
        // matrix has to be set on it again.
        m_deviceContext = m_blender.drawingTarget;
        m_deviceContext->SetTransform(m_baseMatrix);
      }
    }
  }
  if (m_flags & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground)) CollectTextRects();
}

void CD2DRendererRichContent::CollectTextRects() {
  m_textRects.clear();
  if (!m_content) return;
  Content::IRichCollectionEx* root = m_content->GetRootCollection();
  if (!root) return;
  ISmartPtr<CRegion> region = MakeRef<CRegion>();
  tq_matrix device;
  D2D1_MATRIX_3X2_F transform;
  // The rectangles are collected in the space of the current transform, the one in which
  // DrawVector compares its bounds with them. That is why Begin calls this last, after the
  // transform is set and the context possibly swapped. The extracted text itself is not used.
  m_deviceContext->GetTransform(&transform);
  FromD2DMatrix(transform, device);
  WString text;
  root->ExtractText(region.Get(), device, text);
  region->Merge(0.8);
  const uint32_t count = region->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    tq_quad quad;
    region->GetAt(i, quad);
    m_textRects.push_back(quad.GetBounds());
  }
}

bool CD2DRendererRichContent::Next() {
  // Everything is drawn in this one call; the false result tells the caller that there is no
  // further step.
  if (m_content) {
    Content::IRichCollectionEx* root = nullptr;
    try {
      root = m_content->GetRootCollection();
    } catch (const IException& e) {
      // Content that cannot be read as rich content (nested past the model's limit, damaged)
      // draws nothing; the status tells of it.
      if (e.GetCode() == ErrorBreakProcessing) throw;
      m_status |= DrawStatusContent;
    }
    std::unique_ptr<CRenderObjectHelper> page;
    if (m_hasClip)
      page = std::make_unique<CRenderObjectHelper>(m_deviceContext.Get(), m_clip, tq_matrix(), this);
    CContentInUseScope self(m_inUse.Get(), m_content);
    // Entering the page's content first marks it as in use, so a composite further down that
    // places the same content is refused instead of recursing.
    if (root && self.Entered()) DrawCollection(root, m_content, m_uncoloured);
    // The page clip has to be popped before the blender is flushed and finished below, so the
    // scope is closed here and not left to the end of the block.
    page.reset();
  }
  if (m_blender.IsActive()) {
    SetActive(false);
    m_blender.FlushCurrent();
    m_blender.Finish();
    m_deviceContext = m_blender.destination;
  }
  return false;
}

void CD2DRendererRichContent::SetActive(bool active) {
  if (active) {
    // Scopes nest, so they resume from the outermost inwards and are suspended from the innermost
    // outwards. Every SetActive(false) that is followed by more drawing needs its SetActive(true).
    for (CRenderObjectHelper* scope : m_scopes) scope->Resume();
  } else {
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) (*it)->Suspend();
  }
}

bool CD2DRendererRichContent::CheckBlend(Content::IRichObject* object, int32_t inheritedMode, int32_t& mode) {
  // The inherited mode stands unless the object names its own. It is handed back even when
  // blending is off, because DrawObject passes it on to nested content.
  mode = inheritedMode;
  HasBlendName(object, mode);
  if (!(m_flags & (RenderFlagBlend | RenderFlagSkipBlendModes))) return true;
  if (mode != m_blendMode && (m_flags & RenderFlagBlend) && m_blender.IsActive()) {
    // What was painted so far belongs to the old mode, so it is composed before the new mode is
    // set. The flush runs with all scopes suspended, and they are pushed again before drawing goes
    // on.
    SetActive(false);
    m_blender.FlushCurrent();
    SetActive(true);
    m_blender.blendMode = mode;
    m_blendMode = mode;
  }
  // With the skip flag and an active blender, false tells DrawObject to leave out an object whose
  // mode is not Normal.
  return !((m_flags & RenderFlagSkipBlendModes) && m_blender.IsActive() && mode != Blender::kNormal);
}

void CD2DRendererRichContent::FlushPainted() {
  if (!m_blender.IsActive()) return;
  // Under Normal the painted area waits for the next flush.
  if (m_blendMode == Blender::kNormal) {
    m_blender.FlushAfterPaint(nullptr);
    return;
  }
  // Under the other modes an object is composed as soon as it is painted, because the next one has
  // to blend with its result.
  SetActive(false);
  m_blender.FlushAfterPaint(nullptr);
  SetActive(true);
}

void CD2DRendererRichContent::DrawCollection(Content::IRichCollectionEx* collection,
                                             Content::IRichContent* content, bool glyphMode) {
  // Objects without a blend mode of their own compose as the group or composite holding them.
  const int32_t inherited = m_inheritedMode;
  m_glyphMode = glyphMode;
  const uint32_t count = collection->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    Content::IRichObject* object = collection->GetAt(i);
    if (!object || (object->GetFlags() & 0x2)) continue;
    try {
      DrawObject(object, content, inherited);
    } catch (const IException& e) {
      // A failed object costs that object; the rest of the page is drawn.
      if (e.GetCode() == ErrorBreakProcessing) throw;
      m_status |= DrawStatusContent;
    }
  }
  // Cleared and not restored, so DrawObject saves the value before it goes into a group or
  // composite and sets it again afterwards. Without that, the siblings after a nested collection
  // would lose glyph mode.
  m_glyphMode = false;
}

void CD2DRendererRichContent::DrawObject(Content::IRichObject* object, Content::IRichContent* content,
                                         int32_t inheritedMode) {
  if (!IsShown(object)) return;
  // An object under a singular or broken matrix covers nothing.
  tq_matrix matrix;
  object->GetMatrix(matrix);
  if (!matrix.IsIdentity() && !UsableMatrix(ToD2DMatrix(matrix))) return;
  int32_t mode = Blender::kNormal;
  // Asked before the object's own scope opens, so a change of mode unwinds and rebuilds the
  // enclosing scopes only.
  if (!CheckBlend(object, inheritedMode, mode)) return;
  const bool glyphMode = m_glyphMode;
  {
    // The scope sits in a block of its own so that the object's clip and mask layers are popped,
    // and their content has reached the target, before FlushPainted runs below.
    CRenderObjectHelper scope(m_deviceContext.Get(), object, this, content);
    switch (object->GetType()) {
      case Content::RichObjectGroup: {
        if (m_depth >= Content::kMaxRichNesting) break;
        // A group's opacity is handed down to its children: a child at 0.5 in a group at 0.5 is
        // painted at 0.25. The scope's destructor restores the old value.
        m_opacity *= object->GetOpacity();
        ++m_depth;
        struct DepthGuard {
          uint32_t& depth;
          // The depth also drops when a child throws; otherwise failed groups would use up the
          // nesting limit for the objects drawn after them.
          ~DepthGuard() { --depth; }
        } guard{m_depth};
        InheritScope inherit(m_inheritedMode, mode);
        DrawCollection(static_cast<Content::IRichGroupEx*>(object)->GetChildren(), content, false);
        m_glyphMode = glyphMode;
        break;
      }
      case Content::RichObjectVector:
        DrawVector(static_cast<Content::IRichVectorEx*>(object));
        break;
      case Content::RichObjectRaster:
        DrawRaster(this, static_cast<Content::IRichRasterEx*>(object));
        break;
      case Content::RichObjectText: {
        CRCText text(m_deviceContext.Get(), this, content, false);
        text.DrawText(object, false);
        break;
      }
      case Content::RichObjectComposite: {
        InheritScope inherit(m_inheritedMode, mode);
        DrawComposite(static_cast<Content::IRichCompositeEx*>(object));
        m_glyphMode = glyphMode;
        break;
      }
      default:
        break;
    }
  }
  // The children of a group have been flushed one by one as they were drawn, so the group has
  // nothing of its own left to compose.
  if (object->GetType() != Content::RichObjectGroup) FlushPainted();
}

bool CD2DRendererRichContent::SnapFill(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform) const {
  // The result tells DrawVector whether the rectangle now ends on whole pixels. If it does,
  // antialiasing is switched off for the fill; if not, the edges stay smooth.
  if (m_flags & RenderFlagNoSnap) return false;
  if (m_partialEdges) return SnapFillRect(rect, transform);
  SnapRect(rect, transform, true);
  return true;
}

void CD2DRendererRichContent::SnapClip(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform) const {
  // A clip on the page takes in every pixel it touches, whole, as the peers clip; inside groups
  // edges within pixels cover them in part.
  if (m_flags & RenderFlagNoSnap) return;
  if (m_partialEdges) {
    SnapFillRect(rect, transform);
  } else {
    SnapRect(rect, transform);
  }
}

void CD2DRendererRichContent::DrawVector(Content::IRichVectorEx* vector) {
  // Multiplied in place before the brushes are made; the scope opened by DrawObject puts the old
  // value back, on the early returns too.
  m_opacity *= vector->GetOpacity();
  Content::IPath* path = vector->GetPath();
  if (!path) return;
  int32_t shape = D2DPath::ShapeOther;
  D2D1_RECT_F shapeBounds{};
  TComPtr<ID2D1Geometry> geometry = CreateRichPathGeometry(path, m_factory.Get(), &shape, &shapeBounds);
  if (!geometry) return;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  D2D1_MATRIX_3X2_F transform;
  dc->GetTransform(&transform);
  // Rectangles and segments get special treatment only while they stay parallel to the device
  // axes. Under any other transform they are drawn as ordinary geometry.
  const bool rightAngle = D2DMatrixToDoubles(transform).IsRightAngleRotation();
  const bool isRectangle = rightAngle && shape == D2DPath::ShapeRectangle;
  const bool isSegment = rightAngle && shape == D2DPath::ShapeSegment;
  bool textBackground = false;
  if ((m_flags & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground)) && !m_textRects.empty()) {
    D2D1_RECT_F bounds;
    if (SUCCEEDED(geometry->GetBounds(nullptr, &bounds)) && D2D1::IsFinite(bounds)) {
      const tq_rect device = TransformRectToBounds(
          tq_rect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top), transform,
          false);
      for (const tq_rect& text : m_textRects) {
        // The comparison is strict, so a shape that merely touches text does not count: one that
        // ends at x = 10 beside text starting at 10 is no background.
        if (device.x < text.x + text.width && text.x < device.x + device.width &&
            device.y < text.y + text.height && text.y < device.y + device.height) {
          textBackground = true;
          break;
        }
      }
    }
  }
  // In glyph mode (Type 3 glyphs, uncoloured pattern cells) what the object fills and strokes is
  // painted with the glyph paint; what it leaves unpainted stays so.
  Content::IBrush* fillPaint = vector->GetFillBrush();
  if (m_glyphMode && fillPaint) fillPaint = m_glyphPaint;
  TComPtr<ID2D1Brush> fill;
  if (fillPaint) fill = CreateRichBrush(this, fillPaint, RichBrushFill);
  if (fill) {
    TComPtr<ID2D1BitmapBrush> bitmapBrush;
    // The query fails for brushes that are not bitmap brushes, which is how the two are told
    // apart. Bitmap fills are painted even behind text; other fills behind text are held back.
    const bool isBitmap =
        SUCCEEDED(fill->QueryInterface(bitmapBrush.ReleaseAndGetAddressOf())) && bitmapBrush;
    if (!textBackground || isBitmap) {
      if (isRectangle) {
        D2D1_RECT_F bounds = shapeBounds;
        const bool whole = SnapFill(bounds, transform);
        AntialiasScope aliased(dc, D2D1_ANTIALIAS_MODE_ALIASED, whole);
        dc->FillRectangle(bounds, fill.Get());
      } else {
        dc->FillGeometry(geometry.Get(), fill.Get(), nullptr);
      }
    }
  }
  Content::IBrush* strokePaint = vector->GetStrokeBrush();
  if (m_glyphMode && strokePaint) strokePaint = m_glyphPaint;
  Content::IPen* pen = vector->GetPen();
  TComPtr<ID2D1Brush> stroke;
  if (strokePaint) {
    stroke = CreateRichBrush(this, strokePaint, RichBrushStroke);
  } else if (fill && textBackground && (m_flags & RenderFlagOutlineTextBackground)) {
    stroke = fill;
  }
  if (!stroke) return;
  RichStrokeStyle style;
  CreateRichStrokeStyle(style, dc, pen, m_hairlineFactor);
  if (!style.style) return;
  if (!isRectangle && !isSegment) {
    dc->DrawGeometry(geometry.Get(), stroke.Get(), style.width, style.style.Get());
    return;
  }
  // Thin lines along the axes cover whole pixels, as the page renderer strokes them.
  const bool snap = !(m_flags & RenderFlagNoSnap);
  // The pen width in device pixels, which SnapStrokePoint needs to place the line.
  const float deviceWidth = static_cast<float>(D2DMatrixToDoubles(transform).ScaleLength(style.width));
  AntialiasScope perPrimitive(dc, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, true);
  if (isRectangle) {
    D2D1_POINT_2F a = {shapeBounds.left, shapeBounds.top};
    D2D1_POINT_2F b = {shapeBounds.right, shapeBounds.bottom};
    if (snap) {
      SnapStrokePoint(a, transform, deviceWidth);
      SnapStrokePoint(b, transform, deviceWidth);
    }
    // The two corners are snapped independently and can end up in either order, so the rectangle
    // is put together again from the smaller and larger coordinates.
    const D2D1_RECT_F rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    dc->DrawRectangle(rect, stroke.Get(), style.width, style.style.Get());
    return;
  }
  D2D1_POINT_2F start = {shapeBounds.left, shapeBounds.top};
  D2D1_POINT_2F snapped = start;
  if (snap) SnapStrokePoint(snapped, transform, deviceWidth);
  D2D1_MATRIX_3X2_F move = D2D1::IdentityMatrix();
  // A level segment is shifted down or up only, an upright one sideways only, so its length and
  // end points along the line stay put. A level line at y = 10.3 that snaps to 10.5 is drawn under
  // a shift of 0.2.
  if (std::fabs(shapeBounds.bottom - shapeBounds.top) < 0.001f) {
    move._32 = snapped.y - start.y;
  } else {
    move._31 = snapped.x - start.x;
  }
  TransformScope moved(dc, move);
  dc->DrawGeometry(geometry.Get(), stroke.Get(), style.width, style.style.Get());
}

void CD2DRendererRichContent::DrawComposite(Content::IRichCompositeEx* composite) {
  // A form that places itself, at any depth, is drawn once: it is not even read again inside
  // itself, where its content would come to hold itself.
  const void* data = PlacedData(composite);
  // The source is marked as in use before GetPlacedContent reads it; the other order would let a
  // form that holds itself be read again from inside.
  CContentInUseScope source(m_inUse.Get(), data);
  if (!source.Entered()) return;
  ISmartPtr<Content::IRichContentEx> placed = composite->GetPlacedContent();
  // A form that is a transparency group takes its opacity as a whole, after its objects are
  // composed with each other; the objects of any other placed content each take it.
  const double opacity = composite->GetOpacity();
  bool groupOpacity = false;
  if (opacity < 1) {
    ISmartPtr<IRefObject> source = composite->GetSourceForm();
    auto* form = dynamic_cast<PDF::IXOForm*>(source.Get());
    PDF::IDictionary* dictionary = form ? form->GetDictionary() : nullptr;
    // The difference shows where objects overlap. Two opaque black objects at opacity 0.5 cover
    // their overlap by 0.5 when the form is a group, but by 1 - 0.5 * 0.5 = 0.75 when each takes
    // the opacity by itself.
    groupOpacity = dictionary && dictionary->GetDictionary("Group");
  }
  if (!groupOpacity) m_opacity *= opacity;
  if (!placed || m_depth >= Content::kMaxRichNesting) return;
  // A content that places itself, at any depth, is drawn once.
  CContentInUseScope inUse(m_inUse.Get(), placed.Get() != data ? placed.Get() : nullptr);
  if (placed.Get() != data && !inUse.Entered()) return;
  const int32_t savedKind = m_providerKind;
  m_providerKind = ProviderKindOf(placed.Get());
  struct Restore {
    CD2DRendererRichContent& renderer;
    int32_t kind;
    bool partial;
    // This runs on the throwing path as well. DrawCollection catches a failed object and goes on
    // with the next, which must not be drawn with this content's provider kind, edge rule or
    // depth.
    ~Restore() {
      renderer.m_providerKind = kind;
      renderer.m_partialEdges = partial;
      --renderer.m_depth;
    }
  } restore{*this, savedKind, m_partialEdges};
  // A placed content composed as a group (under a blend mode, an opacity or a mask) keeps
  // rectangle edges where they fall inside pixels, as the page renderer draws such groups.
  if (m_inheritedMode != Blender::kNormal || composite->GetOpacity() < 1 || composite->GetMask())
    m_partialEdges = true;
  ++m_depth;
  tq_rect box;
  const bool hasBox = placed->GetPageBox(box);
  tq_matrix matrix;
  FromD2DMatrix(ContentMatrix(placed.Get()), matrix);
  std::unique_ptr<CRenderObjectHelper> scope;
  if (hasBox) {
    scope = std::make_unique<CRenderObjectHelper>(m_deviceContext.Get(), box, matrix, this);
  } else {
    // A content without a page box still needs the scope for its matrix, so it gets a box from
    // -1e9 to 1e9 on both axes, which in practice cuts nothing off.
    scope = std::make_unique<CRenderObjectHelper>(m_deviceContext.Get(), tq_rect(-1e9, -1e9, 2e9, 2e9),
                                                  matrix, this);
  }
  // Opened after the scope has pushed the box, so the layer lies inside that clip and is popped
  // before it.
  if (groupOpacity) scope->PushOpacityLayer(static_cast<float>(opacity));
  D2D1_MATRIX_3X2_F transform;
  // Read after the scope has applied the content's matrix, so GetPageMatrix includes it while this
  // content is drawn. PopMatrix takes the entry off again even when drawing throws.
  m_deviceContext->GetTransform(&transform);
  m_matrixStack.push_back(transform);
  struct PopMatrix {
    std::vector<D2D1_MATRIX_3X2_F>& stack;
    ~PopMatrix() { stack.pop_back(); }
  } pop{m_matrixStack};
  if (Content::IRichCollectionEx* root = placed->GetRootCollection())
    DrawCollection(root, placed.Get(), false);
}

}  // namespace TQ::Graphics
