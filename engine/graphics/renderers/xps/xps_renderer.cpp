/*
 * Draws the markup tree of a fixed page onto a Direct2D device context in resumable blocks. Begin
 * sets the transform, page clip and block limit, then the caller repeats Next until it returns
 * false. Next drives WalkElements over a stack of levels, adding one for a Canvas it enters, while
 * a second stack of render states holds transform, opacity, antialiasing and recorded clips.
 * Resource dictionaries are tied to the depth of that second stack, so PopStates closes both
 * together. Path and Glyphs elements go to their drawers with the top state, and annotations
 * follow once the walk is empty.
 */
#include "engine/graphics/renderers/xps/xps_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/xps/xps_elements.h"
#include "engine/xps/annots.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/resources.h"
#include "engine/xps/text_extractor.h"

namespace TQ::Graphics {

namespace {

// One NaN or infinite entry is enough to reject a matrix; EnterCanvas then skips the whole Canvas.
bool IsFiniteMatrix(const D2D1_MATRIX_3X2_F& m) {
  return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
         std::isfinite(m._31) && std::isfinite(m._32);
}

// Keeps the trailing slash, so "/Pages/1.fpage" gives "/Pages/". A null name or one without a
// slash gives the root "/".
AString FolderOf(const char* partName) {
  AString name(partName ? partName : "");
  const size_t slash = name.rfind('/');
  return slash == AString::npos ? AString("/") : name.substr(0, slash + 1);
}

// Null for anything but an element, which is how WalkElements passes over text nodes.
const char16_t* NameOf(XML::Node* node) {
  return node && node->GetType() == XML::XmlElement ? node->GetName() : nullptr;
}

}  // namespace

// --- render states ---

XPSRenderState::XPSRenderState(ID2D1RenderTarget* deviceContext) {
  deviceContext->GetTransform(&transform);
  antialias = deviceContext->GetAntialiasMode();
}

// Clips are left out on purpose of the copy: each state lists just the clips pushed while it was
// on top, so popping it cannot pop a parent's clip a second time.
ISmartPtr<XPSRenderState> XPSRenderState::Clone() const {
  ISmartPtr<XPSRenderState> copy = ISmartPtr<XPSRenderState>::Adopt(new XPSRenderState());
  copy->transform = transform;
  copy->opacity = opacity;
  copy->antialias = antialias;
  return copy;
}

void XPSRenderState::Concat(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix) {
  D2DMatrixMultiply(transform, matrix, transform);
  deviceContext->SetTransform(transform);
}

void XPSRenderState::SetAliased(ID2D1RenderTarget* deviceContext, bool aliased) {
  antialias = aliased ? D2D1_ANTIALIAS_MODE_ALIASED : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  deviceContext->SetAntialiasMode(antialias);
}

// Restores transform and antialiasing only. Clips are a push/pop stack on the context and are
// handled by PushClips and PopClips.
void XPSRenderState::Apply(ID2D1RenderTarget* deviceContext) const {
  deviceContext->SetTransform(transform);
  deviceContext->SetAntialiasMode(antialias);
}

void XPSRenderState::PushClips(ID2D1RenderTarget* deviceContext) {
  for (ClipEntry& entry : clips) entry.Push(deviceContext);
}

// Direct2D clips and layers must be popped in the reverse of the order they were pushed. The
// entries stay in the list, so SetActive can push them again later.
void XPSRenderState::PopClips(ID2D1RenderTarget* deviceContext) {
  for (auto it = clips.rbegin(); it != clips.rend(); ++it) it->Pop(deviceContext);
}

// --- the renderer ---

CD2DRendererXPS::CD2DRendererXPS(ID2D1DeviceContext* deviceContext, XML::Node* root,
                                 XPS::CResources* partSource, const RenderSettings& settings,
                                 const char* partName, IRefObject* owner, bool singleElement)
    : m_singleElement(singleElement),
      m_scope(nullptr, FolderOf(partName)),
      m_settings(settings),
      m_partName(partName ? partName : ""),
      m_root(root) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  m_deviceContext = deviceContext;
  m_owner.Assign(owner);
  // An owner that is not a package leaves m_package null, and m_scope then keeps the package-less
  // form given in the initializer list.
  m_package = owner ? dynamic_cast<XPS::CPackage*>(owner) : nullptr;
  if (m_package) m_scope = XPS::ResourceScope(m_package, FolderOf(partName));
  m_partSource.Assign(partSource);
  m_glyphs = ISmartPtr<XPSGlyphs>::Adopt(new XPSGlyphs(this, partSource, m_partName.c_str()));
  m_pathDrawer = std::make_unique<XPSElementDrawer>(this);
  m_inUse = MakeRef<CContentInUse>();
  m_inUse->SetWorkBudget(settings.workBudget);

  // The state is saved before the text antialias mode is changed below, so the destructor hands
  // the context back with the caller's settings. If no state block can be created, m_savedState
  // stays null and nothing is restored.
  m_deviceContext->GetFactory(m_factory.ReleaseAndGetAddressOf());
  if (m_factory &&
      SUCCEEDED(m_factory->CreateDrawingStateBlock(nullptr, nullptr, m_savedState.ReleaseAndGetAddressOf())))
    m_deviceContext->SaveDrawingState(m_savedState.Get());

  // In single-element mode the walk starts at the root itself, otherwise at its children. State
  // depth 0 lets PopStates close the page's own dictionaries when this level ends. Without a root,
  // Next goes straight to the annotations.
  if (root) m_walk.push_back({singleElement ? root : root->GetFirstChild(), 0});
  // The bottom state captures the transform the context already has; the first Next multiplies the
  // base transform into it.
  m_states.push_back(MakeRef<XPSRenderState>(m_deviceContext.Get()));
  m_deviceContext->SetTextAntialiasMode(TextAntialiasModeOf(m_settings.textAntialias));
}

CD2DRendererXPS::~CD2DRendererXPS() {
  if (m_savedState) m_deviceContext->RestoreDrawingState(m_savedState.Get());
}

// For a nested renderer that resolves resources through its parent's dictionaries. They are
// recorded at depth 0, and PopStates removes only entries above the depth it is given, so the test
// never succeeds for them.
void CD2DRendererXPS::ReplaceScopes(const XPS::ResourceScope& scope) {
  m_scope = scope;
  // The parent's dictionaries stay open for the whole nested walk.
  m_scopeDepths.assign(m_scope.GetDepth(), 0);
}

// Null keeps the object made in the constructor, so m_inUse is not cleared here.
void CD2DRendererXPS::SetVisualsInUse(CContentInUse* inUse) {
  if (inUse) m_inUse.Assign(inUse);
}

// Must run before the first Next, because the base transform and page clip are put on the context
// only in the first block.
void CD2DRendererXPS::Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip,
                            uint32_t flags) {
  m_flags = flags;
  if ((flags & XPSRenderFlagPrint) && m_settings.fontMode == 1) m_settings.fontMode = 2;
  if (qualityLevel == 0) {
    m_blockLimit = UINT32_MAX;
  } else {
    // A non-zero level becomes a power of two of nodes per Next call: level 5 is raised to 12,
    // giving 4096, and level 20 is lowered to 18, giving 262144.
    const int32_t level = std::clamp(qualityLevel, 12, 18);
    m_blockLimit = uint32_t{1} << level;
  }
  if (matrix) m_baseTransform = MatrixToD2D(*matrix);
  if (clip) {
    m_pageClip = *clip;
    m_hasPageClip = true;
  }
  // Comes last because SetTextRegions maps the glyph regions through m_baseTransform, which has to
  // be set by then.
  if ((flags & (XPSRenderFlagHideTextBackground | XPSRenderFlagOutlineTextBackground)) && !m_walk.empty())
    PrepareTextBackground();
}

void CD2DRendererXPS::PrepareTextBackground() {
  ISmartPtr<IRegionEx> region = CApp::Instance()->GetFactory()->CreateRegion();
  if (!region || !m_root) return;
  tq_vector<tq_quad> quads;
  try {
    XPS::CTextExtractor extractor(m_root, m_package, FolderOf(m_partName.c_str()), XPS::TextSpaces,
                                  m_glyphs.Get());
    extractor.ExtractPage(quads);
  } catch (const CException& e) {
    // Out of memory and not-implemented errors are passed on throughout the renderer; other engine
    // errors cost only the piece being handled.
    if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorNotImplemented) throw;
    // Text that cannot be measured leaves its background drawn; the glyphs found so far count.
    LogD2DCode(2, "XPS text regions incomplete", e.GetCode());
  }
  for (const tq_quad& quad : quads) region->Add(quad);
  SetTextRegions(region.Get());
}

// Replaces the earlier rectangles; a null region just clears them, after which MeetsTextRects
// answers false.
void CD2DRendererXPS::SetTextRegions(IRegion* region) {
  m_textRects.clear();
  if (!region) return;
  const tq_matrix base = D2DMatrixToDoubles(m_baseTransform);
  ISmartPtr<IRegion> device = ISmartPtr<IRegion>::Adopt(region->Clone(&base, false));
  if (!device) return;
  // Neighbouring glyphs become line boxes: a few rectangles to test each fill against.
  device->Merge(0.8);
  for (uint32_t i = 0; i < device->GetCount(); ++i) {
    tq_quad quad;
    device->GetAt(i, quad);
    m_textRects.push_back(quad.GetBounds());
  }
}

// Tests the bounding box of the transformed rectangle, so a rotated fill can be reported as
// meeting text that only its box touches. The comparisons are strict: a box spanning x 0 to 10
// does not meet text starting at x 10.
bool CD2DRendererXPS::MeetsTextRects(const D2D1_RECT_F& rect) {
  if (m_textRects.empty()) return false;
  D2D1_MATRIX_3X2_F transform;
  m_deviceContext->GetTransform(&transform);
  const tq_rect box = TransformRectToBounds(
      tq_rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), transform, false);
  for (const tq_rect& text : m_textRects) {
    if (box.x < text.x + text.width && text.x < box.x + box.width && box.y < text.y + text.height &&
        text.y < box.y + box.height)
      return true;
  }
  return false;
}

// On false the output rectangle is left untouched.
bool CD2DRendererXPS::GetDeviceClip(D2D1_RECT_F& rect) const {
  if (!m_hasDeviceClip) return false;
  rect = m_deviceClip;
  return true;
}

void CD2DRendererXPS::ApplyPageClip() {
  if (!m_hasPageClip || m_pageClipApplied) return;
  const bool mark = (m_flags & XPSRenderFlagPrint) == 0;
  D2D1_MATRIX_3X2_F transform;
  m_deviceContext->GetTransform(&transform);
  // The clip is in page units, so this runs after Next has concatenated the base transform. The
  // transform read above travels with the entry.
  const D2D1_RECT_F rect = RectToD2D(m_pageClip);
  if (!std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right) ||
      !std::isfinite(rect.bottom))
    return;
  ClipEntry entry = ClipEntry::FromRect(rect, transform, D2D1_ANTIALIAS_MODE_ALIASED);
  entry.Push(m_deviceContext.Get());
  // Recorded in the bottom state, which PopStates keeps, so the clip holds for the whole walk and
  // the annotations, and SetActive can lift it and put it back.
  m_states.front()->clips.push_back(entry);
  m_pageClipApplied = mark;
  if (!mark) return;
  float dpiX = 96, dpiY = 96;
  m_deviceContext->GetDpi(&dpiX, &dpiY);
  const D2D1_SIZE_U pixels = m_deviceContext->GetPixelSize();
  // Direct2D works in units of 1/96 inch: at 192 dpi a left edge at 100 becomes pixel 200. The
  // result is then cut to the size of the target.
  D2D1_RECT_F device = TransformRectF(rect, transform);
  // Device rectangles are kept in pixels.
  device = {device.left * dpiX / 96, device.top * dpiY / 96, device.right * dpiX / 96,
            device.bottom * dpiY / 96};
  m_deviceClip = {std::max(device.left, 0.0f), std::max(device.top, 0.0f),
                  std::min(device.right, static_cast<float>(pixels.width)),
                  std::min(device.bottom, static_cast<float>(pixels.height))};
  m_hasDeviceClip = true;
}

// True means the block limit was reached and another call is needed; false means the page and its
// annotations are done.
bool CD2DRendererXPS::Next() {
  if (m_firstBlock) {
    m_states.back()->Concat(m_deviceContext.Get(), m_baseTransform);
    ApplyPageClip();
    m_firstBlock = false;
  }
  // One count is shared by all levels visited in this call, so the limit bounds the work of the
  // call, not of each Canvas.
  uint32_t counter = 0;
  while (!m_walk.empty()) {
    // WalkElements may push levels as it descends, so the node it returns belongs to the level on
    // top after the call, which can differ from the one it started in.
    if (XML::Node* resume = WalkElements(m_walk.back().node, counter)) {
      m_walk.back().node = resume;
      return true;
    }
    // The level's states are closed first, which brings back the parent's transform before its
    // remaining siblings are drawn.
    PopStates(m_walk.back().stateDepth);
    m_walk.pop_back();
  }
  // The list is moved out of the member, so a further call to Next cannot draw the notes twice.
  if (ISmartPtr<IRefObject> annotations = std::exchange(m_annotations, nullptr)) {
    const auto* list = dynamic_cast<XPS::CAnnotsList*>(annotations.Get());
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) {
      // A note that cannot be drawn costs that note only.
      try {
        DrawAnnotation(list->GetAt(i));
      } catch (...) {
        LogD2DNumber(2, "XPS: an annotation could not be drawn; index", i);
      }
    }
  }
  return false;
}

// Drops the states above `depth`, popping each one's clips while it is still on top, but keeps at
// least the bottom state. Dictionaries opened above that depth go as well.
void CD2DRendererXPS::PopStates(size_t depth) {
  bool popped = false;
  while (m_states.size() > std::max<size_t>(depth, 1)) {
    m_states.back()->PopClips(m_deviceContext.Get());
    m_states.pop_back();
    popped = true;
  }
  if (popped) m_states.back()->Apply(m_deviceContext.Get());
  // A Canvas entered at depth 1 has its state on top at size 2, so its dictionaries are recorded
  // as 2 and go with PopStates(1), while those of the page, recorded as 1, stay until
  // PopStates(0).
  while (!m_scopeDepths.empty() && m_scopeDepths.back() > depth) {
    m_scope.PopDictionary();
    m_scopeDepths.pop_back();
  }
}

// Lifts all recorded clips off the context so that it can be used for something else, and puts
// them back afterwards. Calls must alternate, since Direct2D requires every push to be matched by
// one pop.
void CD2DRendererXPS::SetActive(bool active) {
  if (active) {
    for (auto& state : m_states) state->PushClips(m_deviceContext.Get());
    m_states.back()->Apply(m_deviceContext.Get());
  } else {
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it) (*it)->PopClips(m_deviceContext.Get());
  }
}

// A holder without a ResourceDictionary child records nothing, which keeps m_scopeDepths in step
// with the dictionaries pushed here.
void CD2DRendererXPS::OpenScope(XML::Node* holder) {
  XML::Node* dictionary = holder->FindChild(u"ResourceDictionary", UINT32_MAX);
  if (!dictionary) return;
  m_scope.PushDictionary(dictionary);
  m_scopeDepths.push_back(m_states.size());
}

// Returns the first node not yet handled when the limit is reached, or null at the end of the
// current level. Elements are told apart by a few letters of their names instead of full
// comparisons.
XML::Node* CD2DRendererXPS::WalkElements(XML::Node* node, uint32_t& counter) {
  while (node) {
    // Checked before the node is counted or drawn, so the returned node is neither lost nor drawn
    // twice on resumption.
    if (counter >= m_blockLimit) return node;
    ++counter;
    const char16_t* name = NameOf(node);
    if (name && *name) {
      const std::u16string_view view(name);
      // "Canvas" has 6 letters, while its property elements are longer than 10: "Canvas.Clip" has
      // 11. The length alone separates entering a Canvas from reading one of its properties.
      if (view[0] == u'C' && view.size() <= 10) {
        XML::Node* next = node->GetNextSibling();
        XML::Node* first = EnterCanvas(node);
        if (first) {
          const bool single = m_singleElement && m_walk.size() == 2;
          // The level resumes after the Canvas; in single-element mode nothing follows it.
          m_walk[m_walk.size() - 2].node = single ? nullptr : next;
          node = first;
          continue;
        }
      } else if (view[0] == u'C' || view[0] == u'F') {
        // Property elements change the state or scope of the open level, so they affect the
        // siblings that come after them in the markup.
        try {
          if (view[0] == u'F')
            OpenScope(node);
          else if (view.size() > 7 && view[7] == u'C')
            m_pathDrawer->ApplyClip(node, *m_states.back(), true);
          else if (view.size() > 7 && view[7] == u'O')
            m_pathDrawer->ApplyOpacityMask(node, *m_states.back(), true);
          else if (view.size() > 9 && view[7] == u'R' && view[9] == u's')
            OpenScope(node);
        } catch (const CException& e) {
          if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorNotImplemented) throw;
          LogD2DCode(1, "XPS property element skipped", e.GetCode());
        }
      } else if (view[0] == u'G' || view[0] == u'P') {
        DrawElement(node, view[0]);
      }
    }
    // With one level open in single-element mode, the node just handled was the element itself,
    // and its siblings are not to be drawn.
    if (m_singleElement && m_walk.size() == 1) return nullptr;
    node = node->GetNextSibling();
  }
  return nullptr;
}

void CD2DRendererXPS::DrawElement(XML::Node* element, char16_t kind) {
  try {
    if (kind == u'G')
      m_glyphs->Draw(element, *m_states.back());
    else
      m_pathDrawer->DrawPath(element, *m_states.back());
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorNotImplemented) throw;
    // The element costs itself only: what it pushed is undone and the page goes on.
    m_pathDrawer->Clean();
    // Puts back the transform and antialiasing of the current state in case the failed element had
    // changed them.
    m_states.back()->Apply(m_deviceContext.Get());
    LogD2DCode(1, "XPS element skipped", e.GetCode());
  }
}

// Returns the first child with a new level and state on their stacks, or null with both stacks as
// they were when the Canvas is empty or unusable. The caller then moves on to the next sibling.
XML::Node* CD2DRendererXPS::EnterCanvas(XML::Node* canvas) {
  // Markup nests no deeper than the reader allows; a state per level is all this costs.
  ISmartPtr<XPSRenderState> state = m_states.back()->Clone();
  const size_t depth = m_states.size();
  // Level and state are pushed before any attribute is read, so one failure path can undo
  // everything through PopStates(depth).
  m_walk.push_back({canvas->GetFirstChild(), depth});
  m_states.push_back(state);
  try {
    tq_matrix matrix;
    // The transform comes first because Clip and OpacityMask are given in the Canvas's own,
    // already transformed space.
    if (XPS::ReadTransformProperty(&m_scope, canvas, matrix, u"RenderTransform")) {
      const D2D1_MATRIX_3X2_F m = MatrixToD2D(matrix);
      if (!IsFiniteMatrix(m)) ThrowEngineError(ErrorInvalidFormat);
      state->Concat(m_deviceContext.Get(), m);
    } else {
      state->Apply(m_deviceContext.Get());
    }
    if (canvas->GetAttribute(u"Clip")) {
      XPSElementDrawer drawer(this);
      // Recording hands the clip to the state, so it outlives this local drawer and is popped
      // together with the Canvas.
      drawer.ApplyClip(canvas, *state, true);
    }
    if (canvas->GetAttribute(u"OpacityMask")) {
      XPSElementDrawer drawer(this);
      drawer.ApplyOpacityMask(canvas, *state, true);
    }
    if (const char16_t* opacity = canvas->GetAttribute(u"Opacity")) {
      const double value = XPS::ParseNumber(opacity);
      // Opacity multiplies down the tree: 0.5 inside a parent of 0.5 gives 0.25. Non-finite values
      // are tested first, since clamp would let NaN through, and count as fully opaque.
      state->opacity *= static_cast<float>(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0);
    }
    if (const char16_t* edge = canvas->GetAttribute(u"RenderOptions.EdgeMode"))
      state->SetAliased(m_deviceContext.Get(), std::u16string_view(edge) == u"Aliased");
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory || e.GetCode() == ErrorNotImplemented) throw;
    LogD2DCode(1, "XPS canvas skipped", e.GetCode());
    PopStates(depth);
    m_walk.pop_back();
    return nullptr;
  }
  XML::Node* first = canvas->GetFirstChild();
  if (!first) {
    PopStates(depth);
    m_walk.pop_back();
  }
  return first;
}

bool CD2DRendererXPS::ResolvePartUri(AString& partName, const char16_t* uri) {
  return m_scope.ResolvePartName(uri, partName);
}

// Created on first use and owned by the renderer, so callers must not release it. After a failed
// creation it returns null and the next call tries again.
ID2D1Brush* CD2DRendererXPS::GetTextBrush() {
  if (m_textBrush) return m_textBrush.Get();
  const ColorRecord& c = m_settings.textColor;
  const D2D1_COLOR_F colour = {c.data[0] / 255.0f, c.data[1] / 255.0f, c.data[2] / 255.0f, 1.0f};
  TComPtr<ID2D1SolidColorBrush> brush;
  if (SUCCEEDED(m_deviceContext->CreateSolidColorBrush(colour, nullptr, brush.ReleaseAndGetAddressOf())))
    m_textBrush = brush;
  return m_textBrush.Get();
}

// --- annotations over the page ---

namespace {

// The note icon's markup, read once from the resource package.
XML::Node* NoteIcon() {
  // The static keeps the document alive, so the returned root stays valid between calls. A missing
  // resource is remembered as null, but an exception from Load leaves the static uninitialised and
  // the next call loads again.
  static const std::unique_ptr<XML::Document> icon = []() -> std::unique_ptr<XML::Document> {
    ISmartPtr<IStream> stream;
    if (CApp* app = CApp::Instance()) app->GetResourceStream(stream, u"xps/sticky.xml");
    if (!stream) return nullptr;
    auto document = std::make_unique<XML::Document>();
    document->Load(stream.Get(), false);
    return document->GetRoot() ? std::move(document) : nullptr;
  }();
  // A build without its resource package: the code every missing package resource raises here.
  if (!icon) ThrowEngineError(ErrorAuthFailed);
  return icon->GetRoot();
}

}  // namespace

void CD2DRendererXPS::DrawHighlightQuads(IRegion* quads, const ColorRecord& color) {
  if (!quads || quads->GetCount() == 0 || !m_factory) return;
  TComPtr<ID2D1PathGeometry> geometry;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(m_factory->CreatePathGeometry(geometry.ReleaseAndGetAddressOf())) ||
      FAILED(geometry->Open(sink.ReleaseAndGetAddressOf())))
    return;
  const auto at = [](const tq_point& p) {
    return D2D1::Point2F(static_cast<float>(p.x), static_cast<float>(p.y));
  };
  for (uint32_t i = 0; i < quads->GetCount(); ++i) {
    tq_quad quad{};
    quads->GetAt(i, quad);
    // The outline visits corners 0, 2, 3, 1 because 1 and 2 are opposite corners of the quad;
    // going 0, 1, 2, 3 would cross the figure over itself.
    sink->BeginFigure(at(quad.p[0]), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(at(quad.p[2]));
    sink->AddLine(at(quad.p[3]));
    sink->AddLine(at(quad.p[1]));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  if (FAILED(sink->Close())) return;
  ColorRecord rgb{};
  ColorToRGB(rgb, &color);
  TComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(m_deviceContext->CreateSolidColorBrush(
          D2D1::ColorF(rgb.GetFloat(0), rgb.GetFloat(1), rgb.GetFloat(2), 1), nullptr,
          brush.ReleaseAndGetAddressOf())))
    return;
  // The highlight lies over the finished page, so the text must show through: on white, a colour
  // channel of 0 comes out as 0.7.
  brush->SetOpacity(0.3f);
  m_deviceContext->FillGeometry(geometry.Get(), brush.Get());
}

// Objects that are not annotations, and kinds other than markup and text notes, draw nothing. The
// transform is restored on the error path too, because Next swallows the exception and goes on to
// the next note.
void CD2DRendererXPS::DrawAnnotation(IRefObject* annotation) {
  auto* annot = dynamic_cast<XPS::IAnnot*>(annotation);
  if (!annot) return;
  ID2D1DeviceContext* context = m_deviceContext.Get();
  D2D1_MATRIX_3X2_F before;
  context->GetTransform(&before);
  context->SetTransform(m_baseTransform);
  try {
    ISmartPtr<IRegion> quads = annot->GetTextRange();
    if (auto* markup = dynamic_cast<XPS::ITextMarkup*>(annot)) {
      DrawHighlightQuads(quads.Get(), markup->GetColor());
    } else if (annot->GetKind() == XPS::AnnotTextNote) {
      DrawNoteIcon(quads.Get());
    }
  } catch (...) {
    context->SetTransform(before);
    throw;
  }
  context->SetTransform(before);
}

void CD2DRendererXPS::DrawNoteIcon(IRegion* quads) {
  if (!quads || quads->GetCount() == 0) return;
  tq_quad last{};
  // The icon sits at corner 1 of the last quad, the end of the annotated range.
  quads->GetAt(quads->GetCount() - 1, last);
  XML::Node* icon = NoteIcon();
  const size_t walkSize = m_walk.size();
  const size_t depth = m_states.size();
  m_walk.push_back({icon->GetFirstChild(), depth});
  ISmartPtr<XPSRenderState> state = m_states.back()->Clone();
  D2D1_MATRIX_3X2_F current;
  m_deviceContext->GetTransform(&current);
  // The cloned state carries the page state's transform, but DrawAnnotation has set another on the
  // context. Concat works from the state, so it has to take over the context's transform first.
  state->transform = current;
  m_states.push_back(state);
  state->Concat(m_deviceContext.Get(),
                D2D1::TranslationMatrix(static_cast<float>(last.p[1].x), static_cast<float>(last.p[1].y)));
  uint32_t counter = 0;
  // The icon goes through the same walker as page content, with a count of its own.
  WalkElements(m_walk.back().node, counter);
  PopStates(depth);
  m_states.back()->Apply(m_deviceContext.Get());
  // A Canvas inside the icon leaves its own level on the stack, so the old size is restored rather
  // than a single level popped.
  m_walk.resize(walkSize);
}

}  // namespace TQ::Graphics
